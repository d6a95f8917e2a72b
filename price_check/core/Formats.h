#pragma once

#include <QLocale>
#include <QString>
#include <QVariant>

#include <cstdint>

namespace tervalin::formats {

// An exact decimal as the database keeps it: units × 10^scale (NUMERIC(15,2)
// 152.30 is {15230, -2}). Amounts are rounded from this, never through a
// binary double, so 0.015 shows 0,02 and not 0,01.
struct Decimal
{
    std::int64_t units = 0;
    int scale = 0;

    // A binary floating value, taken to six decimals first (the most any
    // price column of ours carries), so that 0.015 stays 0.015.
    static Decimal fromDouble(double value);
    // Rounded half away from zero to `decimals` places, as units of
    // 10^-decimals; saturates at the int64 limits.
    std::int64_t roundedTo(int decimals) const;
};

// ",0.00": two decimals, thousands grouped, the workstation's separators. A
// value that rounds to zero has no minus sign.
QString amount(Decimal value, const QLocale& locale = QLocale());
QString amount(double value, const QLocale& locale = QLocale());
// Two decimals with grouping; the decimal separator is always a comma and the
// thousands separator the workstation's.
QString rate(Decimal value, const QLocale& locale = QLocale());
QString rate(double value, const QLocale& locale = QLocale());
// The workstation's short date form with the year always in four digits.
QString shortDateFormat(const QLocale& locale = QLocale());
// A date in that form; a date-time gets its time only
// when it is not midnight; null or an invalid date gives nothing.
QString date(const QVariant& value, const QLocale& locale = QLocale());

} // namespace tervalin::formats
