#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tervalin::db {

// One call to the database client library that runs on a CallThread while the
// caller waits for it, or stops waiting.
class Call final
{
public:
    explicit Call(std::function<void(Call&)> job) : m_job(std::move(job)) {}

    bool done() const;
    // Blocks until the call is done or the time is up; true when done.
    bool waitFor(std::chrono::milliseconds limit) const;
    // The same, but also returns (false) once interrupt() was called.
    bool waitUnlessInterrupted(std::chrono::milliseconds limit) const;
    // Ends a waitUnlessInterrupted under way, and every later one, at once;
    // from any thread (the caller gives up).
    void interrupt();
    // Runs `notify` once the call is done (at once when it is). It runs on the
    // call's thread: it may only post to the caller. Replaced or removed with
    // an empty function.
    void onDone(std::function<void()> notify);
    // The call's failure, rethrown on the caller's side once it is done.
    void rethrow() const;

    // The caller stops waiting for good: whatever the job still finds it must
    // release itself. False when the job has already handed its result over
    // (keep() returned true); then it is done at once.
    bool abandon();
    // Called by the job before it hands a result to the caller: false when the
    // caller has left, and the job keeps (and releases) what it made.
    bool keep();
    bool abandoned() const;

    // Runs the job (errno clear first); for the thread that takes the call.
    void run() noexcept;

private:
    std::function<void(Call&)> m_job;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_finished;
    std::function<void()> m_notify;
    std::exception_ptr m_error;
    bool m_done = false;
    bool m_interrupted = false;
    bool m_kept = false;
    bool m_abandoned = false;
};

// A thread of its own for the calls of one connection, one call at a time.
// A call that never returns (a server stopped, a link cut without a trace)
// costs only this thread: the connection leaves it with abandon() and starts
// a new one. A left thread ends by itself once its call returns.
class CallThread
{
public:
    CallThread();
    // Waits for the thread unless it was left.
    ~CallThread();
    CallThread(const CallThread&) = delete;
    CallThread& operator=(const CallThread&) = delete;

    std::shared_ptr<Call> submit(std::function<void(Call&)> job);
    // Leaves the thread to its current call; it ends when that returns.
    void abandon();

    // Threads left inside a call that has not returned yet, in the whole process.
    static int stuckThreads();

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

} // namespace tervalin::db
