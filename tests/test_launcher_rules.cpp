// The launcher's rules, apart from any window: paths in the Windows form and
// in the native form, command lines and setup starts, file names as bytes,
// the hover rule, the banner's motion, which hover sound files are taken and
// how their samples are read, and the entry picture's transparent colour.

#include "core/FileText.h"
#include "core/LaunchRules.h"
#include "core/Wave.h"

#include <QFile>

#include <QImage>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace pimbaro;

// PathStyle is a column type in the data tables, and QtTest keeps each cell as a QVariant, so the
// type must be known to Qt's metatype system. The macro has to stand outside any namespace, hence
// the full name.
Q_DECLARE_METATYPE(pimbaro::PathStyle)

class TestLauncherRules : public QObject
{
    Q_OBJECT
private slots:
    // QtTest pairs these slots by name: the one ending in _data fills a table, and the slot
    // without the suffix then runs once for each row. QFETCH looks a column up by its name and
    // type, so a change to addColumn needs the same change there.
    void folderOfPath_data();
    void folderOfPath();
    void folderWithBackslash_data();
    void folderWithBackslash();
    void commandLines_data();
    void commandLines();
    void hoverPlaysOnceMoreOnFailure();
    void bannerMotion();
    void soundFiles_data();
    void soundFiles();
    void waveParsing_data();
    void waveParsing();
    void sampleConversion();
    void setupLaunches();
    void fileNameBytesRoundTrip_data();
    void fileNameBytesRoundTrip();
    void fileErrorTexts();
    void entryPictureTransparentColour();
};

void TestLauncherRules::folderOfPath_data()
{
    QTest::addColumn<PathStyle>("style");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    const PathStyle win = PathStyle::windows(), posix = PathStyle::posix();
    QTest::newRow("drive root keeps its backslash") << win << "D:\\Pimbaro.exe"
                                                    << "D:\\";
    QTest::newRow("folder loses it") << win << "D:\\KURULUM\\Pimbaro.exe"
                                     << "D:\\KURULUM";
    QTest::newRow("folder with spaces") << win << "C:\\Program Files\\Disk 1\\Pimbaro.exe"
                                        << "C:\\Program Files\\Disk 1";
    QTest::newRow("network share folder") << win << "\\\\SUNUCU\\paylas\\disk\\Pimbaro.exe"
                                          << "\\\\SUNUCU\\paylas\\disk";
    QTest::newRow("share root keeps the second backslash") << win << "\\\\SUNUCU\\Pimbaro.exe"
                                                           << "\\\\SUNUCU";
    // With no backslash to cut at, the colon ends the folder, and no separator may be added, since
    // that would turn a drive-relative path into the root.
    QTest::newRow("drive without backslash") << win << "D:Pimbaro.exe"
                                             << "D:";
    QTest::newRow("posix root") << posix << "/Pimbaro"
                                << "/";
    QTest::newRow("posix folder") << posix << "/media/cdrom/Pimbaro"
                                  << "/media/cdrom";
    QTest::newRow("posix folder with spaces") << posix << "/tmp/Disk 1/Pimbaro"
                                              << "/tmp/Disk 1";
    // The native form must not take over the drive rule: a:b stays whole as one folder name, and
    // only the slash after it separates.
    QTest::newRow("posix colon is a plain character") << posix << "/media/a:b/Pimbaro"
                                                      << "/media/a:b";
}

void TestLauncherRules::folderOfPath()
{
    QFETCH(PathStyle, style);
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QCOMPARE(FolderOfPath(path, style), folder);
}

void TestLauncherRules::folderWithBackslash_data()
{
    QTest::addColumn<PathStyle>("style");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("result");
    QTest::newRow("root unchanged") << PathStyle::windows() << "D:\\"
                                    << "D:\\";
    QTest::newRow("folder gets one") << PathStyle::windows() << "D:\\KURULUM"
                                     << "D:\\KURULUM\\";
    QTest::newRow("posix root unchanged") << PathStyle::posix() << "/"
                                          << "/";
    QTest::newRow("posix folder gets one") << PathStyle::posix() << "/media/cdrom"
                                           << "/media/cdrom/";
}

void TestLauncherRules::folderWithBackslash()
{
    QFETCH(PathStyle, style);
    QFETCH(QString, folder);
    QFETCH(QString, result);
    QCOMPARE(FolderWithBackslash(folder, style), result);
}

