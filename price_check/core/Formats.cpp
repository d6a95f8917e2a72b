#include "Formats.h"

#include <QDate>
#include <QDateTime>

namespace tervalin::formats {

QString amount(double value, const QLocale& locale)
{
    QLocale l = locale;
    l.setNumberOptions(l.numberOptions() & ~QLocale::OmitGroupSeparator);
    return l.toString(value, 'f', 2);
}

QString rate(double value, const QLocale& locale)
{
    QString text = amount(value, locale);
    const QString decimal = locale.decimalPoint();
    if (decimal == QLatin1String(","))
        return text;
    const qsizetype at = text.lastIndexOf(decimal);
    if (at >= 0)
        text.replace(at, decimal.size(), QStringLiteral(","));
    return text;
}

QString date(const QVariant& value, const QLocale& locale)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return {};
        const QString day = locale.toString(dt.date(), QLocale::ShortFormat);
        if (dt.time() == QTime(0, 0))
            return day;
        // The long time form without a time zone: the database keeps none.
        QString timeFormat = locale.timeFormat(QLocale::LongFormat);
        timeFormat.remove(u't');
        return day + u' ' + locale.toString(dt.time(), timeFormat.trimmed());
    }
    const QDate d = value.toDate();
    return d.isValid() ? locale.toString(d, QLocale::ShortFormat) : QString();
}

} // namespace tervalin::formats
