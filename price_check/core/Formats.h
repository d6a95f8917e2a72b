#pragma once

#include <QColor>
#include <QLocale>
#include <QString>
#include <QVariant>

namespace tervalin::formats {

// ",0.00": two decimals, thousands grouped, the workstation's separators.
QString amount(double value, const QLocale& locale = QLocale());
// Two decimals with grouping; the decimal separator is always a comma and the
// thousands separator the workstation's.
QString rate(double value, const QLocale& locale = QLocale());
// A date in the workstation's short date form; a date-time gets its time only
// when it is not midnight; null or an invalid date gives nothing.
QString date(const QVariant& value, const QLocale& locale = QLocale());

// A row whose price difference is above zero is red, every other row (zero,
// negative, empty) blue.
inline constexpr QRgb kRed = 0xFFFF0000;
inline constexpr QRgb kBlue = 0xFF0000FF;
inline QColor rowColour(double priceDifference)
{
    return QColor::fromRgb(priceDifference > 0.0 ? kRed : kBlue);
}

} // namespace tervalin::formats
