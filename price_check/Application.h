#pragma once

#include "WindowFont.h"

#include <QApplication>

#include <exception>
#include <functional>

class QWidget;

namespace tervalin {

// The program's application object. Any exception that leaves an event
// handler ends up in the one error box and the program goes on.
class TApplication : public QApplication
{
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The application's title, the caption of the error box. Kept apart from
    // Qt's application display name, which Qt on X11 appends to the caption of
    // every window ("Uyarı — Tervalin Fiyat Kontrolü").
    static void setTitle(const QString& title);
    static QString title();

    // Shows an error that no handler caught: caption the application title, a
    // stop icon, one OK button. A silent abort shows nothing.
    static void handleException(std::exception_ptr error);
};

// A slot whose errors reach the error box where it runs. Used for handlers
// started from inside the toolkit's own code (actions, shortcuts), whose
// frames are not built to pass an exception on: one thrown through them
// skips their clean-up.
template <typename Handler> auto reportingErrors(Handler handler)
{
    return [handler = std::move(handler)] {
        try {
            handler();
        } catch (...) {
            TApplication::handleException(std::current_exception());
        }
    };
}

// Message boxes go through here so that tests can record them instead of
// waiting for a click.
namespace dialogs {

enum class Icon { None, Stop };

struct Message
{
    Icon icon;
    QString title;
    QString text;
};

// Where the boxes go: the screen, or a test's recorder put in its place
// (sarkova::StandIn<dialogs::MessageBoxes>).
class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    virtual void show(const Message& message) = 0;
};

void show(const Message& message);
// The window a box is shown over: the modal window, else the active one, else
// the program's visible window.
QWidget* parentWindow();

} // namespace dialogs

using sarkova::windowFont;

} // namespace tervalin
