#include "ListLoader.h"

#include "CallThread.h"
#include "Query.h"
#include "core/Errors.h"

#include <firebird/Interface.h>

#include <mutex>

using namespace Firebird;

namespace tervalin::db {

namespace {

// What a read holds on its own attachment.
struct Handles
{
    IAttachment* attachment = nullptr;
    ITransaction* transaction = nullptr;
    IStatement* statement = nullptr;
};

// Ends the handles: freed, committed and detached on a link that works,
// only released on one that was aborted.
void finish(Handles h, bool aborted) noexcept
{
    StatusHolder holder;
    CheckStatusWrapper st(holder.status);
    const auto failed = [&st] {
        const bool errors = (st.getState() & IStatus::STATE_ERRORS) != 0;
        st.init();
        return errors;
    };
    if (h.statement) {
        if (aborted)
            h.statement->release();
        else if (h.statement->free(&st), failed())
            h.statement->release();
    }
    if (h.transaction) {
        if (aborted)
            h.transaction->release();
        else if (h.transaction->commit(&st), failed())
            h.transaction->release();
    }
    if (h.attachment) {
        if (aborted)
            h.attachment->release();
        else if (h.attachment->detach(&st), failed())
            h.attachment->release();
    }
}

} // namespace

struct ListLoader::Shared
{
    bool remote = false;
    std::atomic<bool> stop{false};
    std::atomic<bool> attached{false};
    std::atomic<long> rows{0};
    // Whether the read is the second one after its link was lost.
    std::atomic<bool> retried{false};
    // The read's handles; the attachment may be aborted from the window's
    // thread while it is here, under the mutex.
    std::mutex mutex;
    Handles handles;
    bool aborted = false;
    Query::Fetched result;