// Each expected command quotes the whole program path, because folders such as "ortak disk" hold a
// space at which the line would otherwise be split. SARKOVDB stays outside the quotes as an
// argument of its own.
void TestLauncherRules::commandLines_data()
{
    QTest::addColumn<PathStyle>("style");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("program");
    QTest::newRow("drive root: one backslash") << PathStyle::windows() << "D:\\"
                                               << "\"D:\\IbWin32Setup\\IBWin32Setup.EXE\" SARKOVDB"
                                               << "\"D:\\Setup.Exe\"";
    QTest::newRow("folder") << PathStyle::windows() << "D:\\KURULUM"
                            << "\"D:\\KURULUM\\IbWin32Setup\\IBWin32Setup.EXE\" SARKOVDB"
                            << "\"D:\\KURULUM\\Setup.Exe\"";
    QTest::newRow("share with spaces")
        << PathStyle::windows() << "\\\\SUNUCU\\ortak disk"
        << "\"\\\\SUNUCU\\ortak disk\\IbWin32Setup\\IBWin32Setup.EXE\" SARKOVDB"
        << "\"\\\\SUNUCU\\ortak disk\\Setup.Exe\"";
    QTest::newRow("posix") << PathStyle::posix() << "/tmp/Disk 1"
                           << "\"/tmp/Disk 1/IbWin32Setup/IBWin32Setup.EXE\" SARKOVDB"
                           << "\"/tmp/Disk 1/Setup.Exe\"";
}

void TestLauncherRules::commandLines()
{
    QFETCH(PathStyle, style);
    QFETCH(QString, folder);
    QFETCH(QString, database);
    QFETCH(QString, program);
    QCOMPARE(DatabaseSetupCommand(folder, QStringLiteral("SARKOVDB"), style), database);
    QCOMPARE(ProgramSetupCommand(folder, style), program);
}

// HoverPlay calls the given function again only after a false answer, and at most once more. The
// counter is both the index of the next scripted answer and the number of calls compared at the
// end, so {false, false} must stop at 2.
void TestLauncherRules::hoverPlaysOnceMoreOnFailure()
{
    const struct
    {
        std::vector<bool> answers;
        int calls;
    } cases[] = {{{true}, 1}, {{false, true}, 2}, {{false, false}, 2}};
    for (const auto& c : cases) {
        int calls = 0;
        HoverPlay([&] { return c.answers[size_t(calls++)]; });
        QCOMPARE(calls, c.calls);
    }
}

// The element at index i holds what tick i + 1 returned, so 82 ticks cover one whole pass and the
// first step of the next. From step 0 to step 80 the text's left edge goes from 217 to -400, which
// is 617 units or about 7.7 a step.
void TestLauncherRules::bannerMotion()
{
    BannerMotion m;
    std::vector<int> drawn;
    for (int i = 0; i < 82; ++i)
        drawn.push_back(m.tick());
    QCOMPARE(drawn[79], 80); // tick 80
    QCOMPARE(drawn[80], 81); // tick 81: out of sight, then the counter starts again
    QCOMPARE(drawn[81], 1);  // tick 82: the next pass at step 1
    const double box = 217, text = 400;
    QCOMPARE(BannerMotion::left(0, box, text), box);    // just beyond the right edge
    QCOMPARE(BannerMotion::left(80, box, text), -text); // just beyond the left edge
    QVERIFY(BannerMotion::left(81, box, text) < -text);
}

// The verdict travels as an int, so the enum needs no metatype declaration of its own. The head is
// 16 bytes long, and 18 or 17 zero bytes after it put the file on either side of the 34-byte
// limit.
void TestLauncherRules::soundFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("verdict");
    const QByteArray head = QByteArray("RIFF") + QByteArray(4, '\0') + "WAVEfmt ";
    QTest::newRow("empty makes silent") << QByteArray() << int(SoundFile::MakesSilent);
    QTest::newRow("a WAVE header of 34 bytes") << head + QByteArray(18, '\0') << int(SoundFile::Replaces);
    QTest::newRow("33 bytes are too few") << head + QByteArray(17, '\0') << int(SoundFile::Ignored);
    // This row and the next are longer than 34 bytes, at 100 and 46, so it is their content and
    // not their length that must get them ignored.
    QTest::newRow("other content") << QByteArray(100, 'x') << int(SoundFile::Ignored);
    QTest::newRow("RIFF but AVI") << QByteArray("RIFF") + QByteArray(4, '\0') + "AVI LIST" +
                                         QByteArray(30, '\0')
                                  << int(SoundFile::Ignored);
}

void TestLauncherRules::soundFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, verdict);
    QCOMPARE(int(JudgeSoundFile(bytes)), verdict);
}

