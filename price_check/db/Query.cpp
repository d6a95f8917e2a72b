/*
 * Runs a SQL statement through the connection and keeps the whole result in memory, column by
 * column, so that reading a cell, locating a key or searching a prefix needs no server. On open
 * the statement is prepared if need be, its rows are fetched into a separate result, and that
 * result is moved into the members once the fetch has succeeded. Rows can also come in ready made
 * through adopt(), from a background read or from another query. The prepared statement and its
 * message descriptions outlive closing and are reused while the connection's generation stays the
 * same. Server work is passed to the connection's execute(); the members are changed outside those
 * calls.
 */
#include "Query.h"

#include "CallThread.h"
#include "Charset.h"
#include "Connection.h"
#include "NamedParams.h"
#include "core/Errors.h"
#include "core/TurkishText.h"

#include <firebird/Interface.h>

#include <array>
#include <cmath>
#include <cstring>

using namespace Firebird;

namespace tervalin::db {
namespace {

// Releases what a failed call leaves behind: an open cursor left unreleased
// after an error makes later opens fail with "Cursor is already open".
template <class T> struct Released
{
    T* p = nullptr;
    ~Released()
    {
        if (p)
            p->release();
    }
};

// Days from the Julian day epoch to Firebird's date epoch, 17 November 1858.
constexpr std::int64_t kIscDateEpochJd = 2400001;
constexpr std::int64_t kMsPerDay = 86400000;

// The message buffer promises no alignment for a field's type, so values are copied out by bytes
// instead of through a cast pointer.
template <class Int> Int readAt(const unsigned char* p)
{
    Int v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class Int> void writeAt(unsigned char* p, Int v)
{
    std::memcpy(p, &v, sizeof v);
}

// Turns a column's scale into its factor: -2 gives 0.01 from the table, while -12 or a positive
// scale goes to std::pow.
double pow10(int scale)
{
    static const double table[] = {1, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9};
    return (scale <= 0 && scale > -10) ? table[-scale] : std::pow(10.0, scale);
}

// How a parameter travels: its SQL type and length in the input message.
struct ParamShape
{
    unsigned type = 0; // 0: null, the declared type stays
    unsigned length = 0;
    // fetchAll() compares shapes to decide whether the input message of the previous run still
    // fits.
    bool operator==(const ParamShape&) const = default;
};

// The shape of a bound value; text is measured once it is encoded.
ParamShape shapeOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return {};
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        return {SQL_LONG + 1, 4};
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
        return {SQL_INT64 + 1, 8};
    case QMetaType::Double:
    case QMetaType::Float:
        return {SQL_DOUBLE + 1, 8};
    case QMetaType::QDate:
        return {SQL_TYPE_DATE + 1, 4};
    default:
        return {SQL_VARYING + 1, 0};
    }
}

} // namespace

// What a prepared statement's messages look like, read from the client
// library once a statement rather than on every open.
struct Query::Messages
{
    // Where a field lies in the row buffer. The type is kept without its nullable bit, since the
    // null flag is read from nullOffset in each row.
    struct Layout
    {
        unsigned type, offset, nullOffset, length;
    };
    // Both descriptions are counted references owned here; the input one stays null until a run
    // with parameters builds it.
    ~Messages()
    {
        if (out)
            out->release();
        if (in)
            in->release();
    }
    IMessageMetadata* out = nullptr;
    std::vector<Layout> layout;
    std::vector<Column> shape; // every column's name and type, no rows
    std::size_t outLength = 0;
    // The input message last built, for parameters of these shapes.
    IMessageMetadata* in = nullptr;
    std::vector<ParamShape> inShapes;
};

Query::Query(Connection& connection, QString name, QObject* parent)
    : RowSet(parent), m_connection(connection), m_name(std::move(name))
{
}

// Giving the statement back goes through m_connection, so the connection must outlive the query.
Query::~Query()
{
    releaseStatement();
}

// Setting the same text again closes the rows but keeps the prepared statement and the bound
// values. A new text drops the statement and starts with every parameter null.
void Query::setSql(const QString& sql)
{
    close();
    if (sql == m_sql)
        return;
    releaseStatement();
    m_sql = sql;
    PositionalSql p = toPositional(sql);
    m_positionalSql = p.sql;
    m_paramNames = p.names;
    m_params.assign(size_t(m_paramNames.size()), QVariant());
}

