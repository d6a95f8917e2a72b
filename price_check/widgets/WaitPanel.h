#pragma once

#include "core/ErrorReports.h"

#include <QFrame>
#include <QTimer>

#include <functional>
#include <optional>

class QKeyEvent;
class QLabel;
class QPushButton;

namespace tervalin {

// How the main window waits for the price database: a state, not a loop of
// its own. Between begin() and end() the window's keys go to `keyTyped` (the
// window replays them afterwards), its clicks go nowhere but to the button,
// and error boxes wait. After half a second the panel shows that the window
// waits, over the price list, with a button that gives up; Esc gives up too
// (`onGiveUp`). Closing the window (or a request to end the program) gives
// up, and the window closes once the wait is over.
class WaitPanel : public QFrame
{
    Q_OBJECT
public:
    explicit WaitPanel(QWidget* window);
    ~WaitPanel() override;

    void begin();
    void end();
    bool waiting() const { return m_waiting; }
    // Gives up as the button does.
    void giveUp();

    QPushButton* giveUpButton() const { return m_button; }

    // A key pressed during the wait, kept for later.
    std::function<void(const QKeyEvent&)> keyTyped;
    // The user gave up (the wait goes on until end()).
    std::function<void()> onGiveUp;

signals:
    // A wait is over (the window may replay what was typed meanwhile).
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showOverWindow();

    QLabel* m_text = nullptr;
    QPushButton* m_button = nullptr;
    QTimer m_showTimer;
    bool m_waiting = false;
    bool m_closeRequested = false;
    // An error reported meanwhile (the product list's, say) waits for the
    // end of the wait: its box would open over a window that holds its keys.
    std::optional<errors::Hold> m_boxesWait;
};

} // namespace tervalin