void TestLauncherRules::waveParsing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("playable");
    // These helpers copy the number as it lies in memory, which gives the little-endian order of a
    // WAVE file only on a little-endian machine.
    auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    const QByteArray fmt =
        QByteArray("fmt ") + le32(16) + le16(1) + le16(1) + le32(44100) + le32(88200) + le16(2) + le16(16);
    const QByteArray samples(100, '\x10');
    // The rows below patch this file at fixed offsets: format code at 20, bits per sample at 34,
    // data size at 40, samples from 44 on. A field added or resized here moves them all. The outer
    // RIFF size is 0 throughout, and the valid row shows that this does not stop playback.
    const QByteArray good = QByteArray("RIFF") + le32(0) + "WAVE" + fmt + "data" + le32(100) + samples;
    QTest::newRow("valid") << good << true;
    QTest::newRow("data longer than the file") << QByteArray(good).replace(40, 4, le32(1000000)) << false;
    QTest::newRow("not PCM") << QByteArray(good).replace(20, 2, le16(3)) << false;
    QTest::newRow("no data chunk") << QByteArray("RIFF") + le32(0) + "WAVE" + fmt << false;
    // The size is chosen to overflow: the chunk's content starts at byte 20, and 20 + 0xFFFFFFF0
    // wraps to 4 in 32 bits, which would look like an end inside the file.
    QTest::newRow("huge fmt size") << QByteArray("RIFF") + le32(0) + "WAVEfmt " + le32(0xFFFFFFF0) + samples
                                   << false;
    // Only the format code and the width change; byte rate and block size keep their 16-bit
    // values. The playable rows therefore require that the frame size comes from the encoding and
    // not from those fields.
    auto withFormat = [&](quint16 format, quint16 bits) -> QByteArray {
        return QByteArray(good).replace(20, 2, le16(format)).replace(34, 2, le16(bits));
    };
    QTest::newRow("24-bit PCM") << withFormat(1, 24) << true;
    QTest::newRow("32-bit PCM") << withFormat(1, 32) << true;
    QTest::newRow("32-bit float") << withFormat(3, 32) << true;
    QTest::newRow("64-bit float") << withFormat(3, 64) << true;
    QTest::newRow("12-bit PCM") << withFormat(1, 12) << false;
    QTest::newRow("16-bit float") << withFormat(3, 16) << false;
    QTest::newRow("A-law") << withFormat(6, 8) << false;
    // The length is given because the first byte is zero, and a plain conversion from a C string
    // would stop there.
    const QByteArray guidTail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    auto extensible = [&](quint16 sub, const QByteArray& tail) -> QByteArray {
        // The sizes written here must match the fields: 40 bytes in the whole chunk, 22 of them
        // after the extension size (2 + 4 + 2 + 14). The block size 3 is one 24-bit channel, and
        // 44100 * 3 gives 132300.
        const QByteArray fmt = le16(0xFFFE) + le16(1) + le32(44100) + le32(132300) + le16(3) + le16(24) +
                               le16(22) + le16(24) + le32(4) + le16(sub) + tail;
        return QByteArray("RIFF") + le32(0) + "WAVEfmt " + le32(40) + fmt + "data" + le32(99) +
               QByteArray(99, '\x10');
    };
    QTest::newRow("extensible, PCM") << extensible(1, guidTail) << true;
    // The sub-format code is the same 1 as in the row above, so only the wrong tail can cause the
    // refusal; looking at the code alone would accept this file.
    QTest::newRow("extensible, unknown sub-format") << extensible(1, QByteArray(14, '\x01')) << false;
}

// For a refused file only the return value counts, and what is left in w is not looked at.
void TestLauncherRules::waveParsing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, playable);
    WaveData w;
    QCOMPARE(parseWave(bytes, &w), playable);
    if (playable) {
        // Whole frames only: a partial last sample is left out.
        const qsizetype frame = w.channels * bytesPerSample(w.encoding);
        // The last condition says that no further whole frame would fit, which works because the
        // data chunk ends each playable file. In the 24-bit row the 100 bytes hold 33 frames of 3:
        // 44 + 99 = 143 is within the 144 bytes, and 143 + 3 is beyond them.
        QVERIFY(w.dataSize % frame == 0 && w.dataOffset + w.dataSize <= bytes.size() &&
                w.dataOffset + w.dataSize + frame > bytes.size());
        QCOMPARE(w.sampleRate, 44100);
    }
}

