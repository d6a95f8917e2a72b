/*
 * Builds the command that runs a script as root: the script itself when the effective user is root
 * already, otherwise pkexec with the script in front.
 */
#include "Elevation.h"

#include "Service.h"

#include <QStandardPaths>

#include <unistd.h>

namespace sarkova::setup::platform {

PkexecElevation::PkexecElevation() : m_root(geteuid() == 0) {}

AdminCommand PkexecElevation::command(const QString& script, const QStringList& arguments)
{
    if (m_root)
        return {script, arguments, false};
    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    if (pkexec.isEmpty())
        throw ElevationError("Yönetici izni istenemedi: pkexec bulunamadı. "
                             "Kurulumu yönetici (root) olarak başlatın.");
    // For a script S with arguments A and B this runs "pkexec S A B"; the true marks statuses 126
    // and 127 as pkexec's.
    return {pkexec, QStringList{script} + arguments, true};
}

namespace {
using ElevationService = sarkova::Service<Elevation, PkexecElevation>;
} // namespace

Elevation& elevation()
{
    return ElevationService::get();
}

} // namespace sarkova::setup::platform
