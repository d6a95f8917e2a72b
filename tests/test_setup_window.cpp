// The disc's setup window. In this process, with a stand-in for pkexec that
// runs the script directly: the password reaches the script on its standard
// input only, with "keep" or "change" after it; progress lines move the bar
// while the script runs; the script's failure is the setup's failure; a
// database setup points the settings at the server it names, with no
// password in them, and says when the server's password changed; a setup that
// gets no administrator rights ends with a failure and never runs its script.
// pkexec's own form: the script directly for root, pkexec for everyone else.
// The built program, unattended: the password read from standard input, the
// exit status is the result, and without administrator rights to be had (no
// pkexec, or pkexec with no agent to ask with, tried as an ordinary user) it
// ends with a failure instead of waiting. On the desktop (DISPLAY set, by
// desktop-session.sh): the password box, typed into with real key events,
// gives the password typed twice and whether the server is to get it, and
// refuses an empty one, two different ones and one with Turkish letters;
// SIGTERM ends the window while it asks the password.
// Runs as root and as an ordinary user alike.

#include "DesktopInput.h"
#include "DesktopWindows.h"
#include "Service.h"
#include "SetupWindow.h"
#include "platform/Elevation.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <optional>

#include <algorithm>

#include <signal.h>
#include <unistd.h>

using namespace sarkova::setup;
using sarkova::setup::platform::AdminCommand;
using sarkova::setup::platform::Elevation;
using sarkova::setup::platform::ElevationError;
using sarkova::setup::platform::PkexecElevation;
using tervalin::test::xdotool;

namespace {

const QString kServer = QStringLiteral("localhost:/srv/deneme/KORV_TERVALIN.FDB");
const QString kPassword = QStringLiteral("Ş'ifre 1");

// Runs the script itself, as pkexec does once the user has allowed it.
class DirectElevation : public Elevation
{
public:
    AdminCommand command(const QString& script, const QStringList& arguments) override
    {
        return {script, arguments, false};
    }
};

// pkexec that gives no rights: it ends with its own exit status without
// running the script, or cannot be asked at all.
class NoRights : public Elevation
{
public:
    explicit NoRights(int pkexecStatus) : m_status(pkexecStatus) {}
    AdminCommand command(const QString&, const QStringList&) override
    {
        if (m_status < 0)
            throw ElevationError("Yönetici izni istenemedi: pkexec bulunamadı. "
                                 "Kurulumu yönetici (root) olarak başlatın.");
        return {QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("echo 'Error executing command as another user: Not authorized' >&2; exit %1")
                     .arg(m_status)},
                true};
    }

private:
    int m_status;
};

bool writeExecutable(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size() &&
           file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                               QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The window's texts after a run, as the user sees them.
struct Shown
{
    QString status;
    QString result;
    QString log;
    int progress = -1;
    int progressMaximum = -1;
    QString all() const { return status + u'\n' + result + u'\n' + log; }
};

Shown shown(const SetupWindow& window)
{
    const QList<QLabel*> labels = window.findChildren<QLabel*>();
    const auto* bar = window.findChild<QProgressBar*>();
    return {labels.value(0)->text(), labels.value(1)->text(),
            window.findChild<QPlainTextEdit*>()->toPlainText(), bar->value(), bar->maximum()};
}

// The program's output and exit status, run to its end.
struct Ended
{
    bool ended = false;
    int exitCode = -1;
    QString output;
};

Ended runToEnd(QProcess& process, const QByteArray& input, int timeoutMs = 120000)
{
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    if (!process.waitForStarted(60000))
        return {};
    process.write(input);
    process.closeWriteChannel();
    Ended e;
    e.ended = process.waitForFinished(timeoutMs);
    if (!e.ended) {
        process.kill();
        process.waitForFinished();
    }
    e.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    e.output = QString::fromUtf8(process.readAll());
    return e;
}

} // namespace

class TestSetupWindow : public QObject
{
    Q_OBJECT
public:
    explicit TestSetupWindow(QString configHome) : m_configHome(std::move(configHome)) {}

private slots:
    void init();
    void cleanup();

    void passwordOnlyOnStandardInput_data();
    void passwordOnlyOnStandardInput();
    void progressWhileTheScriptRuns_data();
    void progressWhileTheScriptRuns();
    void result_data();
    void result();
    void noAdministratorRights_data();
    void noAdministratorRights();
    void pkexecForOrdinaryUsers_data();
    void pkexecForOrdinaryUsers();

