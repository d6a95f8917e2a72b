/*
 * Passes errors to one sink and puts work off while a hold exists. Hold objects count themselves
 * in and out; the end of the last one queues a single event-loop call that runs all that
 * whenReleased collected.
 */
#include "ErrorReports.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <vector>

namespace tervalin::errors {
namespace {
Sink& sink()
{
    static Sink s;
    return s;
}
} // namespace

void setSink(Sink s)
{
    sink() = std::move(s);
}

void report(std::exception_ptr error) noexcept
{
    if (!error || !sink())
        return;
    try {
        sink()(std::move(error));
    } catch (...) {
        // The box could not be shown (out of memory): nothing else to tell.
    }
}

namespace {
int g_holds = 0;
std::vector<std::function<void()>>& waiting()
{
    static std::vector<std::function<void()>> w;
    return w;
}

void postWaiting()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [] {
            if (g_holds > 0)
                return; // held again meanwhile: the next release posts them
            std::vector<std::function<void()>> now;
            // Emptied before the callbacks run: one of them may call whenReleased, which would
            // otherwise grow the vector under the loop.
            now.swap(waiting());
            for (auto& f : now)
                run(f);
        },
        Qt::QueuedConnection);
}
} // namespace

Hold::Hold()
{
    ++g_holds;
}

Hold::~Hold()
{
    if (--g_holds == 0 && !waiting().empty())
        postWaiting();
}

bool held()
{
    return g_holds > 0;
}

void whenReleased(std::function<void()> then)
{
    waiting().push_back(std::move(then));
    // Only the first entry posts; later ones go with the call already queued.
    if (g_holds == 0 && waiting().size() == 1)
        postWaiting();
}

} // namespace tervalin::errors
