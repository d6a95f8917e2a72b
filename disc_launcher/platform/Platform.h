#pragma once

#include <QByteArray>
#include <QString>

class QAudioSink;
class QBuffer;

namespace pimbaro::platform {

// Starts a program from its command line as a process of its own: neither
// waits for it nor watches it. False when it could not be started.
class ProgramStarter
{
public:
    virtual ~ProgramStarter() = default;
    virtual bool start(const QString& commandLine) = 0;
};

// The machine's sound output: how many outputs it has, and playing a WAVE
// sound from memory without waiting, a new call restarting from the beginning.
class SoundOutput
{
public:
    virtual ~SoundOutput() = default;
    virtual int deviceCount() = 0;
    // The bytes must stay as they are until stop() or the next play().
    virtual bool play(const QByteArray& wave) = 0;
    virtual void stop() = 0;
};

// The platform's own: WinExec and sndPlaySound on Windows; a detached process
// and Qt Multimedia elsewhere.
ProgramStarter& programStarter();
SoundOutput& soundOutput();
// Tests put recording stand-ins in place; nullptr restores the real ones.
void setProgramStarter(ProgramStarter* standIn);
void setSoundOutput(SoundOutput* standIn);

} // namespace pimbaro::platform