    void unattended_data();
    void unattended();
    void unattendedWithoutRights_data();
    void unattendedWithoutRights();
    void passwordBox_data();
    void passwordBox();
    void sigtermWhileAskingThePassword();

private:
    QString settingsFile() const { return m_configHome + QStringLiteral("/Sarkova/Tervalin.conf"); }
    // Writes the script (a shell script body) into the case's folder.
    QString script(const QByteArray& body);
    // Runs the window in this process until it has finished.
    int runWindow(SetupWindow& window, const PasswordAnswer& answer);

    QString m_configHome;
    std::unique_ptr<QTemporaryDir> m_dir;
    DirectElevation m_direct;
    std::optional<sarkova::StandIn<platform::Elevation>> m_directInPlace;
};

void TestSetupWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QFile::remove(settingsFile());
    m_directInPlace.emplace(m_direct);
}

void TestSetupWindow::cleanup()
{
    m_directInPlace.reset();
    m_dir.reset();
}

QString TestSetupWindow::script(const QByteArray& body)
{
    const QString path = m_dir->filePath(QStringLiteral("setup.sh"));
    if (!writeExecutable(path, "#!/bin/sh\n" + body + '\n'))
        return {};
    return path;
}

int TestSetupWindow::runWindow(SetupWindow& window, const PasswordAnswer& answer)
{
    QSignalSpy finished(&window, &SetupWindow::finished);
    window.start(answer);
    if (finished.isEmpty() && !QTest::qWaitFor([&] { return !finished.isEmpty(); }, 60000))
        return -2;
    return finished.first().first().toInt();
}

void TestSetupWindow::passwordOnlyOnStandardInput_data()
{
    QTest::addColumn<bool>("asksPassword");
    QTest::addColumn<bool>("change");
    QTest::addColumn<QByteArray>("input");

    QTest::newRow("password kept") << true << false << (kPassword.toUtf8() + "\nkeep\n");
    QTest::newRow("password changed") << true << true << (kPassword.toUtf8() + "\nchange\n");
    QTest::newRow("program setup: nothing") << false << false << QByteArray();
}

void TestSetupWindow::passwordOnlyOnStandardInput()
{
    QFETCH(bool, asksPassword);
    QFETCH(bool, change);
    QFETCH(QByteArray, input);

    const QString out = m_dir->path();
    const QString path = script("cat > \"$1/stdin\"\n"
                                "printf '%s\\n' \"$@\" > \"$1/arguments\"\n"
                                "env > \"$1/environment\"\n"
                                "echo done");
    SetupWindow window({QStringLiteral("Deneme"), path, {out, QStringLiteral("a b")}, asksPassword}, false);
    QCOMPARE(runWindow(window, {asksPassword ? kPassword : QString(), change}), 0);

    QCOMPARE(readAll(out + QStringLiteral("/stdin")), input);
    QCOMPARE(readAll(out + QStringLiteral("/arguments")), (out + QStringLiteral("\na b\n")).toUtf8());
    QVERIFY(!readAll(out + QStringLiteral("/environment")).contains(kPassword.toUtf8()));
    QVERIFY(!shown(window).all().contains(kPassword));
}

void TestSetupWindow::progressWhileTheScriptRuns_data()
{
    QTest::addColumn<int>("scriptStatus");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("finalProgress");

    // A failed setup's bar stays where the script stopped.
    QTest::newRow("success") << 0 << QStringLiteral("Bitti") << 3;
    QTest::newRow("failure") << 4 << QStringLiteral("Hata") << 1;
}

