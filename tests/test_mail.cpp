// The preview's e-mail button through Debian's own xdg-email, on a desktop
// with no desktop environment named (xdg-email then asks xdg-open, which asks
// the freedesktop registry): the mail client is a program registered in the
// test's private XDG folders as the handler of mailto: addresses, and it
// writes down what it was given.

#include "ReportTestData.h"
#include "TestSupport.h"
#include "platform/Mailer.h"
#include "preview/PreviewWindow.h"
#include "report/ReportFile.h"

#include <QAction>
#include <QtTest>

using namespace tervalin;
using namespace tervalin::report;
using tervalin::test::TableData;

namespace {

std::unique_ptr<PreviewWindow> previewOf(int rows)
{
    TableData data;
    for (int i = 0; i < rows; ++i)
        data.addRow(i % 3 == 0 ? 1.5 : 0.0, QStringLiteral("PARAMOL %1 MG").arg(i));
    ComposeOptions o;
    o.locale = QLocale(QStringLiteral("tr_TR"));
    return std::make_unique<PreviewWindow>(compose(equivalentsReport(), data, o), nullptr);
}

void writeFile(const QString& path, const QByteArray& text, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    if (executable)
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The ends of the processes the program starts, each noted once the
// program's own handlers of that end have run: a process is seen when it
// takes its first child object (the watchers of its channels, as it
// starts), and its end is counted after every handler connected before.
class ProcessEnds : public QObject
{
public:
    ProcessEnds() { qApp->installEventFilter(this); }
    // The programs of the processes that have ended, in that order.
    QStringList programs;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded)
            if (auto* process = qobject_cast<QProcess*>(watched))
                connect(process, &QProcess::finished, this, &ProcessEnds::ended, Qt::UniqueConnection);
        return false;
    }

private:
    void ended()
    {
        // Queued: whatever the program's handlers queued in turn runs first.
        const QString program = static_cast<QProcess*>(sender())->program();
        QMetaObject::invokeMethod(
            this, [this, program] { programs << program; }, Qt::QueuedConnection);
    }
};

} // namespace

class TestMail : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void theAttachmentReachesTheMailClient_data();
    void theAttachmentReachesTheMailClient();
    void noMailClientGivesTheBox_data();
    void noMailClientGivesTheBox();
    void aMailClientThatStaysOpenDoesNotBlock();

private:
    // Registers `body` (a shell script) as the desktop's mail client.
    void registerMailClient(const QString& body);
    QString sentLog() const { return m_dir->filePath(QStringLiteral("sent.log")); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<test::MessageRecorder> m_messages;
    test::PreviewAnswers m_answers;
    QString& m_nextFile = m_answers.nextFile;
};

void TestMail::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty(), "needs xdg-utils");
    QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "runs on a desktop (tests/desktop/desktop-session.sh)");
    // A desktop that names no desktop environment and has no web browser to
    // fall back on: only the registered mail client can take the message.
    for (const char* name :
         {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
          "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG", "MAILER"})
        qunsetenv(name);
    qputenv("BROWSER", "tervalin-no-web-browser");
}

void TestMail::init()
{
    // Fresh XDG folders for every case: nothing registered yet.
    m_dir = std::make_unique<QTemporaryDir>();
    for (const char* name : {"data", "config", "data-dirs", "config-dirs"})
        QVERIFY(QDir(m_dir->path()).mkpath(QLatin1String(name)));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(m_dir->filePath(QStringLiteral("data-dirs"))));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_dir->filePath(QStringLiteral("config-dirs"))));
    m_messages = std::make_unique<test::MessageRecorder>();
}

void TestMail::cleanup()
{
    m_messages.reset();
    m_dir.reset();
}

void TestMail::registerMailClient(const QString& body)
{
    const QString program = m_dir->filePath(QStringLiteral("mail-client"));
    writeFile(program, ("#!/bin/sh\n" + body + "\n").toUtf8(), true);
    writeFile(m_dir->filePath(QStringLiteral("data/applications/tervalin-test-mail.desktop")),
              QStringLiteral("[Desktop Entry]\nType=Application\nName=Posta\nExec=%1 %u\n"
                             "MimeType=x-scheme-handler/mailto;\n")
                  .arg(program)
                  .toUtf8());
    writeFile(m_dir->filePath(QStringLiteral("config/mimeapps.list")),
              "[Default Applications]\nx-scheme-handler/mailto=tervalin-test-mail.desktop\n");
}

void TestMail::theAttachmentReachesTheMailClient_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain name") << "rapor.frp";
    QTest::newRow("Turkish letters and a space") << "gönder İlaç rapor.frp";
}

