#pragma once

namespace tervalin::platform {

// The keyboard's Caps Lock, behind one small interface: X11 through XKB, a
// Windows branch through the keyboard-state calls; elsewhere nothing happens.
class Keyboard
{
public:
    virtual ~Keyboard() = default;
    // On counts only when Caps Lock is switched on and its key is not held down.
    virtual bool capsLockOn() = 0;
    virtual void switchCapsLockOn() = 0;
    // For typing where letter case matters, such as file names.
    virtual void switchCapsLockOff() {}
};

// The keyboard of the platform the program runs on.
Keyboard& keyboard();
// Tests put a recording stand-in in place; nullptr restores the real one.
void setKeyboard(Keyboard* stand_in);

} // namespace tervalin::platform
