#pragma once

#include "Composer.h"

#include <QStringList>

#include <vector>

namespace tervalin::report {

// A data set's rows copied out of it, for a preparation on a thread of its
// own: the source is free for the window meanwhile. It records where the walk
// left it, for the source to be put there afterwards.
class TableData : public ReportData
{
public:
    struct Cell
    {
        QVariant value;
        formats::Decimal decimal;
    };

    TableData(QString name, QStringList columns, std::vector<bool> text)
        : m_name(std::move(name)), m_columns(std::move(columns)), m_text(std::move(text))
    {
    }
    void addRow(std::vector<Cell> row) { m_rows.push_back(std::move(row)); }

    QString name() const override { return m_name; }
    int rowCount() const override { return int(m_rows.size()); }
    void moveTo(int row) override { m_current = row; }
    int columnIndex(const QString& column) const override
    {
        for (qsizetype i = 0; i < m_columns.size(); ++i)
            if (m_columns[i].compare(column, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
    QVariant value(int column) const override { return cell(column).value; }
    formats::Decimal decimal(int column) const override { return cell(column).decimal; }
    bool isText(int column) const override { return m_text[size_t(column)]; }
    // The row the walk was left on; -1 before any.
    int current() const { return m_current; }

private:
    const Cell& cell(int column) const { return m_rows[size_t(m_current)][size_t(column)]; }

    QString m_name;
    QStringList m_columns;
    std::vector<bool> m_text;
    std::vector<std::vector<Cell>> m_rows;
    int m_current = -1;
};

} // namespace tervalin::report