void TestMail::theAttachmentReachesTheMailClient()
{
    QFETCH(QString, fileName);
    registerMailClient(
        QStringLiteral("for a in \"$@\"; do echo \"[$a]\" >> '%1.part'; done; mv '%1.part' '%1'")
            .arg(sentLog()));
    ProcessEnds ends;
    auto preview = previewOf(60);
    preview->show();
    m_nextFile = m_dir->filePath(fileName);
    preview->mailAction()->trigger();
    QCOMPARE(loadReport(m_nextFile), preview->report());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(sentLog()), 30000);
    // One argument: a new message with the file attached and nothing else
    // (no subject, no addressee).
    const QString sent = readFile(sentLog()).trimmed();
    static const QRegularExpression message(QStringLiteral(R"(^\[mailto:\?attach=([^&\]]*)\]$)"));
    const QRegularExpressionMatch m = message.match(sent);
    QVERIFY2(m.hasMatch(), qPrintable(sent));
    QCOMPARE(QUrl::fromPercentEncoding(m.captured(1).toUtf8()), QFileInfo(m_nextFile).absoluteFilePath());
    QVERIFY(preview->isVisible());
    // The mail client has ended well, and xdg-email with it: nothing to say.
    QTRY_VERIFY_WITH_TIMEOUT(ends.programs.contains(QStringLiteral("xdg-email")), 30000);
    QVERIFY(m_messages->messages.empty());
}

void TestMail::noMailClientGivesTheBox_data()
{
    QTest::addColumn<QString>("client"); // empty: none registered
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("text");
    // xdg-email's own numbers: 3 for "no way to open it", 4 for "it failed".
    QTest::newRow("no mail client registered") << ""
                                               << "xdg-email"
                                               << "Mail Gönderilemedi 3";
    QTest::newRow("the mail client fails at once") << "exit 1"
                                                   << "xdg-email"
                                                   << "Mail Gönderilemedi 4";
    // A desktop without xdg-utils: the general failure, as Simple MAPI gives it.
    QTest::newRow("no xdg-email at all") << ""
                                         << "tervalin-no-xdg-email"
                                         << "Mail Gönderilemedi 2";
}

void TestMail::noMailClientGivesTheBox()
{
    QFETCH(QString, client);
    QFETCH(QString, command);
    QFETCH(QString, text);
    if (!client.isEmpty())
        registerMailClient(client);
    if (client == QLatin1String("exit 1")) {
        // Debian 13's xdg-email (xdg-utils 1.2) starts the client through
        // xdg-open, which answers success whatever the client's exit status:
        // there the failure cannot be seen.
        QProcess direct;
        direct.start(command, {QStringLiteral("mailto:eczane@example.com")});
        QVERIFY(direct.waitForFinished(30000));
        if (direct.exitCode() == 0)
            QSKIP("this xdg-email reports success when the mail client fails (xdg-open of xdg-utils 1.2)");
    }
    platform::DesktopMailer mailer(command);
    sarkova::StandIn<platform::Mailer> mailerInPlace(mailer);
    auto preview = previewOf(3);
    preview->show();
    m_nextFile = m_dir->filePath(QStringLiteral("m.frp"));
    preview->mailAction()->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(m_messages->messages.size(), size_t(1), 30000);
    QCOMPARE(m_messages->messages[0].title, QStringLiteral("Hata"));
    QCOMPARE(m_messages->messages[0].text, text);
    QCOMPARE(m_messages->messages[0].icon, dialogs::Icon::Stop);
    // The file was saved all the same, and the preview stays.
    QCOMPARE(loadReport(m_nextFile), preview->report());
    QVERIFY(preview->isVisible());
}

void TestMail::aMailClientThatStaysOpenDoesNotBlock()
{
    // xdg-email waits for a mail client it had to start: the user writes the
    // message meanwhile, and the preview goes on taking input.
    const QString pidFile = m_dir->filePath(QStringLiteral("mail.pid"));
    registerMailClient(QStringLiteral("trap 'kill $!; exit 0' TERM; echo $$ > '%1.part'; mv '%1.part' '%1'; "
                                      "sleep 60 & wait $!")
                           .arg(pidFile));
    ProcessEnds ends;
    auto preview = previewOf(3);
    preview->show();
    m_nextFile = m_dir->filePath(QStringLiteral("kalan.frp"));
    preview->mailAction()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(pidFile), 30000);
    const qint64 pid = readFile(pidFile).trimmed().toLongLong();
    QVERIFY(pid > 0);
    QCOMPARE(QProcess::execute(QStringLiteral("kill"), {QStringLiteral("-0"), QString::number(pid)}), 0);
    QVERIFY(preview->isVisible());
    QVERIFY(m_messages->messages.empty());
    // The user closes the mail client (it ends well, and xdg-email with it):
    // still nothing to say.
    QProcess::execute(QStringLiteral("kill"), {QString::number(pid)});
    QTRY_VERIFY_WITH_TIMEOUT(ends.programs.contains(QStringLiteral("xdg-email")), 30000);
    QVERIFY(m_messages->messages.empty());
}

TERVALIN_GUI_TEST_MAIN(TestMail)
#include "test_mail.moc"
