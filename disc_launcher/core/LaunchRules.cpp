/*
 * Holds the launcher's rules as functions without file or window access: where the setup programs
 * lie, how they are started, what a sound file counts as and where the banner stands.
 * FolderOfPath() gives the launch folder, and the setup functions join their relative paths to it.
 */
#include "LaunchRules.h"

namespace pimbaro {

QString FolderWithBackslash(const QString& folder, PathStyle style)
{
    if (!folder.isEmpty() && folder.back() == style.separator)
        return folder;
    return folder + style.separator;
}

QString FolderOfPath(const QString& path, PathStyle style)
{
    qsizetype last = -1;
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (path[i] == style.separator || (style.drives && path[i] == u':')) {
            last = i;
            break;
        }
    }
    // Without a separator last is -1 and the folder is empty. "/disc/run" gives "/disc/", which
    // loses its final separator below; "/run" gives "/", which keeps it because last is 0.
    QString folder = path.left(last + 1);
    if (last > 0 && path[last] == style.separator && path[last - 1] != style.separator &&
        !(style.drives && path[last - 1] == u':'))
        folder.chop(1);
    return folder;
}

QString DatabaseSetupPath(PathStyle style)
{
    return QStringLiteral("IbWin32Setup") + style.separator + QStringLiteral("IBWin32Setup.EXE");
}

QString ProgramSetupPath(PathStyle)
{
    return QStringLiteral("Setup.Exe");
}

QString DatabaseSetupCommand(const QString& launchFolder, const QString& argument, PathStyle style)
{
    return u'"' + FolderWithBackslash(launchFolder, style) + DatabaseSetupPath(style) +
           QStringLiteral("\" ") + argument;
}

QString ProgramSetupCommand(const QString& launchFolder, PathStyle style)
{
    return u'"' + FolderWithBackslash(launchFolder, style) + ProgramSetupPath(style) + u'"';
}

SetupLaunch DatabaseSetupLaunch(const QString& launchFolder, const QString& argument, PathStyle style)
{
    return {FolderWithBackslash(launchFolder, style) + DatabaseSetupPath(style),
            {argument},
            launchFolder,
            DatabaseSetupCommand(launchFolder, argument, style)};
}

SetupLaunch ProgramSetupLaunch(const QString& launchFolder, PathStyle style)
{
    return {FolderWithBackslash(launchFolder, style) + ProgramSetupPath(style),
            {},
            launchFolder,
            ProgramSetupCommand(launchFolder, style)};
}

void HoverPlay(const std::function<bool()>& play)
{
    if (!play())
        play(); // the second answer is not looked at
}

SoundFile JudgeSoundFile(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return SoundFile::MakesSilent;
    // The length is tested first, so a shorter file is ignored even when its three marks are
    // right.
    if (bytes.size() >= 34 && bytes.mid(0, 4) == "RIFF" && bytes.mid(8, 4) == "WAVE" &&
        bytes.mid(12, 4) == "fmt ")
        return SoundFile::Replaces;
    return SoundFile::Ignored;
}

int BannerMotion::tick()
{
    // The step is taken before the wrap, so 81 is still returned once while the counter is already
    // 0.
    const int drawn = ++m_step;
    if (m_step == kSteps + 1)
        m_step = 0;
    return drawn;
}

double BannerMotion::left(int step, double boxWidth, double textWidth)
{
    // For a box of 217 and a line of 400, step 0 gives 217, step 40 gives 217 - 308.5 = -91.5 and
    // step 80 gives -400, where the line has just left. Step 81 lies further left, out of sight.
    return boxWidth - step * (boxWidth + textWidth) / kSteps;
}

} // namespace pimbaro
