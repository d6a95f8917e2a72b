#pragma once

#include "WindowFont.h"
#include "widgets/MessageBoxes.h"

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
    // error whose cause (a database failure's leading sentence, else its
    // text) has a box open or waiting already is not shown again. While
    // the window waits for the database (errors::Hold) the box waits too.
    static void handleException(std::exception_ptr error);
};

using sarkova::windowFont;

} // namespace tervalin
