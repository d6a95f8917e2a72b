// The launcher's window on the offscreen platform: real stand-in setup
// programs started from a disc folder whose name holds spaces, the hover
// sound through a recording stand-in, the web link and the banner.

#include "ShellOpen.h"
#include "UnitPimbaro.h"
#include "core/Config.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <unistd.h>

using namespace pimbaro;

namespace {

struct RecordingSound : platform::SoundOutput
{
    int devices = 1;
    bool starts = true;
    int plays = 0;
    int stops = 0;
    QByteArray last;
    int deviceCount() override { return devices; }
    bool play(const QByteArray& wave) override
    {
        ++plays;
        last = wave;
        return starts;
    }
    void stop() override { ++stops; }
};

struct RecordingShell : sarkova::platform::Shell
{
    QStringList targets;
    bool answer = false;
    bool open(QWidget*, const QString&, const QString& target, Show) override
    {
        targets << target;
        return answer;
    }
};

QByteArray validWave()
{
    auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    return QByteArray("RIFF") + le32(136) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(44100) + le32(88200) +
           le16(2) + le16(16) + "data" + le32(100) + QByteArray(100, '\x01');
}

// A file that exists but cannot be opened, even by root: a write-only kernel
// attribute behind a link; an ordinary user gets a file without rights.
bool makeUnreadable(const QString& path)
{
    if (geteuid() != 0) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && (f.close(), QFile::setPermissions(path, {}));
    }
    for (const char* target : {"/sys/bus/pci/rescan", "/sys/bus/nd/drivers_probe", "/sys/bus/serial-base/drivers_probe"})
        if (QFileInfo(QString::fromLatin1(target)).isFile())
            return QFile::link(QString::fromLatin1(target), path);
    return false;
}

} // namespace

class TestLauncher : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void layoutAndTexts();
    void clicksStartTheSetupsBesideTheLauncher();
    void hoverSoundFile_data();
    void hoverSoundFile();
    void hoverOverMarginOnly();
    void noSoundOutputStaysSilent();
    void malformedSoundNeverPlays();
    void failedWebOpenSwitchesTheLinkOff();
    void bannerMovesAndExitCloses();

private:
    std::unique_ptr<TFormPimbaro> openWindow();
    QString readLog(const QString& name) const;

    std::unique_ptr<QTemporaryDir> m_base;
    QString m_disc;
    RecordingSound m_sound;
    RecordingShell m_shell;
    QStringList m_errors;
};

void TestLauncher::init()
{
    m_sound = RecordingSound();
    m_shell = RecordingShell();
    m_errors.clear();
    platform::setSoundOutput(&m_sound);
    sarkova::platform::setShell(&m_shell);
    dialogs::setHook([this](const QString& caption, const QString& text) { m_errors << caption + u'|' + text; });
    m_base = std::make_unique<QTemporaryDir>();
    m_disc = m_base->filePath(QStringLiteral("Kurulum Diski 1"));
    QDir().mkpath(m_disc + QStringLiteral("/IbWin32Setup"));
    // Stand-in setups: each run appends its argument count and arguments.
    const QString script = QStringLiteral("#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$*\" >> \"%1/%2\"\n");
    auto install = [&](const QString& path, const QString& log) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(script.arg(m_disc, log).toUtf8());
        f.close();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    install(m_disc + QStringLiteral("/IbWin32Setup/IBWin32Setup.EXE"), QStringLiteral("database.log"));
    install(m_disc + QStringLiteral("/Setup.Exe"), QStringLiteral("program.log"));
}

void TestLauncher::cleanup()
{
    platform::setSoundOutput(nullptr);
    sarkova::platform::setShell(nullptr);
    dialogs::setHook({});
    m_base.reset();
}

std::unique_ptr<TFormPimbaro> TestLauncher::openWindow()
{
    auto form = std::make_unique<TFormPimbaro>(m_disc + QStringLiteral("/Pimbaro"));
    try {
        form->FormCreate();
    } catch (const std::exception& e) {
        dialogs::error(QString::fromUtf8(e.what()));
    }
    form->centre();
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        qWarning("launcher window not exposed");
    return form;
}

