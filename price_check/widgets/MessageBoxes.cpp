#include "MessageBoxes.h"

#include "Service.h"

#include <QApplication>
#include <QMessageBox>

namespace tervalin {

namespace dialogs {
namespace {

class ScreenBoxes : public MessageBoxes
{
public:
    void show(const Message& message) override
    {
        // Parented to its window: on a Wayland desktop the compositor alone
        // places a box, and only a box with a parent goes over its window.
        QMessageBox box(message.icon == Icon::Stop ? QMessageBox::Critical : QMessageBox::NoIcon,
                        message.title, message.text, QMessageBox::Ok, parentWindow());
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }
};

} // namespace

QWidget* parentWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    // No window has the keyboard (it may be with another program for a
    // moment): the box still belongs to the program's window.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isMinimized() &&
            (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
            return w;
    return nullptr;
}

void show(const Message& message)
{
    sarkova::Service<MessageBoxes, ScreenBoxes>::get().show(message);
}

MessageBoxes& onScreen()
{
    static ScreenBoxes screen;
    return screen;
}

} // namespace dialogs

} // namespace tervalin
