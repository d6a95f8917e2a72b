#pragma once

#include "core/Formats.h"
#include "core/RowSet.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVariant>

#include "KeyIndex.h"
#include "PodArray.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Firebird {
class IStatement;
class ITransaction;
} // namespace Firebird

namespace tervalin::db {

class Connection;
class ListLoader;

enum class FieldType { Integer, Numeric, Float, Text, Date, Time, Timestamp, Other };

// One column of a buffered result: values are kept per column, so a large
// product list costs little more than its text. Text stays in the bytes the
// server sent (one byte a character in WIN1254) and is decoded when read.
struct Column
{
    QString name;
    FieldType type = FieldType::Other;
    int scale = 0; // Numeric: the value is ints[row] * 10^scale
    unsigned charset = 0;
    PodArray<std::int64_t> ints; // Integer, Numeric, Date (Julian day), Time (ms), Timestamp (ms since epoch)
    PodArray<double> floats;
    PodArray<char> textBytes;         // Text: every row's bytes, one after another
    PodArray<std::uint32_t> textEnds; // Text: where each row's bytes end
    PodArray<char> nulls;

    std::string_view text(int row) const
    {
        const std::uint32_t begin = row == 0 ? 0 : textEnds[size_t(row) - 1];
        return std::string_view(textBytes.data() + begin, textEnds[size_t(row)] - begin);
    }
};

// A select statement with named parameters and its whole result held in
// memory with a current row, like a client-side data set. Statements run in the
// connection's one transaction. Every failure throws DbError with the client
// library's text.
class Query final : public RowSet
{
    Q_OBJECT
public:
    Query(Connection& connection, QString name, QObject* parent = nullptr);
    ~Query() override;

    const QString& name() const override { return m_name; }
    Connection& connection() const { return m_connection; }

    // Setting the text closes the query.
    void setSql(const QString& sql);
    const QString& sql() const { return m_sql; }
    const QStringList& paramNames() const { return m_paramNames; }

    // Binds every position of the named parameter. A QString goes as text, an
    // int as a 32-bit integer; the server converts to the declared type.
    void setParam(const QString& name, const QVariant& value);
    // Binds the first parameter, whatever its name.
    void setFirstParam(const QVariant& value);

    bool isOpen() const override { return m_open; }
    void open();
    void close();
    // Takes over another query's rows, its columns from `firstColumn` on, as
    // an open would have read them; rows in which all of those columns are
    // null (a left join that found nothing) are left out. The parameters and
    // the prepared statement stay as they are, for the next open.
    void openFrom(const Query& source, int firstColumn);
    // Prepares the statement when it is not (attaching and starting the
    // transaction when need be), so that the first open costs only its run.
    // For work done ahead, while nothing waits for it: a failure is not
    // thrown but left to the next open, which meets it again and reports it.
    // False when it failed; a server that did not answer is also kept in
    // `unanswered` (the open after it would wait its limit again).
    bool prepareNow(std::exception_ptr* unanswered = nullptr) noexcept;
    // Prepared on the connection's present attach: an open costs only its run.
    bool isPrepared() const;

    int recordCount() const override { return m_rowCount; }
    // The current row: 0-based, -1 when closed or empty.
    int currentRow() const override { return m_current; }
    // The record number as users count: 1 for the first row, 0 when there is none.
    int recNo() const { return m_current + 1; }
    void setCurrentRow(int row) override;
    void first() { setCurrentRow(m_rowCount > 0 ? 0 : -1); }
    void last() { setCurrentRow(m_rowCount - 1); }
    // No current row: closed or empty.
    bool eof() const { return m_current < 0; }

    int columnCount() const override { return int(m_columns.size()); }
    const Column& column(int index) const { return m_columns[size_t(index)]; }
    QString columnName(int index) const override { return column(index).name; }
    bool isNumber(int index) const override
    {
        const FieldType type = column(index).type;
        return type == FieldType::Integer || type == FieldType::Numeric || type == FieldType::Float;
    }
    bool isText(int index) const override { return column(index).type == FieldType::Text; }
    // -1 when the result has no column of that name.
    int fieldIndex(const QString& name) const override;
    // As fieldIndex, but a missing column is an error.
    int field(const QString& name) const override;