QString TestLauncher::readLog(const QString& name) const
{
    QFile f(m_disc + u'/' + name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void TestLauncher::layoutAndTexts()
{
    auto form = openWindow();
    QCOMPARE(form->size(), QSize(563, 258));
    QVERIFY(form->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(form->windowTitle(), QStringLiteral("Sarkova Dorvanel Programı-Pimbaro"));
    QCOMPARE(form->image2text->text(), QStringLiteral("Interbase Veritabanı Kurulumu"));
    QCOMPARE(form->image4text->text(), QStringLiteral("Program Kurulumu"));
    QCOMPARE(form->SpeedButton1->toolTip(), QStringLiteral("Çıkış"));
    QCOMPARE(form->Image2->geometry(), QRect(16, 109, 281, 49));
    QCOMPARE(form->Image4->geometry(), QRect(16, 176, 281, 49));
    QCOMPARE(form->www->geometry(), form->YatayKayan->geometry());
    QCOMPARE(form->Image1->picture().size(), QSize(553, 269));
    QCOMPARE(form->Image2->picture().size(), QSize(293, 49));
    QCOMPARE(form->LaunchFolder, m_disc);
    const QRect screen = form->screen()->geometry();
    QCOMPARE(form->geometry().center(), screen.center());
}

void TestLauncher::clicksStartTheSetupsBesideTheLauncher()
{
    auto form = openWindow();
    QTest::mouseClick(form->image2text, Qt::LeftButton);
    QTest::mouseClick(form->Image2, Qt::LeftButton, {}, QPoint(3, 3)); // the picture's uncovered margin
    QTest::mouseClick(form->image4text, Qt::LeftButton);
    // The launcher waits for none of them.
    QVERIFY(form->isVisible());
    QTRY_COMPARE(readLog(QStringLiteral("database.log")), QStringLiteral("1|SARKOVDB\n1|SARKOVDB\n"));
    QTRY_COMPARE(readLog(QStringLiteral("program.log")), QStringLiteral("0|\n"));
}

void TestLauncher::hoverSoundFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("plays");
    QTest::addColumn<bool>("builtIn");
    QTest::addColumn<bool>("error");
    QTest::newRow("absent: built-in") << "absent" << true << true << false;
    QTest::newRow("a folder of that name: built-in") << "folder" << true << true << false;
    QTest::newRow("empty: silent") << "empty" << false << false << false;
    QTest::newRow("valid: replaces") << "valid" << true << false << false;
    QTest::newRow("other content: built-in") << "other" << true << true << false;
    QTest::newRow("unreadable: error box, built-in") << "unreadable" << true << true << true;
}

void TestLauncher::hoverSoundFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, plays);
    QFETCH(bool, builtIn);
    QFETCH(bool, error);
    const QString path = m_disc + QStringLiteral("/ENTER.WAV");
    auto write = [&](const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    if (kind == QLatin1String("folder"))
        QDir().mkpath(path);
    else if (kind == QLatin1String("empty"))
        write({});
    else if (kind == QLatin1String("valid"))
        write(validWave());
    else if (kind == QLatin1String("other"))
        write(QByteArray(200, 'x'));
    else if (kind == QLatin1String("unreadable") && !makeUnreadable(path))
        QSKIP("no file here can be made unreadable");

    auto form = openWindow();
    QCOMPARE(m_errors.size(), error ? 1 : 0);
    if (error) {
        QVERIFY2(m_errors[0].startsWith(QStringLiteral("Sarkova Setup|Cannot open file \"") + path + u'"'),
                 qPrintable(m_errors[0]));
        QVERIFY(form->isVisible());
    }
    form->Image2MouseMove();
    QCOMPARE(m_sound.plays > 0, plays);
    if (plays)
        QCOMPARE(m_sound.last == form->WaveCal.sound() && (builtIn ? m_sound.last.size() == 35016 : true), true);
    if (kind == QLatin1String("valid"))
        QCOMPARE(m_sound.last, validWave());
}

void TestLauncher::hoverOverMarginOnly()
{
    auto form = openWindow();
    QTest::mouseMove(form->Image2, QPoint(3, 3));
    QTRY_COMPARE(m_sound.plays, 1);
    QTest::mouseMove(form->Image2, QPoint(4, 5));
    QTRY_COMPARE(m_sound.plays, 2); // every move restarts it
    QTest::mouseMove(form->Image4, QPoint(278, 45));
    QTRY_COMPARE(m_sound.plays, 3);
    const int before = m_sound.plays;
    QTest::mouseMove(form->image2text, QPoint(100, 10));
    QTest::mouseMove(form->www, QPoint(100, 10));
    QTest::mouseMove(form->Image1, QPoint(400, 30));
    QTest::qWait(50);
    QCOMPARE(m_sound.plays, before);
    // A sound the system does not start is asked for once more, then given up.
    m_sound.starts = false;
    form->Image2MouseMove();
    QCOMPARE(m_sound.plays, before + 2);
}

void TestLauncher::noSoundOutputStaysSilent()
{
    m_sound.devices = 0;
    auto form = openWindow();
    form->Image2MouseMove();
    QCOMPARE(m_sound.plays, 0);
    QVERIFY(m_errors.isEmpty());
}

void TestLauncher::malformedSoundNeverPlays()
{
    platform::setSoundOutput(nullptr);
    QByteArray bad = validWave();
    bad.replace(40, 4, QByteArray("\xff\xff\xff\x7f", 4)); // data chunk far past the end
    QVERIFY(!platform::soundOutput().play(bad));
    platform::soundOutput().stop();
}

void TestLauncher::failedWebOpenSwitchesTheLinkOff()
{
    auto form = openWindow();
    form->www->Jump = QStringLiteral("  www.sarkova.example  ");
    QTest::mouseClick(form->www, Qt::LeftButton);
    QCOMPARE(m_shell.targets, QStringList{QStringLiteral("www.sarkova.example")});
    QVERIFY(!form->www->isEnabled());
    QTest::mouseClick(form->www, Qt::LeftButton);
    QCOMPARE(m_shell.targets.size(), 1);
    QVERIFY(m_errors.isEmpty());

    // A successful open leaves the link on.
    auto again = openWindow();
    m_shell.answer = true;
    QTest::mouseClick(again->www, Qt::LeftButton);
    QTest::mouseClick(again->www, Qt::LeftButton);
    QCOMPARE(m_shell.targets.size(), 3);
    QVERIFY(again->www->isEnabled());
}

void TestLauncher::bannerMovesAndExitCloses()
{
    auto form = openWindow();
    ScrollText* banner = form->YatayKayan;
    QCOMPARE(banner->drawnStep(), 0);
    QCOMPARE(banner->timer()->interval(), 350);
    QVERIFY(banner->timer()->isActive());
    banner->timer()->stop();
    for (int i = 0; i < 82; ++i)
        banner->tick();
    QCOMPARE(banner->drawnStep(), 1);
    QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
    QVERIFY(!form->isVisible());
}

QTEST_MAIN(TestLauncher)
#include "test_launcher.moc"