void TestLauncherRules::sampleConversion()
{
    // Samples of each encoding at half scale, zero, negative half and negative full,
    // read as 16-bit: the same values whatever the width they came in.
    auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    // The float's bits are copied with memcpy, since reading them through a cast pointer would
    // break the aliasing rules.
    auto f32 = [&](float f) -> QByteArray {
        quint32 u;
        std::memcpy(&u, &f, 4);
        return le32(u);
    };
    const struct
    {
        SampleEncoding encoding;
        QByteArray samples;
    } cases[] = {
        {SampleEncoding::UInt8, QByteArray("\xc0\x80\x40\x00", 4)},
        {SampleEncoding::Int24, QByteArray("\x00\x00\x40\x00\x00\x00\x00\x00\xc0\x00\x00\x80", 12)},
        {SampleEncoding::Int32, le32(0x40000000) + le32(0) + le32(0xc0000000) + le32(0x80000000)},
        {SampleEncoding::Float32, f32(0.5f) + f32(0.0f) + f32(-0.5f) + f32(-1.0f)},
    };
    // The 8-bit samples are unsigned around 128, so 0xc0 gives (192 - 128) * 256 = 16384 and 0x00
    // gives -32768. The wider integers keep their top 16 bits: 0x40000000 becomes 0x4000, again
    // 16384.
    const QByteArray expected = le16(16384) + le16(0) + le16(quint16(-16384)) + le16(quint16(-32768));
    for (const auto& c : cases) {
        WaveData w;
        w.channels = 1;
        w.encoding = c.encoding;
        // The four bytes of "head" stand before the samples, so a conversion that started at the
        // beginning of the buffer instead of at dataOffset would give other values.
        w.dataOffset = 4;
        w.dataSize = c.samples.size();
        QCOMPARE(convertSamples("head" + c.samples, w, SampleEncoding::Int16), expected);
    }
}

// The quotation mark in the folder would end a quoted path early if the command line were split
// again. Program and arguments are therefore checked as separate values, with the mark neither
// escaped nor dropped.
void TestLauncherRules::setupLaunches()
{
    // Path and arguments for the system as they are; the Windows command line beside them.
    const SetupLaunch database =
        DatabaseSetupLaunch(QStringLiteral("/tmp/q\"d"), QStringLiteral("SARKOVDB"), PathStyle::posix());
    QCOMPARE(database.program, QStringLiteral("/tmp/q\"d/IbWin32Setup/IBWin32Setup.EXE"));
    QCOMPARE(database.arguments, QStringList{QStringLiteral("SARKOVDB")});
    QCOMPARE(database.folder, QStringLiteral("/tmp/q\"d"));
    const SetupLaunch program = ProgramSetupLaunch(QStringLiteral("D:\\"), PathStyle::windows());
    QCOMPARE(program.program, QStringLiteral("D:\\Setup.Exe"));
    QVERIFY(program.arguments.isEmpty());
    QCOMPARE(program.commandLine, QStringLiteral("\"D:\\Setup.Exe\""));
}

// Apart from the first two rows and the last, the names hold bytes that are not valid UTF-8. Each
// such byte must show as one U+FFFD, so the three bytes of the encoded surrogate give three marks.
void TestLauncherRules::fileNameBytesRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Turkish UTF-8") << QByteArray("/media/Kurulum Diski/Çıkış")
                                   << QStringLiteral("/media/Kurulum Diski/Çıkış");
    QTest::newRow("a quote and a newline") << QByteArray("/tmp/q\"d\nx") << QStringLiteral("/tmp/q\"d\nx");
    QTest::newRow("Latin-5 bytes") << QByteArray("/cd/\xdd\xfe") << QStringLiteral("/cd/\uFFFD\uFFFD");
    QTest::newRow("a cut sequence at the end") << QByteArray("/cd/a\xc3") << QStringLiteral("/cd/a\uFFFD");
    // A lenient decoder would read these two bytes as a slash and so invent a folder separator
    // that the name does not hold.
    QTest::newRow("an overlong slash") << QByteArray("/cd/\xc0\xaf") << QStringLiteral("/cd/\uFFFD\uFFFD");
    QTest::newRow("an encoded surrogate")
        << QByteArray("/cd/\xed\xb2\x80") << QStringLiteral("/cd/\uFFFD\uFFFD\uFFFD");
    // This valid character takes two UTF-16 units, a surrogate pair, in a QString; it must come
    // through whole and not be treated like the stray bytes above.
    QTest::newRow("a character outside the basic plane")
        << QByteArray("/cd/\xf0\x9f\x92\xbf") << QStringLiteral("/cd/\U0001F4BF");
}