// The value goes to every position with that name, so a statement that uses :CODE twice needs one
// call. Names are stored in upper case, hence the folding here. An unknown name throws and changes
// nothing.
void Query::setParam(const QString& name, const QVariant& value)
{
    const QString upper = name.toUpper();
    bool found = false;
    for (qsizetype i = 0; i < m_paramNames.size(); ++i) {
        if (m_paramNames[i] == upper) {
            m_params[size_t(i)] = value;
            found = true;
        }
    }
    if (!found)
        throw DbError(QStringLiteral("%1: Parameter '%2' not found").arg(m_name, name), 0);
}

void Query::setFirstParam(const QVariant& value)
{
    if (m_paramNames.isEmpty())
        throw DbError(QStringLiteral("%1: Parameter index out of range").arg(m_name), 0);
    // Goes by name rather than by position 0, so further markers with the first one's name get the
    // value as well.
    setParam(m_paramNames.front(), value);
}

void Query::releaseStatement() noexcept
{
    if (m_statement && m_connection.left(m_statementGeneration)) {
        // A call on this statement's attach never came back: its thread may
        // still use the statement and its messages, so both are left to it.
        (void)m_messages.release();
        m_statement = nullptr;
        return;
    }
    m_messages.reset();
    if (!m_statement)
        return;
    IStatement* statement = m_statement;
    m_statement = nullptr;
    // Freeing is a request to the server and makes sense only on the attach the statement was
    // prepared on. On another generation, or without a link, only the client's handle is released.
    const bool free = m_statementGeneration == m_connection.generation() && m_connection.connected();
    try {
        m_connection.execute(
            [statement, free](Call&) {
                if (free) {
                    StatusHolder h;
                    CheckStatusWrapper st(h.status);
                    statement->free(&st);
                    // A successful free() also gives up the interface, so the release() below must
                    // be reached only when it failed or was not tried.
                    if (!(st.getState() & IStatus::STATE_ERRORS))
                        return;
                }
                statement->release();
            },
            Connection::Wait::Closing);
    } catch (...) {
        // No answer: the connection was dropped and the statement went with it.
    }
}

// A statement belongs to the attach it was made on: after a new attach the generation differs and
// prepare() makes another.
bool Query::isPrepared() const
{
    return m_statement && m_messages && m_statementGeneration == m_connection.generation();
}

// Needs an open connection, so callers run ensureOpen() first. The members are set only after the
// call has succeeded; if it throws, the query is left unprepared.
void Query::prepare()
{
    if (isPrepared())
        return;
    releaseStatement();
    ITransaction* tra = m_connection.transaction();
    IAttachment* attachment = m_connection.attachment();
    const QByteArray text = m_positionalSql.toUtf8();
    // Carries the result out of the call. It is shared, so the task holds its own reference and
    // never writes to a local of prepare().
    struct Prepared
    {
        IStatement* statement = nullptr;
        std::unique_ptr<Messages> messages;
    };
    auto made = std::make_shared<Prepared>();
    m_connection.execute(
        [attachment, tra, text, made](Call& call) {
            StatusHolder h;
            ThrowStatusWrapper st(h.status);
            IStatement* statement = attachment->prepare(&st, tra, 0, text.constData(), SQL_DIALECT_V6,
                                                        IStatement::PREPARE_PREFETCH_METADATA);
            std::unique_ptr<Messages> messages;
            // The statement is still a bare pointer at this point, so a failure while describing
            // it must release it by hand.
            try {
                messages = describeOutput(statement);
            } catch (...) {
                statement->release();
                throw;
            }
            // When keep() says no, the result is not handed over: the statement is released here
            // and `made` stays empty.
            if (!call.keep()) {
                statement->release();
                return;
            }
            made->statement = statement;
            made->messages = std::move(messages);
        },
        Connection::Wait::Statement);
    m_statement = made->statement;
    m_messages = std::move(made->messages);
    m_statementGeneration = m_connection.generation();
}

