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

    // Installs the handlers. The database client library installs handlers of
    // its own for some of these signals during the first attach; call this
    // again after it so that ours are the ones that run.
    void install();

signals:
    void requested(int signal);

private:
    TerminationRequests();
    void readPending();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace tervalin::platform
