// Caps Lock on X11 through XKB. X11's headers clash with Qt's, so they stay in
// this one file, included after Qt's.
#include <QGuiApplication>
#include <QStringList>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace tervalin::platform {

namespace {

// Null under any platform but X11 (Xwayland included): Qt may still hand out
// an X11 interface whose display is null.
Display* display()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

} // namespace

bool nativeCapsLockOn()
{
    Display* dpy = display();
    if (!dpy)
        return true;
    XkbStateRec state{};
    if (XkbGetState(dpy, XkbUseCoreKbd, &state) != Success)
        return true;
    const bool locked = (state.locked_mods & LockMask) != 0;
    char keys[32] = {};
    XQueryKeymap(dpy, keys);
    const KeyCode code = XKeysymToKeycode(dpy, XK_Caps_Lock);
    const bool held = code != 0 && (keys[code / 8] & (1 << (code % 8)));
    return locked && !held;
}

QStringList nativeXExtensions()
{
    QStringList names;
    Display* dpy = display();
    if (!dpy)
        return names;
    int count = 0;
    if (char** list = XListExtensions(dpy, &count)) {
        for (int i = 0; i < count; ++i)
            names << QString::fromLatin1(list[i]);
        XFreeExtensionList(list);
    }
    return names;
}

void nativeSwitchCapsLockOn()
{
    if (Display* dpy = display()) {
        XkbLockModifiers(dpy, XkbUseCoreKbd, LockMask, LockMask);
        XSync(dpy, False);
    }
}

void nativeSwitchCapsLockOff()
{
    if (Display* dpy = display()) {
        XkbLockModifiers(dpy, XkbUseCoreKbd, LockMask, 0);
        XSync(dpy, False);
    }
}

} // namespace tervalin::platform
