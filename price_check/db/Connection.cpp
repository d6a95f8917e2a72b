/*
 * Keeps one Firebird attachment and one read transaction, and puts a time limit on the library
 * calls made for a remote database. open(), transaction(), dropIfDead() and close() hand their
 * work as jobs to execute(), which runs them directly for a local file and on the CallThread for a
 * server. When a server does not answer in time, or cancel() is called, stopCall() aborts the link
 * and either releases the handles or leaves them to the hung thread. Jobs may outlive the method
 * that submitted them, so they capture values and shared pointers, never the Connection itself.
 */
#include "Connection.h"

#include "CallThread.h"
#include "Charset.h"
#include "ClientLibrary.h"

#include "core/Errors.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <clocale>
#include <memory>
#include <thread>

using namespace Firebird;

namespace tervalin::db {

// The codes the program tells apart are the library's own.
static_assert(failures::codes::kNetworkError == isc_network_error);
static_assert(failures::codes::kNetConnect == isc_net_connect_err);
static_assert(failures::codes::kNetConnectListen == isc_net_connect_listen_err);
static_assert(failures::codes::kConnectReject == isc_connect_reject);
static_assert(failures::codes::kNetRead == isc_net_read_err);
static_assert(failures::codes::kNetWrite == isc_net_write_err);
static_assert(failures::codes::kConnectionLost == isc_conn_lost);
static_assert(failures::codes::kLostDbConnection == isc_lost_db_connection);
static_assert(failures::codes::kAttachmentShutdown == isc_att_shutdown);
static_assert(failures::codes::kLogin == isc_login);
static_assert(failures::codes::kIoError == isc_io_error);
static_assert(failures::codes::kWrongOnDiskVersion == isc_wrong_ods);
static_assert(failures::codes::kBadOnDiskVersion == isc_badodsver);

// The static is set on first use, and the language makes that safe when several threads get here
// together.
IMaster* master()
{
    static IMaster* m = fb_get_master_interface();
    return m;
}

IUtil* util()
{
    static IUtil* u = master()->getUtilInterface();
    return u;
}

StatusHolder::StatusHolder() : status(master()->getStatus()) {}

StatusHolder::~StatusHolder()
{
    status->dispose();
}

QString statusText(const IStatus* status)
{
    char buffer[4096] = {};
    // The buffer starts zeroed and its last byte is not offered to the formatter, so the text
    // always ends in a zero.
    util()->formatStatus(buffer, sizeof buffer - 1, const_cast<IStatus*>(status));
    return decodeMessage(buffer).trimmed();
}

long statusCode(const IStatus* status)
{
    const intptr_t* v = const_cast<IStatus*>(status)->getErrors();
    // A status vector starts with a tag and its value: isc_arg_gds followed by the error code. Any
    // other start, or no vector, gives 0.
    return (v && v[0] == isc_arg_gds) ? long(v[1]) : 0;
}

namespace {

struct StatusDeleter
{
    void operator()(IStatus* s) const { s->dispose(); }
};

// Turns the library's exception into the program's DbError inside the job, so that execute()'s
// callers catch one type whichever thread the job ran on.
[[noreturn]] void rethrow(const FbException& e)
{
    throw DbError(statusText(e.getStatus()), statusCode(e.getStatus()));
}

} // namespace

// Call this before the first attach and before other threads start: it changes the process's
// locale, and on Linux the system part sets environment variables that the library reads later.
void prepareClientLibrary()
{
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        std::setlocale(LC_CTYPE, "C");
    prepareSystemClientLibrary();
}

Connection::Connection() = default;

Connection::~Connection()
{
    close();
}

// Call this while closed: remote() goes by the new name at once, whereas an open attachment still
// belongs to the old one, and execute() would choose the wrong way to run its calls.
void Connection::setSettings(ConnectionSettings settings)
{
    m_settings = std::move(settings);
}

void Connection::setPasswordSource(std::function<std::optional<QString>(const QString&)> source)
{
    m_passwordSource = std::move(source);
}

bool isRemoteName(const QString& name)
{
    const qsizetype colon = name.indexOf(u':');
    return name.contains(QStringLiteral("://")) || colon > 1;
}

bool Connection::remote() const
{
    return isRemoteName(m_settings.databaseName);
}

QString Connection::password() const
{
    return passwordReader()();
}

// The function returned holds copies of the source, user name and fallback, so it can run on the
// call's thread without touching the Connection. The source must therefore be callable from that
// thread.
std::function<QString()> Connection::passwordReader() const
{
    // Read at every attach: one corrected in the keyring is used by the next
    // statement, without a restart.
    return [source = m_passwordSource, user = m_settings.userName, fallback = m_settings.password] {
        if (source) {
            // Only a missing entry leads to the fallback; a stored password that is empty is used
            // as it is.
            if (std::optional<QString> stored = source(user))
                return *stored;
        }
        return fallback;
    };
}

// stopCall() resets m_thread after leaving a hung one, so the next call gets a fresh thread here.
CallThread& Connection::thread()
{
    if (!m_thread)
        m_thread = std::make_unique<CallThread>();
    return *m_thread;
}

// Runs one job to its end or throws. For a remote database the job is copied to the CallThread and
// may still be running after this has thrown, so it must not refer to the caller's locals.
void Connection::execute(const std::function<void(Call&)>& job, Wait wait)
{
    if (!remote()) {
        // For a local file the job runs on the caller's thread, with no time limit and no regard
        // to cancel(). This Call only serves the job's keep(), which returns true as nobody can
        // abandon it.
        Call call(nullptr);
        LibraryCallScope scope;
        job(call);
        return;
    }
    using namespace std::chrono;
    milliseconds limit = waits::kClosing;
    // A setting of 0 or less still gives the server one second.
    if (wait == Wait::Statement)
        limit = seconds(qMax(1, m_settings.statementTimeoutSeconds));
    else if (wait == Wait::Attach)
        limit = seconds(waits::kAttachSeconds);
    // Closing ignores the cancelled state, which lasts until allowCalls(); otherwise a connection
    // could not be ended properly after the user gave up.
    const bool mayGiveUp = wait != Wait::Closing;
    std::shared_ptr<Call> call;
    {
        // The check and the setting of m_running share one lock, so a cancel() from another thread
        // is either seen here or finds the call to interrupt; it cannot fall between the two.
        std::lock_guard lock(m_cancelMutex);
        if (mayGiveUp && m_cancelled)
            throw SilentAbort();
        call = thread().submit(job);
        if (mayGiveUp)
            m_running = call;
    }
    const bool done = mayGiveUp ? call->waitUnlessInterrupted(limit) : call->waitFor(limit);
    bool givenUp = false;
    {
        std::lock_guard lock(m_cancelMutex);
        m_running.reset();
        // An answer that arrived together with the cancel is kept: only an unfinished call counts
        // as given up.
        givenUp = !done && m_cancelled;
    }
    if (done) {
        call->rethrow();
        return;
    }
    long code = 0;
    // Giving up and running out of time need the same clean-up; they differ only in what is thrown
    // afterwards.
    const QString text = stopCall(*call, wait, &code);
    if (givenUp)
        throw SilentAbort();
    throw NoAnswerError(text.isEmpty() ? kNoAnswerText : kNoAnswerText + u'\n' + text, code);
}

// Called from another thread than the one waiting in execute(). The state stays set, so later
// statements and attaches on a remote database fail at once until allowCalls().
void Connection::cancel()
{
    std::lock_guard lock(m_cancelMutex);
    m_cancelled = true;
    if (m_running)
        m_running->interrupt();
}

void Connection::allowCalls()
{
    std::lock_guard lock(m_cancelMutex);
    m_cancelled = false;
}

// Ends a call that ran out of time or was given up, and leaves the connection without handles, so
// the next use attaches again. Returns the error text of the call if it came back after the abort,
// with its code in `code`; otherwise the text is empty and `code` is untouched.
QString Connection::stopCall(Call& call, Wait wait, long* code)
{
    m_droppedAsGone = false; // whatever this ends, no answer came
    // The client library closes the connection's socket: the call waiting on
    // it returns at once with the link's error, also when the server process
    // is stopped and would answer nothing. Before an attach is made there is
    // nothing to abort; the library's own connection timeout ends that call.
    if (IAttachment* attachment = m_attachment) {
        // This runs on the caller's thread while the job is still inside the library on the other.
        // The status wrapper does not throw, so a failed abort is passed over and the wait below
        // shows whether it worked.
        std::unique_ptr<IStatus, StatusDeleter> statusHolder(master()->getStatus());
        CheckStatusWrapper st(statusHolder.get());
        attachment->cancelOperation(&st, fb_cancel_abort);
    }
    QString text;
    bool returned = call.waitFor(waits::kAbortGrace);
    // abandon() fails only when the job has already called keep(); it is then about to return, and
    // a short second wait lets it finish. If even that runs out, the call is treated as hung.
    if (!returned && !call.abandon())
        returned = call.waitFor(waits::kHandingOver); // handing its result over just now
    if (returned) {
        try {
            call.rethrow();
        } catch (const FbException& e) {
            text = statusText(e.getStatus());
            *code = statusCode(e.getStatus());
        } catch (const DbError& e) {
            text = e.message();
            *code = e.code();
        } catch (...) {
        }
        if (wait == Wait::Closing) {
            m_attachment = nullptr; // the closing job released what it had
            m_transaction = nullptr;
        } else {
            // The handles of an aborted link are only released, on the
            // connection's thread, which is free again.
            ITransaction* tra = m_transaction;
            IAttachment* att = m_attachment;
            // The members are cleared before the release is queued, so nothing can use the handles
            // while another thread is releasing them.
            m_transaction = nullptr;
            m_attachment = nullptr;
            if (att || tra) {
                auto release = thread().submit([tra, att](Call&) {
                    if (tra)
                        tra->release();
                    if (att)
                        att->release();
                });
                // The release is a library call too and may hang; its thread is then left like
                // that of any other hung call.
                if (!release->waitFor(waits::kReleaseAborted) && release->abandon()) {
                    m_left.insert(m_generation);
                    m_thread->abandon();
                    m_thread.reset();
                }
            }
        }
    } else {
        // The call did not come back: its thread keeps it, and with it every
        // handle of this attach, which nothing here touches again.
        m_left.insert(m_generation);
        m_thread->abandon();
        m_thread.reset();
        m_attachment = nullptr;
        m_transaction = nullptr;
    }
    return text;
}

// Does nothing when already attached. Otherwise m_attachment is set only after the attach has
// succeeded, so a failure leaves the connection closed and the next call tries again.
void Connection::open()
{
    if (m_attachment)
        return;
    const std::function<QString()> password = passwordReader();
    // Shared with the job, which may still be running after execute() has thrown; a plain local
    // would be gone by then.
    auto made = std::make_shared<IAttachment*>(nullptr);
    const ConnectionSettings settings = m_settings;
    const bool remote = this->remote();
    try {
        attach(settings, password, made);
    } catch (const DbError& e) {
        // The library's own connect timeout is a server that did not answer.
        const bool unanswered =
            remote && !e.message().startsWith(kNoAnswerText) && failures::noAnswerAtAttach(e.code());
        // A message that already starts with kNoAnswerText goes on unchanged, so the text is not
        // put in front twice.
        if (unanswered)
            throw NoAnswerError(kNoAnswerText + u'\n' + e.message(), e.code());
        throw;
    }
    m_attachment = *made;
    m_droppedAsGone = false;
    // Each successful attach gets a new number, by which m_left records the attaches whose handles
    // were left to a hung thread.
    ++m_generation;
}

// Attaches with the given settings and throws FbException on failure. The caller owns the
// attachment returned and must detach or release it; the parameter block and the provider are
// given back on both ways out.
IAttachment* attachDatabase(const ConnectionSettings& settings, const QString& password)
{
    std::unique_ptr<IStatus, StatusDeleter> statusHolder(master()->getStatus());
    ThrowStatusWrapper st(statusHolder.get());
    IXpbBuilder* dpb = nullptr;
    try {
        dpb = util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, settings.userName.toUtf8().constData());
        // With no password the entry is left out altogether, not sent empty.
        if (!password.isEmpty())
            dpb->insertString(&st, isc_dpb_password, password.toUtf8().constData());
        dpb->insertString(&st, isc_dpb_lc_ctype, settings.characterSet.toUtf8().constData());
        // Unlike the user name or character set, these two are properties of the database itself,
        // so each attach applies the configured values to it and they outlast the attachment.
        dpb->insertInt(&st, isc_dpb_sweep_interval, settings.sweepInterval);
        dpb->insertInt(&st, isc_dpb_force_write, settings.forcedWrites);
        if (isRemoteName(settings.databaseName)) {
            // A server that does not answer must not freeze the window for good.
            dpb->insertInt(&st, isc_dpb_connect_timeout, waits::kLibraryAttachSeconds);
            dpb->insertString(&st, isc_dpb_config,
                              settings.wireCompression ? "WireCompression=true" : "WireCompression=false");
        }
        // The dispatcher comes with a reference of its own, hence the release after the attach
        // whether it succeeded or threw.
        IProvider* provider = master()->getDispatcher();
        IAttachment* attachment = nullptr;
        try {
            attachment = provider->attachDatabase(&st, QFile::encodeName(settings.databaseName).constData(),
                                                  dpb->getBufferLength(&st), dpb->getBuffer(&st));
        } catch (...) {
            provider->release();
            throw;
        }
        provider->release();
        dpb->dispose();
        return attachment;
    } catch (...) {
        if (dpb)
            dpb->dispose();
        throw;
    }
}

