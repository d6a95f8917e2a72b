/*
 * Feeds report code from rows held in memory: a test adds rows, then the reader picks one with
 * moveTo() and takes its cells with value().
 */
#pragma once

#include "report/Composer.h"

#include <QDate>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace tervalin::test {

// A small in-memory QLOAD.
class TableData : public report::ReportData
{
public:
    QStringList columns{"BARKOD1",  "STOKADI",  "ZAMTAR",    "PRKFIYAT",
                        "ISKFIYAT", "ODEFIYAT", "FARKFIYAT", "KAMUISK"};
    std::vector<std::vector<QVariant>> rows;
    int current = -1;

    void addRow(QVariant fark, QString name = QStringLiteral("PARAMOL 500 MG 20 TABLET"),
                QVariant price = 1234.5, QVariant date = QDate(2026, 3, 5), QVariant rate = 8.0)
    {
        // The values follow the order of `columns`, so fark lands at index 6, under FARKFIYAT.
        rows.push_back({QStringLiteral("8699514010019"), name, date, price, 10.0, 9.0, fark, rate});
    }
    void addRows(int n)
    {
        for (int i = 0; i < n; ++i)
            addRow(0.0);
    }
    QString name() const override { return QStringLiteral("QLOAD"); }
    int rowCount() const override { return int(rows.size()); }
    void moveTo(int row) override { current = row; }
    // Gives -1 for an unknown name; upper and lower case differ.
    int columnIndex(const QString& c) const override { return int(columns.indexOf(c)); }
    // moveTo() has to come first, as current starts at -1, which is no row.
    QVariant value(int col) const override { return rows[size_t(current)][size_t(col)]; }
    bool isText(int col) const override { return col <= 1; }
};

} // namespace tervalin::test
