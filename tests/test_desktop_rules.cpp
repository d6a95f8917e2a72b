// How the programs meet the desktop: the Qt platform chosen, whether a
// session bus is there, whether the X server is Xwayland, where Caps Lock can
// be held on. Plain rules, linked with the session and platform layers only.

#include "platform/Keyboard.h"

#include "DesktopSession.h"

#include <QtTest>

using namespace tervalin;

// Checks four yes-or-no or choice rules by calling them with plain values, so the outcome depends
// on a table row and not on the machine the test runs on. Each rule has two slots: Qt Test calls
// the one ending in _data to fill a table, then runs its namesake once per row. QFETCH reads the
// row by column name and type, so both slots must agree on these. The rows share no state and can
// be added or reordered freely.
class TestDesktopRules : public QObject
{
    Q_OBJECT
private slots:
    void qtPlatform_data();
    void qtPlatform();
    void sessionBus_data();
    void sessionBus();
    void capsLockHeldOn_data();
    void capsLockHeldOn();
    void xServerIsXwayland_data();
    void xServerIsXwayland();
};

// An empty expected platform means the rule makes no choice of its own.
void TestDesktopRules::qtPlatform_data()
{
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<bool>("xDisplay");
    QTest::addColumn<QByteArray>("platform");
    QTest::newRow("Wayland desktop with Xwayland: through Xwayland")
        << QByteArray() << true << QByteArray("xcb");
    // Same input as the row above: the rule is not told which desktop runs, only that an X display
    // exists.
    QTest::newRow("X11 desktop") << QByteArray() << true << QByteArray("xcb");
    QTest::newRow("Wayland desktop without X: Qt's own choice") << QByteArray() << false << QByteArray();
    QTest::newRow("the user's choice stands") << QByteArray("wayland") << true << QByteArray();
    QTest::newRow("the user's list stands") << QByteArray("wayland;xcb") << true << QByteArray();
    QTest::newRow("offscreen stands") << QByteArray("offscreen") << false << QByteArray();
    // A single space is not empty to QByteArray, so a bare isEmpty() test would take it for the
    // user's choice and fail here.
    QTest::newRow("a blank variable is no choice") << QByteArray(" ") << true << QByteArray("xcb");
}

void TestDesktopRules::qtPlatform()
{
    QFETCH(QByteArray, chosen);
    QFETCH(bool, xDisplay);
    QFETCH(QByteArray, platform);
    QCOMPARE(sarkova::qtPlatformFor({chosen, xDisplay}), platform);
}

void TestDesktopRules::sessionBus_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<bool>("runtimeSocket");
    QTest::addColumn<bool>("reachable");
    QTest::newRow("an address") << QByteArray("unix:path=/run/user/1000/bus") << false << true;
    QTest::newRow("the per-user socket") << QByteArray() << true << true;
    QTest::newRow("neither: nothing to start") << QByteArray() << false << false;
    QTest::newRow("a blank address") << QByteArray("  ") << false << false;
    // Not blank, yet no bus: the rule has to look at what the address says.
    QTest::newRow("a disabled bus") << QByteArray("disabled:") << false << false;
}

void TestDesktopRules::sessionBus()
{
    QFETCH(QByteArray, address);
    QFETCH(bool, runtimeSocket);
    QFETCH(bool, reachable);
    QCOMPARE(sarkova::sessionBusReachable(address, runtimeSocket), reachable);
}

void TestDesktopRules::capsLockHeldOn_data()
{
    // Qt Test stores the rows' plain literals as QString, so this column must keep that type.
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("xwayland");
    QTest::addColumn<bool>("held");
    QTest::newRow("X11") << "xcb" << false << true;
    QTest::newRow("Xwayland: the compositor's keys keep their case") << "xcb" << true << false;
    QTest::newRow("native Wayland") << "wayland" << false << false;
    // Comparing with "wayland" alone would miss this name.
    QTest::newRow("native Wayland through EGL") << "wayland-egl" << false << false;
    QTest::newRow("Windows") << "windows" << false << true;
    QTest::newRow("no keyboard at all") << "offscreen" << false << true;
}

void TestDesktopRules::capsLockHeldOn()
{
    QFETCH(QString, platform);
    QFETCH(bool, xwayland);
    QFETCH(bool, held);
    // The local string named platform does not hide the namespace, since a name before :: is
    // looked up among scopes only.
    QCOMPARE(platform::canHoldCapsLockOn(platform, xwayland), held);
}

void TestDesktopRules::xServerIsXwayland_data()
{
    QTest::addColumn<QStringList>("extensions");
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<bool>("waylandDisplay");
    QTest::addColumn<bool>("xwayland");
    const QStringList x11{"RANDR", "XKEYBOARD", "XTEST"};
    QTest::newRow("Xorg with two monitors") << x11 << QStringList{"HDMI-1", "eDP-1"} << false << false;
    QTest::newRow("Xvfb") << x11 << QStringList{"screen"} << false << false;
    // The output's name gives no hint here, so the extension alone must decide.
    QTest::newRow("Xwayland 23.1 and later: its extension")
        << (x11 + QStringList{"XWAYLAND"}) << QStringList{"HEADLESS-1"} << false << true;
    QTest::newRow("Xwayland 22 (Debian 12): its outputs' names")
        << x11 << QStringList{"XWAYLAND0"} << false << true;
    QTest::newRow("a Wayland display beside the X server") << x11 << QStringList{"DP-1"} << true << true;
    // Guards against matching the extension by its beginning.
    QTest::newRow("an extension merely named alike")
        << (x11 + QStringList{"XWAYLAND-LIKE"}) << QStringList{"DP-1"} << false << false;
}

void TestDesktopRules::xServerIsXwayland()
{
    QFETCH(QStringList, extensions);
    QFETCH(QStringList, outputs);
    QFETCH(bool, waylandDisplay);
    QFETCH(bool, xwayland);
    // Both lists have the same type, so swapping them would still compile.
    QCOMPARE(platform::isXwayland({extensions, outputs, waylandDisplay}), xwayland);
}

// Starts a QCoreApplication, which needs no display.
QTEST_GUILESS_MAIN(TestDesktopRules)
#include "test_desktop_rules.moc"