void TestSetupWindow::progressWhileTheScriptRuns()
{
    QFETCH(int, scriptStatus);
    QFETCH(QString, status);
    QFETCH(int, finalProgress);

    const QString path = script("echo '@@ 1 3 Birinci adım'\n"
                                "while [ ! -e \"$1/go\" ]; do sleep 0.05; done\n"
                                "echo '@@ 2 3 İkinci adım'\n"
                                "echo bir satır\n"
                                "exit " +
                                QByteArray::number(scriptStatus));
    SetupWindow window({QStringLiteral("Deneme"), path, {m_dir->path()}, false}, false);
    QSignalSpy finished(&window, &SetupWindow::finished);
    QCOMPARE(shown(window).status, QStringLiteral("Yönetici izni bekleniyor…"));
    window.start({});

    // Step 1 of 3 is under way: nothing of it is done yet.
    QTRY_COMPARE_WITH_TIMEOUT(shown(window).status, QStringLiteral("Birinci adım"), 60000);
    QCOMPARE(shown(window).progressMaximum, 3);
    QCOMPARE(shown(window).progress, 0);
    QVERIFY(!shown(window).log.contains(QStringLiteral("@@")));
    QVERIFY(finished.isEmpty());

    QVERIFY(QFile(m_dir->filePath(QStringLiteral("go"))).open(QIODevice::WriteOnly));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    const Shown end = shown(window);
    QCOMPARE(end.status, status);
    QCOMPARE(end.progress, finalProgress);
    QCOMPARE(end.log, QStringLiteral("bir satır"));
}

void TestSetupWindow::result_data()
{
    QTest::addColumn<bool>("asksPassword");
    QTest::addColumn<bool>("change");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("shownTexts");
    QTest::addColumn<QStringList>("notShown");
    QTest::addColumn<QString>("settingsName"); // empty: no settings written

    const QByteArray database = "read -r pw; read -r mode\n"
                                "echo \"@@ 1 1 Veritabanı\"\n"
                                "echo \"@@ database " +
                                kServer.toUtf8() +
                                "\"\n"
                                "[ \"$mode\" = change ] && echo \"@@ password-changed\"\n"
                                "exit 0";
    const QString changed = QStringLiteral("SYSDBA şifresi değişti");
    const QString others = QStringLiteral("(ayarlarında Name=%1:/srv/deneme/KORV_TERVALIN.FDB olanlar)")
                               .arg(QSysInfo::machineHostName());
    const QString done = QStringLiteral("Kurulum tamamlandı.");
    const QString failed = QStringLiteral("Kurulum tamamlanamadı; ayrıntılar yukarıda.");

    QTest::newRow("database, password kept") << true << false << database << 0 << QStringList{done}
                                             << QStringList{changed, QStringLiteral("@@")} << kServer;
    // The other workstations are told to update the password they keep.
    QTest::newRow("database, password changed")
        << true << true << database << 0 << QStringList{done, changed, others} << QStringList{} << kServer;
    // Only the database setup, which asks the password, touches the settings.
    QTest::newRow("program setup naming a database")
        << false << false << database << 0 << QStringList{done} << QStringList{} << QString();
    // The script's error output is shown; a database it named before
    // failing is not taken.
    QTest::newRow("script fails") << true << false
                                  << ("echo \"@@ database " + kServer.toUtf8() +
                                      "\"\necho broken >&2\nexit 3")
                                  << 1 << QStringList{failed, QStringLiteral("broken")} << QStringList{done}
                                  << QString();
    // Only pkexec's 127 means no rights; the script's own is its failure.
    QTest::newRow("script's own 127") << false << false << QByteArray("exit 127") << 1 << QStringList{failed}
                                      << QStringList{QStringLiteral("Yönetici izni verilmedi.")} << QString();
    QTest::newRow("script killed") << false << false << QByteArray("kill -KILL $$") << 1
                                   << QStringList{failed} << QStringList{done} << QString();
    // A last line without its line end still reaches the log; a line that
    // only looks like progress is shown as it is.
    QTest::newRow("unfinished last line")
        << false << false << QByteArray("echo '@@ bilinmeyen'\nprintf 'son satır'") << 0
        << QStringList{done, QStringLiteral("@@ bilinmeyen\nson satır")} << QStringList{} << QString();
}

