#include "Keyboard.h"

#include "Service.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <optional>

namespace tervalin::platform {

// The system's own calls: one file per system, chosen by the build
// (Keyboard_x11.cpp; Keyboard_null.cpp where there are none).
bool nativeCapsLockOn();
void nativeSwitchCapsLockOn();
void nativeSwitchCapsLockOff();
// The X server's extensions; empty without an X display.
QStringList nativeXExtensions();

namespace {

bool xServerIsXwayland()
{
    XServerFacts facts;
    facts.extensions = nativeXExtensions();
    for (const QScreen* screen : QGuiApplication::screens())
        facts.outputNames << screen->name();
    facts.waylandDisplaySet = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    return isXwayland(facts);
}

// Where Caps Lock cannot be held, it is left alone: switching it on inside
// Xwayland would only invert the keys typed through Xwayland itself.
class NativeKeyboard : public Keyboard
{
public:
    bool capsLockOn() override { return !canHoldCapsLock() || nativeCapsLockOn(); }
    bool canHoldCapsLock() override
    {
        // Asked once: the desktop does not change under a running program.
        if (!m_canHold) {
            const QString platform = QGuiApplication::platformName();
            m_canHold = canHoldCapsLockOn(platform, platform == QLatin1String("xcb") && xServerIsXwayland());
        }
        return *m_canHold;
    }
    void switchCapsLockOn() override
    {
        if (canHoldCapsLock())
            nativeSwitchCapsLockOn();
    }
    void switchCapsLockOff() override
    {
        if (canHoldCapsLock())
            nativeSwitchCapsLockOff();
    }

private:
    std::optional<bool> m_canHold;
};

using KeyboardService = sarkova::Service<Keyboard, NativeKeyboard>;

} // namespace

bool isXwayland(const XServerFacts& facts)
{
    return facts.waylandDisplaySet || facts.extensions.contains(QLatin1String("XWAYLAND")) ||
           std::any_of(facts.outputNames.begin(), facts.outputNames.end(),
                       [](const QString& name) { return name.startsWith(QLatin1String("XWAYLAND")); });
}

bool canHoldCapsLockOn(const QString& platformName, bool xwayland)
{
    if (platformName.startsWith(QLatin1String("wayland")))
        return false;
    return !(platformName == QLatin1String("xcb") && xwayland);
}

Keyboard& keyboard()
{
    return KeyboardService::get();
}

} // namespace tervalin::platform
