// The launcher's window on the offscreen platform: real stand-in setup
// programs started from disc folders with awkward names, the hover sound
// through a recording stand-in, ENTER.WAV files that fail to read, the web
// link (a recording shell, and the real one with Debian's xdg-open and private XDG folders) and the
// banner.

#include "OpenerDesktop.h"
#include "Service.h"
#include "ShellOpen.h"
#include "UnitPimbaro.h"
#include "core/Config.h"
#include "core/FileText.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <optional>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pimbaro;

namespace {

// Takes the place of the system's sound output. `devices` and `starts` are the answers it gives,
// and the other fields record what it was asked to do.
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
        // Counted before the answer is given, so an attempt that does not start counts too. The
        // test of the repeated attempt relies on this.
        ++plays;
        last = wave;
        return starts;
    }
    void stop() override { ++stops; }
};

// Records each address and opens nothing. The answer is a failure unless a test sets `answer`.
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

// Builds a minimal 16-bit mono WAVE file. The RIFF size of 136 is 4 for "WAVE", 24 for the format
// chunk and 108 for the data chunk with its header. The byte rate of 88200 is 44100 samples of 2
// bytes. A change to the 100 data bytes must change both sizes.
QByteArray validWave()
{
    // Both helpers copy a number's bytes as the machine holds them, which on a little-endian
    // machine is the order RIFF needs.
    auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    return QByteArray("RIFF") + le32(136) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(44100) +
           le32(88200) + le16(2) + le16(16) + "data" + le32(100) + QByteArray(100, '\x01');
}

// A file that exists but cannot be opened, even by root: a write-only kernel
// attribute behind a link; an ordinary user gets a file without rights.
bool makeUnreadable(const QString& path)
{
    // File permissions do not stop root from reading, so they serve for ordinary users only.
    if (geteuid() != 0) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && (f.close(), QFile::setPermissions(path, {}));
    }
    // Not every kernel has each of these, so the first one found is linked. Without any the result
    // is false and the caller skips its case.
    for (const char* target :
         {"/sys/bus/pci/rescan", "/sys/bus/nd/drivers_probe", "/sys/bus/serial-base/drivers_probe"})
        if (QFileInfo(QString::fromLatin1(target)).isFile())
            return QFile::link(QString::fromLatin1(target), path);
    return false;
}

