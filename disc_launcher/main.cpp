#include "UnitPimbaro.h"
#include "core/Config.h"
#include "platform/Platform.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(pimbaro::config::programTitle());
    QApplication::setApplicationName(QStringLiteral("Pimbaro"));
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
