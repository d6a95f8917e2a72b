#pragma once

#include <QString>

#include <cstdint>

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatus;
class IMaster;
class IUtil;
} // namespace Firebird

namespace tervalin::db {

// What the attach call receives. The password is only ever handed to the
// client library; nothing here prints it.
struct ConnectionSettings
{
    QString databaseName;
    QString userName;
    QString password;
    QString characterSet;
    int sweepInterval = 20000;
    int forcedWrites = 1;
};

// The connection to the price database together with the one transaction that
// every statement runs in. The transaction is read-only, read committed with
// record versions and no waiting; the first statement starts it and it stays
// open until the connection closes, when it is committed.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setSettings(ConnectionSettings settings);
    const ConnectionSettings& settings() const { return m_settings; }

    bool connected() const { return m_attachment != nullptr; }
    // Attaches; a failure throws DbError with the client library's text and
    // leaves the connection closed.
    void open();
    // Attaches when not attached: every statement calls this first, so after a
    // failed or lost attach the next statement tries again with the same settings.
    void ensureOpen();
    // Commits the transaction when one is open, then detaches. Never throws.
    void close() noexcept;

    // The open transaction, started when there is none.
    Firebird::ITransaction* transaction();
    Firebird::IAttachment* attachment() const { return m_attachment; }
    // Counts attaches: prepared statements of an earlier attach are stale.
    std::uint64_t generation() const { return m_generation; }

    // After a statement failed: when the attachment no longer answers (server
    // stopped, network lost), drop it so that the next statement attaches again.
    void dropIfDead() noexcept;

private:
    void dropHandles() noexcept;

    ConnectionSettings m_settings;
    Firebird::IAttachment* m_attachment = nullptr;
    Firebird::ITransaction* m_transaction = nullptr;
    std::uint64_t m_generation = 0;
};

// Firebird's entry points, shared by the whole program.
Firebird::IMaster* master();
Firebird::IUtil* util();
// The client library's text for a failed call, and its first error code.
QString statusText(const Firebird::IStatus* status);
long statusCode(const Firebird::IStatus* status);

// How long an attach waits for a server that does not answer.
inline constexpr int kConnectTimeoutSeconds = 15;

// Readies the process for the client library; call once at start, after the
// application object has set the locale and before the first attach.
// - The library parses its configuration files with the C library's case
//   rules. Under a Turkish character type "i" upper-cases to "İ", every
//   keyword fails ("databases.conf: illegal line <security.db = ...>") and no
//   database opens. Only the character type is set back to a neutral UTF-8
//   one; numbers, dates and messages keep the workstation's rules.
// - On Linux the embedded engine keeps its lock files in a folder that an
//   ordinary user may not be able to write; it is pointed at one of the
//   user's own unless FIREBIRD_LOCK is already set.
// - The embedded engine runs in its shared mode, so that several processes of
//   the program open one database file side by side.
void prepareClientLibrary();

} // namespace tervalin::db
