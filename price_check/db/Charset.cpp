/*
 * Turns the bytes the client library delivers into Unicode and answers in advance whether a text
 * fits a connection character set. Column text is read as UTF-8 or looked up byte by byte in a
 * table that is built on first use and constant afterwards. Messages are split into lines because
 * one message may mix encodings. canCarry() works in the other direction: it maps the Firebird
 * name to an iconv name, makes a trial conversion and throws the output away.
 */
#include "Charset.h"

#include <algorithm>

#include <iconv.h>

#include <QByteArray>
#include <QRegularExpression>
#include <QStringDecoder>

#include <array>

namespace tervalin::db {
namespace {

// Built with iconv from the system's own WINDOWS-1254 table: one conversion per
// byte value at first use, then a plain lookup per character. Bytes that the
// code page leaves undefined become U+FFFD.
const std::array<char16_t, 256>& win1254Table()
{
    // A function-local static is initialised once even when several threads arrive together; later
    // calls only read it.
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (unsigned i = 0; i < 128; ++i)
            t[i] = char16_t(i);
        iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-1254");
        for (unsigned i = 128; i < 256; ++i) {
            t[i] = u'\uFFFD';
            // Without a converter the upper half stays U+FFFD, while ASCII still decodes.
            if (cd == iconv_t(-1))
                continue;
            char in = char(i);
            char out[4] = {};
            char* inp = &in;
            char* outp = out;
            size_t inLeft = 1, outLeft = sizeof out;
            // Puts the converter back in its initial state, so a byte that failed cannot influence
            // the next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // Two of the four output bytes used means exactly one UTF-16 unit, low byte first:
            // 0xFE gives 5F 01, which is joined to U+015F.
            if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != size_t(-1) && outLeft == 2)
                t[i] = char16_t(uchar(out[0]) | (uchar(out[1]) << 8));
        }
        if (cd != iconv_t(-1))
            iconv_close(cd);
        return t;
    }();
    return table;
}

} // namespace

QString decodeWin1254(std::string_view bytes)
{
    const auto& table = win1254Table();
    QString result(qsizetype(bytes.size()), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    // The loop variable must be unsigned: as a signed char, 0xFE would index the table with -2.
    // One unit is written per byte, which fills the uninitialised string exactly.
    for (unsigned char c : bytes)
        *out++ = table[c];
    return result;
}

char16_t win1254Char(unsigned char byte)
{
    return win1254Table()[byte];
}

QString decodeText(std::string_view bytes, unsigned charsetId)
{
    if (charsetId == CsUtf8 || charsetId == CsUnicodeFss)
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    return decodeWin1254(bytes);
}

QString decodeMessage(std::string_view bytes)
{
    QString result;
    result.reserve(qsizetype(bytes.size()));
    while (!bytes.empty()) {
        // Without a newline find() returns npos, cut here to the length. "ab\ncd" gives end 2 and
        // drops 3 bytes; the rest "cd" gives end 2 again, adds no newline and drops 2, which ends
        // the loop.
        const size_t end = std::min(bytes.find('\n'), bytes.size());
        const std::string_view line = bytes.substr(0, end);
        // Stateless makes a sequence cut off at the end of the line an error, so such a line falls
        // back to WIN1254 instead of losing its tail.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString asUtf8 = utf8.decode(QByteArrayView(line.data(), qsizetype(line.size())));
        result += utf8.hasError() ? decodeWin1254(line) : asUtf8;
        if (end < bytes.size())
            result += u'\n';
        bytes.remove_prefix(std::min(end + 1, bytes.size()));
    }
    return result;
}

namespace {

// The iconv name of a Firebird character set, empty when every text fits.
QByteArray iconvName(const QString& firebirdName)
{
    const QString name = firebirdName.trimmed().toUpper();
    if (name.isEmpty() || name == u"NONE" || name == u"OCTETS" || name == u"UTF8" || name == u"UNICODE_FSS")
        return {};
    static const QRegularExpression win(QStringLiteral("^WIN(\\d+)$"));
    static const QRegularExpression iso(QStringLiteral("^ISO8859_(\\d+)$"));
    static const QRegularExpression dos(QStringLiteral("^DOS(\\d+)$"));
    // WIN1254 becomes WINDOWS-1254, ISO8859_9 becomes ISO-8859-9 and DOS857 becomes CP857.
    if (const auto m = win.match(name); m.hasMatch())
        return "WINDOWS-" + m.captured(1).toLatin1();
    if (const auto m = iso.match(name); m.hasMatch())
        return "ISO-8859-" + m.captured(1).toLatin1();
    if (const auto m = dos.match(name); m.hasMatch())
        return "CP" + m.captured(1).toLatin1();
    if (name == u"KOI8R")
        return "KOI8-R";
    if (name == u"KOI8U")
        return "KOI8-U";
    // Other names are tried as they stand; if iconv does not know one, canCarry() answers true.
    return name.toLatin1();
}

} // namespace

bool canCarry(const QString& text, const QString& charsetName)
{
    // Plain ASCII, such as every barcode, travels unchanged in the Windows,
    // ISO and DOS code pages; only other text needs the converter.
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        const QString name = charsetName.trimmed();
        for (const char* prefix : {"WIN", "ISO8859_", "DOS"})
            if (name.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
                return true;
    }
    const QByteArray target = iconvName(charsetName);
    if (target.isEmpty())
        return true;
    iconv_t cd = iconv_open(target.constData(), "UTF-8");
    if (cd == iconv_t(-1))
        return true;
    QByteArray in = text.toUtf8();
    // Four bytes of output for each byte of input, and four more, leave ample room, so a failure
    // points to the text and not to a full buffer.
    QByteArray out(in.size() * 4 + 4, Qt::Uninitialized);
    char* inp = in.data();
    char* outp = out.data();
    size_t inLeft = size_t(in.size()), outLeft = size_t(out.size());
    const bool fits = iconv(cd, &inp, &inLeft, &outp, &outLeft) != size_t(-1) && inLeft == 0;
    iconv_close(cd);
    return fits;
}

} // namespace tervalin::db
