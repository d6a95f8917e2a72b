// The setup window of the installation disc:
//   SetupWindow [--password] TITLE SCRIPT [ARGUMENT...]
// runs SCRIPT with administrator rights and shows its progress and result.
// With --password it first asks for the database administrator's password.
// SARKOVA_SETUP_UNATTENDED=1 (for the install checks only) asks nothing: the
// password is the first line of standard input ("change" on the second asks
// to change the password of a server set up before), the log goes to
// standard output, and the exit status is the result.
#include "DesktopSession.h"
#include "SetupWindow.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

using namespace sarkova::setup;

int main(int argc, char** argv)
{
    const bool unattended = qEnvironmentVariable("SARKOVA_SETUP_UNATTENDED") == QLatin1String("1");
    if (unattended && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Through Xwayland on a Wayland desktop whenever it is there, as the
    // launcher that starts it.
    sarkova::DesktopSession desktop;
    QApplication app(argc, argv);
    desktop.applicationMade();
    QStringList args = app.arguments().mid(1);
    SetupTask task;
    if (!args.isEmpty() && args.first() == QLatin1String("--password")) {
        task.asksPassword = true;
        args.removeFirst();
    }
    if (args.size() < 2) {
        std::fputs("usage: SetupWindow [--password] TITLE SCRIPT [ARGUMENT...]\n", stderr);
        return 2;
    }
    task.title = args.takeFirst();
    task.script = args.takeFirst();
    task.arguments = args;

    PasswordAnswer answer;
    if (task.asksPassword) {
        if (unattended) {
            QTextStream in(stdin);
            answer.password = in.readLine();
            answer.change = in.readLine() == QLatin1String("change");
        } else {
            answer = askPassword(nullptr);
        }
        if (answer.password.isEmpty()) {
            std::fputs("No password given: nothing was installed.\n", stderr);
            return 1;
        }
    }
    SetupWindow window(task, unattended);
    // Queued: a setup that cannot start at all finishes before the event loop
    // runs, and an exit asked for then would be lost.
    QObject::connect(
        &window, &SetupWindow::finished, &app,
        [&](int code) {
            if (unattended)
                app.exit(code);
        },
        Qt::QueuedConnection);
    if (!unattended)
        window.show();
    window.start(answer);
    answer.password.clear();
    return app.exec();
}
