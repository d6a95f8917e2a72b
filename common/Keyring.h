#pragma once

#include <QString>

#include <optional>

namespace tervalin::keyring {

// The database password, kept by the system keyring under the service
// "Tervalin" and the user name as key. Nothing here prints or logs a secret.
inline constexpr auto kService = "Tervalin";

// The stored password; nothing when there is no keyring, no entry, or the
// keyring does not answer in time.
std::optional<QString> readPassword(const QString& userName);
// Stores the password; false with the keyring's error text in *error.
bool writePassword(const QString& userName, const QString& password, QString* error = nullptr);

} // namespace tervalin::keyring
