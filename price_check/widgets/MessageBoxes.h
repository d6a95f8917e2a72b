#pragma once

#include <QString>

class QWidget;

namespace tervalin {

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

} // namespace tervalin
