#pragma once

#include "core/Formats.h"

#include <QObject>
#include <QVariant>

#include <cstdint>

namespace tervalin {

// The rows a control shows and moves through (the price list in the grid, the
// product list behind the drop-down), read-only, whatever reads them: rows
// numbered from 0, columns found by name. It says when its rows come and go
// and when its current row moves.
class RowSet : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // What the rows are called (a report's data set names them).
    virtual const QString& name() const = 0;
    virtual bool isOpen() const = 0;
    virtual int recordCount() const = 0;
    // 0-based, -1 when closed or empty.
    virtual int currentRow() const = 0;
    virtual void setCurrentRow(int row) = 0;

    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    // Integers, exact numbers and floating ones (shown right-aligned).
    virtual bool isNumber(int column) const = 0;
    virtual bool isText(int column) const = 0;
    // -1 when there is no column of that name.
    virtual int fieldIndex(const QString& name) const = 0;
    // As fieldIndex, but a missing column is an error.
    virtual int field(const QString& name) const = 0;

    // An invalid QVariant for an empty (NULL) value.
    virtual QVariant value(int row, int column) const = 0;
    // Empty reads as 0 or empty text.
    virtual std::int64_t asInteger(int row, int column) const = 0;
    virtual formats::Decimal asDecimal(int row, int column) const = 0;
    virtual double asDouble(int row, int column) const = 0;
    virtual QString asString(int row, int column) const = 0;

    // The first row whose column holds the integer; -1 when none does.
    virtual int locate(int column, std::int64_t key) const = 0;
    // The first row whose text column starts with the prefix, in Turkish
    // upper case; -1 when none does.
    virtual int findPrefix(int column, const QString& prefix) const = 0;
    // A column that locate() looks up often (a list's key): made quick to
    // find in from the next rows on. Nothing where every lookup is quick.
    virtual void setIndexedField(const QString& name) { Q_UNUSED(name) }

signals:
    void opened();
    void closed();
    void currentRowChanged(int row);
};

} // namespace tervalin
