#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>

namespace tervalin {

// Checked by name before opening: the best Qt alone can do.
int openRegularFile(QFile& file, const QString& path)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return info.isDir() ? EISDIR : kNotRegularFile;
    file.setFileName(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        return errno ? errno : EIO;
    return 0;
}

} // namespace tervalin
