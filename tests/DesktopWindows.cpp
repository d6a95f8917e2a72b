/*
 * Answers questions about desktop windows by reading window properties over one shared X
 * connection. The public functions go through cardinals() for numbers and window ids or
 * utf8Property() for text, and both rest on property(), which copies the raw bytes. A property
 * that is not set, or a window that is gone, yields an empty result, which the callers turn into 0
 * or an empty string.
 */
#include "DesktopWindows.h"

#include <QByteArray>

// X11 last: its macros clash with Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tervalin::test {
namespace {

// A window may go away between listing and reading it: its errors are ignored.
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}

Display* display()
{
    // Opened on first use and kept until the process ends; later calls get the same connection.
    static Display* dpy = [] {
        Display* d = XOpenDisplay(nullptr);
        if (!d)
            qFatal("cannot open the X display");
        // Xlib's default handler ends the process on an error such as a bad window id. The handler
        // set here holds for the whole process, not just this connection.
        XSetErrorHandler(ignoreError);
        return d;
    }();
    return dpy;
}

Atom atom(const char* name)
{
    return XInternAtom(display(), name, False);
}

// The items of a window property: bytes for 8-bit formats, longs for 32-bit.
QByteArray property(::Window window, const char* name, Atom type, int& format, unsigned long& count)
{
    Atom actualType = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    count = 0;
    format = 0;
    // A property that is not set also returns Success but leaves data null, so both are checked.
    // The length counts 32-bit units, so up to 4 MiB are read.
    if (XGetWindowProperty(display(), window, atom(name), 0, 1 << 20, False, type, &actualType, &format,
                           &count, &after, &data) != Success ||
        !data)
        return {};
    // Xlib hands out 32-bit items as longs, which take 8 bytes on 64-bit Linux: two window ids
    // then fill 16 bytes, not 8.
    const int itemSize = format == 32 ? int(sizeof(long)) : format / 8;
    QByteArray bytes(reinterpret_cast<const char*>(data), int(count) * itemSize);
    XFree(data);
    return bytes;
}

QString utf8Property(::Window window, const char* name)
{
    int format;
    unsigned long count;
    return QString::fromUtf8(property(window, name, atom("UTF8_STRING"), format, count));
}

QList<unsigned long> cardinals(::Window window, const char* name, Atom type)
{
    int format;
    unsigned long count;
    const QByteArray bytes = property(window, name, type, format, count);
    QList<unsigned long> values;
    // After a failed read the format is still 0, so the list stays empty.
    if (format == 32)
        for (unsigned long i = 0; i < count; ++i)
            values << reinterpret_cast<const unsigned long*>(bytes.constData())[i];
    return values;
}

} // namespace

QList<ManagedWindow> managedWindows()
{
    QList<ManagedWindow> windows;
    for (unsigned long id : cardinals(DefaultRootWindow(display()), "_NET_CLIENT_LIST", XA_WINDOW)) {
        ManagedWindow w;
        w.id = id;
        w.title = utf8Property(id, "_NET_WM_NAME");
        w.visibleTitle = utf8Property(id, "_NET_WM_VISIBLE_NAME");
        const QList<unsigned long> pid = cardinals(id, "_NET_WM_PID", XA_CARDINAL);
        // 0 stands for a window that does not tell its process.
        w.pid = pid.isEmpty() ? 0 : qint64(pid.front());
        windows << w;
    }
    return windows;
}

QList<ManagedWindow> managedWindows(qint64 pid)
{
    QList<ManagedWindow> windows = managedWindows();
    windows.removeIf([pid](const ManagedWindow& w) { return w.pid != pid; });
    return windows;
}

quint64 activeWindow()
{
    const QList<unsigned long> active =
        cardinals(DefaultRootWindow(display()), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return active.isEmpty() ? 0 : active.front();
}

QString windowTitle(quint64 id)
{
    return utf8Property(::Window(id), "_NET_WM_NAME");
}

quint64 transientFor(quint64 id)
{
    const QList<unsigned long> owner = cardinals(::Window(id), "WM_TRANSIENT_FOR", XA_WINDOW);
    return owner.isEmpty() ? 0 : owner.front();
}

} // namespace tervalin::test
