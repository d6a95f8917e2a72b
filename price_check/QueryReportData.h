#pragma once

#include "core/RowSet.h"
#include "report/Composer.h"
#include "report/TableData.h"

namespace tervalin::report {

// The report's view of rows (a query's): walking the rows moves the query's current
// row, quietly; finish() tells the query's viewers where it was left.
class QueryReportData : public ReportData
{
public:
    explicit QueryReportData(RowSet& query) : m_query(query) {}
    QString name() const override { return m_query.name(); }
    int rowCount() const override { return m_query.recordCount(); }
    void moveTo(int row) override
    {
        const QSignalBlocker quiet(&m_query);
        m_query.setCurrentRow(row);
    }
    int columnIndex(const QString& column) const override { return m_query.fieldIndex(column); }
    QVariant value(int column) const override { return m_query.value(m_query.currentRow(), column); }
    formats::Decimal decimal(int column) const override
    {
        return m_query.asDecimal(m_query.currentRow(), column);
    }
    bool isText(int column) const override { return m_query.isText(column); }
    void finish() { emit m_query.currentRowChanged(m_query.currentRow()); }

private:
    RowSet& m_query;
};

// The query's rows copied, every column, for a preparation on another thread.
inline TableData copyRows(const RowSet& query)
{
    QStringList names;
    std::vector<bool> text;
    for (int c = 0; c < query.columnCount(); ++c) {
        names << query.columnName(c);
        text.push_back(query.isText(c));
    }
    TableData table(query.name(), names, std::move(text));
    for (int r = 0; r < query.recordCount(); ++r) {
        std::vector<TableData::Cell> row(size_t(query.columnCount()));
        for (int c = 0; c < query.columnCount(); ++c) {
            row[size_t(c)].value = query.value(r, c);
            if (!query.isText(c))
                row[size_t(c)].decimal = query.asDecimal(r, c);
        }
        table.addRow(std::move(row));
    }
    return table;
}

// Puts the query on the row a walk over its copy was left on, and tells its
// viewers, as a walk over the query itself would have.
inline void leaveAt(RowSet& query, int row)
{
    if (row < 0)
        return;
    {
        const QSignalBlocker quiet(&query);
        query.setCurrentRow(row);
    }
    emit query.currentRowChanged(query.currentRow());
}

} // namespace tervalin::report