// The caller owns the transaction returned.
ITransaction* startReadTransaction(IAttachment* attachment)
{
    std::unique_ptr<IStatus, StatusDeleter> statusHolder(master()->getStatus());
    ThrowStatusWrapper st(statusHolder.get());
    IXpbBuilder* tpb = nullptr;
    try {
        tpb = util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
        tpb->insertTag(&st, isc_tpb_read_committed);
        // With rec_version a row that someone else is changing reads as its last committed
        // version, not as a conflict; nowait makes a lock conflict fail at once and not hold the
        // call up.
        tpb->insertTag(&st, isc_tpb_rec_version);
        tpb->insertTag(&st, isc_tpb_nowait);
        // The program never writes: a read-only read-committed transaction held
        // open all day does not hold back garbage collection on a shared server.
        tpb->insertTag(&st, isc_tpb_read);
        ITransaction* tra = attachment->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
        tpb->dispose();
        return tra;
    } catch (...) {
        if (tpb)
            tpb->dispose();
        throw;
    }
}

void Connection::attach(const ConnectionSettings& settings, const std::function<QString()>& password,
                        const std::shared_ptr<IAttachment*>& made)
{
    execute(
        [settings, password, made](Call& call) {
            std::unique_ptr<IStatus, StatusDeleter> statusHolder(master()->getStatus());
            try {
                // The password is read inside the job, so for a server a slow password source uses
                // up the attach limit but does not block the waiting caller beyond it.
                IAttachment* attachment = attachDatabase(settings, password());
                // keep() must come before `made` is written: once the caller has left, nobody
                // would read the pointer and the attachment would stay open.
                if (!call.keep()) {
                    // The window gave up on this attach meanwhile.
                    CheckStatusWrapper cs(statusHolder.get());
                    // A successful detach also gives up the handle; only after a failed one does
                    // it have to be released as well.
                    attachment->detach(&cs);
                    if (cs.getState() & IStatus::STATE_ERRORS)
                        attachment->release();
                    return;
                }
                *made = attachment;
            } catch (const FbException& e) {
                rethrow(e);
            }
        },
        Wait::Attach);
}

