#pragma once

// X11 headers: include this after every Qt header (their macros clash).
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace tervalin::test {

// The X server's Caps Lock (Xwayland's on a Wayland desktop), as a client of
// its own reads it.
inline bool xCapsLock()
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    XkbStateRec state{};
    XkbGetState(dpy, XkbUseCoreKbd, &state);
    XCloseDisplay(dpy);
    return (state.locked_mods & LockMask) != 0;
}

} // namespace tervalin::test
