// The launcher's rules, apart from any window: paths in the Windows form and
// in the native form, command lines, the hover rule, the banner's motion and
// which hover sound files are taken.

#include "core/LaunchRules.h"
#include "core/Wave.h"

#include <QtTest>

using namespace pimbaro;

Q_DECLARE_METATYPE(pimbaro::PathStyle)

class TestLauncherRules : public QObject
{
    Q_OBJECT
private slots:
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
};

void TestLauncherRules::folderOfPath_data()
{
    QTest::addColumn<PathStyle>("style");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    const PathStyle win = PathStyle::windows(), posix = PathStyle::posix();
    QTest::newRow("drive root keeps its backslash") << win << "D:\\Pimbaro.exe" << "D:\\";
    QTest::newRow("folder loses it") << win << "D:\\KURULUM\\Pimbaro.exe" << "D:\\KURULUM";
    QTest::newRow("folder with spaces") << win << "C:\\Program Files\\Disk 1\\Pimbaro.exe" << "C:\\Program Files\\Disk 1";
    QTest::newRow("network share folder") << win << "\\\\SUNUCU\\paylas\\disk\\Pimbaro.exe" << "\\\\SUNUCU\\paylas\\disk";
    QTest::newRow("share root keeps the second backslash") << win << "\\\\SUNUCU\\Pimbaro.exe" << "\\\\SUNUCU";
    QTest::newRow("drive without backslash") << win << "D:Pimbaro.exe" << "D:";
    QTest::newRow("posix root") << posix << "/Pimbaro" << "/";
    QTest::newRow("posix folder") << posix << "/media/cdrom/Pimbaro" << "/media/cdrom";
    QTest::newRow("posix folder with spaces") << posix << "/tmp/Disk 1/Pimbaro" << "/tmp/Disk 1";
    QTest::newRow("posix colon is a plain character") << posix << "/media/a:b/Pimbaro" << "/media/a:b";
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
    QTest::newRow("root unchanged") << PathStyle::windows() << "D:\\" << "D:\\";
    QTest::newRow("folder gets one") << PathStyle::windows() << "D:\\KURULUM" << "D:\\KURULUM\\";
    QTest::newRow("posix root unchanged") << PathStyle::posix() << "/" << "/";
    QTest::newRow("posix folder gets one") << PathStyle::posix() << "/media/cdrom" << "/media/cdrom/";
}

void TestLauncherRules::folderWithBackslash()
{
    QFETCH(PathStyle, style);
    QFETCH(QString, folder);
    QFETCH(QString, result);
    QCOMPARE(FolderWithBackslash(folder, style), result);
}

void TestLauncherRules::commandLines_data()
{
    QTest::addColumn<PathStyle>("style");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("program");
    QTest::newRow("drive root: one backslash")
        << PathStyle::windows() << "D:\\" << "\"D:\\IbWin32Setup\\IBWin32Setup.EXE\" SARKOVDB" << "\"D:\\Setup.Exe\"";
    QTest::newRow("folder") << PathStyle::windows() << "D:\\KURULUM"
                            << "\"D:\\KURULUM\\IbWin32Setup\\IBWin32Setup.EXE\" SARKOVDB" << "\"D:\\KURULUM\\Setup.Exe\"";
    QTest::newRow("share with spaces") << PathStyle::windows() << "\\\\SUNUCU\\ortak disk"
                                       << "\"\\\\SUNUCU\\ortak disk\\IbWin32Setup\\IBWin32Setup.EXE\" SARKOVDB"
                                       << "\"\\\\SUNUCU\\ortak disk\\Setup.Exe\"";
    QTest::newRow("posix") << PathStyle::posix() << "/tmp/Disk 1" << "\"/tmp/Disk 1/IbWin32Setup/IBWin32Setup.EXE\" SARKOVDB"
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
    QCOMPARE(BannerMotion::left(0, box, text), box);     // just beyond the right edge
    QCOMPARE(BannerMotion::left(80, box, text), -text);  // just beyond the left edge
    QVERIFY(BannerMotion::left(81, box, text) < -text);
}

void TestLauncherRules::soundFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("verdict");
    const QByteArray head = QByteArray("RIFF") + QByteArray(4, '\0') + "WAVEfmt ";
    QTest::newRow("empty makes silent") << QByteArray() << int(SoundFile::MakesSilent);
    QTest::newRow("a WAVE header of 34 bytes") << head + QByteArray(18, '\0') << int(SoundFile::Replaces);
    QTest::newRow("33 bytes are too few") << head + QByteArray(17, '\0') << int(SoundFile::Ignored);
    QTest::newRow("other content") << QByteArray(100, 'x') << int(SoundFile::Ignored);
    QTest::newRow("RIFF but AVI") << QByteArray("RIFF") + QByteArray(4, '\0') + "AVI LIST" + QByteArray(30, '\0')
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
    auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    const QByteArray fmt = QByteArray("fmt ") + le32(16) + le16(1) + le16(1) + le32(44100) + le32(88200) + le16(2) +
                           le16(16);
    const QByteArray samples(100, '\x10');
    const QByteArray good = QByteArray("RIFF") + le32(0) + "WAVE" + fmt + "data" + le32(100) + samples;
    QTest::newRow("valid") << good << true;
    QTest::newRow("data longer than the file") << QByteArray(good).replace(40, 4, le32(1000000)) << false;
    QTest::newRow("not PCM") << QByteArray(good).replace(20, 2, le16(3)) << false;
    QTest::newRow("no data chunk") << QByteArray("RIFF") + le32(0) + "WAVE" + fmt << false;
    QTest::newRow("huge fmt size") << QByteArray("RIFF") + le32(0) + "WAVEfmt " + le32(0xFFFFFFF0) + samples << false;
}

void TestLauncherRules::waveParsing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, playable);
    WaveData w;
    QCOMPARE(parseWave(bytes, &w), playable);
    if (playable) {
        QCOMPARE(w.dataOffset + w.dataSize, bytes.size());
        QCOMPARE(w.sampleRate, 44100);
    }
}

QTEST_GUILESS_MAIN(TestLauncherRules)
#include "test_launcher_rules.moc"
