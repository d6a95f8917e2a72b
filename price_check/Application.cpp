#include "Application.h"

#include "Service.h"

#include "core/DatabaseFailures.h"
#include "core/Errors.h"

#include "QtTurkish.h"

#include <QMessageBox>

namespace tervalin {

namespace {
// The program reads no command line: Qt sees only the program's name, so its
// own options (-reverse, -qwindowtitle, -platform...) change nothing.
int& programNameOnly(int& argc)
{
    static int count = 1;
    count = argc > 0 ? 1 : 0;
    return count;
}
} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(programNameOnly(argc), argv)
{
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    setFont(windowFont());
    sarkova::installQtTurkish(*this);
}

namespace {
QString& applicationTitle()
{
    static QString title;
    return title;
}
} // namespace

void TApplication::setTitle(const QString& title)
{
    applicationTitle() = title;
}

QString TApplication::title()
{
    return applicationTitle();
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        handleException(std::current_exception());
        return true;
    }
}

void TApplication::handleException(std::exception_ptr error)
{
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const SilentAbort&) {
        return;
    } catch (const DbError& e) {
        // What happened and what to do, in Turkish; the library's text below.
        text = failures::boxText(e.message(), e.code());
    } catch (const Error& e) {
        text = e.message();
    } catch (const std::exception& e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
        text = QStringLiteral("Bilinmeyen hata");
    }
    dialogs::show({dialogs::Icon::Stop, title(), errorBoxText(text)});
}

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

} // namespace dialogs

} // namespace tervalin
