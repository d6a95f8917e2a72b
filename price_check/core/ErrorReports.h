#pragma once

#include <exception>
#include <functional>

namespace tervalin::errors {

// Where an error goes that a handler could not deal with itself: the one
// place that shows the error box (the application object sets it). Errors
// travel to it as values: no exception of ours leaves a slot, a signal's
// emission or an event handler, where the toolkit's frames would be unwound
// half-way.
using Sink = std::function<void(std::exception_ptr)>;
void setSink(Sink sink);
// Hands the error to the sink; without one it is dropped. Never throws.
void report(std::exception_ptr error) noexcept;

// Runs a handler; whatever it throws is reported instead.
template <typename Handler> void run(Handler&& handler) noexcept
{
    try {
        handler();
    } catch (...) {
        report(std::current_exception());
    }
}

// A slot (taking none of its signal's arguments) that reports its errors
// instead of throwing them into the toolkit.
template <typename Handler> auto reporting(Handler handler)
{
    return [handler = std::move(handler)] { run(handler); };
}

// While one exists (the window waits for the database and holds its keys),
// error boxes are kept back: a box opened during the wait would open over a
// window whose keys wait, and the answer's own box would come under it.
// Shown once the last hold ends.
class Hold
{
public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
};
bool held();
// Runs `then` on the event loop once no hold is left (at the next turn when
// none is).
void whenReleased(std::function<void()> then);

} // namespace tervalin::errors
