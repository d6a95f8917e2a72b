// The termination signals on POSIX systems: held back from every thread and
// taken by one thread of the program's own, which writes them to a socket
// pair that the event loop watches.
#include "Termination.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tervalin::platform {

namespace {

int g_pipe[2] = {-1, -1};

sigset_t terminationSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, s);
    return set;
}

} // namespace

TerminationRequests& TerminationRequests::instance()
{
    static TerminationRequests requests;
    return requests;
}

TerminationRequests::TerminationRequests()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    ::fcntl(g_pipe[0], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationRequests::readPending);
}

void TerminationRequests::holdSignals()
{
    const sigset_t set = terminationSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void TerminationRequests::install()
{
    if (!m_notifier)
        return;
    holdSignals(); // (should the caller not have)
    // The thread lives as long as the process; it holds nothing to release.
    std::thread([] {
        const sigset_t set = terminationSignals();
        for (;;) {
            int signal = 0;
            if (::sigwait(&set, &signal) != 0)
                continue;
            const unsigned char byte = static_cast<unsigned char>(signal);
            [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
        }
    }).detach();
}

void TerminationRequests::readPending()
{
    unsigned char byte = 0;
    int last = 0;
    while (::read(g_pipe[0], &byte, 1) == 1)
        last = byte;
    if (last)
        emit requested(last);
}

} // namespace tervalin::platform
