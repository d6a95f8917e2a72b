// How the programs meet the desktop: the Qt platform chosen, whether a
// session bus is there, where Caps Lock can be held on. Plain rules, linked
// with the session and platform layers only.

#include "platform/Keyboard.h"

#include "DesktopSession.h"

#include <QtTest>

using namespace tervalin;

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
};

void TestDesktopRules::qtPlatform_data()
{
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<bool>("xDisplay");
    QTest::addColumn<QByteArray>("platform");
    QTest::newRow("Wayland desktop with Xwayland: through Xwayland")
        << QByteArray() << true << QByteArray("xcb");
    QTest::newRow("X11 desktop") << QByteArray() << true << QByteArray("xcb");
    QTest::newRow("Wayland desktop without X: Qt's own choice") << QByteArray() << false << QByteArray();
    QTest::newRow("the user's choice stands") << QByteArray("wayland") << true << QByteArray();
    QTest::newRow("the user's list stands") << QByteArray("wayland;xcb") << true << QByteArray();
    QTest::newRow("offscreen stands") << QByteArray("offscreen") << false << QByteArray();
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
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("held");
    QTest::newRow("X11 and Xwayland") << "xcb" << true;
    QTest::newRow("native Wayland") << "wayland" << false;
    QTest::newRow("native Wayland through EGL") << "wayland-egl" << false;
    QTest::newRow("Windows") << "windows" << true;
    QTest::newRow("no keyboard at all") << "offscreen" << true;
}

void TestDesktopRules::capsLockHeldOn()
{
    QFETCH(QString, platform);
    QFETCH(bool, held);
    QCOMPARE(platform::canHoldCapsLockOn(platform), held);
}

QTEST_GUILESS_MAIN(TestDesktopRules)
#include "test_desktop_rules.moc"
