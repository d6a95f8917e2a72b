#include "DesktopSession.h"

#include <QFileInfo>

namespace sarkova {

QByteArray qtPlatformFor(const DesktopFacts& facts)
{
    if (!facts.chosenPlatform.trimmed().isEmpty())
        return {};
    return facts.xDisplayAnswers ? QByteArrayLiteral("xcb") : QByteArray();
}

bool sessionBusReachable(const QByteArray& busAddress, bool runtimeBusSocketExists)
{
    const QByteArray address = busAddress.trimmed();
    return (!address.isEmpty() && !address.startsWith("disabled:")) || runtimeBusSocketExists;
}

bool sessionBusReachable()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    bool socket = false;
    if (!runtime.isEmpty()) {
        // The socket of the per-user bus, as the D-Bus libraries look for it.
        const QFileInfo bus(runtime + QStringLiteral("/bus"));
        socket = bus.exists() && !bus.isFile() && !bus.isDir();
    }
    return sessionBusReachable(qgetenv("DBUS_SESSION_BUS_ADDRESS"), socket);
}

DesktopSession::DesktopSession()
{
    // Kept for the whole run: Qt's accessibility bridge asks for the bus
    // whenever it starts.
    if (!sessionBusReachable())
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");

    DesktopFacts facts;
    facts.chosenPlatform = qgetenv("QT_QPA_PLATFORM");
    // Only asked when it matters: the connection attempt costs a little.
    if (facts.chosenPlatform.trimmed().isEmpty())
        facts.xDisplayAnswers = xDisplayAnswers();
    m_chosen = qtPlatformFor(facts);
    if (!m_chosen.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", m_chosen);
        m_restore = true;
    }
}

DesktopSession::~DesktopSession()
{
    applicationMade();
}

void DesktopSession::applicationMade()
{
    if (m_restore)
        qunsetenv("QT_QPA_PLATFORM");
    m_restore = false;
}

} // namespace sarkova
