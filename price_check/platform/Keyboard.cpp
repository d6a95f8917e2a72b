#include "Keyboard.h"

#include "Service.h"

#include <QGuiApplication>

namespace tervalin::platform {

// The system's own calls: one file per system, chosen by the build
// (Keyboard_x11.cpp; Keyboard_null.cpp where there are none).
bool nativeCapsLockOn();
void nativeSwitchCapsLockOn();
void nativeSwitchCapsLockOff();

namespace {

class NativeKeyboard : public Keyboard
{
public:
    bool capsLockOn() override { return nativeCapsLockOn(); }
    bool canHoldCapsLock() override { return canHoldCapsLockOn(QGuiApplication::platformName()); }
    void switchCapsLockOn() override { nativeSwitchCapsLockOn(); }
    void switchCapsLockOff() override { nativeSwitchCapsLockOff(); }
};

using KeyboardService = sarkova::Service<Keyboard, NativeKeyboard>;

} // namespace

bool canHoldCapsLockOn(const QString& platformName)
{
    return !platformName.startsWith(QLatin1String("wayland"));
}

Keyboard& keyboard()
{
    return KeyboardService::get();
}

} // namespace tervalin::platform
