// The hover sound reaching a real sound output: a private PulseAudio server
// with a null sink (tests/audio/null-sink-session.sh), recorded from its
// monitor with parec while the launcher's own sound output plays WAVE files
// of the widths and encodings a user may put beside the launcher.

#include "core/Wave.h"
#include "platform/Platform.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>

using namespace pimbaro;

namespace {

constexpr int kRate = 44100;
constexpr double kTone = 441.0; // 100 samples a period
constexpr double kLevel = 0.5;

QByteArray le16(quint16 v)
{
    QByteArray b(2, Qt::Uninitialized);
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, Qt::Uninitialized);
    qToLittleEndian(v, b.data());
    return b;
}

// Half a second of a 441 Hz tone at half of full scale, mono.
QByteArray toneWave(quint16 format, int bits, bool extensible)
{
    const int frames = kRate / 2;
    QByteArray samples;
    for (int i = 0; i < frames; ++i) {
        const double x = kLevel * std::sin(2 * M_PI * kTone * i / kRate);
        if (format == 3) {
            const float f = float(x);
            quint32 u;
            std::memcpy(&u, &f, 4);
            samples += le32(u);
        } else if (bits == 24) {
            const qint32 v = qint32(std::lround(x * 8388607));
            samples += char(v), samples += char(v >> 8), samples += char(v >> 16);
        } else if (bits == 32) {
            samples += le32(quint32(qint32(std::lround(x * 2147483647.0))));
        } else {
            samples += le16(quint16(qint16(std::lround(x * 32767))));
        }
    }
    const int blockAlign = bits / 8;
    QByteArray fmt = le16(extensible ? 0xFFFE : format) + le16(1) + le32(kRate) + le32(kRate * blockAlign) +
                     le16(quint16(blockAlign)) + le16(quint16(bits));
    if (extensible)
        fmt += le16(22) + le16(quint16(bits)) + le32(4) + le16(format) +
               QByteArray("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    const QByteArray body =
        "WAVEfmt " + le32(quint32(fmt.size())) + fmt + "data" + le32(quint32(samples.size())) + samples;
    return "RIFF" + le32(quint32(body.size())) + body;
}

} // namespace

class TestLauncherSound : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void wavesReachTheOutput_data();
    void wavesReachTheOutput();
};

void TestLauncherSound::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QFAIL("run through tests/audio/null-sink-session.sh");
    QVERIFY(platform::soundOutput().deviceCount() > 0);
}

void TestLauncherSound::wavesReachTheOutput_data()
{
    QTest::addColumn<QByteArray>("wave");
    QTest::newRow("16-bit PCM") << toneWave(1, 16, false);
    QTest::newRow("24-bit PCM") << toneWave(1, 24, false);
    QTest::newRow("32-bit PCM") << toneWave(1, 32, false);
    QTest::newRow("32-bit float") << toneWave(3, 32, false);
    QTest::newRow("24-bit PCM, extensible format") << toneWave(1, 24, true);
}

void TestLauncherSound::wavesReachTheOutput()
{
    QFETCH(QByteArray, wave);
    WaveData parsed;
    QVERIFY(parseWave(wave, &parsed));

    QTemporaryDir dir;
    const QString recording = dir.filePath(QStringLiteral("recorded.raw"));
    QProcess parec;
    parec.setStandardOutputFile(recording);
    parec.start(QStringLiteral("parec"),
                {QStringLiteral("-d"), QStringLiteral("nullout.monitor"), QStringLiteral("--raw"),
                 QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                 QStringLiteral("--rate=44100"), QStringLiteral("--latency-msec=20")});
    QVERIFY(parec.waitForStarted());
    // Recording once the monitor's silence arrives.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(recording).size() > 0, 10000);

    QVERIFY(platform::soundOutput().play(wave));

    // What the sink heard: the tone at its level, its periods intact (a
    // sound taken with the wrong sample width would be noise or silence).
    auto heard = [&] {
        QFile f(recording);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray raw = f.readAll();
        const auto* s = reinterpret_cast<const qint16*>(raw.constData());
        const qsizetype n = raw.size() / 2;
        qsizetype start = 0;
        while (start < n && std::abs(s[start]) < 3000)
            ++start;
        const qsizetype window = kRate / 10; // 0.1 s after the tone began
        if (n - start < window + 100)
            return false;
        int peak = 0, crossings = 0;
        for (qsizetype i = start + 100; i < start + 100 + window; ++i) {
            peak = std::max(peak, std::abs(int(s[i])));
            crossings += (s[i - 1] < 0) != (s[i] < 0);
        }
        const double level = peak / 32768.0;
        if (!(level > kLevel * 0.9 && level < kLevel * 1.1) || std::abs(crossings - 2 * kTone / 10) > 4) {
            qWarning("heard level %.3f, %d zero crossings in 0.1 s", level, crossings);
            return false;
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(heard(), 15000);
    platform::soundOutput().stop();
    parec.terminate();
    parec.waitForFinished();
}

QTEST_MAIN(TestLauncherSound)
#include "test_launcher_sound.moc"
