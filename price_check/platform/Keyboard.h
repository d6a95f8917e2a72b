#pragma once

#include <QString>
#include <QStringList>

namespace tervalin::platform {

// The keyboard's Caps Lock, behind one small interface: X11 through XKB;
// elsewhere nothing happens.
class Keyboard
{
public:
    virtual ~Keyboard() = default;
    // On counts only when Caps Lock is switched on and its key is not held down.
    virtual bool capsLockOn() = 0;
    virtual void switchCapsLockOn() = 0;
    // For typing where letter case matters, such as file names.
    virtual void switchCapsLockOff() {}
    // False where the program cannot hold Caps Lock on for the keys the
    // desktop delivers: the user is then told once that the scanner's own
    // setting decides letter case, and Caps Lock is left as the user has it.
    virtual bool canHoldCapsLock() { return true; }
};

// What an X server says of itself, and whether a Wayland display is named
// beside it.
struct XServerFacts
{
    QStringList extensions;  // the server's extensions
    QStringList outputNames; // its screens' outputs (Qt names a screen after its output)
    bool waylandDisplaySet = false;
};

// Whether the X server is Xwayland: it has the XWAYLAND extension (Xwayland
// 23.1 and later, Debian 13), names its outputs XWAYLAND0, XWAYLAND1, ...
// (earlier ones, Debian 12), or a Wayland display is set beside it.
bool isXwayland(const XServerFacts& facts);

// Whether a program can hold Caps Lock on, by the Qt platform it runs on and,
// on X11, whether the X server is Xwayland. On X11 and Windows it can. A
// native Wayland client cannot: no Wayland protocol lets a client set a
// keyboard lock. Through Xwayland the lock is held inside Xwayland only: the
// compositor hands Xwayland its own modifiers with the keys it delivers (sway
// with every key, mutter at the first Shift), and from then on a keyboard's
// or scanner's letters keep the case the compositor gives them
// (tests/test_xwayland_keys.cpp shows it on sway and on mutter). Platforms
// without a user at the keyboard (offscreen, minimal) have nothing to tell.
bool canHoldCapsLockOn(const QString& platformName, bool xwayland);

// The keyboard of the platform the program runs on.
Keyboard& keyboard();
// A test puts a stand-in in its place with sarkova::StandIn.

} // namespace tervalin::platform