// Does nothing when already open. A failure leaves the query closed with no rows, because
// fetchRows() discards them before it throws.
void Query::open()
{
    if (m_open)
        return;
    // Taken before the fetch, since fetchRows() may attach or drop the link itself. It limits the
    // second try to a link that existed beforehand; a failing first attach is reported at once.
    const bool attached = m_connection.connected();
    try {
        fetchRows();
    } catch (const NoAnswerError&) {
        throw; // the wait took its limit already
    } catch (const DbError& e) {
        // The server restarted, or the link was cut and is back: the request
        // is read-only, so it runs once more on a new attach, without a word.
        // A link that answers nothing, a refused password or a missing
        // database fail again: never tried twice.
        if (!attached || !failures::connectionGone(e.code()) || !m_connection.dropIfDead())
            throw;
        fetchRows();
    }
    // The index, the open flag and the current row are all set before the signals, so a slot may
    // already locate and read rows.
    buildIndex();
    m_open = true;
    m_current = m_rowCount > 0 ? 0 : -1;
    emit opened();
    emit currentRowChanged(m_current);
}

// Fetches into a Fetched of its own and moves it into the members at the end, so a read that
// breaks off never leaves half a result. Errors of the client library leave as DbError, with its
// text and code.
void Query::fetchRows()
{
    try {
        m_connection.ensureOpen();
        prepare();
        ITransaction* tra = m_connection.transaction();
        auto fetched = std::make_shared<Fetched>();
        IStatement* statement = m_statement;
        // A plain pointer is enough: releaseStatement() gives the messages up undeleted when a
        // call on their attach never came back.
        Messages* messages = m_messages.get();
        m_connection.execute(
            [statement, tra, messages, params = m_params, fetched](Call&) {
                fetchAll(*fetched, statement, tra, *messages, params, FetchControl{});
            },
            Connection::Wait::Statement);
        m_columns = std::move(fetched->columns);
        m_rowCount = fetched->rowCount;
    } catch (const FbException& e) {
        const QString text = statusText(e.getStatus());
        const long code = statusCode(e.getStatus());
        discardRows();
        m_connection.dropIfDead();
        throw DbError(text, code);
    } catch (const DbError&) {
        discardRows();
        m_connection.dropIfDead();
        throw;
    } catch (...) {
        discardRows();
        throw;
    }
}

// Reads everything fetchAll() needs to decode a row. The caller keeps the statement; the returned
// object owns the metadata.
std::unique_ptr<Query::Messages> Query::describeOutput(IStatement* statement)
{
    StatusHolder h;
    ThrowStatusWrapper st(h.status);
    auto m = std::make_unique<Messages>();
    // Stored in its owner at once, so the reference is released if one of the calls below throws.
    m->out = statement->getOutputMetadata(&st);
    const unsigned count = m->out->getCount(&st);
    m->layout.resize(count);
    m->shape.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        Column& c = m->shape[i];
        const char* alias = m->out->getAlias(&st, i);
        c.name = QString::fromUtf8(alias && *alias ? alias : m->out->getField(&st, i));
        // The lowest bit only says that the column may be null. It is cleared so that the type
        // matches the case labels here and in fetchAll().
        const unsigned type = m->out->getType(&st, i) & ~1u;
        c.scale = m->out->getScale(&st, i);
        c.charset = m->out->getCharSet(&st, i);
        m->layout[i] = {type, m->out->getOffset(&st, i), m->out->getNullOffset(&st, i),
                        m->out->getLength(&st, i)};
        switch (type) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            // A NUMERIC(9,2) column arrives as an integer with scale -2: 12.50 is kept as 1250 and
            // scaled only when it is read.
            c.type = c.scale < 0 ? FieldType::Numeric : FieldType::Integer;
            break;
        case SQL_BOOLEAN:
            c.type = FieldType::Integer;
            break;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            c.type = FieldType::Float;
            break;
        case SQL_TEXT:
        case SQL_VARYING:
            c.type = FieldType::Text;
            break;
        case SQL_TYPE_DATE:
            c.type = FieldType::Date;
            break;
        case SQL_TYPE_TIME:
            c.type = FieldType::Time;
            break;
        case SQL_TIMESTAMP:
            c.type = FieldType::Timestamp;
            break;
        default:
            // Types not handled above, a blob for one, still get a column, but fetchAll() marks
            // every value in it null.
            c.type = FieldType::Other;
            break;
        }
    }
    m->outLength = m->out->getMessageLength(&st);
    return m;
}

