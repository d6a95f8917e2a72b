#pragma once

#include "db/Connection.h"

#include <QString>

class QSettings;

namespace tervalin {

// The program's settings: QSettings in Qt's native format, organization
// "Sarkova", application "Tervalin" (on Linux ~/.config/Sarkova/Tervalin.conf),
// group "Database". The password is not among them: it lives in the system
// keyring (platform/Keyring.h).
namespace settings {

inline constexpr auto kOrganization = "Sarkova";
inline constexpr auto kApplication = "Tervalin";
inline constexpr auto kGroup = "Database";
inline constexpr auto kName = "Name";
inline constexpr auto kUserName = "UserName";
inline constexpr auto kCharacterSet = "CharacterSet";
inline constexpr auto kSweepInterval = "SweepInterval";
inline constexpr auto kForcedWrites = "ForcedWrites";
// Seconds a statement may go without an answer from the server (default 10).
inline constexpr auto kStatementTimeout = "StatementTimeout";
// Whether the link to a server is compressed (default off: on the links
// measured it saved bytes but no time; a slow, narrow link may gain).
inline constexpr auto kWireCompression = "WireCompression";

// Where the price database is when no setting says otherwise: the Windows path
// of the installed system there, KORV_TERVALIN.FDB in the application's data
// folder elsewhere.
QString defaultDatabaseName();

// The connection settings without the password.
db::ConnectionSettings readConnectionSettings(QSettings& store);

} // namespace settings
} // namespace tervalin