// Writes a file by the bytes of its name, which need not be UTF-8.
bool writeFile(const QString& path, const QByteArray& bytes, mode_t mode = 0644)
{
    // The mode counts only when the file is created, and the process's umask still applies to it.
    // With 0755 the result can be run as a script.
    const int fd = ::open(EncodeFileName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    // close() stands first so that it also runs after a failed write. A short write counts as a
    // failure too.
    return ::close(fd) == 0 && ok;
}

bool makeFolder(const QString& path)
{
    // A folder that is already there is as good as a new one.
    return ::mkdir(EncodeFileName(path).constData(), 0755) == 0 || errno == EEXIST;
}

// A stand-in setup: each run appends its argument count, its arguments and
// the folder it runs in to a log whose name says which setup of which disc ran.
bool installStandIn(const QString& path, const QString& log)
{
    // The log's path stands in single quotes in the script, so it must not contain one itself.
    // That is why callers keep the logs outside the oddly named folders. A run with one argument
    // adds a line such as 1|SARKOVDB|/the/folder.
    const QByteArray script =
        "#!/bin/sh\nprintf '%s|%s|%s\\n' \"$#\" \"$*\" \"$(pwd -P)\" >> '" + log.toUtf8() + "'\n";
    return writeFile(path, script, 0755);
}

QByteArray readBytes(const QString& path)
{
    // A missing file reads as empty, so callers can poll for a log that has not been written yet.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The address space of this process limited to what it uses now plus some
// room, while it lives: a larger allocation then fails as on a full machine.
class AddressSpaceLimit
{
public:
    explicit AddressSpaceLimit(qint64 room)
    {
        // The old limit is kept for the destructor to put back.
        getrlimit(RLIMIT_AS, &m_old);
        QFile status(QStringLiteral("/proc/self/status"));
        qint64 used = 0;
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmSize:"))
                    used = line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
        rlimit limit = m_old;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again at the end.
        limit.rlim_cur = rlim_t(used + room);
        // If the size could not be read, `used` is 0 and no limit is set. A limit of the bare room
        // would lie below what the process already uses.
        m_ok = used > 0 && setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &m_old); }
    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    bool m_ok = false;
};

// The screen positions of the pointer moves that have reached the program,
// each noted once the program has dealt with it.
struct PointerMoves : QObject
{
    // Installed on the application, the filter sees the events of all widgets before they are
    // delivered.
    PointerMoves() { qApp->installEventFilter(this); }
    QList<QPoint> handled;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove) {
            const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            // The filter runs before delivery, so the note is queued and made only after the
            // program has handled the move. One move may be noted several times as it passes
            // through several objects, so callers ask whether a position is contained and do not
            // count.
            QMetaObject::invokeMethod(
                this, [this, at] { handled << at; }, Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

// init() lays out a disc folder with two setup scripts and puts the three recorders in place. A
// test then usually opens the window with openWindow(), clicks or hovers, and reads the recorders
// or the scripts' logs. Started programs run on their own, so their logs are polled with QTRY
// macros.
class TestLauncher : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void layoutAndTexts();
    void clicksStartTheSetupsBesideTheLauncher();
    void setupsStartFromAnyFolderName_data();
    void setupsStartFromAnyFolderName();
    void hoverSoundFile_data();
    void hoverSoundFile();
    void hoverOverMarginOnly();
    void noSoundOutputStaysSilent();
    void malformedSoundNeverPlays();
    void failedWebOpenSwitchesTheLinkOff();
    void openerExitStatusIsTheAnswer_data();
    void openerExitStatusIsTheAnswer();
    void failingOpenerSwitchesTheLinkOff();
    void entryPictureIsDrawnOpaque();
    void bannerMovesAndExitCloses();

private:
    std::unique_ptr<TFormPimbaro> openWindow();
    QString readLog(const QString& name) const;

    // Owns the folder on disc. Everything a test writes below it disappears with it, and m_disc is
    // a path inside.
    std::unique_ptr<QTemporaryDir> m_base;
    QString m_disc;
    // The launcher's error boxes, recorded as "caption|text".
    struct ErrorRecorder : dialogs::ErrorBoxes
    {
        QStringList errors;
        void error(const QString& caption, const QString& text) override { errors << caption + u'|' + text; }
    };

    RecordingSound m_sound;
    RecordingShell m_shell;
    ErrorRecorder m_errorBoxes;
    // Refers to the recorder's own list, so it must be declared after m_errorBoxes. Tests clear
    // the list and never replace the recorder.
    QStringList& m_errors = m_errorBoxes.errors;
    // Each test starts with the recorders in place; one that needs the
    // system's own service ends its guard.
    std::optional<sarkova::StandIn<platform::SoundOutput>> m_soundInPlace;
    std::optional<sarkova::StandIn<sarkova::platform::Shell>> m_shellInPlace;
    std::optional<sarkova::StandIn<dialogs::ErrorBoxes>> m_errorsInPlace;
};

void TestLauncher::init()
{
    // The recorders are reset by assignment, so they stay the same objects for the guards created
    // below.
    m_sound = RecordingSound();
    m_shell = RecordingShell();
    m_errors.clear();
    m_soundInPlace.emplace(m_sound);
    m_shellInPlace.emplace(m_shell);
    m_errorsInPlace.emplace(m_errorBoxes);
    m_base = std::make_unique<QTemporaryDir>();
    m_disc = m_base->filePath(QStringLiteral("Kurulum Diski 1"));
    QDir().mkpath(m_disc + QStringLiteral("/IbWin32Setup"));
    // Stand-in setups: each run appends its argument count and arguments.
    const QString script = QStringLiteral("#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$*\" >> \"%1/%2\"\n");
    auto install = [&](const QString& path, const QString& log) {
        // The file is closed before it gets the right to run, so the script is complete on disc by
        // then.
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
    // The guards end before the folder goes. Resetting one that a test has already ended does
    // nothing.
    m_soundInPlace.reset();
    m_shellInPlace.reset();
    m_errorsInPlace.reset();
    m_base.reset();
}

std::unique_ptr<TFormPimbaro> TestLauncher::openWindow()
{
    // No file of that name is needed. The window takes the folder part of the path as the place to
    // look for the setups and ENTER.WAV.
    auto form = std::make_unique<TFormPimbaro>(m_disc + QStringLiteral("/Pimbaro"));
    // FormCreate() throws when ENTER.WAV cannot be read. The message goes to the error recorder,
    // and the window is shown all the same, as hoverSoundFile() checks.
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
    // Gives an empty text as long as the setup has not written its log.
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
    // The link and the moving banner cover the same area.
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
    // The label lies on top of the picture and both start the database setup. Clicking each once
    // gives two lines in database.log, while the program setup runs once and without arguments.
    QTest::mouseClick(form->image2text, Qt::LeftButton);
    QTest::mouseClick(form->Image2, Qt::LeftButton, {}, QPoint(3, 3)); // the picture's uncovered margin
    QTest::mouseClick(form->image4text, Qt::LeftButton);
    // The launcher waits for none of them.
    QVERIFY(form->isVisible());
    QTRY_COMPARE(readLog(QStringLiteral("database.log")), QStringLiteral("1|SARKOVDB\n1|SARKOVDB\n"));
    QTRY_COMPARE(readLog(QStringLiteral("program.log")), QStringLiteral("0|\n"));
}

void TestLauncher::setupsStartFromAnyFolderName_data()
{
    QTest::addColumn<QString>("folder");
    // For this name the decoy folder is `qd`, the name that is left when the quote is lost on the
    // way.
    QTest::newRow("a quote, beside the folder without it") << QStringLiteral("q\"d");
    QTest::newRow("spaces, quotes and a shell expression")
        << QStringLiteral("Kurulum $(touch x) 'diski' \"1\"");
    // A newline is allowed in a file name and must not end the command.
    QTest::newRow("a newline") << QStringLiteral("satır\nbaşı");
    QTest::newRow("a backslash before a quote") << QStringLiteral("ters\\\" bölü");
    // These bytes must come back unchanged when the setup is started, although they form no valid
    // text.
    QTest::newRow("bytes that are not UTF-8") << DecodeFileName("disk\xff\xfe \xc3");
}

void TestLauncher::setupsStartFromAnyFolderName()
{
    QFETCH(QString, folder);
    // The disc in a folder of that name, and a decoy beside it: the folder a
    // command line split again would name ("qd" for "q\"d").
    const QString base = QFileInfo(m_base->path()).canonicalFilePath();
    // The base is a canonical path because the scripts report their folder with `pwd -P`, which
    // resolves links. Otherwise the two might differ for the same folder.
    const QString disc = base + u'/' + folder;
    const QString decoy = base + QStringLiteral("/qd");
    // Both folders get complete setups that differ only in the log they write. A start from the
    // wrong folder therefore leaves a trace and does not just fail.
    for (const QString& d : {disc, decoy}) {
        const QString tag = d == disc ? QStringLiteral("right") : QStringLiteral("decoy");
        QVERIFY(makeFolder(d) && makeFolder(d + QStringLiteral("/IbWin32Setup")));
        QVERIFY(installStandIn(d + QStringLiteral("/IbWin32Setup/IBWin32Setup.EXE"),
                               base + u'/' + tag + QStringLiteral("-database.log")));
        QVERIFY(installStandIn(d + QStringLiteral("/Setup.Exe"),
                               base + u'/' + tag + QStringLiteral("-program.log")));
    }
    // Built directly, because openWindow() always uses m_disc.
    TFormPimbaro form(disc + QStringLiteral("/Pimbaro"));
    form.FormCreate();
    QCOMPARE(form.LaunchFolder, disc);
    QTest::mouseClick(form.image2text, Qt::LeftButton);
    QTest::mouseClick(form.image4text, Qt::LeftButton);
    const QByteArray where = EncodeFileName(disc);
    QTRY_COMPARE(readBytes(base + QStringLiteral("/right-database.log")), "1|SARKOVDB|" + where + '\n');
    QTRY_COMPARE(readBytes(base + QStringLiteral("/right-program.log")), "0||" + where + '\n');
    // Looked at only after both expected logs have arrived, when the clicks have had their effect.
    QVERIFY(!QFile::exists(base + QStringLiteral("/decoy-database.log")));
    QVERIFY(!QFile::exists(base + QStringLiteral("/decoy-program.log")));
    // `x` is the file that the `$(touch x)` in one of the names would create if a shell ran it.
    QVERIFY(!QFile::exists(base + QStringLiteral("/x")));
}

void TestLauncher::hoverSoundFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("plays");
    QTest::addColumn<bool>("builtIn");
    QTest::addColumn<QString>("error"); // the start of the box's text after the quoted path
    const QString none;
    QTest::newRow("absent: built-in") << "absent" << true << true << none;
    QTest::newRow("a folder of that name: built-in") << "folder" << true << true << none;
    // An empty file switches the sound off: no built-in sound takes its place, and no error is
    // shown.
    QTest::newRow("empty: silent") << "empty" << false << false << none;
    QTest::newRow("valid: replaces") << "valid" << true << false << none;
    // Content that is no sound leads to the built-in one without a message. An error box is kept
    // for files that cannot be read.
    QTest::newRow("other content: built-in") << "other" << true << true << none;
    QTest::newRow("cannot be opened: error box, built-in")
        << "unreadable" << true << true << " dosyası açılamadı: ";
    QTest::newRow("opens, fails on read: error box, built-in")
        << "read error" << true << true << " dosyası okunamadı: Giriş/çıkış hatası.";
    QTest::newRow("too large to hold: error box, built-in")
        << "too large" << true << true << " dosyası okunamadı: Dosya ses için çok büyük (en çok 64 MB).";
    // The file is one byte below the size limit, so it passes that test and fails only when memory
    // is asked for.
    QTest::newRow("memory runs out: error box, built-in")
        << "no memory" << true << true << " dosyası okunamadı: Bellek yetersiz.";
}

void TestLauncher::hoverSoundFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, plays);
    QFETCH(bool, builtIn);
    QFETCH(QString, error);
    const QString path = m_disc + QStringLiteral("/ENTER.WAV");
    auto write = [&](const QByteArray& bytes) {
        // The file is closed, and its content written out, when `f` goes out of scope.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // A sparse file: its size costs no disc space.
    auto sparse = [&](qint64 size) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(size));
    };
    // "absent" matches no branch, so nothing is created. For "unreadable" the condition itself
    // makes the file, and its branch is entered only if that failed.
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
    else if (kind == QLatin1String("read error")) {
        // Opens, and every read fails with EIO: as a scratched disc would.
        if (geteuid() != 0)
            QSKIP("only root can make a file that opens and fails on read");
        // Reading this file starts at address 0, which is not mapped in the process, so the kernel
        // answers with an input/output error.
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
    } else if (kind == QLatin1String("too large"))
        sparse(config::maxSoundFileSize + 1);
    else if (kind == QLatin1String("no memory"))
        sparse(config::maxSoundFileSize - 1);

    std::unique_ptr<TFormPimbaro> form;
    if (kind == QLatin1String("no memory")) {
#ifdef __SANITIZE_ADDRESS__
        QSKIP("AddressSanitizer needs the address space that this case takes away");
#endif
        // Created before the limit applies, so that only the loading of the sound runs short of
        // memory.
        form = std::make_unique<TFormPimbaro>(m_disc + QStringLiteral("/Pimbaro"));
        {
            // 16 MB of room is far less than the file needs. The inner block ends the limit before
            // the window is shown, which needs memory of its own.
            AddressSpaceLimit limit(16 * 1024 * 1024);
            QVERIFY(limit.ok());
            try {
                form->FormCreate();
            } catch (const FileError& e) {
                // Noted in the recorder's format, so the checks below are the same for all kinds.
                m_errors << config::programTitle() + u'|' + e.text();
            }
        }
        form->show();
    } else {
        form = openWindow();
    }
    QCOMPARE(m_errors.size(), error.isEmpty() ? 0 : 1);
    if (!error.isEmpty()) {
        const QString expected = QStringLiteral("Sarkova Setup|\"") + path + u'"' + error;
        // Only the beginning is compared, because a row may leave out the system's reason at the
        // end.
        QVERIFY2(m_errors[0].startsWith(expected), qPrintable(m_errors[0]));
        QVERIFY(form->isVisible());
    }
    // Called directly, so the result does not depend on where the pointer is.
    form->Image2MouseMove();
    QCOMPARE(m_sound.plays > 0, plays);
    // Whatever was played must be the sound the window holds. The length of 35016 bytes tells the
    // built-in sound from the files written here, the longest playable of which has 144.
    if (plays)
        QCOMPARE(m_sound.last == form->WaveCal.sound() && (builtIn ? m_sound.last.size() == 35016 : true),
                 true);
    if (kind == QLatin1String("valid"))
        QCOMPARE(m_sound.last, validWave());
}

