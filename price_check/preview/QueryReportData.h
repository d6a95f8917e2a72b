#pragma once

#include "db/Query.h"
#include "report/Composer.h"

namespace tervalin::report {

// The report's view of a query: walking the rows moves the query's current
// row, quietly; finish() tells the query's viewers where it was left.
class QueryReportData : public ReportData
{
public:
    explicit QueryReportData(db::Query& query) : m_query(query) {}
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
    bool isText(int column) const override { return m_query.column(column).type == db::FieldType::Text; }
    void finish() { emit m_query.currentRowChanged(m_query.currentRow()); }

private:
    db::Query& m_query;
};

} // namespace tervalin::report
