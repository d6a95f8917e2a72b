#include "Application.h"
#include "DesktopSession.h"
#include "Keyring.h"
#include "UnitGenel.h"
#include "UnitMenu.h"
#include "core/Settings.h"
#include "db/Connection.h"
#include "platform/Termination.h"

#include "WaitLimits.h"

#include <QSettings>

#include <firebird/Interface.h>

#include <cstdio>
#include <memory>

#include <unistd.h>

using namespace tervalin;

int main(int argc, char** argv)
{
    // Before any thread starts: the signals that end the program reach it
    // through one thread of its own only.
    platform::TerminationRequests::holdSignals();
    // Through Xwayland on a Wayland desktop whenever it is there: Caps Lock can
    // then be held on.
    sarkova::DesktopSession desktop;
    TApplication app(argc, argv);
    desktop.applicationMade();
    QApplication::setOrganizationName(QLatin1String(settings::kOrganization));
    QApplication::setApplicationName(QLatin1String(settings::kApplication));
    TApplication::setTitle(QStringLiteral("Tervalin Fiyat Kontrolü"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0.0"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tervalin"));
    db::prepareClientLibrary();

    // A logout, Ctrl+C or a closed terminal ends the program as a close does.
    // One may come while a box of the start-up is open, before the main event
    // loop runs: the box's own loop sees it and ends, and the main loop is then
    // not entered at all.
    // One may also come while the window is still being made (waiting for the
    // database at start): the program then ends as soon as it is made.
    bool ending = false;
    auto& termination = platform::TerminationRequests::instance();
    termination.install();
    QObject::connect(&termination, &platform::TerminationRequests::requested, &app, [&ending] {
        ending = true;
        QApplication::closeAllWindows();
        QApplication::exit(0);
    });

    QSettings store;
    const db::ConnectionSettings connection = settings::readConnectionSettings(store);

    int rc = 0;
    {
        // The password is read from the keyring at every attach.
        auto window = StartMainWindow(connection, &keyring::readPassword);
        if (!ending)
            rc = app.exec();
        FrmMenu = nullptr;
    }
    // A server that does not answer never holds the end of the program up:
    // when the client library cannot be ended within the limit, the process
    // ends without it (the window is gone, the server drops the connection).
    if (!db::shutdownClientLibrary(waits::kLibraryShutdown)) {
        std::fflush(nullptr);
        _exit(rc);
    }
    return rc;
}
