// The client library's setup on Linux: its configuration and lock folders.
#include "ClientLibrary.h"

#include "Connection.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <dlfcn.h>
#include <unistd.h>

namespace tervalin::db {

namespace {

// The folder of the client library's installed configuration: $FIREBIRD when
// the user set it, otherwise Debian's layout beside libfbclient, in a folder
// named after the library's version (firebird/3.0 on Debian 12, firebird/4.0
// on Debian 13): the embedded engine of the library's own version.
QString systemRoot()
{
    if (qEnvironmentVariableIsSet("FIREBIRD"))
        return qEnvironmentVariable("FIREBIRD");
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&Firebird::fb_get_master_interface), &info) || !info.dli_fname)
        return {};
    // "LI-V6.3.11.33637 Firebird 3.0": the numbers after "V" are the old
    // InterBase ones, the version is the last word.
    char version[256] = {};
    isc_get_client_version(version);
    const QString name = QString::fromLatin1(version).section(u' ', -1);
    if (!QRegularExpression(QStringLiteral(R"(^\d+\.\d+$)")).match(name).hasMatch())
        return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath() + QStringLiteral("/firebird/") + name;
}

bool linkTo(const QString& target, const QString& link)
{
    if (QFileInfo(link).symLinkTarget() == target)
        return true;
    QFile::remove(link);
    return QFile::link(target, link) || QFileInfo(link).symLinkTarget() == target;
}

bool writeIfChanged(const QString& path, const QByteArray& content)
{
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == content)
        return true;
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(content) == content.size() && out.commit();
}

// A real copy of an installed file, refreshed when the installed one changes.
bool copyIfChanged(const QFileInfo& installed, const QString& copyPath)
{
    const QFileInfo copy(copyPath);
    if (copy.exists() && !copy.isSymLink() && copy.size() == installed.size() &&
        copy.lastModified() >= installed.lastModified())
        return true;
    QFile source(installed.filePath());
    if (copy.isSymLink())
        QFile::remove(copyPath);
    return source.open(QIODevice::ReadOnly) && writeIfChanged(copyPath, source.readAll());
}

// Several processes of the program (a second start, several windows of one
// user) open the same database file with the embedded engine. In the engine's
// default mode a file is open to one process only ("Database already opened
// with engine instance, incompatible with current"); in its shared mode
// (SuperClassic) processes share the file through the lock folder. The mode
// is a setting of the engine's configuration file only, so the library gets a
// configuration folder of the program's own: the installed configuration
// included, the mode added, every other file the installed one. The character
// set module and the plugins (the engine among them) must be real files
// there: Firebird 4 refuses a plugin reached through a link ("Actual module
// name does not match requested"), Firebird 3 a linked character set folder.
// Links to the rest are enough.
// In the shared mode every attachment has a page cache of its own, 256 pages
// unless told otherwise; the program keeps the 2048 that the default mode
// gives a database, or reading a large product list goes back to the disk
// for most of its pages.
void useSharedEngineMode()
{
    const QString root = systemRoot();
    if (root.isEmpty() || !QFileInfo::exists(root + QStringLiteral("/firebird.conf")))
        return;
    const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                        QStringLiteral("/tervalin-firebird");
    if (QDir(own).canonicalPath() == QDir(root).canonicalPath() ||
        !QDir().mkpath(own + QStringLiteral("/intl")))
        return;
    for (const char* name : {"UDF", "lib", "firebird.msg", "plugins.conf", "databases.conf", "fbtrace.conf",
                             "intl/fbintl.conf"}) {
        const QString n = QString::fromLatin1(name);
        if (QFileInfo::exists(root + u'/' + n) && !linkTo(root + u'/' + n, own + u'/' + n))
            return;
    }
    const QString module = QStringLiteral("/intl/libfbintl.so");
    if (QFileInfo::exists(root + module) && !copyIfChanged(QFileInfo(root + module), own + module))
        return;
    const QString plugins = root + QStringLiteral("/plugins");
    if (QFileInfo(own + QStringLiteral("/plugins")).isSymLink())
        QFile::remove(own + QStringLiteral("/plugins")); // a link left by an earlier version of the program
    QDirIterator it(plugins, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo installed = it.nextFileInfo();
        const QString copy =
            own + QStringLiteral("/plugins/") + QDir(plugins).relativeFilePath(installed.filePath());
        if (!QDir().mkpath(QFileInfo(copy).path()) || !copyIfChanged(installed, copy))
            return;
    }
    const QByteArray conf = "include " + QFile::encodeName(QDir(root).canonicalPath()) +
                            "/firebird.conf\nServerMode = SuperClassic\nDefaultDbCachePages = 2048\n"
                            // A server that does not answer the connection request
                            // (its computer off) is given up within the attach limit,
                            // not after the system's two minutes of retries.
                            "ConnectionTimeout = " +
                            QByteArray::number(waits::kLibraryAttachSeconds) + "\n";
    if (!writeIfChanged(own + QStringLiteral("/firebird.conf"), conf))
        return;
    qputenv("FIREBIRD", QFile::encodeName(own));
}

} // namespace

void prepareSystemClientLibrary()
{
    useSharedEngineMode();
    if (qEnvironmentVariableIsSet("FIREBIRD_LOCK") || geteuid() == 0)
        return;
    // The system lock folder belongs to the firebird group; a user outside it
    // gets "operating system directive access failed". A private folder works
    // for the user's own database files.
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    const QString lockDir = base + QStringLiteral("/firebird-lock");
    QDir().mkpath(lockDir);
    QFile::setPermissions(lockDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(lockDir));
}

} // namespace tervalin::db
