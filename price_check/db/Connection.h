#pragma once

#include "core/ConnectionSettings.h"
#include "core/DatabaseFailures.h"

#include "WaitLimits.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatus;
class IMaster;
class IUtil;
} // namespace Firebird

namespace tervalin::db {

// What the attach call receives (a plain struct of the core).
using ConnectionSettings = tervalin::ConnectionSettings;

class Call;
class CallThread;

// The first line of the error when a server did not answer in time; the
// client library's own text follows on the next line.
inline const QString kNoAnswerText = failures::sentence(failures::Cause::NoAnswer);

// The connection to the price database together with the one transaction that
// every statement runs in. The transaction is read-only, read committed with
// record versions and no waiting; the first statement starts it and it stays
// open until the connection closes, when it is committed.
//
// Every wait on a server is bounded. Calls to a server (a database name with
// a host) run on a thread of the connection's own while the caller blocks (the
// catalogue's request thread; the window's only for the closing calls, a
// moment at most): a statement gets the
// statement timeout, an attach 15 s, the close at exit 1 s. When the time is
// up or the caller gives up (cancel(), from another thread), the
// connection is aborted (the client library closes its socket, which ends the
// call at once, also when the server process is stopped and answers nothing);
// a call that still does not return within a moment is left to its thread.
// Either way the connection is dropped and the next statement attaches again.
// A database file opened by the embedded engine has no link to lose: its
// calls run on the caller's thread, as fast as before.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setSettings(ConnectionSettings settings);
    const ConnectionSettings& settings() const { return m_settings; }
    // Where the password comes from at every attach (the keyring); nothing
    // from it means the settings' password.
    void setPasswordSource(std::function<std::optional<QString>(const QString& userName)> source);
    // Whether calls go to a server over a link (and so run on their own thread).
    bool remote() const;
    // The password for the next attach: the password source's, else the settings'.
    QString password() const;
    // Reads that password when called, on any thread: an attach on a server
    // asks the keyring on the connection's own thread, inside its bounded wait.
    std::function<QString()> passwordReader() const;

    bool connected() const { return m_attachment != nullptr; }
    // Attaches; a failure throws DbError with the client library's text and
    // leaves the connection closed.
    void open();
    // Attaches when not attached: every statement calls this first, so after a
    // failed or lost attach the next statement tries again with the same settings.
    void ensureOpen();
    // Commits the transaction when one is open, then detaches. Never throws,
    // and never waits more than about a second on a server.
    void close() noexcept;

    // The open transaction, started when there is none.
    Firebird::ITransaction* transaction();
    Firebird::IAttachment* attachment() const { return m_attachment; }
    // Counts attaches: prepared statements of an earlier attach are stale.
    std::uint64_t generation() const { return m_generation; }

    // After a statement failed: when the attachment no longer answers (server
    // stopped, network lost), drop it so that the next statement attaches
    // again. True when the link was found gone (the check failed at once),
    // now or by the check that dropped it; false when the link lives, or when
    // the check itself got no answer in time (then the connection is dropped
    // as well).
    bool dropIfDead() noexcept;

    enum class Wait { Statement, Attach, Closing };
    // Runs a job that calls the client library: on the connection's thread
    // when remote, bounded as above; on the caller's thread otherwise. The
    // job's exception comes back here. A job that makes something it must
    // hand over asks call.keep() first: false means the caller has left and
    // the job releases it itself.
    void execute(const std::function<void(Call&)>& job, Wait wait);
    // Gives up the call to a server under way, and every statement or attach
    // after it, until allowCalls(): each ends at once with SilentAbort (the
    // link of one under way is aborted, and the connection dropped). Closing
    // calls still run. From any thread.
    void cancel();
    void allowCalls();
    // Whether the handles of that attach were left to a thread that never
    // came back: nothing of it may be freed or released any more.
    bool left(std::uint64_t generation) const { return m_left.count(generation) != 0; }

private:
    // Ends a call that ran out of time or was given up; the connection is
    // dropped. Returns the library's text of the ended call, if any.
    QString stopCall(Call& call, Wait wait, long* code);
    void attach(const ConnectionSettings& settings, const std::function<QString()>& password,
                const std::shared_ptr<Firebird::IAttachment*>& made);
    void dropHandles() noexcept;
    CallThread& thread();

    ConnectionSettings m_settings;
    std::function<std::optional<QString>(const QString&)> m_passwordSource;
    std::unique_ptr<CallThread> m_thread;
    // Read by connected() from the window's thread while a request of the
    // catalogue runs here.
    std::atomic<Firebird::IAttachment*> m_attachment{nullptr};
    Firebird::ITransaction* m_transaction = nullptr;
    std::uint64_t m_generation = 0;
    // The attachment was dropped because its link was found gone.
    bool m_droppedAsGone = false;
    std::set<std::uint64_t> m_left;
    // Giving up, from another thread: the call under way is interrupted.
    std::mutex m_cancelMutex;
    bool m_cancelled = false;
    std::shared_ptr<Call> m_running;
};

// Whether a database name reaches a server over a link ("host:path",
// "host/port:path", "inet://host/path"); "C:\\..." is a drive.
bool isRemoteName(const QString& databaseName);

// Attaches on the calling thread with the settings' parameter block (a link
// to a server gets the library's connect timeout and, when asked, wire
// compression). Throws Firebird::FbException.
Firebird::IAttachment* attachDatabase(const ConnectionSettings& settings, const QString& password);
// Starts the program's transaction on the calling thread: read-only, read
// committed with record versions, no waiting. Throws Firebird::FbException.
Firebird::ITransaction* startReadTransaction(Firebird::IAttachment* attachment);

// Firebird's entry points, shared by the whole program.
Firebird::IMaster* master();
Firebird::IUtil* util();
// A status of the client library for the calls of one scope, released at its end.
struct StatusHolder
{
    StatusHolder();
    ~StatusHolder();
    StatusHolder(const StatusHolder&) = delete;
    StatusHolder& operator=(const StatusHolder&) = delete;
    Firebird::IStatus* status;
};
// The client library's text for a failed call, and its first error code.
QString statusText(const Firebird::IStatus* status);
long statusCode(const Firebird::IStatus* status);

// Ends the client library at exit without waiting more than `limit` on a
// server; false when it could not (a call still hangs, or the library's own
// shutdown did not return in time): the process must then end at once.
bool shutdownClientLibrary(std::chrono::milliseconds limit);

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