void TestLauncher::hoverOverMarginOnly()
{
    auto form = openWindow();
    // This point lies in the strip of the picture that the label does not cover. Over the label
    // itself there must be no sound.
    QTest::mouseMove(form->Image2, QPoint(3, 3));
    QTRY_COMPARE(m_sound.plays, 1);
    QTest::mouseMove(form->Image2, QPoint(4, 5));
    QTRY_COMPARE(m_sound.plays, 2); // every move restarts it
    QTest::mouseMove(form->Image4, QPoint(278, 45));
    QTRY_COMPARE(m_sound.plays, 3);
    const int before = m_sound.plays;
    // Set up only now, so it holds none of the earlier moves.
    PointerMoves moves;
    const std::vector<std::pair<QWidget*, QPoint>> silent{
        {form->image2text, QPoint(100, 10)}, {form->www, QPoint(100, 10)}, {form->Image1, QPoint(400, 30)}};
    for (const auto& [widget, at] : silent)
        QTest::mouseMove(widget, at);
    // Every one of those moves has reached the window and been dealt with.
    for (const auto& [widget, at] : silent)
        QTRY_VERIFY(moves.handled.contains(widget->mapToGlobal(at)));
    // An unchanged count means something only because the loop above has waited for each move to
    // be handled.
    QCOMPARE(m_sound.plays, before);
    // A sound the system does not start is asked for once more, then given up.
    m_sound.starts = false;
    form->Image2MouseMove();
    // One attempt and one repeat make two calls, and both fail.
    QCOMPARE(m_sound.plays, before + 2);
}

