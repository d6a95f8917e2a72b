#pragma once

#include <QByteArray>
#include <QString>

#include "core/LaunchRules.h"

class QAudioSink;
class QBuffer;

namespace pimbaro::platform {

// Starts a setup as a process of its own: neither waits for it nor watches
// it. False when it could not be started. The program is started by its path
// with its arguments, nothing being split or read by a shell.
class ProgramStarter
{
public:
    virtual ~ProgramStarter() = default;
    virtual bool start(const SetupLaunch& setup) = 0;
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

// The platform's own: a detached process and Qt Multimedia.
ProgramStarter& programStarter();
SoundOutput& soundOutput();
// A test puts stand-ins in their place with sarkova::StandIn.

// The full path of the launcher's own executable. Where file names are bytes,
// bytes that are not UTF-8 are kept (DecodeFileName), so the paths built from
// it name exactly the files beside the launcher.
QString ownExecutablePath();
// True only for an existing file; a folder of that name does not count.
bool fileExists(const QString& path);
// The whole file. Throws FileError naming the file and the system's reason
// when it cannot be opened or read, when memory runs out or when the file is
// larger than maxSize.
QByteArray readWholeFile(const QString& path, qint64 maxSize);

} // namespace pimbaro::platform
