#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace pimbaro {

// How paths are written: the Windows form (backslash, drive colon) or the
// form of the system the launcher runs on. Every rule below takes one, so the
// same rules serve both without special cases.
struct PathStyle
{
    QChar separator;
    bool drives; // a colon ends a drive name ("C:")
    static PathStyle windows() { return {QChar(u'\\'), true}; }
    static PathStyle posix() { return {QChar(u'/'), false}; }
    // The launcher is built for POSIX systems only (docs/architecture.md, on
    // a Windows port).
    static PathStyle native() { return posix(); }
};

// The folder unchanged when it ends in a separator, otherwise with one added.
QString FolderWithBackslash(const QString& folder, PathStyle style = PathStyle::native());

// The folder of a full file path: up to and including the last separator (or
// drive colon), without that final separator unless it is the path's first
// character or follows a separator or a colon. So a drive root keeps its
// backslash ("C:\"), a folder or a share's folder has none at the end.
QString FolderOfPath(const QString& path, PathStyle style = PathStyle::native());

// Paths of the two setup programs relative to the launcher's folder.
QString DatabaseSetupPath(PathStyle style = PathStyle::native());
QString ProgramSetupPath(PathStyle style = PathStyle::native());

// Command lines: the setup program's full path in quotation marks; the
// database server setup is followed by one space and its one argument.
QString DatabaseSetupCommand(const QString& launchFolder, const QString& argument,
                             PathStyle style = PathStyle::native());
QString ProgramSetupCommand(const QString& launchFolder, PathStyle style = PathStyle::native());

// A setup to start: its full path and arguments, the folder it starts in (the
// launcher's own, as when the disc starts it), and its Windows command line.
// Where names are bytes the path and arguments go to the system as they are;
// the command line, which would have to be split again, is for Windows only.
struct SetupLaunch
{
    QString program;
    QStringList arguments;
    QString folder;
    QString commandLine;
};
SetupLaunch DatabaseSetupLaunch(const QString& launchFolder, const QString& argument,
                                PathStyle style = PathStyle::native());
SetupLaunch ProgramSetupLaunch(const QString& launchFolder, PathStyle style = PathStyle::native());

// The hover rule: ask to play; when it did not start, ask once more.
void HoverPlay(const std::function<bool()>& play);

// What a hover sound file beside the launcher does to the held sound.
enum class SoundFile { MakesSilent, Replaces, Ignored };
// Empty: silent from then on. At least 34 bytes with "RIFF" at 0, "WAVE" at 8
// and "fmt " at 12: the new sound (nothing else in it is tested). Else ignored.
SoundFile JudgeSoundFile(const QByteArray& bytes);

// The banner's motion: 80 steps a pass from just beyond the right edge to just
// beyond the left; after the frame for step 81 the counter starts again, so
// the next tick draws step 1. A pass takes 81 ticks.
class BannerMotion
{
public:
    static constexpr int kSteps = 80;
    int step() const { return m_step; }
    // One tick: the step to draw now.
    int tick();
    void reset() { m_step = 0; }
    // The line's left edge at a step, for a box and a line of these widths.
    static double left(int step, double boxWidth, double textWidth);

private:
    int m_step = 0;
};

} // namespace pimbaro
