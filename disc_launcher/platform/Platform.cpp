#include "Platform.h"

#include "Service.h"

#include "core/FileText.h"
#include "core/Wave.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>

#include <memory>
#include <new>
#include <vector>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pimbaro::platform {
namespace {

// Starts program (bytes of its path) with its arguments in folder, as a
// grandchild process that nobody waits for. The exec's failure comes back
// through a pipe that closes by itself when the exec succeeds.
bool spawnDetached(const QByteArray& program, const std::vector<QByteArray>& arguments,
                   const QByteArray& folder)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.constData()));
    for (const QByteArray& a : arguments)
        argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        close(report[0]);
        setsid();
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            int error = 0;
            if (chdir(folder.constData()) != 0) {
                error = errno;
            } else {
                signal(SIGPIPE, SIG_DFL);
                execv(program.constData(), argv.data());
                error = errno;
            }
            [[maybe_unused]] ssize_t w = write(report[1], &error, sizeof error);
            _exit(127);
        }
        if (grandchild < 0) {
            const int error = errno;
            [[maybe_unused]] ssize_t w = write(report[1], &error, sizeof error);
        }
        _exit(0);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    return got == 0;
}

class SystemStarter : public ProgramStarter
{
public:
    bool start(const SetupLaunch& setup) override
    {
        std::vector<QByteArray> arguments;
        for (const QString& a : setup.arguments)
            arguments.push_back(EncodeFileName(a));
        return spawnDetached(EncodeFileName(setup.program), arguments, EncodeFileName(setup.folder));
    }
};

// The sample formats Qt's output knows, for the encodings that have one.
bool qtFormat(SampleEncoding e, QAudioFormat::SampleFormat* out)
{
    switch (e) {
    case SampleEncoding::UInt8:
        *out = QAudioFormat::UInt8;
        return true;
    case SampleEncoding::Int16:
        *out = QAudioFormat::Int16;
        return true;
    case SampleEncoding::Int32:
        *out = QAudioFormat::Int32;
        return true;
    case SampleEncoding::Float32:
        *out = QAudioFormat::Float;
        return true;
    default:
        return false;
    }
}

class SystemSound : public SoundOutput
{
public:
    int deviceCount() override { return int(QMediaDevices::audioOutputs().size()); }

    bool play(const QByteArray& wave) override
    {
        stop();
        WaveData w;
        if (!parseWave(wave, &w))
            return false; // looks like a WAVE at its start, but is not one
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return false;
        QAudioFormat format;
        format.setSampleRate(w.sampleRate);
        format.setChannelCount(w.channels);
        // The sound's own encoding when the output takes it; otherwise the
        // first of these that it takes, the samples converted once and kept.
        SampleEncoding encoding = w.encoding;
        QAudioFormat::SampleFormat sampleFormat;
        bool found = qtFormat(encoding, &sampleFormat) &&
                     (format.setSampleFormat(sampleFormat), device.isFormatSupported(format));
        for (SampleEncoding e : {SampleEncoding::Float32, SampleEncoding::Int32, SampleEncoding::Int16}) {
            if (found)
                break;
            qtFormat(e, &sampleFormat);
            format.setSampleFormat(sampleFormat);
            if (device.isFormatSupported(format))
                encoding = e, found = true;
        }
        if (!found)
            return false;
        QByteArray samples;
        if (encoding == w.encoding) {
            // Plays straight from the held bytes: they stay until stop().
            samples = QByteArray::fromRawData(wave.constData() + w.dataOffset, w.dataSize);
        } else {
            // The kept source shares the sound's bytes, so while it is kept
            // no other sound can take their place in memory.
            if (m_convertedSource.constData() != wave.constData() ||
                m_convertedSource.size() != wave.size() || m_convertedTo != encoding) {
                m_converted = convertSamples(wave, w, encoding);
                m_convertedSource = wave;
                m_convertedTo = encoding;
            }
            samples = m_converted;
        }
        m_buffer = std::make_unique<QBuffer>();
        m_buffer->setData(samples);
        m_buffer->open(QIODevice::ReadOnly);
        m_sink = std::make_unique<QAudioSink>(device, format);
        m_sink->start(m_buffer.get());
        return m_sink->error() == QAudio::NoError && m_sink->state() != QAudio::StoppedState;
    }

    void stop() override
    {
        if (m_sink)
            m_sink->stop();
        m_sink.reset();
        m_buffer.reset();
    }

    ~SystemSound() override { stop(); }

private:
    std::unique_ptr<QAudioSink> m_sink;
    std::unique_ptr<QBuffer> m_buffer;
    // Samples converted for the output, and the sound they came from.
    QByteArray m_converted;
    QByteArray m_convertedSource;
    SampleEncoding m_convertedTo = SampleEncoding::Int16;
};

using StarterService = sarkova::Service<ProgramStarter, SystemStarter>;
using SoundService = sarkova::Service<SoundOutput, SystemSound>;

} // namespace

ProgramStarter& programStarter()
{
    return StarterService::get();
}

SoundOutput& soundOutput()
{
    return SoundService::get();
}

QString ownExecutablePath()
{
    // The kernel's own record of the file, byte for byte.
    QByteArray buffer(4096, Qt::Uninitialized);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), size_t(buffer.size()));
    if (n > 0 && n < buffer.size())
        return DecodeFileName(buffer.left(n));
    return QCoreApplication::applicationFilePath();
}

bool fileExists(const QString& path)
{
    struct stat st;
    return stat(EncodeFileName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QByteArray readWholeFile(const QString& path, qint64 maxSize)
{
    const QByteArray name = EncodeFileName(path);
    int fd;
    while ((fd = open(name.constData(), O_RDONLY | O_CLOEXEC)) < 0 && errno == EINTR) {
    }
    if (fd < 0)
        throw FileError(FileOpenErrorText(path, SystemReason(errno)));
    struct Closer
    {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat st;
    if (fstat(fd, &st) != 0)
        throw FileError(FileReadErrorText(path, SystemReason(errno)));
    if (st.st_size > maxSize)
        throw FileError(FileReadErrorText(path, TooLargeReason(maxSize)));
    QByteArray bytes;
    try {
        // The size is a hint: a file may give more or fewer bytes than it says.
        bytes.resize(std::max<qsizetype>(qsizetype(st.st_size) + 1, 65536));
        qsizetype have = 0;
        for (;;) {
            if (have == bytes.size())
                bytes.resize(bytes.size() * 2);
            const ssize_t got = read(fd, bytes.data() + have, size_t(bytes.size() - have));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                throw FileError(FileReadErrorText(path, SystemReason(errno)));
            }
            if (got == 0)
                break;
            have += got;
            if (have > maxSize)
                throw FileError(FileReadErrorText(path, TooLargeReason(maxSize)));
        }
        bytes.resize(have);
        bytes.squeeze();
    } catch (const std::bad_alloc&) {
        throw FileError(FileReadErrorText(path, OutOfMemoryReason()));
    }
    return bytes;
}

} // namespace pimbaro::platform