void TestSetupWindow::result()
{
    QFETCH(bool, asksPassword);
    QFETCH(bool, change);
    QFETCH(QByteArray, body);
    QFETCH(int, exitCode);
    QFETCH(QStringList, shownTexts);
    QFETCH(QStringList, notShown);
    QFETCH(QString, settingsName);

    SetupWindow window({QStringLiteral("Deneme"), script(body), {}, asksPassword}, false);
    QCOMPARE(runWindow(window, {asksPassword ? kPassword : QString(), change}), exitCode);
    QCOMPARE(window.exitCode(), exitCode);
    const Shown end = shown(window);
    QCOMPARE(end.status, exitCode == 0 ? QStringLiteral("Bitti") : QStringLiteral("Hata"));
    for (const QString& text : shownTexts)
        QVERIFY2(end.all().contains(text), qPrintable(end.all()));
    for (const QString& text : notShown)
        QVERIFY2(!end.all().contains(text), qPrintable(end.all()));
    QVERIFY(!end.all().contains(kPassword));

    if (settingsName.isEmpty()) {
        QVERIFY(!QFile::exists(settingsFile()));
        return;
    }
    // The settings name the server and its administrator, never the
    // password: that goes to the keyring only.
    const QString settings = QString::fromUtf8(readAll(settingsFile()));
    QVERIFY2(settings.contains(QStringLiteral("[Database]\n")), qPrintable(settings));
    QVERIFY2(settings.contains(QStringLiteral("\nName=") + settingsName + u'\n'), qPrintable(settings));
    QVERIFY2(settings.contains(QStringLiteral("\nUserName=SYSDBA\n")), qPrintable(settings));
    QVERIFY2(!settings.contains(QStringLiteral("ifre")), qPrintable(settings));
}

void TestSetupWindow::noAdministratorRights_data()
{
    QTest::addColumn<int>("pkexecStatus"); // -1: pkexec cannot be asked
    QTest::addColumn<QString>("text");

    QTest::newRow("user refused") << 126 << QStringLiteral("Yönetici izni verilmedi.");
    QTest::newRow("not authorised") << 127 << QStringLiteral("Yönetici izni verilmedi.");
    QTest::newRow("cannot ask") << -1 << QStringLiteral("pkexec bulunamadı");
}

void TestSetupWindow::noAdministratorRights()
{
    QFETCH(int, pkexecStatus);
    QFETCH(QString, text);

    NoRights noRights(pkexecStatus);
    sarkova::StandIn<platform::Elevation> noRightsInPlace(noRights);
    const QString ran = m_dir->filePath(QStringLiteral("ran"));
    SetupWindow window({QStringLiteral("Deneme"), script("touch \"$1\""), {ran}, true}, false);
    QCOMPARE(runWindow(window, {kPassword, false}), 1);
    const Shown end = shown(window);
    QCOMPARE(end.status, QStringLiteral("Hata"));
    QVERIFY2(end.result.contains(text), qPrintable(end.result));
    QVERIFY(!QFile::exists(ran));
    QVERIFY(!QFile::exists(settingsFile()));
}

void TestSetupWindow::pkexecForOrdinaryUsers_data()
{
    QTest::addColumn<bool>("root");
    QTest::addColumn<bool>("pkexecOnPath");

    QTest::newRow("root") << true << false;
    QTest::newRow("user") << false << true;
    QTest::newRow("user, no pkexec") << false << false;
}

void TestSetupWindow::pkexecForOrdinaryUsers()
{
    QFETCH(bool, root);
    QFETCH(bool, pkexecOnPath);

    const QString bin = m_dir->filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    const QString pkexec = bin + QStringLiteral("/pkexec");
    if (pkexecOnPath)
        QVERIFY(writeExecutable(pkexec, "#!/bin/sh\nexit 127\n"));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8());
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });

    PkexecElevation elevation(root);
    const QStringList arguments{QStringLiteral("a b"), QStringLiteral("-c")};
    if (!root && !pkexecOnPath) {
        QVERIFY_THROWS_EXCEPTION(ElevationError,
                                 elevation.command(QStringLiteral("/disc/kur.sh"), arguments));
        return;
    }
    const AdminCommand command = elevation.command(QStringLiteral("/disc/kur.sh"), arguments);
    QCOMPARE(command.throughPkexec, !root);
    QCOMPARE(command.program, root ? QStringLiteral("/disc/kur.sh") : pkexec);
    QCOMPARE(command.arguments, root ? arguments : QStringList{QStringLiteral("/disc/kur.sh")} + arguments);
}