// Works only on its arguments, so it can run on whichever thread owns the call. With an empty
// control it neither reports progress nor looks for a stop.
void Query::fetchAll(Fetched& result, IStatement* statement, ITransaction* tra, Messages& m,
                     const std::vector<QVariant>& params, FetchControl control)
{
    StatusHolder h;
    ThrowStatusWrapper st(h.status);
    std::vector<Column>& columns = result.columns;
    int& rowCount = result.rowCount;

    // Input message: every parameter travels in the type of its bound value and
    // the server converts it, so text goes as UTF-8 and a character that the
    // connection's character set cannot carry is refused by the server itself.
    std::vector<unsigned char> inBuf;
    std::vector<QByteArray> texts(params.size());
    std::vector<ParamShape> shapes(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        shapes[i] = shapeOf(params[i]);
        if (shapes[i].type == SQL_VARYING + 1) {
            texts[i] = params[i].toString().toUtf8();
            // The length is counted in UTF-8 bytes, not characters, and is at least 1, so an empty
            // text still gets a field with room.
            shapes[i].length = unsigned(std::max<qsizetype>(texts[i].size(), 1));
        }
    }
    // Text lengths are part of the shape: a 13 character code after another of 13 ASCII characters
    // reuses the message, one of 8 builds a new one.
    if (!params.empty() && (!m.in || shapes != m.inShapes)) {
        Released<IMessageMetadata> declared{statement->getInputMetadata(&st)};
        Released<IMetadataBuilder> builder{declared.p->getBuilder(&st)};
        for (unsigned i = 0; i < params.size(); ++i) {
            if (shapes[i].type == 0)
                continue; // null: the declared type stays
            builder.p->setType(&st, i, shapes[i].type);
            if (shapes[i].type == SQL_VARYING + 1)
                builder.p->setCharSet(&st, i, CsUtf8);
            builder.p->setLength(&st, i, shapes[i].length);
            // The value is sent unscaled. With a declared scale of -2 left in place, a bound
            // integer 5 would be taken as 0.05.
            builder.p->setScale(&st, i, 0);
        }
        // The new message is complete before the old one is released, so if building it throws,
        // m.in and m.inShapes still belong together.
        IMessageMetadata* built = builder.p->getMetadata(&st);
        if (m.in)
            m.in->release();
        m.in = built;
        m.inShapes = shapes;
    }
    IMessageMetadata* inMeta = params.empty() ? nullptr : m.in;
    if (inMeta) {
        inBuf.assign(inMeta->getMessageLength(&st), 0);
        for (unsigned i = 0; i < params.size(); ++i) {
            unsigned char* data = inBuf.data() + inMeta->getOffset(&st, i);
            const QVariant& v = params[i];
            // Firebird reads -1 as null and 0 as a value. The data bytes of a null stay zero from
            // the assign above.
            writeAt<short>(inBuf.data() + inMeta->getNullOffset(&st, i), v.isNull() ? -1 : 0);
            if (v.isNull())
                continue;
            switch (shapes[i].type) {
            case SQL_LONG + 1:
                writeAt<ISC_LONG>(data, ISC_LONG(v.toInt()));
                break;
            case SQL_INT64 + 1:
                writeAt<ISC_INT64>(data, ISC_INT64(v.toLongLong()));
                break;
            case SQL_DOUBLE + 1:
                writeAt<double>(data, v.toDouble());
                break;
            case SQL_TYPE_DATE + 1:
                // Qt counts Julian days and Firebird days since its own epoch: 1 January 1970 is
                // 2440588 - 2400001 = 40587.
                writeAt<ISC_DATE>(data, ISC_DATE(v.toDate().toJulianDay() - kIscDateEpochJd));
                break;
            default:
                // A VARYING field is a two-byte length followed by the bytes, with no terminator.
                writeAt<unsigned short>(data, (unsigned short)texts[i].size());
                std::memcpy(data + 2, texts[i].constData(), size_t(texts[i].size()));
                break;
            }
        }
    }

    const unsigned count = unsigned(m.shape.size());
    // A copy, so the empty shape stays in the messages for the next open.
    columns = m.shape;
    // Room for a short result at once; a long one grows as it comes.
    constexpr size_t kFirstRows = 32;
    // Each column fills only the containers of its type: bytes and ends for text, floats for
    // floating point, ints for all the rest.
    for (Column& c : columns) {
        c.nulls.reserve(kFirstRows);
        if (c.type == FieldType::Text) {
            c.textEnds.reserve(kFirstRows);
            c.textBytes.reserve(kFirstRows * 16);
        } else if (c.type == FieldType::Float) {
            c.floats.reserve(kFirstRows);
        } else {
            c.ints.reserve(kFirstRows);
        }
    }
    // Holds one row; each fetch overwrites it, so the values are copied out before the next.
    std::vector<unsigned char> outBuf(m.outLength);

    rowCount = 0;
    Released<IResultSet> rs;
    rs.p = statement->openCursor(&st, tra, inMeta, inMeta ? inBuf.data() : nullptr, m.out, 0);
    const unsigned char* row = outBuf.data();
    while (rs.p->fetchNext(&st, outBuf.data()) == IStatus::RESULT_OK) {
        for (unsigned i = 0; i < count; ++i) {
            Column& c = columns[i];
            const Messages::Layout& l = m.layout[i];
            const bool null = readAt<short>(row + l.nullOffset) != 0;
            // A null row still adds a placeholder to its container, so row r is element r in each
            // of them.
            c.nulls.push_back(null ? 1 : 0);
            const unsigned char* d = row + l.offset;
            switch (c.type) {
            case FieldType::Integer:
            case FieldType::Numeric: {
                std::int64_t v = 0;
                if (!null) {
                    // The width read must follow the server's type: eight bytes from a SHORT field
                    // would take in what lies behind it.
                    switch (l.type) {
                    case SQL_SHORT:
                        v = readAt<short>(d);
                        break;
                    case SQL_LONG:
                        v = readAt<ISC_LONG>(d);
                        break;
                    case SQL_BOOLEAN:
                        v = *d;
                        break;
                    default:
                        v = readAt<ISC_INT64>(d);
                        break;
                    }
                }
                c.ints.push_back(v);
                break;
            }
            case FieldType::Float:
                c.floats.push_back(
                    null ? 0.0 : (l.type == SQL_FLOAT ? double(readAt<float>(d)) : readAt<double>(d)));
                break;
            case FieldType::Text:
                if (!null) {
                    // VARYING carries its own length in front. Fixed CHAR data has none and is
                    // taken at its full declared length, padding included.
                    if (l.type == SQL_VARYING)
                        c.textBytes.append(reinterpret_cast<const char*>(d + 2), readAt<unsigned short>(d));
                    else
                        c.textBytes.append(reinterpret_cast<const char*>(d), l.length);
                }
                // The end is written for nulls too. Rows "AB", null, "C" give the ends 2, 2, 3, so
                // a row's text starts where the one before it ended.
                c.textEnds.push_back(std::uint32_t(c.textBytes.size()));
                break;
            case FieldType::Date:
                // Kept as a Julian day, the form QDate takes back in value().
                c.ints.push_back(null ? 0 : std::int64_t(readAt<ISC_DATE>(d)) + kIscDateEpochJd);
                break;
            case FieldType::Time:
                // Firebird counts time in ten-thousandths of a second: one second is 10000 and
                // becomes 1000 ms.
                c.ints.push_back(null ? 0 : std::int64_t(readAt<ISC_TIME>(d)) / 10);
                break;
            case FieldType::Timestamp: {
                std::int64_t ms = 0;
                if (!null) {
                    // A timestamp is a date followed four bytes later by a time. Day 40588 with
                    // time 10000 is one day and one second after 1 January 1970: 86400000 + 1000 =
                    // 86401000 ms.
                    const auto date = std::int64_t(readAt<ISC_DATE>(d)) + kIscDateEpochJd;
                    const auto time = std::int64_t(readAt<ISC_TIME>(d + 4)) / 10;
                    ms = (date - QDate(1970, 1, 1).toJulianDay()) * kMsPerDay + time;
                }
                c.ints.push_back(ms);
                break;
            }
            case FieldType::Other:
                c.ints.push_back(0);
                c.nulls.back() = 1;
                break;
            }
        }
        ++rowCount;
        // Every 1024 rows the count is published and the stop flag read, so a stop during row 1500
        // takes effect at row 2048. Whoever sets control.stop must set control.rows too.
        if (control.stop && (rowCount & 1023) == 0) {
            control.rows->store(rowCount, std::memory_order_relaxed);
            if (control.stop->load(std::memory_order_relaxed))
                throw SilentAbort();
        }
    }
    if (control.rows)
        control.rows->store(rowCount, std::memory_order_relaxed);
    rs.p->close(&st);
    // A successful close() has already given up the cursor, and a second release by the destructor
    // must not follow. If close() throws, the pointer is still set and the destructor releases it.
    rs.p = nullptr;
    // A large list keeps what it holds, not what growing it reserved (its
    // blocks are trimmed in place); a short result is left as it is.
    const auto fit = [](auto& v) {
        // The slack is measured in bytes: up to 4096 are left alone. Containers the column does
        // not use have no capacity and pass untouched.
        if ((v.capacity() - v.size()) * sizeof(v[0]) > 4096)
            v.shrink_to_fit();
    };
    for (Column& c : columns) {
        fit(c.ints);
        fit(c.floats);
        fit(c.textBytes);
        fit(c.textEnds);
        fit(c.nulls);
    }
}

