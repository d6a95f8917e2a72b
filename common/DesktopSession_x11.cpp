// The X display check. X11's headers clash with Qt's, so they stay in this
// one file.
#include "DesktopSession.h"

#include <X11/Xlib.h>

namespace sarkova {

bool xDisplayAnswers()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    XCloseDisplay(dpy);
    return true;
}

} // namespace sarkova