void TestSetupWindow::unattended_data()
{
    QTest::addColumn<bool>("asksPassword");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<QStringList>("notPrinted");
    QTest::addColumn<bool>("settings");

    const QByteArray ok = "IFS= read -r pw\n"
                          "IFS= read -r mode\n"
                          "echo \"@@ 1 2 Birinci adım\"\n"
                          "[ \"$pw\" = \"" +
                          kPassword.toUtf8() +
                          "\" ] || { echo \"wrong password\"; exit 5; }\n"
                          "echo \"argument: $1\"\n"
                          "echo \"mode: $mode\"\n"
                          "echo \"@@ 2 2 İkinci adım\"\n"
                          "echo \"@@ database " +
                          kServer.toUtf8() +
                          "\"\n"
                          "[ \"$mode\" = change ] && echo \"@@ password-changed\"\n"
                          "exit 0";
    const QString done = QStringLiteral("Kurulum tamamlandı");
    const QString changed = QStringLiteral("SYSDBA şifresi değişti");

    QTest::newRow("password kept") << true << (kPassword.toUtf8() + '\n') << ok << 0
                                   << QStringList{QStringLiteral("argument: a b"),
                                                  QStringLiteral("mode: keep"), done}
                                   << QStringList{changed, kPassword} << true;
    QTest::newRow("password changed") << true << (kPassword.toUtf8() + "\nchange\n") << ok << 0
                                      << QStringList{QStringLiteral("mode: change"), done,
                                                     QStringLiteral("Name=%1:/srv/deneme/KORV_TERVALIN.FDB")
                                                         .arg(QSysInfo::machineHostName())}
                                      << QStringList{kPassword} << true;
    QTest::newRow("script fails") << false << QByteArray()
                                  << QByteArray("echo '@@ 1 1 Deneme'\necho broken >&2\nexit 3") << 1
                                  << QStringList{QStringLiteral("broken"),
                                                 QStringLiteral("Kurulum tamamlanamadı")}
                                  << QStringList{done} << false;
    // No password: nothing runs.
    QTest::newRow("no password") << true << QByteArray() << ok << 1
                                 << QStringList{QStringLiteral("No password given")}
                                 << QStringList{QStringLiteral("Birinci")} << false;
}

void TestSetupWindow::unattended()
{
    QFETCH(bool, asksPassword);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, body);
    QFETCH(int, exitCode);
    QFETCH(QStringList, printed);
    QFETCH(QStringList, notPrinted);
    QFETCH(bool, settings);

    // pkexec for an ordinary user: the test's own, which runs the script and
    // notes what it was asked to run. Root runs the script directly.
    const QString bin = m_dir->filePath(QStringLiteral("bin"));
    const QString asked = m_dir->filePath(QStringLiteral("pkexec-asked"));
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(writeExecutable(bin + QStringLiteral("/pkexec"),
                            "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + asked.toUtf8() + "'\nexec \"$@\"\n"));
    const QString config = m_dir->filePath(QStringLiteral("config"));

    QProcess window;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("SARKOVA_SETUP_UNATTENDED"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), m_dir->path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    env.insert(QStringLiteral("PATH"), bin + QStringLiteral(":/usr/bin:/bin"));
    window.setProcessEnvironment(env);
    const QString path = script(body);
    QStringList arguments{QStringLiteral("Deneme"), path, QStringLiteral("a b")};
    if (asksPassword)
        arguments.prepend(QStringLiteral("--password"));
    window.setProgram(QStringLiteral(SETUP_WINDOW));
    window.setArguments(arguments);

    const Ended end = runToEnd(window, input);
    QVERIFY(end.ended);
    QCOMPARE(end.exitCode, exitCode);
    for (const QString& text : printed)
        QVERIFY2(end.output.contains(text), qPrintable(end.output));
    for (const QString& text : notPrinted)
        QVERIFY2(!end.output.contains(text), qPrintable(end.output));

    const QString settingsFile = config + QStringLiteral("/Sarkova/Tervalin.conf");
    QCOMPARE(QFile::exists(settingsFile), settings);
    if (settings) {
        const QString text = QString::fromUtf8(readAll(settingsFile));
        QVERIFY2(text.contains(QStringLiteral("\nName=") + kServer + u'\n'), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("ifre")), qPrintable(text));
    }
    if (geteuid() == 0)
        QVERIFY(!QFile::exists(asked));
    else if (exitCode == 0)
        QCOMPARE(readAll(asked), (path + QStringLiteral("\na b\n")).toUtf8());
}

