#include "Application.h"
#include "DesktopSession.h"
#include "UnitGenel.h"
#include "UnitMenu.h"
#include "core/Settings.h"
#include "platform/Keyring.h"
#include "platform/Termination.h"

#include <QSettings>

#include <firebird/Interface.h>

#include <memory>

using namespace tervalin;

int main(int argc, char** argv)
{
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
    bool ending = false;
    auto& termination = platform::TerminationRequests::instance();
    termination.install();
    QObject::connect(&termination, &platform::TerminationRequests::requested, &app, [&ending] {
        ending = true;
        QApplication::closeAllWindows();
        QApplication::exit(0);
    });

    QSettings store;
    db::ConnectionSettings connection = settings::readConnectionSettings(store);
    if (auto password = keyring::readPassword(connection.userName))
        connection.password = *password;

    int rc = 0;
    {
        auto window = StartMainWindow(connection);
        connection.password.clear();
        if (!ending)
            rc = app.exec();
        FrmMenu = nullptr;
    }
    fb_shutdown(0, fb_shutrsn_app_stopped);
    return rc;
}
