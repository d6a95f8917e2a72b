#pragma once

#include <QList>
#include <QString>

// The top-level windows of the X display as the window manager knows them,
// read from the X server by a client of its own.
namespace tervalin::test {

struct ManagedWindow
{
    quint64 id = 0;
    QString title;        // _NET_WM_NAME, as the program set it
    QString visibleTitle; // _NET_WM_VISIBLE_NAME, when the window manager shows another text
    qint64 pid = 0;       // _NET_WM_PID
};

// The windows the window manager manages (_NET_CLIENT_LIST), oldest first.
QList<ManagedWindow> managedWindows();
// The windows of one process.
QList<ManagedWindow> managedWindows(qint64 pid);
// The window the window manager made active (_NET_ACTIVE_WINDOW), 0 for none.
quint64 activeWindow();
// _NET_WM_NAME of any window.
QString windowTitle(quint64 id);
// The window a window belongs to (WM_TRANSIENT_FOR), 0 for none.
quint64 transientFor(quint64 id);

} // namespace tervalin::test
