#include "DesktopSession.h"
#include "QtTurkish.h"
#include "UnitPimbaro.h"
#include "platform/Platform.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Through Xwayland on a Wayland desktop whenever it is there: only there
    // can the window be centred.
    sarkova::DesktopSession desktop;
    QApplication app(argc, argv);
    desktop.applicationMade();
    // No application display name: Qt on X11 would append it to the window's
    // caption.
    QApplication::setApplicationName(QStringLiteral("Pimbaro"));
    sarkova::installQtTurkish(app);
    pimbaro::TFormPimbaro form(pimbaro::platform::ownExecutablePath());
    try {
        form.FormCreate();
    } catch (const std::exception& e) {
        // Loading the sound is the last start-up step: the window still opens.
        pimbaro::dialogs::error(QString::fromUtf8(e.what()));
    }
    form.centre();
    form.show();
    return app.exec();
}
