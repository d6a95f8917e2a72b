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

    // Installs the handlers, once, at start. The database client library puts
    // handlers of its own for SIGTERM and SIGINT in place at its first attach;
    // they call the handler that was there before, so ours still runs (the
    // process tests send each signal after an attach).
    void install();

signals:
    void requested(int signal);

private:
    TerminationRequests();
    void readPending();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace tervalin::platform
