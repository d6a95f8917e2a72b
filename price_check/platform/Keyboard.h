#pragma once

#include <QString>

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
    // False where the program cannot switch Caps Lock on at all: the user is
    // then told once that the scanner's own setting decides letter case.
    virtual bool canHoldCapsLock() { return true; }
};

// Whether a program on this Qt platform can hold Caps Lock on: on X11
// (Xwayland included) and Windows it can; a native Wayland client cannot, no
// Wayland protocol lets a client set a keyboard lock. Platforms without a
// user at the keyboard (offscreen, minimal) have nothing to tell.
bool canHoldCapsLockOn(const QString& platformName);

// The keyboard of the platform the program runs on.
Keyboard& keyboard();
// A test puts a stand-in in its place with sarkova::StandIn.

} // namespace tervalin::platform
