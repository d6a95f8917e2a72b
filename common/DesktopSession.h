#pragma once

#include <QByteArray>
#include <QString>

namespace sarkova {

// How a program of ours meets the desktop it was started on. Debian's GNOME
// is a Wayland desktop with Xwayland beside it. Through Xwayland our programs
// behave as on X11: Caps Lock can be held on, message boxes and the about
// window are placed over their window, the launcher is centred. As a native
// Wayland client none of that is in a program's hands, so both programs (and
// the disc's setup window) run through Xwayland whenever an X display answers
// and the user has chosen no platform of his own.

// What the choice looks at.
struct DesktopFacts
{
    QByteArray chosenPlatform;    // QT_QPA_PLATFORM as the user set it; empty when unset
    bool xDisplayAnswers = false; // an X server (Xwayland on a Wayland desktop) accepts us on DISPLAY
};

// The Qt platform to start with: "xcb" when an X display answers and the user
// chose none; empty leaves the choice to the user or to Qt (native Wayland
// where no X display exists).
QByteArray qtPlatformFor(const DesktopFacts& facts);

// Whether a session bus can be reached without starting one: an address in
// DBUS_SESSION_BUS_ADDRESS ("disabled:" is none), or the per-user bus socket
// in XDG_RUNTIME_DIR. On a desktop without one the D-Bus libraries would start
// a bus (dbus-launch, dbus-daemon, a keyring daemon) that outlives the
// program.
bool sessionBusReachable(const QByteArray& busAddress, bool runtimeBusSocketExists);
// The same for this process's environment.
bool sessionBusReachable();

// Made before the application object: decides the platform, and takes the
// variable back once the application exists, so that programs started from
// ours (a web browser, a mail client) see the desktop as it is:
//   sarkova::DesktopSession desktop;
//   QApplication app(argc, argv);
//   desktop.applicationMade();
// On a desktop without a session bus it also marks the bus disabled, for the
// program and what it starts: otherwise the D-Bus libraries (Qt's
// accessibility bridge among them) start one that outlives the program.
class DesktopSession
{
public:
    DesktopSession();
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // The platform chosen here; empty when the user's or Qt's choice stands.
    const QByteArray& chosen() const { return m_chosen; }
    void applicationMade();

private:
    QByteArray m_chosen;
    bool m_restore = false;
};

// Whether an X server accepts a connection on DISPLAY (a real connection
// attempt: a socket left behind by a server that is gone does not count).
bool xDisplayAnswers();

} // namespace sarkova