    void abort()
    {
        stop = true;
        std::lock_guard lock(mutex);
        if (!handles.attachment || aborted)
            return;
        StatusHolder holder;
        CheckStatusWrapper st(holder.status);
        // On a link the client library closes the socket, which ends a call
        // waiting on it at once; the embedded engine stops the statement.
        handles.attachment->cancelOperation(&st, remote ? fb_cancel_abort : fb_cancel_raise);
        aborted = remote;
    }
};

ListLoader::ListLoader(Connection& connection, Query& list, QObject* parent)
    : QObject(parent), m_connection(connection), m_list(list)
{
    m_watchdog.setInterval(waits::kListWatch);
    connect(&m_watchdog, &QTimer::timeout, this, &ListLoader::watch);
}

ListLoader::~ListLoader()
{
    stop();
}

long ListLoader::rowsRead() const
{
    return m_shared ? m_shared->rows.load() : 0;
}

void ListLoader::start()
{
    if (m_call)
        return;
    const ConnectionSettings settings = m_connection.settings();
    const std::function<QString()> password = m_connection.passwordReader();
    const QByteArray sql = m_list.m_positionalSql.toUtf8();
    const QString indexed = m_list.indexedField();
    auto shared = std::make_shared<Shared>();
    shared->remote = isRemoteName(settings.databaseName);
    m_shared = shared;
    if (!m_thread)
        m_thread = std::make_unique<CallThread>();

    m_call = m_thread->submit([shared, settings, password, sql, indexed](Call&) {
        StatusHolder holder;
        ThrowStatusWrapper st(holder.status);
        for (bool again = true;; again = false) {
            // The keyring is asked on this thread, at every attach.
            const QString secret = password();
            try {
                IAttachment* attachment = attachDatabase(settings, secret);
                {
                    std::lock_guard lock(shared->mutex);
                    shared->handles.attachment = attachment;
                }
                shared->attached = true;
                if (shared->stop)
                    throw SilentAbort();
                ITransaction* tra = startReadTransaction(attachment);
                shared->handles.transaction = tra;
                IStatement* statement = attachment->prepare(&st, tra, 0, sql.constData(), SQL_DIALECT_V6,
                                                            IStatement::PREPARE_PREFETCH_METADATA);
                shared->handles.statement = statement;
                Query::fetchStatement(shared->result, statement, tra, {&shared->stop, &shared->rows});
                Query::indexFetched(shared->result, indexed);
                return;
            } catch (const FbException& e) {
                const long code = statusCode(e.getStatus());
                // The server restarted while the list was read (or while its
                // attach was under way, the link broken mid-way): once more
                // on a new attach, as the window's own requests do.
                const bool linkGone = shared->attached ? failures::connectionGone(code)
                                                       : failures::causeOf(code) == failures::Cause::Lost;
                if (again && linkGone) {
                    Handles dead;
                    {
                        // Stopped meanwhile: the stop has aborted what is
                        // there, and nothing new is begun.
                        std::lock_guard lock(shared->mutex);
                        if (shared->stop)
                            throw SilentAbort();
                        dead = shared->handles;
                        shared->handles = {};
                        shared->aborted = false;
                    }
                    finish(dead, true);
                    shared->attached = false;
                    shared->rows = 0;
                    shared->result = {};
                    shared->retried = true;
                    continue;
                }
                throw DbError(statusText(e.getStatus()), code);
            }
        }
    });
    // The rows are handed over as soon as they are in; the attachment is
    // ended behind them, on the same thread.
    m_thread->submit([shared](Call&) {
        Handles h;
        bool aborted = false;
        {
            std::lock_guard lock(shared->mutex);
            h = shared->handles;
            aborted = shared->aborted;
            shared->handles = {};
        }
        finish(h, aborted);
    });
    std::weak_ptr<Call> weak = m_call;
    m_call->onDone([this, weak] {
        QMetaObject::invokeMethod(
            this,
            [this, weak] {
                if (auto call = weak.lock(); call && call == m_call)
                    callDone();
            },
            Qt::QueuedConnection);
    });
    m_lastRows = -1;
    m_lastProgress = std::chrono::steady_clock::now();
    if (shared->remote)
        m_watchdog.start();
    emit loadingChanged(true);
}

void ListLoader::callDone()
{
    m_watchdog.stop();
    std::shared_ptr<Call> call = std::move(m_call);
    std::shared_ptr<Shared> shared = m_shared;
    std::exception_ptr error;
    m_failedAtAttach = false;
    try {
        call->rethrow();
        m_list.adopt(std::move(shared->result));
    } catch (const DbError& e) {
        // The library's own connect timeout is a server that did not answer.
        const bool unanswered = shared->remote && !shared->attached && failures::noAnswerAtAttach(e.code());
        error = unanswered
                    ? std::make_exception_ptr(NoAnswerError(kNoAnswerText + u'\n' + e.message(), e.code()))
                    : std::current_exception();
        const failures::Cause cause = failures::causeOf(e.code());
        m_failedAtAttach = !unanswered && !shared->attached && cause != failures::Cause::Unreachable &&
                           cause != failures::Cause::Lost;
        // The link was lost while the list was read and the server was not
        // back yet for the second attach (a restart under way): nothing to
        // tell; the next showing or scan reads the list again.
        if (shared->retried && !unanswered &&
            (cause == failures::Cause::Unreachable || cause == failures::Cause::Lost))
            error = nullptr;
    } catch (...) {
        error = std::current_exception();
    }
    shared->result = {};
    emit loadingChanged(false);
    if (error && onFailed)
        onFailed(error);
}

void ListLoader::watch()
{
    if (!m_call || !m_shared)
        return;
    using namespace std::chrono;
    const auto now = steady_clock::now();
    const long rows = m_shared->rows.load() + (m_shared->attached ? 1 : 0);
    if (rows != m_lastRows) {
        m_lastRows = rows;
        m_lastProgress = now;
        return;
    }
    // The attach gets the attach limit (and a moment more: the library's own
    // connection timeout, a little earlier, ends it with the library's text);
    // then every batch of rows the statement timeout.
    const seconds limit(m_shared->attached ? seconds(qMax(1, m_connection.settings().statementTimeoutSeconds))
                                           : seconds(waits::kAttachSeconds) + waits::kListAttachExtra);
    if (now - m_lastProgress < limit)
        return;
    m_watchdog.stop();
    std::shared_ptr<Call> call = m_call;
    abortCall();
    QString text;
    long code = 0;
    if (call->done()) {
        try {
            call->rethrow();
        } catch (const DbError& e) {
            text = e.message();
            code = e.code();
        } catch (...) {
        }
    }
    m_call.reset();
    // A call left to its thread may still be writing rows: what it writes is
    // its own (its share goes with it), never cleared here.
    m_shared.reset();
    emit loadingChanged(false);
    m_failedAtAttach = false;
    if (onFailed)
        onFailed(std::make_exception_ptr(
            NoAnswerError(text.isEmpty() ? kNoAnswerText : kNoAnswerText + u'\n' + text, code)));
}

void ListLoader::abortCall() noexcept
{
    if (!m_shared || !m_thread)
        return;
    m_shared->abort();
    // The ending of the attachment is queued behind the read: once it is
    // done, so is the read.
    std::shared_ptr<Call> last = m_thread->submit([](Call&) {});
    if (!last->waitFor(waits::kAbortGrace)) {
        if (m_call)
            m_call->abandon();
        last->abandon();
        m_thread->abandon();
        m_thread.reset();
    }
}

void ListLoader::stop() noexcept
{
    m_watchdog.stop();
    if (m_call)
        m_call->onDone(nullptr);
    abortCall();
    if (m_call) {
        m_call.reset();
        emit loadingChanged(false);
    }
}

} // namespace tervalin::db
