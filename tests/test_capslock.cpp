// Caps Lock against a real X server (run under Xvfb): the window switches it
// back on when it is activated from another window of the program and when
// Caps Lock is pressed in it.

#include "TestSupport.h"
#include "UnitGenel.h"
#include "UnitMenu.h"

#include <QDialog>
#include <QProcess>
#include <QtTest>

// X11 last: its macros clash with Qt's headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

using namespace tervalin;

namespace {

// A client of its own, like another program on the desktop.
class OutsideClient
{
public:
    OutsideClient() : m_dpy(XOpenDisplay(nullptr)) {}
    ~OutsideClient()
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }
    bool ok() const { return m_dpy != nullptr; }
    bool capsLock()
    {
        XkbStateRec state{};
        XkbGetState(m_dpy, XkbUseCoreKbd, &state);
        return (state.locked_mods & LockMask) != 0;
    }
    void setCapsLock(bool on)
    {
        XkbLockModifiers(m_dpy, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
        XSync(m_dpy, False);
    }

private:
    Display* m_dpy;
};

} // namespace

class TestCapsLock : public QObject
{
    Q_OBJECT
private slots:
    void heldOnWithTheRealServer();
};

void TestCapsLock::heldOnWithTheRealServer()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    OutsideClient outside;
    QVERIFY(outside.ok());
    outside.setCapsLock(false);

    test::MessageRecorder messages;
    db::ConnectionSettings nowhere;
    nowhere.databaseName = QStringLiteral("/nonexistent/price.fdb");
    nowhere.userName = QStringLiteral("SYSDBA");
    nowhere.characterSet = QStringLiteral("WIN1254");
    auto window = test::openMainWindow(nowhere);
    QTRY_VERIFY(window->isActiveWindow());
    QTRY_VERIFY(outside.capsLock()); // the first activation

    // Switched off from outside: it stays off until the window is activated
    // from another window of the program.
    outside.setCapsLock(false);
    QTest::qWait(100);
    QVERIFY(!outside.capsLock());
    {
        QDialog other;
        other.show();
        other.activateWindow();
        QTRY_VERIFY(other.isActiveWindow());
    }
    window->activateWindow();
    QTRY_VERIFY(window->isActiveWindow());
    QTRY_VERIFY(outside.capsLock());

    // Pressed in the window: switched straight back on.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Caps_Lock")});
    QTest::qWait(300);
    QTRY_VERIFY(outside.capsLock());
    window.reset();
    FrmMenu = nullptr;
}

TERVALIN_GUI_TEST_MAIN(TestCapsLock)
#include "test_capslock.moc"