// Takes the columns from firstColumn on and only the rows with a value in at least one of them.
// With firstColumn 3, column 3 of the source becomes column 0 here. Nothing is asked of the
// server, and the copy is finished before adopt() closes this query.
void Query::openFrom(const Query& source, int firstColumn)
{
    std::vector<int> rows;
    for (int r = 0; r < source.m_rowCount; ++r) {
        for (int c = firstColumn; c < source.columnCount(); ++c) {
            if (!source.isNull(r, c)) {
                rows.push_back(r);
                break;
            }
        }
    }
    Fetched fetched;
    fetched.rowCount = int(rows.size());
    for (int c = firstColumn; c < source.columnCount(); ++c) {
        const Column& from = source.m_columns[size_t(c)];
        Column to;
        to.name = from.name;
        to.type = from.type;
        to.scale = from.scale;
        to.charset = from.charset;
        to.nulls.reserve(rows.size());
        for (const int r : rows) {
            to.nulls.push_back(from.nulls[size_t(r)]);
            if (from.type == FieldType::Text) {
                const std::string_view text = from.text(r);
                // A null row has an empty text range, so this adds no bytes and repeats the
                // previous end.
                to.textBytes.append(text.data(), text.size());
                to.textEnds.push_back(std::uint32_t(to.textBytes.size()));
            } else if (from.type == FieldType::Float) {
                to.floats.push_back(from.floats[size_t(r)]);
            } else {
                to.ints.push_back(from.ints[size_t(r)]);
            }
        }
        fetched.columns.push_back(std::move(to));
    }
    adopt(std::move(fetched));
}

