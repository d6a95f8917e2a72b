#include "Gs1.h"

#include <QStringView>

#include <algorithm>
#include <array>

namespace tervalin::gs1 {

namespace {

// Symbology identifiers of the codes that carry element strings: GS1
// DataMatrix, GS1-128, GS1 QR Code.
constexpr std::array<QStringView, 3> kPrefixes = {u"]d2", u"]c1", u"]q3"};

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The whole length (AI included) of an element whose AI starts with the two
// digits a and b; 0 for an element of variable length.
int fixedLength(QChar a, QChar b)
{
    switch ((a.unicode() - u'0') * 10 + (b.unicode() - u'0')) {
    case 0:
        return 20;
    case 1:
    case 2:
    case 3:
        return 16;
    case 4:
        return 18;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
        return 8;
    case 20:
        return 4;
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
        return 10;
    case 41:
        return 16;
    default:
        return 0;
    }
}

enum class Shape { Broken, Unfinished, Complete };

struct Reading
{
    Shape shape = Shape::Broken;
    QString gtin; // the first AI 01's 14 digits
};

// The text without blanks at either end and, when it has one, without its
// symbology identifier (or the start of one). prefixed tells which.
QStringView body(QStringView text, bool& prefixed, bool& prefixUnfinished)
{
    text = text.trimmed();
    prefixed = false;
    prefixUnfinished = false;
    if (text.isEmpty() || text.front() != u']')
        return text;
    for (QStringView p : kPrefixes) {
        if (text.size() < p.size() && p.startsWith(text, Qt::CaseInsensitive)) {
            prefixUnfinished = true;
            return {};
        }
        if (text.startsWith(p, Qt::CaseInsensitive)) {
            prefixed = true;
            return text.mid(p.size());
        }
    }
    return text; // another symbology: its first character rules it out below
}

Reading read(QStringView text)
{
    bool prefixed = false;
    bool prefixUnfinished = false;
    const QStringView s = body(text, prefixed, prefixUnfinished);
    Reading r;
    if (prefixUnfinished) {
        r.shape = Shape::Unfinished;
        return r;
    }
    const qsizetype n = s.size();
    bool first = true;
    qsizetype pos = 0;
    while (pos < n) {
        if (s[pos] == kGroupSeparator) {
            ++pos;
            continue;
        }
        // Without a symbology identifier only AI 01 in front tells an element
        // string from a barcode.
        const QChar a = s[pos];
        if (!isDigit(a) || (first && !prefixed && a != u'0'))
            return r;
        if (pos + 1 == n) {
            r.shape = Shape::Unfinished;
            return r;
        }
        const QChar b = s[pos + 1];
        if (!isDigit(b) || (first && !prefixed && b != u'1'))
            return r;
        first = false;
        const qsizetype length = fixedLength(a, b);
        if (length > 0) {
            const qsizetype have = std::min(length, n - pos);
            const QStringView element = s.mid(pos, have);
            if (!std::all_of(element.begin(), element.end(), isDigit))
                return r;
            if (have < length) {
                r.shape = Shape::Unfinished;
                return r;
            }
            if (a == u'0' && b == u'1' && r.gtin.isEmpty()) {
                const QStringView digits = element.mid(2);
                if (!checkDigitValid(digits.toString()))
                    return r;
                r.gtin = digits.toString();
            }
            pos += length;
            continue;
        }
        qsizetype end = s.indexOf(kGroupSeparator, pos);
        if (end < 0)
            end = n;
        for (qsizetype i = pos + 2; i < end; ++i) {
            const char16_t c = s[i].unicode();
            if (c <= u' ' || c == 0x7F)
                return r;
        }
        pos = end;
    }
    r.shape = r.gtin.isEmpty() ? Shape::Unfinished : Shape::Complete;
    return r;
}

} // namespace

bool checkDigitValid(const QString& digits)
{
    if (digits.size() < 2 || !std::all_of(digits.begin(), digits.end(), isDigit))
        return false;
    // From the right, leaving out the check digit: weights 3, 1, 3, 1, ...
    int sum = 0;
    int weight = 3;
    for (qsizetype i = digits.size() - 2; i >= 0; --i) {
        sum += (digits[i].unicode() - u'0') * weight;
        weight = 4 - weight;
    }
    return (10 - sum % 10) % 10 == digits.back().unicode() - u'0';
}

QString gtin(const QString& text)
{
    const Reading r = read(text);
    return r.shape == Shape::Complete ? r.gtin : QString();
}

bool mayBecomeElementString(const QString& typed)
{
    return !typed.trimmed().isEmpty() && read(typed).shape != Shape::Broken;
}

int fieldLimit(const QString& text)
{
    const int limit = mayBecomeElementString(text) ? kMaxElementString : kBarcodeLength;
    return std::max(limit, int(text.size()));
}

QString barcodeOnLeaving(const QString& text)
{
    const QString g = gtin(text);
    if (g.isEmpty())
        return text.left(kBarcodeLength);
    return g.startsWith(u'0') ? g.mid(1) : g;
}

} // namespace tervalin::gs1
