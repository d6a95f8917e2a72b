#pragma once

#include "WindowFont.h"

#include <QApplication>

#include <exception>
#include <functional>

class QWidget;

namespace tervalin {

// The program's application object: the one place that shows the error box.
// Handlers report their errors to it as values (errors::report); one that
// still reaches the toolkit's dispatch ends up in the box too, and is counted
// as a fault.
class TApplication : public QApplication
{
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;
    // Exceptions that left a handler of ours through the toolkit's dispatch.
    static int exceptionsThroughDispatch();

    // The application's title, the caption of the error box. Kept apart from
    // Qt's application display name, which Qt on X11 appends to the caption of
    // every window ("Uyarı — Tervalin Fiyat Kontrolü").
    static void setTitle(const QString& title);
    static QString title();

    // Shows an error box: caption the application title, a stop icon, one OK
    // button. A silent abort shows nothing. One cause gives one box: an
    // error whose box is open or waiting already is not shown again. While
    // the window waits for the database (errors::Hold) the box waits too.
    static void handleException(std::exception_ptr error);
};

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
// The boxes on the screen, whatever stands in their place (for a test that
// records a box and shows it as well).
MessageBoxes& onScreen();
// The window a box is shown over: the modal window, else the active one, else
// the program's visible window.
QWidget* parentWindow();

} // namespace dialogs

using sarkova::windowFont;

} // namespace tervalin
