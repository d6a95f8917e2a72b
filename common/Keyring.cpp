#include "Keyring.h"

#include "DesktopSession.h"
#include "WaitLimits.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace tervalin::keyring {
namespace {

// The keyring's jobs run on a thread of their own, in its event loop: the
// caller waits for the answer a bounded time without turning an event loop
// inside its own (a window keeps its state; on a server the wait happens on
// the connection's thread, inside the attach it is for). One thread for the
// program's life, ended with the application object.
struct KeyringThread
{
    QThread thread;
    QObject* context = nullptr;
};
std::mutex g_threadMutex;
KeyringThread* g_thread = nullptr;

void endKeyringThread()
{
    std::lock_guard lock(g_threadMutex);
    if (!g_thread)
        return;
    g_thread->thread.quit();
    // A keyring stuck in a call of its own keeps its thread to the process's
    // end: it is left, never destroyed while it runs.
    if (g_thread->thread.wait(waits::kKeyring)) {
        delete g_thread->context;
        delete g_thread;
    }
    g_thread = nullptr;
}

QObject* jobContext()
{
    std::lock_guard lock(g_threadMutex);
    if (!g_thread) {
        if (!QCoreApplication::instance())
            return nullptr;
        g_thread = new KeyringThread;
        g_thread->thread.setObjectName(QStringLiteral("keyring"));
        g_thread->context = new QObject;
        g_thread->context->moveToThread(&g_thread->thread);
        g_thread->thread.start();
        qAddPostRoutine(endKeyringThread);
    }
    return g_thread->context;
}

// What a job found, shared by the job and its caller: a caller that stopped
// waiting leaves it to the job.
struct Answer
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool ok = false;
    QString text;
    QString error;
};

// Starts the job made by `make` on the keyring's thread and waits for its end
// at most the keyring's limit: a keyring that does not answer within a few
// seconds counts as absent, and nothing hangs at start.
std::shared_ptr<Answer> runJob(std::function<QKeychain::Job*()> make)
{
    auto answer = std::make_shared<Answer>();
    QObject* context = jobContext();
    if (!context)
        return answer;
    QMetaObject::invokeMethod(context, [make = std::move(make), answer] {
        QKeychain::Job* job = make();
        job->setAutoDelete(true);
        QObject::connect(job, &QKeychain::Job::finished, job, [answer](QKeychain::Job* j) {
            std::lock_guard lock(answer->mutex);
            answer->ok = j->error() == QKeychain::NoError;
            if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(j); read && answer->ok)
                answer->text = read->textData();
            if (!answer->ok)
                answer->error = j->errorString();
            answer->finished = true;
            answer->done.notify_all();
        });
        job->start();
    });
    std::unique_lock lock(answer->mutex);
    answer->done.wait_for(lock, waits::kKeyring, [&] { return answer->finished; });
    return answer;
}

} // namespace

std::optional<QString> readPassword(const QString& userName)
{
    // Without a session bus there is no keyring to ask; asking would start a
    // bus and a keyring daemon that outlive the program.
    if (!sarkova::sessionBusReachable())
        return std::nullopt;
    const auto answer = runJob([userName] {
        auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kService));
        job->setKey(userName);
        return job;
    });
    std::lock_guard lock(answer->mutex);
    if (!answer->finished || !answer->ok)
        return std::nullopt;
    return answer->text;
}

bool writePassword(const QString& userName, const QString& password, QString* error)
{
    if (!sarkova::sessionBusReachable()) {
        if (error)
            *error = QStringLiteral("bu masaüstü oturumunda anahtarlık yok");
        return false;
    }
    const auto answer = runJob([userName, password] {
        auto* job = new QKeychain::WritePasswordJob(QString::fromLatin1(kService));
        job->setKey(userName);
        job->setTextData(password);
        return job;
    });
    std::lock_guard lock(answer->mutex);
    if (answer->finished && answer->ok)
        return true;
    if (error)
        *error = answer->finished ? answer->error : QStringLiteral("anahtarlık zamanında yanıt vermedi");
    return false;
}

} // namespace tervalin::keyring
