#pragma once

// Real input on the test's X server: XTest events sent by xdotool while the
// program's event loop goes on, and the keyboard as another client sees it.

#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QStringList>
#include <QtTest>

struct _XDisplay;

namespace tervalin::test {

// Runs xdotool and waits for it with the event loop running, so the program
// sees each event as it comes (a key held down stays down meanwhile). Returns
// false when xdotool failed; its output goes to `out`.
inline bool xdotool(const QStringList& args, QString* out = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForStarted())
        return false;
    if (!QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, 30000))
        return false;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A key held down for `ms` milliseconds, as a finger holds it.
inline bool holdKey(const QString& key, int ms)
{
    return xdotool({QStringLiteral("keydown"), key, QStringLiteral("sleep"),
                    QString::number(ms / 1000.0, 'f', 3), QStringLiteral("keyup"), key});
}

// Counts the key events of one key that reach the focused control, so a test
// knows the program has dealt with a key before it looks.
class KeyCounter : public QObject
{
public:
    explicit KeyCounter(int key) : m_key(key) { qApp->installEventFilter(this); }
    int presses = 0;
    int releases = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto type = event->type();
        if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) &&
            watched == QApplication::focusWidget() && static_cast<QKeyEvent*>(event)->key() == m_key) {
            // Counted once the program has handled it.
            QMetaObject::invokeMethod(
                this, [this, type] { ++(type == QEvent::KeyPress ? presses : releases); },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    int m_key;
};

// Counts the events of one type that reach one object, once handled.
class EventCounter : public QObject
{
public:
    EventCounter(QObject* target, QEvent::Type type) : m_type(type) { target->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            QMetaObject::invokeMethod(
                this, [this] { ++count; }, Qt::QueuedConnection);
        return false;
    }

private:
    QEvent::Type m_type;
};

// A client of its own, like another program on the desktop.
class OutsideClient
{
public:
    OutsideClient();
    ~OutsideClient();
    OutsideClient(const OutsideClient&) = delete;
    OutsideClient& operator=(const OutsideClient&) = delete;
    bool ok() const { return m_dpy != nullptr; }
    bool capsLock();
    void setCapsLock(bool on);

private:
    _XDisplay* m_dpy;
};

} // namespace tervalin::test
