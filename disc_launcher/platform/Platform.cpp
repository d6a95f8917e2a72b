#include "Platform.h"

#include "Service.h"

#include "core/Wave.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QProcess>

#include <memory>

#ifdef Q_OS_WIN
#include <mmsystem.h>
#include <windows.h>
#endif

namespace pimbaro::platform {
namespace {

class SystemStarter : public ProgramStarter
{
public:
    bool start(const QString& commandLine) override
    {
#ifdef Q_OS_WIN
        return WinExec(commandLine.toLocal8Bit().constData(), SW_SHOWNORMAL) > 31;
#else
        const QStringList parts = QProcess::splitCommand(commandLine);
        if (parts.isEmpty())
            return false;
        return QProcess::startDetached(parts.front(), parts.mid(1));
#endif
    }
};

class SystemSound : public SoundOutput
{
public:
    int deviceCount() override
    {
#ifdef Q_OS_WIN
        return int(waveOutGetNumDevs());
#else
        return int(QMediaDevices::audioOutputs().size());
#endif
    }

    bool play(const QByteArray& wave) override
    {
#ifdef Q_OS_WIN
        return sndPlaySoundA(wave.constData(), SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
#else
        stop();
        WaveData w;
        if (!parseWave(wave, &w))
            return false; // looks like a WAVE at its start, but is not one
        QAudioFormat format;
        format.setSampleRate(w.sampleRate);
        format.setChannelCount(w.channels);
        format.setSampleFormat(w.bitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull() || !device.isFormatSupported(format))
            return false;
        m_buffer = std::make_unique<QBuffer>();
        // Plays straight from the held bytes: they stay until stop().
        m_buffer->setData(QByteArray::fromRawData(wave.constData() + w.dataOffset, w.dataSize));
        m_buffer->open(QIODevice::ReadOnly);
        m_sink = std::make_unique<QAudioSink>(device, format);
        m_sink->start(m_buffer.get());
        return m_sink->error() == QAudio::NoError && m_sink->state() != QAudio::StoppedState;
#endif
    }

    void stop() override
    {
#ifdef Q_OS_WIN
        sndPlaySoundA(nullptr, SND_MEMORY);
#else
        if (m_sink)
            m_sink->stop();
        m_sink.reset();
        m_buffer.reset();
#endif
    }

    ~SystemSound() override { stop(); }

private:
    std::unique_ptr<QAudioSink> m_sink;
    std::unique_ptr<QBuffer> m_buffer;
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

void setProgramStarter(ProgramStarter* standIn)
{
    StarterService::replace(standIn);
}

void setSoundOutput(SoundOutput* standIn)
{
    SoundService::replace(standIn);
}

} // namespace pimbaro::platform
