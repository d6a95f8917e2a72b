// Tervalin as a process on the desktop: how it ends, what it reads from its
// command line, and two of it on one database file.

#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QSettings>
#include <QUuid>
#include <QtTest>

#include <csignal>

using namespace tervalin;

class TestProcess : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void signalsEndTheProgramAsACloseDoes_data();
    void signalsEndTheProgramAsACloseDoes();
    void qtOptionsChangeNothing();
    void twoProgramsScanOneDatabase();
    void firstAttachAfterAnInterruptedCall();
    void noSessionBusStartsNothing();

private:
    // Starts the real program on the test database with its own settings.
    void startProgram(QProcess& program, const QStringList& arguments = {});
    // The X windows whose title matches, by xdotool; only the mapped ones
    // with onlyVisible.
    static QStringList windowsNamed(const QString& pattern, bool onlyVisible = false);
    // The window's _NET_WM_WINDOW_TYPE, by xprop.
    static QString windowType(const QString& window);

    std::unique_ptr<test::DatabaseCopy> m_db;
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestProcess::init()
{
    m_db = std::make_unique<test::DatabaseCopy>();
    m_home = std::make_unique<QTemporaryDir>();
    QSettings store(m_home->filePath(QStringLiteral("config/Sarkova/Tervalin.conf")), QSettings::IniFormat);
    store.setValue(QStringLiteral("Database/Name"), m_db->path());
    store.sync();
}

void TestProcess::cleanup()
{
    m_home.reset();
    m_db.reset();
}

void TestProcess::startProgram(QProcess& program, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home->path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(TERVALIN_BINARY), arguments);
    QVERIFY(program.waitForStarted());
    // The window shows once the database is attached and the product list
    // read; the error box of a failed start has the same title.
    QTRY_VERIFY_WITH_TIMEOUT(!windowsNamed(QStringLiteral("^Tervalin Fiyat Kontrolü$"), true).isEmpty(),
                             20000);
}

