#include "TurkishText.h"

namespace tervalin::turkish {

QChar upper(QChar c)
{
    const char16_t u = c.unicode();
    if (u == u'i')
        return QChar(u'İ');
    if (u < 0x80)
        return (u >= u'a' && u <= u'z') ? QChar(char16_t(u - 32)) : c;
    if (u == u'ı')
        return QChar(u'I');
    return c.toUpper();
}

QString upper(const QString& s)
{
    // Names are stored in upper case already; they then stay shared, not copied.
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && upper(s[i]) == s[i])
        ++i;
    if (i == n)
        return s;
    QString out = s;
    for (; i < n; ++i)
        out[i] = upper(s[i]);
    return out;
}

} // namespace tervalin::turkish
