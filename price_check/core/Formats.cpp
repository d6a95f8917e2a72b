/*
 * Writes amounts, rates and dates as text in a locale's form. Amounts and rates take one path: a
 * double first becomes a Decimal, roundedTo turns it into whole hundredths, and twoDecimals sets
 * the separators and the sign. Working in integers after that first step keeps binary fractions
 * out of the rounding. Dates share shortDateFormat.
 */
#include "Formats.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tervalin::formats {

namespace {

constexpr int kMaxDecimals = 18;

__int128 powerOfTen(int n)
{
    __int128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

std::int64_t saturate(__int128 v)
{
    if (v > std::numeric_limits<std::int64_t>::max())
        return std::numeric_limits<std::int64_t>::max();
    if (v < std::numeric_limits<std::int64_t>::min())
        return std::numeric_limits<std::int64_t>::min();
    return std::int64_t(v);
}

// Two decimals from hundredths, with the given decimal separator.
QString twoDecimals(std::int64_t hundredths, const QLocale& locale, const QString& decimalPoint)
{
    QLocale l = locale;
    // Grouping is switched on even for a locale set to leave it out.
    l.setNumberOptions(l.numberOptions() & ~QLocale::OmitGroupSeparator);
    const bool negative = hundredths < 0;
    // Negated as unsigned, because the lowest int64 has no positive counterpart.
    const std::uint64_t magnitude = negative ? 0 - std::uint64_t(hundredths) : std::uint64_t(hundredths);
    const unsigned cents = unsigned(magnitude % 100);
    const QString text = l.toString(qulonglong(magnitude / 100)) + decimalPoint +
                         QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
    return negative ? l.negativeSign() + text : text;
}

} // namespace

QString shortDateFormat(const QLocale& locale)
{
    // Some locales (English among them) write the short date with a two-digit
    // year: "1/1/00" could be any century. The year is always written whole.
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QString out;
    out.reserve(format.size() + 2);
    // Text between single quotes is literal in a date format, so a y inside it is copied and not
    // counted as a year.
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        if (quoted || c != u'y') {
            out += c;
            ++i;
            continue;
        }
        qsizetype run = 0;
        while (i + run < format.size() && format.at(i + run) == u'y')
            ++run;
        // Only a run of exactly two is widened: "d.M.yy" becomes "d.M.yyyy", while "yyyy" stays.
        out += QString(run == 2 ? 4 : run, u'y');
        i += run;
    }
    return out;
}

Decimal Decimal::fromDouble(double value)
{
    constexpr double kScale = 1e6;
    const double scaled = std::round(value * kScale);
    // From about 9.2e12 on, the value times a million no longer fits 64 bits; it is then kept in
    // whole units, without its fraction.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
        return {std::int64_t(std::clamp(value, -9.2e18, 9.2e18)), 0};
    return {std::int64_t(scaled), -6};
}

std::int64_t Decimal::roundedTo(int decimals) const
{
    const int shift = scale + decimals; // units of 10^scale into units of 10^-decimals
    if (shift >= 0)
        return saturate(__int128(units) * powerOfTen(std::min(shift, kMaxDecimals + 2)));
    const int drop = -shift;
    // With 20 or more digits to drop, even the largest int64 is less than half a unit, so the
    // result is 0.
    if (drop > kMaxDecimals + 1)
        return 0;
    const __int128 divisor = powerOfTen(drop);
    __int128 q = units / divisor;
    const __int128 r = units % divisor;
    // The remainder has the sign of units, so its magnitude is compared. For 0.015, held as 15000
    // at scale -6, two decimals give divisor 10000, quotient 1 and remainder 5000; doubled, that
    // reaches the divisor and the result is 2 hundredths.
    if ((r < 0 ? -r : r) * 2 >= divisor)
        q += units < 0 ? -1 : 1;
    return saturate(q);
}

QString amount(Decimal value, const QLocale& locale)
{
    return twoDecimals(value.roundedTo(2), locale, locale.decimalPoint());
}

QString amount(double value, const QLocale& locale)
{
    return amount(Decimal::fromDouble(value), locale);
}

QString rate(Decimal value, const QLocale& locale)
{
    return twoDecimals(value.roundedTo(2), locale, QStringLiteral(","));
}

QString rate(double value, const QLocale& locale)
{
    return rate(Decimal::fromDouble(value), locale);
}

QString date(const QVariant& value, const QLocale& locale)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return {};
        const QString day = locale.toString(dt.date(), shortDateFormat(locale));
        if (dt.time() == QTime(0, 0))
            return day;
        // The long time form without a time zone: the database keeps none.
        QString timeFormat = locale.timeFormat(QLocale::LongFormat);
        timeFormat.remove(u't');
        // Trimmed because removing the zone letter can leave a blank at the end.
        return day + u' ' + locale.toString(dt.time(), timeFormat.trimmed());
    }
    const QDate d = value.toDate();
    return d.isValid() ? locale.toString(d, shortDateFormat(locale)) : QString();
}

} // namespace tervalin::formats
