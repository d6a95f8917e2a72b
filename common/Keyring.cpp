#include "Keyring.h"

#include "DesktopSession.h"
#include "WaitLimits.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

namespace tervalin::keyring {
namespace {

// Runs a keychain job to its end. A keyring that does not answer within a few
// seconds counts as absent: the program must not hang at start.
bool runJob(QKeychain::Job& job)
{
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(waits::kKeyring, &loop, &QEventLoop::quit);
    job.setAutoDelete(false);
    job.start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return finished && job.error() == QKeychain::NoError;
}

} // namespace

std::optional<QString> readPassword(const QString& userName)
{
    // Without a session bus there is no keyring to ask; asking would start a
    // bus and a keyring daemon that outlive the program.
    if (!sarkova::sessionBusReachable())
        return std::nullopt;
    QKeychain::ReadPasswordJob job{QString::fromLatin1(kService)};
    job.setKey(userName);
    if (!runJob(job))
        return std::nullopt;
    return job.textData();
}

bool writePassword(const QString& userName, const QString& password, QString* error)
{
    if (!sarkova::sessionBusReachable()) {
        if (error)
            *error = QStringLiteral("bu masaüstü oturumunda anahtarlık yok");
        return false;
    }
    QKeychain::WritePasswordJob job{QString::fromLatin1(kService)};
    job.setKey(userName);
    job.setTextData(password);
    const bool ok = runJob(job);
    if (!ok && error)
        *error = job.errorString();
    return ok;
}

} // namespace tervalin::keyring
