#pragma once

#include "core/Waiting.h"

#include <QFrame>

#include <functional>

class QEventLoop;
class QKeyEvent;
class QLabel;
class QPushButton;

namespace tervalin {

// How the main window waits for the price database. A call to the server
// runs on the connection's own thread; meanwhile this runs the window's event
// loop, so the window keeps painting. After half a second it shows that it is
// waiting, over the price list, with a button that gives up; Esc gives up
// too. Closing the window (or a request to end the program) gives up and
// closes once the call is off. Keys typed meanwhile go to `keyTyped` (the
// window replays them afterwards); clicks go nowhere but to the button.
class WaitPanel : public QFrame, public Waiter
{
    Q_OBJECT
public:
    explicit WaitPanel(QWidget* window);
    ~WaitPanel() override;

    Outcome wait(PendingCall& call, std::chrono::steady_clock::time_point started,
                 std::chrono::steady_clock::time_point deadline) override;

    bool waiting() const { return m_loop != nullptr; }
    // Ends the wait as the button does.
    void giveUp();

    QPushButton* giveUpButton() const { return m_button; }

    // A key pressed during the wait, kept for later.
    std::function<void(const QKeyEvent&)> keyTyped;

signals:
    // A wait is over (the window may replay what was typed meanwhile).
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showOverWindow();

    QLabel* m_text = nullptr;
    QPushButton* m_button = nullptr;
    QEventLoop* m_loop = nullptr;
    Outcome m_outcome = Outcome::GivenUp;
    bool m_closeRequested = false;
};

} // namespace tervalin