void TestLauncher::noSoundOutputStaysSilent()
{
    // Set before the window opens, so that it finds no device from the start.
    m_sound.devices = 0;
    auto form = openWindow();
    form->Image2MouseMove();
    QCOMPARE(m_sound.plays, 0);
    QVERIFY(m_errors.isEmpty());
}

void TestLauncher::malformedSoundNeverPlays()
{
    // Ends the recorder, so the calls below reach the system's own sound output.
    m_soundInPlace.reset();
    QByteArray bad = validWave();
    // The size of the data chunk stands at byte 40, after 12 bytes of RIFF header, 24 of format
    // chunk and the 4 letters of "data". It now claims 2147483647 bytes where 100 follow.
    bad.replace(40, 4, QByteArray("\xff\xff\xff\x7f", 4)); // data chunk far past the end
    QVERIFY(!platform::soundOutput().play(bad));
    platform::soundOutput().stop();
}

void TestLauncher::failedWebOpenSwitchesTheLinkOff()
{
    auto form = openWindow();
    // The blanks must be gone by the time the address reaches the shell.
    form->www->Jump = QStringLiteral("  www.sarkova.example  ");
    QTest::mouseClick(form->www, Qt::LeftButton);
    QCOMPARE(m_shell.targets, QStringList{QStringLiteral("www.sarkova.example")});
    QVERIFY(!form->www->isEnabled());
    QTest::mouseClick(form->www, Qt::LeftButton);
    // The link is off after the failure, so the second click must not reach the shell.
    QCOMPARE(m_shell.targets.size(), 1);
    QVERIFY(m_errors.isEmpty());

    // A successful open leaves the link on.
    auto again = openWindow();
    // The address list still holds the one from the first window, so two more clicks make three.
    m_shell.answer = true;
    QTest::mouseClick(again->www, Qt::LeftButton);
    QTest::mouseClick(again->www, Qt::LeftButton);
    QCOMPARE(m_shell.targets.size(), 3);
    QVERIFY(again->www->isEnabled());
}

