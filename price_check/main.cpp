#include "Application.h"
#include "UnitGenel.h"
#include "UnitMenu.h"
#include "core/Settings.h"
#include "platform/Keyring.h"

#include <QSettings>

#include <firebird/Interface.h>

#include <memory>

using namespace tervalin;

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    QApplication::setOrganizationName(QLatin1String(settings::kOrganization));
    QApplication::setApplicationName(QLatin1String(settings::kApplication));
    QApplication::setApplicationDisplayName(QStringLiteral("Tervalin Fiyat Kontrolü"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0.0"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tervalin"));
    db::prepareClientLibrary();

    QSettings store;
    db::ConnectionSettings connection = settings::readConnectionSettings(store);
    if (auto password = keyring::readPassword(connection.userName))
        connection.password = *password;

    int rc = 0;
    {
        auto window = StartMainWindow(connection);
        connection.password.clear();
        rc = app.exec();
        FrmMenu = nullptr;
    }
    fb_shutdown(0, fb_shutrsn_app_stopped);
    return rc;
}