    bool isNull(int row, int col) const { return m_columns[size_t(col)].nulls[size_t(row)] != 0; }
    QVariant value(int row, int col) const override;
    // Null reads as 0 or empty text.
    std::int64_t asInteger(int row, int col) const override;
    double asDouble(int row, int col) const override;
    // A number as the database keeps it, for exact rounding; empty reads as 0.
    formats::Decimal asDecimal(int row, int col) const override;
    QString asString(int row, int col) const override;

    // The same, on the current row, by column name.
    QVariant value(const QString& name) const { return value(m_current, field(name)); }
    std::int64_t asInteger(const QString& name) const { return asInteger(m_current, field(name)); }
    double asDouble(const QString& name) const { return asDouble(m_current, field(name)); }
    QString asString(const QString& name) const { return asString(m_current, field(name)); }

    // Finds the first row whose column holds the integer; -1 when none does.
    // On the indexed field this costs the same at any row count, elsewhere a
    // pass over the rows.
    int locate(int col, std::int64_t key) const override;
    // Finds the first row whose text column starts with the prefix, letters
    // compared in Turkish upper case (i and İ alike, ı and I alike); -1 when
    // none does, or the column holds no text.
    int findPrefix(int col, const QString& prefix) const override;

    // An integer field looked up by locate() often, such as a list's key: every
    // open indexes it once, before opened() is signalled. Empty for none.
    void setIndexedField(const QString& name) override;
    const QString& indexedField() const { return m_indexedField; }
    // What the index holds, in bytes.
    std::size_t indexBytes() const { return m_index.bytes(); }

private:
    // Attaches when needed, prepares and reads every row; a failure leaves
    // no rows and drops a connection found dead.
    void fetchRows();
    friend class ListLoader;
    struct Messages;
    // What a run of the statement brought, made on the connection's thread
    // (or a list loader's) and taken over by the query once the call is done.
    struct Fetched
    {
        std::vector<Column> columns;
        int rowCount = 0;
        // The indexed field's column and its index, when made with the rows.
        int indexedColumn = -1;
        KeyIndex index;
    };
    // How a fetch on another thread is watched: a flag that ends it between
    // rows, and a count of the rows read so far.
    struct FetchControl
    {
        const std::atomic<bool>* stop = nullptr;
        std::atomic<long>* rows = nullptr;
    };
    void prepare();
    // Reads the prepared statement's output columns once.
    static std::unique_ptr<Messages> describeOutput(Firebird::IStatement* statement);
    void releaseStatement() noexcept;
    static void fetchAll(Fetched& result, Firebird::IStatement* statement, Firebird::ITransaction* tra,
                         Messages& messages, const std::vector<QVariant>& params, FetchControl control);
    // Reads every row of a prepared statement without parameters.
    static void fetchStatement(Fetched& result, Firebird::IStatement* statement, Firebird::ITransaction* tra,
                               FetchControl control);
    // Indexes the field's column of a fetch, wherever the fetch was made.
    static void indexFetched(Fetched& fetched, const QString& field);
    // Takes over rows read elsewhere (a list loader's own attachment), as an
    // open would have read them.
    void adopt(Fetched&& fetched);
    // A failed open keeps nothing of what it had fetched.
    void discardRows() noexcept;
    void buildIndex();

    Connection& m_connection;
    QString m_name;
    QString m_sql;
    QString m_positionalSql;
    QStringList m_paramNames;
    std::vector<QVariant> m_params;
    Firebird::IStatement* m_statement = nullptr;
    std::uint64_t m_statementGeneration = 0;
    std::unique_ptr<Messages> m_messages;
    std::vector<Column> m_columns;
    int m_rowCount = 0;
    int m_current = -1;
    bool m_open = false;
    QString m_indexedField;
    int m_indexedColumn = -1;
    KeyIndex m_index;
};

} // namespace tervalin::db