// Attaches and prepares ahead of the first open, and answers false instead of throwing. Only a
// server that gave no answer is passed on, through `unanswered`, when the caller asks for it.
bool Query::prepareNow(std::exception_ptr* unanswered) noexcept
{
    try {
        m_connection.ensureOpen();
        prepare();
        return true;
    } catch (const NoAnswerError&) {
        if (unanswered)
            *unanswered = std::current_exception();
        m_connection.dropIfDead();
    } catch (const FbException&) {
        m_connection.dropIfDead();
    } catch (const DbError&) {
        m_connection.dropIfDead();
    } catch (...) {
    }
    return false;
}

// Acts on the rows already held. With none loaded the name is only remembered, and the index is
// built when rows arrive.
void Query::setIndexedField(const QString& name)
{
    if (name.compare(m_indexedField, Qt::CaseInsensitive) == 0)
        return;
    m_indexedField = name;
    buildIndex();
}

// For a statement without parameters that the caller prepared on an attachment of its own; the
// messages live only for this call.
void Query::fetchStatement(Fetched& result, IStatement* statement, ITransaction* tra, FetchControl control)
{
    const std::unique_ptr<Messages> messages = describeOutput(statement);
    fetchAll(result, statement, tra, *messages, {}, control);
}

// Builds the index on the reading thread, so that adopt() need only move it. Only an integer
// column is indexed; otherwise indexedColumn stays -1.
void Query::indexFetched(Fetched& fetched, const QString& field)
{
    fetched.index.clear();
    fetched.indexedColumn = -1;
    if (field.isEmpty())
        return;
    for (size_t i = 0; i < fetched.columns.size(); ++i) {
        const Column& c = fetched.columns[i];
        if (c.name.compare(field, Qt::CaseInsensitive) == 0 && c.type == FieldType::Integer) {
            fetched.index.build(c.ints, c.nulls);
            fetched.indexedColumn = int(i);
        }
    }
}

