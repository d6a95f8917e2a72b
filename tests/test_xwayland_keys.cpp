// Whether Caps Lock held inside Xwayland reaches the keys a Wayland
// compositor delivers to an Xwayland window, on each compositor a pharmacy's
// Debian runs: sway (tests/wayland/wayland-session.sh, keys from wtype's
// virtual keyboard) and GNOME's mutter (tests/mutter/mutter-session.sh, keys
// through its remote-desktop interface, as a remote desktop types them). The
// program (through Xwayland, as a user starts it) must then say that it
// cannot hold Caps Lock, as a native Wayland client does.

#include "platform/Keyboard.h"

#include "DesktopSession.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QLineEdit>
#include <QProcess>
#include <QtTest>

// X11 last: its macros clash with Qt's headers.
#include "XCapsLock.h"

using namespace tervalin;
using test::xCapsLock;

namespace {

bool onSway()
{
    return !qEnvironmentVariableIsEmpty("SWAYSOCK");
}

void lockXCapsLock()
{
    if (Display* dpy = XOpenDisplay(nullptr)) {
        XkbLockModifiers(dpy, XkbUseCoreKbd, LockMask, LockMask);
        XSync(dpy, False);
        XCloseDisplay(dpy);
    }
}

// Letters and Shift as the Linux input layer numbers them, which mutter's
// remote-desktop keys take.
constexpr unsigned kShift = 42, kEnter = 28;
unsigned evdevCode(QChar c)
{
    switch (c.toLower().unicode()) {
    case 'a':
        return 30;
    case 'b':
        return 48;
    case 'c':
        return 46;
    case 'q':
        return 16;
    case 'x':
        return 45;
    case 'y':
        return 21;
    case 'z':
        return 44;
    default:
        return 0;
    }
}

// Keys through the compositor: wtype on sway, a remote-desktop session on
// mutter (the session lives as long as this process's connection to the bus).
class CompositorKeys
{
public:
    bool start()
    {
        if (onSway())
            return true;
        const QDBusMessage session =
            call(QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                 QStringLiteral("org.gnome.Mutter.RemoteDesktop"), QStringLiteral("CreateSession"), {});
        if (session.type() != QDBusMessage::ReplyMessage || session.arguments().isEmpty())
            return false;
        m_session = session.arguments().front().value<QDBusObjectPath>().path();
        return call(m_session, kSession, QStringLiteral("Start"), {}).type() == QDBusMessage::ReplyMessage;
    }

    // `text` of the letters above, then Enter.
    bool type(const QString& text)
    {
        if (onSway()) {
            QProcess wtype;
            // A pause for the keymap before the first key and one after the last.
            wtype.start(QStringLiteral("wtype"),
                        {QStringLiteral("-s"), QStringLiteral("500"), QStringLiteral("-d"),
                         QStringLiteral("10"), text, QStringLiteral("-k"), QStringLiteral("Return"),
                         QStringLiteral("-s"), QStringLiteral("300")});
            return wtype.waitForFinished(30000) && wtype.exitStatus() == QProcess::NormalExit &&
                   wtype.exitCode() == 0;
        }
        for (const QChar c : text) {
            const bool shifted = c.isUpper();
            if ((shifted && !key(kShift, true)) || !key(evdevCode(c), true) || !key(evdevCode(c), false) ||
                (shifted && !key(kShift, false)))
                return false;
        }
        return key(kEnter, true) && key(kEnter, false);
    }

    const QString& error() const { return m_error; }

private:
    static inline const QString kSession = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");

    bool key(unsigned code, bool pressed)
    {
        return call(m_session, kSession, QStringLiteral("NotifyKeyboardKeycode"), {code, pressed}).type() ==
               QDBusMessage::ReplyMessage;
    }
    // A plain call: an interface object would introspect the service first.
    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& args)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.Mutter.RemoteDesktop"), path, interface, method);
        message.setArguments(args);
        const QDBusMessage answer = QDBusConnection::sessionBus().call(message);
        if (answer.type() == QDBusMessage::ErrorMessage)
            m_error = method + QStringLiteral(": ") + answer.errorMessage();
        return answer;
    }

    QString m_session;
    QString m_error;
};

} // namespace

class TestXwaylandKeys : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void programCannotHoldCapsLock();
    void heldLockDoesNotReachTheCompositorsKeys();

private:
    CompositorKeys m_keys;
    // Each key typed ends with Enter; the text then in the field is kept.
    QLineEdit m_field;
    QStringList m_entered;
};

void TestXwaylandKeys::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(m_keys.start(), qPrintable(m_keys.error()));
    connect(&m_field, &QLineEdit::returnPressed, this, [this] {
        m_entered << m_field.text();
        m_field.clear();
    });
    m_field.setWindowTitle(QStringLiteral("Klavye"));
    m_field.resize(400, 40);
    m_field.show();
    QVERIFY(QTest::qWaitForWindowActive(&m_field));
    // The compositor's keyboard may come a moment after the window has the
    // focus: a first line is typed until it arrives.
    bool arrived = false;
    for (int attempt = 0; attempt < 5 && !arrived; ++attempt) {
        QVERIFY2(m_keys.type(QStringLiteral("q")), qPrintable(m_keys.error()));
        arrived = QTest::qWaitFor([this] { return !m_entered.isEmpty(); }, 3000);
    }
    QVERIFY2(arrived, "no key typed through the compositor reached the Xwayland window");
    m_entered.clear();
}

// The X server is recognised as Xwayland, and the program therefore says it
// cannot hold Caps Lock and leaves it alone.
void TestXwaylandKeys::programCannotHoldCapsLock()
{
    QVERIFY(!platform::keyboard().canHoldCapsLock());
    const bool before = xCapsLock();
    platform::keyboard().switchCapsLockOn();
    QCOMPARE(xCapsLock(), before);
}

// Locked inside Xwayland, as an X11 program locks it: letters the compositor
// delivers keep the case the compositor gives them, at the latest from the
// first Shift on (a scanner sends Shift for capitals). Were the lock held for
// them, "abcXyz" would arrive as "ABCxYZ".
void TestXwaylandKeys::heldLockDoesNotReachTheCompositorsKeys()
{
    lockXCapsLock();
    QTRY_VERIFY(xCapsLock());
    QVERIFY2(m_keys.type(QStringLiteral("abcXyz")), qPrintable(m_keys.error()));
    QTRY_COMPARE_WITH_TIMEOUT(m_entered.size(), 1, 10000);
    const QString arrived = m_entered.front();
    qInfo("typed through the compositor \"abcXyz\" with Caps Lock locked in Xwayland: \"%s\"",
          qPrintable(arrived));
    QCOMPARE(arrived.toLower(), QStringLiteral("abcxyz"));
    QVERIFY(arrived != QStringLiteral("ABCxYZ"));
    QVERIFY2(arrived.endsWith(QStringLiteral("Xyz")), qPrintable(arrived));
}

int main(int argc, char** argv)
{
    // Through Xwayland, as the program starts on this desktop.
    qunsetenv("QT_QPA_PLATFORM");
    sarkova::DesktopSession desktop;
    QApplication app(argc, argv);
    desktop.applicationMade();
    TestXwaylandKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_xwayland_keys.moc"
