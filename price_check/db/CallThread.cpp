/*
 * Runs database client calls one after another on a thread of their own, so that a caller can stop
 * waiting for one that hangs. submit() queues a Call, the worker takes it and run() stores its
 * outcome, which the caller awaits and then collects with rethrow(). The queue and its flags live
 * in Shared, owned by both sides, so a thread left behind by abandon() can still use them after
 * the CallThread is gone.
 */
#include "CallThread.h"

#include "ClientLibrary.h"

namespace tervalin::db {

namespace {
// Raised once by CallThread::abandon() and lowered once by the thread it left, on whichever of its
// two ways out it takes.
std::atomic<int> g_stuck{0};
}

bool Call::done() const
{
    std::lock_guard lock(m_mutex);
    return m_done;
}

bool Call::waitFor(std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_mutex);
    return m_finished.wait_for(lock, limit, [this] { return m_done; });
}

bool Call::waitUnlessInterrupted(std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_mutex);
    m_finished.wait_for(lock, limit, [this] { return m_done || m_interrupted; });
    // m_done alone decides: a call that finished just as it was interrupted still counts as done,
    // and its result is used.
    return m_done;
}

void Call::interrupt()
{
    std::lock_guard lock(m_mutex);
    m_interrupted = true;
    m_finished.notify_all();
}

void Call::onDone(std::function<void()> notify)
{
    // `notify` runs with m_mutex held here and in run(), so calling any method of this Call from
    // it would deadlock.
    std::lock_guard lock(m_mutex);
    if (m_done) {
        if (notify)
            notify();
        m_notify = nullptr;
        return;
    }
    m_notify = std::move(notify);
}

void Call::rethrow() const
{
    // Before the call is done m_error is empty and this returns quietly, so wait for done first.
    std::lock_guard lock(m_mutex);
    if (m_error)
        std::rethrow_exception(m_error);
}

bool Call::abandon()
{
    // abandon() and keep() exclude each other under the mutex: the first one called wins, so a
    // result has exactly one owner.
    std::lock_guard lock(m_mutex);
    if (m_kept)
        return false;
    m_abandoned = true;
    m_notify = nullptr;
    return true;
}

bool Call::keep()
{
    std::lock_guard lock(m_mutex);
    if (m_abandoned)
        return false;
    m_kept = true;
    return true;
}

bool Call::abandoned() const
{
    std::lock_guard lock(m_mutex);
    return m_abandoned;
}

void Call::run() noexcept
{
    std::exception_ptr error;
    try {
        LibraryCallScope scope;
        m_job(*this);
    } catch (...) {
        error = std::current_exception();
    }
    // Cleared before m_done is set, so a caller that sees the call done knows the job's captures
    // are already destroyed.
    m_job = nullptr; // what the job held goes on this thread
    std::lock_guard lock(m_mutex);
    m_error = error;
    m_done = true;
    m_finished.notify_all();
    // Posting only, under the lock: the caller removes its notification under
    // the same lock before the object it posts to goes away.
    if (m_notify)
        m_notify();
    m_notify = nullptr;
}

struct CallThread::Shared
{
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Call>> calls;
    bool stop = false;
    bool left = false;
};

CallThread::CallThread() : m_shared(std::make_shared<Shared>())
{
    m_thread = std::thread([shared = m_shared] {
        for (;;) {
            std::shared_ptr<Call> call;
            {
                std::unique_lock lock(shared->mutex);
                shared->wake.wait(lock, [&] { return shared->stop || !shared->calls.empty(); });
                // With stop alone, queued calls are still run and the thread ends once the queue
                // is empty; with left they are dropped.
                if (shared->left || shared->calls.empty()) {
                    for (auto& c : shared->calls)
                        c->abandon();
                    shared->calls.clear();
                    if (shared->left)
                        --g_stuck;
                    return;
                }
                call = shared->calls.front();
                shared->calls.pop_front();
            }
            call->run();
            std::lock_guard lock(shared->mutex);
            if (shared->left) {
                // What was queued behind the call that hung is not run: its
                // caller has gone.
                for (auto& c : shared->calls)
                    c->abandon();
                shared->calls.clear();
                --g_stuck;
                return;
            }
        }
    });
}

CallThread::~CallThread()
{
    // After abandon() the thread is detached and no longer joinable, so nothing is waited for.
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stop = true;
    }
    m_shared->wake.notify_all();
    m_thread.join();
}

std::shared_ptr<Call> CallThread::submit(std::function<void(Call&)> job)
{
    // A call submitted after abandon() is never run; the owner must start a new CallThread.
    auto call = std::make_shared<Call>(std::move(job));
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->calls.push_back(call);
    }
    m_shared->wake.notify_one();
    return call;
}

void CallThread::abandon()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->left = true;
        m_shared->stop = true;
        // Counted under the same lock that sets left, so the thread cannot lower the count before
        // it was raised.
        ++g_stuck;
    }
    m_shared->wake.notify_all();
    m_thread.detach();
}

int CallThread::stuckThreads()
{
    return g_stuck.load();
}

} // namespace tervalin::db