void Query::adopt(Fetched&& fetched)
{
    close();
    m_columns = std::move(fetched.columns);
    m_rowCount = fetched.rowCount;
    // The indexed field may have changed since the read began, so the ready index is taken only if
    // the name still leads to the same column. The columns must be moved in first, because
    // fieldIndex() searches them.
    if (fetched.indexedColumn >= 0 && fetched.indexedColumn == fieldIndex(m_indexedField)) {
        m_index = std::move(fetched.index);
        m_indexedColumn = fetched.indexedColumn;
    } else {
        buildIndex();
    }
    m_open = true;
    m_current = m_rowCount > 0 ? 0 : -1;
    emit opened();
    emit currentRowChanged(m_current);
}

void Query::buildIndex()
{
    m_index.clear();
    m_indexedColumn = m_indexedField.isEmpty() ? -1 : fieldIndex(m_indexedField);
    if (m_indexedColumn < 0)
        return;
    const Column& c = m_columns[size_t(m_indexedColumn)];
    if (c.type != FieldType::Integer) {
        m_indexedColumn = -1; // a key of another type is searched row by row
        return;
    }
    // Nulls are left out and the first of equal keys is kept, which gives the same answer as the
    // row by row search in locate().
    m_index.build(c.ints, c.nulls);
}

// Emits nothing, so it also serves failed opens, where no opened() has been sent.
void Query::discardRows() noexcept
{
    m_index.clear();
    m_indexedColumn = -1;
    m_columns.clear();
    m_rowCount = 0;
    m_current = -1;
}

// Drops the rows but keeps the statement, its messages and the bound values, so the next open can
// skip preparing.
void Query::close()
{
    if (!m_open)
        return;
    m_open = false;
    discardRows();
    emit closed();
}

// -1 means no row and is accepted as it is. Any other row out of range becomes the last one: with
// 10 rows both 12 and -5 give 9, and with none the result is -1.
void Query::setCurrentRow(int row)
{
    if (row < -1 || row >= m_rowCount)
        row = m_rowCount > 0 ? m_rowCount - 1 : -1;
    if (row == m_current)
        return;
    m_current = row;
    emit currentRowChanged(m_current);
}