void TestSetupWindow::unattendedWithoutRights_data()
{
    QTest::addColumn<bool>("realPkexec");
    QTest::addColumn<QString>("text");

    QTest::newRow("no pkexec") << false << QStringLiteral("pkexec bulunamadı");
    // With no polkit agent (nor a terminal) to ask the user with, pkexec
    // gives up at once.
    QTest::newRow("pkexec without an agent") << true << QStringLiteral("Yönetici izni verilmedi.");
}

void TestSetupWindow::unattendedWithoutRights()
{
    QFETCH(bool, realPkexec);
    QFETCH(QString, text);

    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    if (realPkexec && pkexec.isEmpty())
        QSKIP("pkexec is not installed");
    const QString bin = m_dir->filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    if (realPkexec)
        QVERIFY(QFile::link(pkexec, bin + QStringLiteral("/pkexec")));
    // The folder and its script must be readable by the ordinary user.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                     QFile::ReadOther | QFile::ExeOther));
    const QString ran = m_dir->filePath(QStringLiteral("ran"));
    const QString path = script("touch '" + ran.toUtf8() + "'");

    QStringList command;
    QString program = QStringLiteral(SETUP_WINDOW);
    if (geteuid() == 0) {
        // As an ordinary user: root would run the script without pkexec.
        command << QStringLiteral("setpriv") << QStringLiteral("--reuid=nobody")
                << QStringLiteral("--regid=nogroup") << QStringLiteral("--clear-groups");
        // nobody runs a copy when the build folder is closed to it (a build in
        // root's home, as in a clean system).
        if (QProcess::execute(QStringLiteral("setpriv"), command.mid(1)
                                                             << QStringLiteral("test") << QStringLiteral("-x")
                                                             << program) != 0) {
            const QString copy = m_dir->filePath(QStringLiteral("SetupWindow"));
            QVERIFY(QFile::copy(program, copy));
            QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ReadOther | QFile::ExeOther));
            program = copy;
        }
    }
    // No terminal either, where pkexec would ask by itself.
    command << QStringLiteral("setsid") << QStringLiteral("--wait") << QStringLiteral("env")
            << QStringLiteral("-i") << QStringLiteral("HOME=/nonexistent") << (QStringLiteral("PATH=") + bin)
            << QStringLiteral("SARKOVA_SETUP_UNATTENDED=1")
            << QStringLiteral("DBUS_SESSION_BUS_ADDRESS=disabled:")
            << QStringLiteral("LANG=") + qEnvironmentVariable("LANG");
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (qEnvironmentVariableIsSet(name))
            command << QLatin1String(name) + u'=' + qEnvironmentVariable(name);
    }
    command << program << QStringLiteral("Deneme") << path;
    QProcess window;
    window.setProgram(QStringLiteral("/usr/bin/") + command.takeFirst());
    window.setArguments(command);
    const Ended end = runToEnd(window, {});
    QVERIFY2(end.ended, "the setup waited for administrator rights that cannot come");
    if (realPkexec && end.exitCode == 0)
        QSKIP("polkit gave this user administrator rights without asking");
    QCOMPARE(end.exitCode, 1);
    QVERIFY2(end.output.contains(text), qPrintable(end.output));
    QVERIFY(!QFile::exists(ran));
}

void TestSetupWindow::passwordBox_data()
{
    QTest::addColumn<QStringList>("typed"); // "key NAME" or "type TEXT", one xdotool call each
    QTest::addColumn<QString>("warning");   // shown and the box stays open (then Esc); empty: no warning
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("change");

    const QString password = QStringLiteral("Gizli-1'x \"#");
    QTest::newRow("typed twice") << QStringList{"type " + password, "key Tab", "type " + password,
                                                "key Return"}
                                 << QString() << password << false;
    QTest::newRow("new password for the server")
        << QStringList{"type " + password, "key Tab",   "type " + password,
                       "key Tab",          "key space", "key Return"}
        << QString() << password << true;
    QTest::newRow("cancelled") << QStringList{"type " + password, "key Tab", "type " + password, "key Escape"}
                               << QString() << QString() << false;
    QTest::newRow("empty") << QStringList{"key Return"} << QStringLiteral("Şifre boş olamaz.") << QString()
                           << false;
    QTest::newRow("not the same") << QStringList{"type gizli1", "key Tab", "type gizli2", "key Return"}
                                  << QStringLiteral("İki şifre aynı değil.") << QString() << false;
    // The server would let it be set, then refuse it at every login.
    QTest::newRow("Turkish letter") << QStringList{"type gizli", "key scedilla", "key Tab",
                                                   "type gizli", "key scedilla", "key Return"}
                                    << QStringLiteral(
                                           "Şifrede Türkçe harfler (ç, ğ, ı, İ, ö, ş, ü) kullanılamaz; "
                                           "İngilizce harfler, rakamlar ve işaretler kullanın.")
                                    << QString() << false;
}

