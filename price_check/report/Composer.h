#pragma once

#include "Prepared.h"
#include "ReportDefinition.h"
#include "core/Errors.h"
#include "core/Formats.h"

#include <QLocale>
#include <QVariant>

#include <functional>
#include <memory>

namespace tervalin::report {

// What the report reads: one data set, walked from its first row to its end.
class ReportData
{
public:
    virtual ~ReportData() = default;
    virtual QString name() const = 0;
    virtual int rowCount() const = 0;
    // Makes the row current; the data set is left on the last row it was moved to.
    virtual void moveTo(int row) = 0;
    // -1 when the data set has no column of that name.
    virtual int columnIndex(const QString& column) const = 0;
    // The current row's value; an invalid QVariant for an empty (NULL) value.
    virtual QVariant value(int column) const = 0;
    // The current row's number, exact where the data set keeps it exactly;
    // empty reads as 0.
    virtual formats::Decimal decimal(int column) const
    {
        const QVariant v = value(column);
        return v.isValid() ? formats::Decimal::fromDouble(v.toDouble()) : formats::Decimal{};
    }
    virtual bool isText(int column) const = 0;
};

// A failed preparation: the report's own error box ("Hata") shows the text.
class ReportError : public Error
{
public:
    using Error::Error;
};

// Widths of text in report units, with the metrics of the font on this system.
class TextMeasure
{
public:
    TextMeasure();
    ~TextMeasure();
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;
    double width(const QString& text, const FontSpec& font);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Placement of a text line in a box: where the line starts, in units.
double textStart(const Memo& memo, double boxX, double textWidth);

struct ComposeOptions
{
    QLocale locale;
    // Called as each page begins, with its number; false cancels the preparation.
    std::function<bool(int page)> progress;
};

// Lays the report out page by page. Throws ReportError when an expression
// cannot be evaluated. A cancelled preparation returns no pages.
PreparedReport compose(const ReportDefinition& definition, ReportData& data,
                       const ComposeOptions& options = {});

} // namespace tervalin::report
