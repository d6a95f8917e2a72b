// The first attach of a process made right after a system call of the same
// thread was interrupted by a signal, as happens to the program when a signal
// comes while it waits: errno then still says EINTR. Attaches DATABASE with
// the embedded engine, answers "attached" and ends.

#include "TestSupport.h"
#include "db/Connection.h"

#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <iostream>

#include <sys/time.h>
#include <unistd.h>

using namespace tervalin;

namespace {

extern "C" void onAlarm(int) {}

// Waits for a timer's signal: the wait ends as interrupted.
bool interruptedWait()
{
    struct sigaction action = {};
    action.sa_handler = onAlarm;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, nullptr); // no SA_RESTART
    itimerval timer = {};
    timer.it_value.tv_usec = 20000;
    ::setitimer(ITIMER_REAL, &timer, nullptr);
    return ::pause() == -1 && errno == EINTR;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::cerr << "usage: attach_probe DATABASE" << std::endl;
        return 2;
    }
    db::prepareClientLibrary();
    db::ConnectionSettings settings;
    settings.databaseName = QString::fromLocal8Bit(argv[1]);
    settings.userName = QStringLiteral("SYSDBA");
    settings.characterSet = QStringLiteral("WIN1254");
    int rc = 0;
    {
        db::Connection connection;
        connection.setSettings(settings);
        if (!interruptedWait()) {
            std::cerr << "attach_probe: the wait was not interrupted" << std::endl;
            return 3;
        }
        try {
            connection.open();
            std::cout << "attached" << std::endl;
        } catch (const std::exception& e) {
            std::cerr << "attach_probe: " << e.what() << std::endl;
            rc = 1;
        }
    }
    // Ended as the program ends it: no engine thread is left running into the
    // process's exit.
    return test::endClientLibrary(rc);
}
