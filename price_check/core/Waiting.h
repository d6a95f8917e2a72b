#pragma once

#include <chrono>
#include <functional>

namespace tervalin {

// A call to the price database under way on a thread of its own.
class PendingCall
{
public:
    virtual ~PendingCall() = default;
    virtual bool done() const = 0;
    // Blocks until the call is done or the time is up; true when done.
    virtual bool waitFor(std::chrono::milliseconds limit) const = 0;
    // Runs `notify` once the call is done (at once when it is), on the call's
    // thread: it may only post to the caller. An empty function removes it.
    virtual void onDone(std::function<void()> notify) = 0;
};

// How the program waits for a call to a server that takes longer than a
// blink. The window's waiter keeps the window painting, shows that it is
// waiting and lets the user give up; without one the caller just blocks until
// the call is done or its time is up.
class Waiter
{
public:
    enum class Outcome { Done, TimedOut, GivenUp };
    virtual ~Waiter() = default;
    // Returns once the call is done, the deadline has passed or the user gave
    // up. `started` is when the call began.
    virtual Outcome wait(PendingCall& call, std::chrono::steady_clock::time_point started,
                         std::chrono::steady_clock::time_point deadline) = 0;
};

} // namespace tervalin
