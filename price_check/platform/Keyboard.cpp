#include "Keyboard.h"

#include "Service.h"

#include <QGuiApplication>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace tervalin::platform {

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
bool x11CapsLockOn();
void x11SwitchCapsLockOn();
void x11SwitchCapsLockOff();
#endif

namespace {

class NativeKeyboard : public Keyboard
{
public:
    bool capsLockOn() override
    {
#ifdef Q_OS_WIN
        // Low byte exactly 1: toggled on and the key not held down.
        return (GetKeyState(VK_CAPITAL) & 0xFF) == 1;
#elif defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
        return QGuiApplication::platformName() == QLatin1String("xcb") ? x11CapsLockOn() : true;
#else
        return true;
#endif
    }

    bool canHoldCapsLock() override { return canHoldCapsLockOn(QGuiApplication::platformName()); }

    void switchCapsLockOn() override
    {
#ifdef Q_OS_WIN
        OSVERSIONINFOA version{};
        version.dwOSVersionInfoSize = sizeof version;
        GetVersionExA(&version);
        if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
            // A Caps Lock press and release, as the keyboard would send them.
            keybd_event(VK_CAPITAL, 0x45, KEYEVENTF_EXTENDEDKEY, 0);
            keybd_event(VK_CAPITAL, 0x45, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
        } else {
            BYTE state[256];
            GetKeyboardState(state);
            state[VK_CAPITAL] = 1;
            SetKeyboardState(state);
        }
#elif defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            x11SwitchCapsLockOn();
#endif
    }

    void switchCapsLockOff() override
    {
#ifdef Q_OS_WIN
        if (GetKeyState(VK_CAPITAL) & 1) {
            keybd_event(VK_CAPITAL, 0x45, KEYEVENTF_EXTENDEDKEY, 0);
            keybd_event(VK_CAPITAL, 0x45, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
        }
#elif defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            x11SwitchCapsLockOff();
#endif
    }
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

void setKeyboard(Keyboard* standIn)
{
    KeyboardService::replace(standIn);
}

} // namespace tervalin::platform
