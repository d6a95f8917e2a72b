/*
 * Reads and locks Caps Lock through Xkb, on an X connection held as long as the object.
 */
#include "DesktopInput.h"

// X11 last: its macros clash with Qt's headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace tervalin::test {

OutsideClient::OutsideClient() : m_dpy(XOpenDisplay(nullptr)) {}

OutsideClient::~OutsideClient()
{
    if (m_dpy)
        XCloseDisplay(m_dpy);
}

bool OutsideClient::capsLock()
{
    XkbStateRec state{};
    XkbGetState(m_dpy, XkbUseCoreKbd, &state);
    return (state.locked_mods & LockMask) != 0;
}

void OutsideClient::setCapsLock(bool on)
{
    XkbLockModifiers(m_dpy, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
    // Waits until the server has processed the request, which could otherwise still sit in Xlib's
    // buffer.
    XSync(m_dpy, False);
}

} // namespace tervalin::test