void TestSetupWindow::passwordBox()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, warning);
    QFETCH(QString, password);
    QFETCH(bool, change);
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs the desktop of desktop-session.sh");

    // ş on a key of its own, where the Turkish keyboard has it (right of L,
    // the US keyboard's semicolon): a letter xdotool must first map to some
    // key may reach the program as another one.
    static const bool turkishKey =
        QProcess::execute(QStringLiteral("xmodmap"),
                          {QStringLiteral("-e"), QStringLiteral("keysym semicolon = scedilla Scedilla")}) ==
        0;
    QVERIFY(turkishKey);

    // Typed with real key events once the box has the X server's keyboard
    // focus, while the box runs its own event loop.
    bool typedAll = false;
    QString shownWarning;
    bool openAfterWarning = false;
    QTimer::singleShot(0, this, [&] {
        QDialog* box = nullptr;
        const auto focused = [&] {
            box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QString id;
            return box && box->isActiveWindow() && xdotool({QStringLiteral("getwindowfocus")}, &id) &&
                   id == QString::number(box->winId());
        };
        if (!QTest::qWaitFor(focused, 60000)) {
            if (box)
                box->reject();
            return;
        }
        typedAll = true;
        for (const QString& step : typed) {
            const QString action = step.section(u' ', 0, 0);
            const QString what = step.section(u' ', 1);
            typedAll =
                typedAll && (action == QLatin1String("key")
                                 ? xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), what})
                                 : xdotool({QStringLiteral("type"), QStringLiteral("--delay"),
                                            QStringLiteral("20"), what}));
        }
        if (warning.isEmpty())
            return;
        const auto warningLabel = [&] {
            for (QLabel* label : box->findChildren<QLabel*>())
                if (label->styleSheet().contains(QLatin1String("#c00000")))
                    return label;
            return static_cast<QLabel*>(nullptr);
        };
        if (QTest::qWaitFor([&] { return warningLabel() && !warningLabel()->text().isEmpty(); }, 30000))
            shownWarning = warningLabel()->text();
        openAfterWarning = box->isVisible();
        if (!xdotool({QStringLiteral("key"), QStringLiteral("Escape")}))
            box->reject();
    });
    const PasswordAnswer answer = askPassword(nullptr);
    QVERIFY(typedAll);
    QCOMPARE(shownWarning, warning);
    QCOMPARE(openAfterWarning, !warning.isEmpty());
    QCOMPARE(answer.password, password);
    QCOMPARE(answer.change, change);
}

void TestSetupWindow::sigtermWhileAskingThePassword()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs the desktop of desktop-session.sh");
    QProcess window;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("SARKOVA_SETUP_UNATTENDED"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), m_dir->path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    window.setProcessEnvironment(env);
    window.start(QStringLiteral(SETUP_WINDOW),
                 {QStringLiteral("--password"), QStringLiteral("Deneme"), script("touch \"$0.ran\"")});
    QVERIFY(window.waitForStarted(60000));
    const auto kill = qScopeGuard([&] {
        window.kill();
        window.waitForFinished();
    });
    const auto asking = [&] {
        const auto windows = tervalin::test::managedWindows(window.processId());
        return std::any_of(windows.cbegin(), windows.cend(), [](const tervalin::test::ManagedWindow& w) {
            return w.title == QStringLiteral("Veritabanı Yöneticisi Şifresi");
        });
    };
    QVERIFY2(QTest::qWaitFor(asking, 60000), "no password box");
    ::kill(pid_t(window.processId()), SIGTERM);
    QVERIFY2(window.waitForFinished(30000), "SIGTERM did not end the window while it asked the password");
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("setup.sh.ran"))));
}

int main(int argc, char** argv)
{
    // The settings the window writes go to a folder of the test's own, and
    // no password to a real keyring.
    QTemporaryDir config;
    if (!config.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    QApplication app(argc, argv);
    TestSetupWindow test(config.path());
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_setup_window.moc"