int Query::fieldIndex(const QString& name) const
{
    // Names of another length never match (case folding keeps a name's
    // length): most columns are passed over without comparing their letters.
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.size() == name.size() &&
            m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// For callers that cannot go on without the column: it throws where fieldIndex() returns -1.
int Query::field(const QString& name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw DbError(QStringLiteral("%1: Field '%2' not found").arg(m_name, name), 0);
    return index;
}

// A row out of range reads as an invalid QVariant, just as a null does. The column is not checked
// and must come from field() or lie below the column count.
QVariant Query::value(int row, int col) const
{
    if (row < 0 || row >= m_rowCount)
        return {};
    const Column& c = m_columns[size_t(col)];
    if (c.nulls[size_t(row)])
        return {};
    switch (c.type) {
    case FieldType::Integer:
        return QVariant::fromValue<qlonglong>(c.ints[size_t(row)]);
    case FieldType::Numeric:
        return double(c.ints[size_t(row)]) * pow10(c.scale);
    case FieldType::Float:
        return c.floats[size_t(row)];
    case FieldType::Text:
        return decodeText(c.text(row), c.charset);
    case FieldType::Date:
        return QDate::fromJulianDay(c.ints[size_t(row)]);
    case FieldType::Time:
        return QTime::fromMSecsSinceStartOfDay(int(c.ints[size_t(row)]));
    case FieldType::Timestamp:
        // The stored milliseconds are the server's clock reading counted as if in UTC; reading
        // them as UTC gives the same clock time back, with no zone shift.
        return QDateTime::fromMSecsSinceEpoch(c.ints[size_t(row)], Qt::UTC);
    case FieldType::Other:
        return {};
    }
    return {};
}

// Null and rows out of range give 0. Fractions round to the nearest, halves away from zero: 1250
// with scale -2 is 12.5 and gives 13. Text that is not a whole number gives 0.
std::int64_t Query::asInteger(int row, int col) const
{
    if (row < 0 || row >= m_rowCount || isNull(row, col))
        return 0;
    const Column& c = m_columns[size_t(col)];
    switch (c.type) {
    case FieldType::Integer:
        return c.ints[size_t(row)];
    case FieldType::Numeric:
        return std::llround(double(c.ints[size_t(row)]) * pow10(c.scale));
    case FieldType::Float:
        return std::llround(c.floats[size_t(row)]);
    case FieldType::Text:
        return decodeText(c.text(row), c.charset).trimmed().toLongLong();
    default:
        // Dates come back as their Julian day, times and timestamps as milliseconds.
        return c.ints[size_t(row)];
    }
}

double Query::asDouble(int row, int col) const
{
    if (row < 0 || row >= m_rowCount || isNull(row, col))
        return 0.0;
    const Column& c = m_columns[size_t(col)];
    switch (c.type) {
    case FieldType::Integer:
        return double(c.ints[size_t(row)]);
    case FieldType::Numeric:
        return double(c.ints[size_t(row)]) * pow10(c.scale);
    case FieldType::Float:
        return c.floats[size_t(row)];
    case FieldType::Text:
        return decodeText(c.text(row), c.charset).trimmed().toDouble();
    default:
        return double(c.ints[size_t(row)]);
    }
}

// Integer and scaled columns pass their digits on exactly, 12.50 as 1250 with scale -2; the other
// types go through a double.
formats::Decimal Query::asDecimal(int row, int col) const
{
    if (row < 0 || row >= m_rowCount || isNull(row, col))
        return {};
    const Column& c = m_columns[size_t(col)];
    switch (c.type) {
    case FieldType::Integer:
        return {c.ints[size_t(row)], 0};
    case FieldType::Numeric:
        return {c.ints[size_t(row)], c.scale};
    default:
        return formats::Decimal::fromDouble(asDouble(row, col));
    }
}

QString Query::asString(int row, int col) const
{
    if (row < 0 || row >= m_rowCount || isNull(row, col))
        return {};
    const Column& c = m_columns[size_t(col)];
    if (c.type == FieldType::Text)
        return decodeText(c.text(row), c.charset);
    // A scaled number passes through a double here, so 12.50 becomes "12.5".
    return value(row, col).toString();
}

// The column must be one kept in ints. On a scaled column the key is the unscaled value, 1250 for
// 12.50. The first matching row is returned, or -1.
int Query::locate(int col, std::int64_t key) const
{
    const Column& c = m_columns[size_t(col)];
    if (col == m_indexedColumn)
        return m_index.find(c.ints, key);
    // The null test comes first because a null is stored as 0 and would otherwise match the key 0.
    for (int r = 0; r < m_rowCount; ++r)
        if (!c.nulls[size_t(r)] && c.ints[size_t(r)] == key)
            return r;
    return -1;
}

// Returns the first row in list order whose text begins with the prefix, ignoring case by Turkish
// rules. An empty prefix matches row 0 if there are rows. A column that is not text gives -1.
int Query::findPrefix(int col, const QString& prefix) const
{
    const Column& names = m_columns[size_t(col)];
    const QString wanted = turkish::upper(prefix);
    const qsizetype n = wanted.size();
    if (names.type != FieldType::Text)
        return -1;
    if (isSingleByte(names.charset)) {
        // Straight over the stored bytes, one table look-up a character: a
        // keystroke costs well under a frame even with 100 000 names.
        static const auto folded = [] {
            // Built once, on the first search: for each byte value, the upper case of its
            // character, folded by the same function as the prefix so the two can be compared
            // directly.
            std::array<char16_t, 256> t{};
            for (int b = 0; b < 256; ++b)
                t[size_t(b)] = turkish::upper(QChar(win1254Char(uchar(b)))).unicode();
            return t;
        }();
        const char16_t* w = reinterpret_cast<const char16_t*>(wanted.utf16());
        for (int r = 0; r < m_rowCount; ++r) {
            const std::string_view name = names.text(r);
            // One byte is one character here, so the sizes compare directly, and the loop below
            // cannot run past the end of the name.
            if (qsizetype(name.size()) < n)
                continue;
            qsizetype i = 0;
            while (i < n && folded[uchar(name[size_t(i)])] == w[i])
                ++i;
            if (i == n)
                return r;
        }
        return -1;
    }
    // Other character sets may use several bytes a character, so each name is decoded and folded
    // whole, at the cost of a new string for every row tried.
    for (int r = 0; r < m_rowCount; ++r)
        if (turkish::upper(decodeText(names.text(r), names.charset)).startsWith(wanted))
            return r;
    return -1;
}

} // namespace tervalin::db
