#pragma once

#include <QObject>

class QSocketNotifier;

namespace tervalin::platform {

// Requests from outside to end the program: on Unix the signals a desktop
// logout, a terminal's Ctrl+C or a closed terminal send (SIGTERM, SIGINT,
// SIGHUP). They arrive as `requested` on the event loop, so the program can
// end as a close does: queries closed, transaction committed, detached.
class TerminationRequests : public QObject
{
    Q_OBJECT
public:
    static TerminationRequests& instance();

    // Holds the signals back from the calling thread and from every thread
    // it starts afterwards: call it first in main(), before anything starts a
    // thread (the application object, the database client library). No
    // signal then interrupts a call of the client library, and its own
    // handlers (it puts some in place for SIGTERM and SIGINT at its first
    // attach, which shut the library down behind the program's back) never
    // run. Processes the program starts get the usual mask back (Qt resets it
    // in the child).
    static void holdSignals();
    // Starts the one thread that takes the held signals and hands them to
    // the event loop as `requested`; once, at start, after holdSignals().
    void install();

signals:
    void requested(int signal);

private:
    TerminationRequests();
    void readPending();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace tervalin::platform
