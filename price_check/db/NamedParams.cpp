/*
 * Turns ":NAME" markers into "?" in one pass from left to right, copying quoted text and comments
 * whole so that a colon inside them is never taken for a marker. "A = :id AND B = ':x'" becomes "A
 * = ? AND B = ':x'" with the single name ID.
 */
#include "NamedParams.h"

namespace tervalin::db {
namespace {

bool isNameStart(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}
bool isNameChar(QChar c)
{
    return isNameStart(c) || (c >= u'0' && c <= u'9') || c == u'$';
}

} // namespace

PositionalSql toPositional(const QString& sql)
{
    PositionalSql out;
    out.sql.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // Enters with i on the opening quote and leaves it just past the closing one; an unclosed
    // quote copies the rest of the statement.
    auto copyQuoted = [&](QChar quote) {
        out.sql += sql[i++];
        while (i < n) {
            const QChar c = sql[i++];
            out.sql += c;
            if (c == quote) {
                if (i < n && sql[i] == quote) { // a doubled quote stays inside
                    out.sql += sql[i++];
                    continue;
                }
                return;
            }
        }
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            copyQuoted(c);
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? n : end;
            out.sql += QStringView(sql).mid(i, stop - i);
            i = stop;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            out.sql += QStringView(sql).mid(i, stop - i);
            // An unclosed comment runs to the end of the text, so i becomes n and the loop ends.
            i = stop;
        } else if (c == u':' && i + 1 < n && isNameStart(sql[i + 1])) {
            // A colon not followed by a letter or underscore never gets here and stays as written.
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            out.names << sql.mid(i + 1, j - i - 1).toUpper();
            out.sql += u'?';
            i = j;
        } else {
            out.sql += c;
            ++i;
        }
    }
    return out;
}

} // namespace tervalin::db