// The decoded name must lead back to exactly the same bytes, or a file with such a name could not
// be opened again. The shown text is a separate, lossy form, since different bad bytes all become
// U+FFFD.
void TestLauncherRules::fileNameBytesRoundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    const QString name = DecodeFileName(bytes);
    QCOMPARE(EncodeFileName(name), bytes);
    QCOMPARE(DisplayFileName(name), shown);
}

// Each message joins the path in its display form, the failed action and the reason, so the 0xff
// byte appears as U+FFFD inside the quotation marks. For EXDEV only the beginning is compared,
// which leaves the wording after the bracket open.
void TestLauncherRules::fileErrorTexts()
{
    const QString path = DecodeFileName("/media/cdrom/ENTER.WAV");
    QCOMPARE(FileReadErrorText(path, SystemReason(EIO)),
             QStringLiteral("\"/media/cdrom/ENTER.WAV\" dosyası okunamadı: Giriş/çıkış hatası."));
    QCOMPARE(FileOpenErrorText(path, SystemReason(EACCES)),
             QStringLiteral("\"/media/cdrom/ENTER.WAV\" dosyası açılamadı: Erişim engellendi."));
    QCOMPARE(FileReadErrorText(DecodeFileName("/cd/\xff.WAV"), OutOfMemoryReason()),
             QStringLiteral("\"/cd/\uFFFD.WAV\" dosyası okunamadı: Bellek yetersiz."));
    // A system error without a text of our own still says its number.
    QVERIFY(SystemReason(EXDEV).startsWith(QStringLiteral("Sistem hatası %1 (").arg(EXDEV)));
}

void TestLauncherRules::entryPictureTransparentColour()
{
    // The committed picture: GIF89a, 293 x 49, a 64-colour palette; its
    // graphic control extension marks a transparent colour, that colour is
    // white, and only pixels at the picture's corners use it.
    QFile f(QStringLiteral(PROJECT_SOURCE_DIR "/assets/pimbaro/entry.gif"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray gif = f.readAll();
    QCOMPARE(gif.left(6), QByteArray("GIF89a"));
    // The cast to uchar matters: where char is signed, a byte from 0x80 up would become negative
    // and spoil the sums and masks below.
    const auto byte = [&](qsizetype i) { return uchar(gif.at(i)); };
    // Sizes are stored low byte first, so 293 is 0x25 and then 0x01: 37 + 256.
    QCOMPARE(byte(6) | byte(7) << 8, 293);
    QCOMPARE(byte(8) | byte(9) << 8, 49);
    // The top bit says that a global palette follows the header. The colour lookup below relies on
    // it.
    QVERIFY(byte(10) & 0x80);
    // The low three bits hold n for a palette of 2 to the power n + 1 colours, so 64 colours need
    // n = 5.
    QCOMPARE(2 << (byte(10) & 7), 64);
    const qsizetype gce = gif.indexOf(QByteArray("\x21\xf9\x04", 3));
    QVERIFY(gce > 0);
    QVERIFY2(byte(gce + 3) & 1, "no transparent colour in the graphic control extension");
    // The index lies after the flags byte and a two-byte delay, and it has a meaning only when the
    // flag checked above is set.
    const int index = byte(gce + 6);
    // The palette begins after the 6-byte signature and the 7-byte screen descriptor, with three
    // bytes for each colour; index 2, for example, would start at 13 + 6 = 19.
    QCOMPARE(gif.mid(13 + 3 * index, 3), QByteArray("\xff\xff\xff"));

    QImage picture;
    // From here on the picture is checked as Qt decodes it, which shows that the marked colour
    // really arrives as alpha 0.
    QVERIFY(picture.loadFromData(gif, "GIF"));
    int transparent = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) == 0) {
                ++transparent;
                // dx and dy are the distances to the nearer side edge and to the nearer top or
                // bottom edge. Their sum is small only at a corner: x = 290, y = 3 gives 2 + 3 = 5
                // and passes, while x = 100, y = 0 gives 100 and fails although it lies on the
                // edge.
                const int dx = std::min(x, picture.width() - 1 - x),
                          dy = std::min(y, picture.height() - 1 - y);
                QVERIFY2(dx + dy < 8, qPrintable(QStringLiteral("transparent pixel at %1,%2").arg(x).arg(y)));
            }
    // Without this check a picture decoded with no transparency at all would pass, as the loop
    // would have nothing to test.
    QVERIFY(transparent > 0);
}

// No window is opened here, and QImage works without a GUI application, so these tests run without
// a display.
QTEST_GUILESS_MAIN(TestLauncherRules)
#include "test_launcher_rules.moc"