void Connection::ensureOpen()
{
    if (!m_attachment)
        open();
}

// Starts the read transaction on first use and returns the same one until the connection is closed
// or dropped. Fetch it again for each use, as the pointer does not survive a drop.
ITransaction* Connection::transaction()
{
    ensureOpen();
    if (m_transaction)
        return m_transaction;
    auto made = std::make_shared<ITransaction*>(nullptr);
    IAttachment* attachment = m_attachment;
    try {
        execute(
            [attachment, made](Call& call) {
                try {
                    // If the caller has left, the link was aborted before that, so the new
                    // transaction is only released: a rollback would need the server.
                    ITransaction* tra = startReadTransaction(attachment);
                    if (call.keep())
                        *made = tra;
                    else
                        tra->release();
                } catch (const FbException& e) {
                    rethrow(e);
                }
            },
            Wait::Statement);
    } catch (const DbError&) {
        // A failure may mean that the server is gone. If the ping confirms it, the handles are
        // dropped and the next call attaches anew; the first error is still the one reported.
        dropIfDead();
        throw;
    }
    m_transaction = *made;
    return m_transaction;
}

// Does nothing when closed, so the destructor may follow an explicit close(). No failure gets out,
// and the handles are cleared on every path.
void Connection::close() noexcept
{
    if (!m_attachment)
        return;
    ITransaction* tra = m_transaction;
    IAttachment* att = m_attachment;
    try {
        execute(
            [tra, att](Call&) {
                std::unique_ptr<IStatus, StatusDeleter> statusHolder(master()->getStatus());
                CheckStatusWrapper st(statusHolder.get());
                if (tra) {
                    // The transaction ends before the detach, which the engine refuses while one
                    // is open. Each step is the fallback of the one before: commit, then rollback,
                    // then just releasing the handle.
                    tra->commit(&st);
                    if (st.getState() & IStatus::STATE_ERRORS) {
                        st.init();
                        tra->rollback(&st);
                        if (st.getState() & IStatus::STATE_ERRORS)
                            tra->release();
                    }
                }
                // Clears any error left from the transaction, so that the check below judges the
                // detach alone.
                st.init();
                att->detach(&st);
                if (st.getState() & IStatus::STATE_ERRORS)
                    att->release();
            },
            Wait::Closing);
    } catch (...) {
        // A server that did not answer: the link was aborted and the handles
        // released or left; the program ends all the same.
    }
    m_transaction = nullptr;
    m_attachment = nullptr;
}