// Whether the desktop's xdg-open ends with a failure when the browser does:
// Debian 13's (xdg-utils 1.2) reports success whatever the browser's exit
// status, and then no program can tell that the address did not open.
bool openerReportsBrowserFailure(const QString& base)
{
    // A probe with a browser that ends with status 3, in its own folder so that it does not mix
    // with the test's files. The object must live until execute() has returned.
    sarkova::test::OpenerDesktop desktop(base + QStringLiteral("/probe"), QStringLiteral("exit 3"), true);
    return QProcess::execute(QStringLiteral("xdg-open"), {QStringLiteral("http://www.sarkova.example")}) != 0;
}

void TestLauncher::openerExitStatusIsTheAnswer_data()
{
    QTest::addColumn<QString>("browser"); // empty: none registered
    QTest::addColumn<bool>("withOpener");
    QTest::addColumn<bool>("opened");
    QTest::newRow("the browser takes the address: opened") << "exit 0" << true << true;
    QTest::newRow("the browser fails: not opened") << "exit 3" << true << false;
    QTest::newRow("no browser, xdg-open finds no method: not opened") << "" << true << false;
    QTest::newRow("no xdg-open at all: not opened") << "" << false << false;
}

void TestLauncher::openerExitStatusIsTheAnswer()
{
    QFETCH(QString, browser);
    QFETCH(bool, withOpener);
    QFETCH(bool, opened);
    // Only the row with the failing browser depends on how xdg-open reports, so the other rows run
    // everywhere.
    if (browser == QLatin1String("exit 3") && !openerReportsBrowserFailure(m_base->path()))
        QSKIP("this desktop's xdg-open reports success whatever the browser's exit status (xdg-utils 1.2)");
    m_shellInPlace.reset();
    const QString log = m_base->filePath(QStringLiteral("browser.log"));
    const QString go = m_base->filePath(QStringLiteral("go"));
    // The browser records its argument and ends only when told.
    const QString body =
        browser.isEmpty()
            ? QString()
            : QStringLiteral("printf '%s\\n' \"$*\" >> '%1'\nwhile [ ! -e '%2' ]; do sleep 0.02; done\n%3")
                  .arg(log, go, browser);
    // Empty means that no answer has come yet, which a plain bool could not tell from "not
    // opened". It stands outside the block because the callback may write to it after the block
    // has ended.
    std::optional<bool> answer;
    {
        sarkova::test::OpenerDesktop desktop(m_base->path(), body, withOpener);
        sarkova::platform::shell().openAndReport(nullptr, QString(), QStringLiteral(" www.sarkova.example "),
                                                 sarkova::platform::Shell::Show::Normal,
                                                 [&](bool o) { answer = o; });
    }
    if (!browser.isEmpty()) {
        // The browser runs, and the caller has its control back before it ends.
        QTRY_COMPARE(readBytes(log), QByteArray("http://www.sarkova.example\n"));
        // The browser is still waiting for `go`, so an answer now could not rest on its exit
        // status.
        QVERIFY(!answer.has_value());
        QVERIFY(writeFile(go, {}));
    }
    // Several processes must start and end before the answer comes, hence the longer time allowed.
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 15000);
    QCOMPARE(*answer, opened);
}