QStringList TestProcess::windowsNamed(const QString& pattern, bool onlyVisible)
{
    QStringList arguments{QStringLiteral("search")};
    if (onlyVisible)
        arguments << QStringLiteral("--onlyvisible");
    arguments << QStringLiteral("--name") << pattern;
    QProcess search;
    search.start(QStringLiteral("xdotool"), arguments);
    search.waitForFinished();
    return QString::fromUtf8(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

QString TestProcess::windowType(const QString& window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_WINDOW_TYPE")});
    xprop.waitForFinished();
    return QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
}

void TestProcess::signalsEndTheProgramAsACloseDoes_data()
{
    QTest::addColumn<int>("signal");
    // The start-up's error box (a database that is not there) is open, so
    // the main event loop has not started yet.
    QTest::addColumn<bool>("startUpBox");
    QTest::newRow("a logout's SIGTERM") << int(SIGTERM) << false;
    QTest::newRow("Ctrl+C in a terminal") << int(SIGINT) << false;
    QTest::newRow("the terminal closed") << int(SIGHUP) << false;
    QTest::newRow("a logout's SIGTERM, start-up box open") << int(SIGTERM) << true;
    QTest::newRow("the terminal closed, start-up box open") << int(SIGHUP) << true;
}

void TestProcess::signalsEndTheProgramAsACloseDoes()
{
    QFETCH(int, signal);
    QFETCH(bool, startUpBox);
    if (startUpBox) {
        QSettings store(m_home->filePath(QStringLiteral("config/Sarkova/Tervalin.conf")),
                        QSettings::IniFormat);
        store.setValue(QStringLiteral("Database/Name"),
                       m_home->filePath(QStringLiteral("yok/KORV_TERVALIN.FDB")));
        store.sync();
    }
    QProcess program;
    startProgram(program);
    if (startUpBox) {
        // The one window on the screen is the error box, a dialog.
        const QStringList shown = windowsNamed(QStringLiteral("^Tervalin Fiyat Kontrolü$"), true);
        QCOMPARE(shown.size(), 1);
        QVERIFY2(windowType(shown.first()).contains(QLatin1String("_NET_WM_WINDOW_TYPE_DIALOG")),
                 qPrintable(windowType(shown.first())));
    }
    QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
    QVERIFY2(program.waitForFinished(15000), "the program did not end");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    if (startUpBox)
        return;

    // It detached: the database opens again and reads the product table.
    db::Connection connection;
    connection.setSettings(m_db->settings());
    connection.open();
    QVERIFY(connection.connected());
}

void TestProcess::qtOptionsChangeNothing()
{
    QProcess program;
    startProgram(program, {QStringLiteral("-qwindowtitle"), QStringLiteral("Başka Başlık"),
                           QStringLiteral("-reverse")});
    QVERIFY(windowsNamed(QStringLiteral("Başka")).isEmpty());
    program.terminate();
    QVERIFY(program.waitForFinished(15000));
    QCOMPARE(program.exitCode(), 0);
}

void TestProcess::twoProgramsScanOneDatabase()
{
    auto probe = [this](QProcess& p) {
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(SCAN_PROBE), {m_db->path()});
        QVERIFY(p.waitForStarted());
    };
    auto answer = [](QProcess& p) {
        for (int i = 0; i < 200 && !p.canReadLine(); ++i)
            p.waitForReadyRead(100);
        return QString::fromUtf8(p.readLine()).trimmed();
    };
    QProcess first, second;
    probe(first);
    QCOMPARE(answer(first), QStringLiteral("ready"));
    first.write("8699514010026\n");
    QCOMPARE(answer(first), QStringLiteral("rows=4 first=ATOLİPRA 20 MG 30 FİLM TABLET"));

    // The first still holds the database open.
    probe(second);
    QCOMPARE(answer(second), QStringLiteral("ready"));
    second.write("8699514010026\n");
    QCOMPARE(answer(second), QStringLiteral("rows=4 first=ATOLİPRA 20 MG 30 FİLM TABLET"));
    first.write("8699514010026\n");
    QCOMPARE(answer(first), QStringLiteral("rows=4 first=ATOLİPRA 20 MG 30 FİLM TABLET"));

    for (QProcess* p : {&first, &second}) {
        p->closeWriteChannel();
        QVERIFY(p->waitForFinished(15000));
        QCOMPARE(p->exitCode(), 0);
    }
}

// A signal that interrupted a wait of the program leaves EINTR in errno, and
// the first attach of a process reads the client library's configuration
// folders: Firebird 4's client then read a folder's end for ever.
void TestProcess::firstAttachAfterAnInterruptedCall()
{
    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(ATTACH_PROBE), {m_db->path()});
    QVERIFY(probe.waitForStarted());
    const bool ended = probe.waitForFinished(60000);
    if (!ended) {
        probe.kill();
        probe.waitForFinished();
    }
    QVERIFY2(ended, "the attach did not return");
    QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), QStringLiteral("attached"));
    QCOMPARE(probe.exitCode(), 0);
}

// A desktop without a session bus: no keyring is asked, and nothing the
// program started (a bus, a keyring daemon) is left running after it ended.
// Whatever the program starts inherits its environment, so a mark in it finds
// every such process.
void TestProcess::noSessionBusStartsNothing()
{
    const QString mark = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir(m_home->path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(m_home->filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home->path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home->filePath(QStringLiteral("runtime")));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("SARKOVA_TEST_MARK"), mark);
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(TERVALIN_BINARY));
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!windowsNamed(QStringLiteral("^Tervalin Fiyat Kontrolü$")).isEmpty(), 20000);
    program.terminate();
    QVERIFY(program.waitForFinished(15000));

    QStringList left;
    const QByteArray wanted = "SARKOVA_TEST_MARK=" + mark.toLatin1();
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environ.open(QIODevice::ReadOnly) || !environ.readAll().split('\0').contains(wanted))
            continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        comm.open(QIODevice::ReadOnly);
        left << pid + u' ' + QString::fromUtf8(comm.readAll()).trimmed();
        ::kill(pid.toInt(), SIGTERM); // ours: started under our mark
    }
    QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("left running: ") + left.join(QStringLiteral(", "))));
}

TERVALIN_GUI_TEST_MAIN(TestProcess)
#include "test_process.moc"
