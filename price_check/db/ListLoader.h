#pragma once

#include "Connection.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

namespace tervalin::db {

class Call;
class CallThread;
class Query;

// Reads a list query (the product list behind the drop-down) in the
// background while the window works, and hands the rows to the query once
// they are all there.
//
// It reads on an attachment of its own, on a thread of its own, rather than
// on the connection's thread: one attachment is one socket to the server,
// and the client library runs one call at a time on it, so a scan's few round
// trips would queue behind the list's hundred batches (on a link 10 ms away,
// seconds). With a second attachment a scan is answered while the list is
// still on its way; the list costs the server one more connection for as long
// as it is read (it is detached once the rows are in) and the workstation a
// few round trips to attach. The embedded engine gets the same: the window
// does not wait for a large list to be sorted either.
//
// Waits are bounded as the connection's are: an attach gives up after the
// attach limit, a read after the statement timeout without a row. Stopping
// (closing the window, ending the program) aborts the link; a call that still
// does not return within a moment is left to its thread.
class ListLoader : public QObject
{
    Q_OBJECT
public:
    // Reads `list`'s statement with `connection`'s settings and password.
    ListLoader(Connection& connection, Query& list, QObject* parent = nullptr);
    ~ListLoader() override;

    // Starts reading the list; nothing when a read is already under way.
    void start();
    bool loading() const { return m_call != nullptr; }
    // Gives a read under way up, within a moment; the list stays as it was.
    void stop() noexcept;

    // Rows read so far by the read under way.
    long rowsRead() const;

    // A read failed (the error has the client library's text, or says that
    // the server did not answer in time); the list stays as it was.
    std::function<void(std::exception_ptr)> onFailed;
    // The last read that failed was turned away at its attach by a server
    // that answered (not one that did not answer in time, could not be
    // reached or went away meanwhile).
    bool failedAtAttach() const { return m_failedAtAttach; }

signals:
    // A read started or ended (the rows taken over, failed or stopped).
    void loadingChanged(bool loading);

private:
    struct Shared;
    void callDone();
    void watch();
    // Aborts the read's link and waits a moment for its call; leaves the
    // thread when the call does not come back.
    void abortCall() noexcept;

    Connection& m_connection;
    Query& m_list;
    std::unique_ptr<CallThread> m_thread;
    std::shared_ptr<Call> m_call;
    std::shared_ptr<Shared> m_shared;
    QTimer m_watchdog;
    long m_lastRows = -1;
    bool m_failedAtAttach = false;
    std::chrono::steady_clock::time_point m_lastProgress;
};

} // namespace tervalin::db