void TestLauncher::failingOpenerSwitchesTheLinkOff()
{
    if (!openerReportsBrowserFailure(m_base->path()))
        QSKIP("this desktop's xdg-open reports success whatever the browser's exit status (xdg-utils 1.2)");
    m_shellInPlace.reset();
    const QString log = m_base->filePath(QStringLiteral("browser.log"));
    auto form = openWindow();
    {
        sarkova::test::OpenerDesktop desktop(
            m_base->path(), QStringLiteral("printf '%s\\n' \"$*\" >> '%1'\nexit 3").arg(log), true);
        QTest::mouseClick(form->www, Qt::LeftButton);
    }
    // The link goes off only when the opener has ended and its answer has arrived, so this is
    // polled.
    QTRY_VERIFY_WITH_TIMEOUT(!form->www->isEnabled(), 15000);
    QVERIFY(!form->www->linkOn());
    QTest::mouseClick(form->www, Qt::LeftButton);
    QTest::mouseClick(form->YatayKayan, Qt::LeftButton);
    // Still a single line after clicks on the link and on the banner: neither started the browser
    // again.
    QCOMPARE(readBytes(log), QByteArray("http://www.sarkova.example\n"));
    QVERIFY(m_errors.isEmpty());
}

void TestLauncher::entryPictureIsDrawnOpaque()
{
    // The picture marks its white corners transparent; the entries draw it
    // opaque, so they show white there.
    const QImage file(QStringLiteral(":/pimbaro/entry.gif"));
    // Makes sure that the picture really has a transparent corner. Without one the white pixel
    // below would prove nothing.
    QCOMPARE(qAlpha(file.pixel(0, 0)), 0);
    auto form = openWindow();
    QVERIFY(!form->Normal.hasAlphaChannel());
    const QImage drawn = form->Image2->grab().toImage();
    QCOMPARE(drawn.pixelColor(0, 0), QColor(Qt::white));
    // The middle of the 293 by 49 picture must keep its colour: only the transparent parts are to
    // change.
    QCOMPARE(drawn.pixelColor(146, 24), file.pixelColor(146, 24));
}

void TestLauncher::bannerMovesAndExitCloses()
{
    auto form = openWindow();
    ScrollText* banner = form->YatayKayan;
    QCOMPARE(banner->drawnStep(), 0);
    QCOMPARE(banner->timer()->interval(), 350);
    QVERIFY(banner->timer()->isActive());
    // Stopped so that the ticks below are the only ones. At 350 ms each, 82 of them would
    // otherwise take 28.7 seconds.
    banner->timer()->stop();
    for (int i = 0; i < 82; ++i)
        banner->tick();
    // The drawn step is 1 and not 82, so it does not simply count the ticks.
    QCOMPARE(banner->drawnStep(), 1);
    QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
    QVERIFY(!form->isVisible());
}

QTEST_MAIN(TestLauncher)
#include "test_launcher.moc"
