#pragma once

// Where Tervalin keeps its settings, shared by the program and the disc's
// setup window that writes them: QSettings in Qt's native format,
// organization "Sarkova", application "Tervalin" (on Linux
// ~/.config/Sarkova/Tervalin.conf), group "Database". The password is not
// among them: it lives in the system keyring (Keyring.h).
namespace tervalin::settings {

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

} // namespace tervalin::settings