// Asks the server with a ping and returns true when the connection proved dead. With no attachment
// it repeats the last finding, so a second caller handling the same failure gets the same answer;
// open() and stopCall() reset it.
bool Connection::dropIfDead() noexcept
{
    if (!m_attachment)
        return m_droppedAsGone;
    IAttachment* attachment = m_attachment;
    auto dead = std::make_shared<bool>(false);
    try {
        execute(
            [attachment, dead](Call&) {
                std::unique_ptr<IStatus, StatusDeleter> statusHolder(master()->getStatus());
                CheckStatusWrapper st(statusHolder.get());
                // The status wrapper does not throw, so an error from the ping shows up as the
                // state read next.
                attachment->ping(&st);
                *dead = (st.getState() & IStatus::STATE_ERRORS) != 0;
            },
            Wait::Statement);
    } catch (...) {
        return false; // no answer in time: the connection is dropped already
    }
    if (*dead) {
        dropHandles();
        m_droppedAsGone = true;
    }
    return *dead;
}

// Needs an attachment, which dropIfDead() has checked; only the transaction may be null.
void Connection::dropHandles() noexcept
{
    // The server is gone: the handles can only be released, not ended.
    ITransaction* tra = m_transaction;
    IAttachment* att = m_attachment;
    // Cleared first, so that if the release hangs, stopCall() finds no attachment to abort and
    // does not use one that is being released.
    m_transaction = nullptr;
    m_attachment = nullptr;
    try {
        execute(
            [tra, att](Call&) {
                if (tra)
                    tra->release();
                att->release();
            },
            Wait::Closing);
    } catch (...) {
    }
}

// Returns true only when the library has shut down within the limit. With a thread still inside a
// call it is not even tried, since the shutdown could wait for that call.
bool shutdownClientLibrary(std::chrono::milliseconds limit)
{
    if (CallThread::stuckThreads() > 0)
        return false;
    // The library's shutdown ends what is left of every connection; on a
    // link that is gone it must not hold the program up.
    auto finished = std::make_shared<Call>([](Call&) { fb_shutdown(0, fb_shutrsn_app_stopped); });
    // The lambda shares ownership of the Call, so a detached thread can finish after this function
    // has returned. run() catches what the job throws, which would otherwise end the program from
    // this thread.
    std::thread shutdown([finished] { finished->run(); });
    if (!finished->waitFor(limit)) {
        shutdown.detach();
        return false;
    }
    shutdown.join();
    return true;
}

} // namespace tervalin::db
