/*
 * Makes the Turkish texts for file errors and converts file names between bytes and QString
 * without loss. DecodeFileName() marks each byte that is not valid UTF-8 with a lone low
 * surrogate, and EncodeFileName() turns those marks back into bytes. The error texts pass the path
 * through DisplayFileName(), which is for showing only: its result can no longer be encoded to the
 * original name.
 */
#include "FileText.h"

#include <cerrno>
#include <cstring>

namespace pimbaro {

QString FileOpenErrorText(const QString& path, const QString& reason)
{
    // Both values go in with one arg() call, so a "%2" inside the path is not taken for a
    // placeholder.
    return QStringLiteral("\"%1\" dosyası açılamadı: %2.").arg(DisplayFileName(path), reason);
}

QString FileReadErrorText(const QString& path, const QString& reason)
{
    return QStringLiteral("\"%1\" dosyası okunamadı: %2.").arg(DisplayFileName(path), reason);
}

QString SystemReason(int errorNumber)
{
    switch (errorNumber) {
    case ENOENT:
        return QStringLiteral("Böyle bir dosya ya da dizin yok");
    case EACCES:
    case EPERM:
        return QStringLiteral("Erişim engellendi");
    case EIO:
        return QStringLiteral("Giriş/çıkış hatası");
    case EISDIR:
        return QStringLiteral("Bu bir dizin");
    case ENOMEM:
        return OutOfMemoryReason();
    case ENXIO:
    case ENODEV:
        return QStringLiteral("Aygıt ya da adres yok");
    case ELOOP:
        return QStringLiteral("Çok fazla sembolik bağ düzeyi");
    case ENAMETOOLONG:
        return QStringLiteral("Dosya adı çok uzun");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Çok fazla açık dosya");
    case EFBIG:
    case EOVERFLOW:
        return QStringLiteral("Dosya çok büyük");
    case EINVAL:
        return QStringLiteral("Geçersiz argüman");
    case ENOTDIR:
        return QStringLiteral("Bir dizin değil");
    default:
        return QStringLiteral("Sistem hatası %1 (%2)")
            .arg(errorNumber)
            .arg(QString::fromLocal8Bit(std::strerror(errorNumber)));
    }
}

QString OutOfMemoryReason()
{
    return QStringLiteral("Bellek yetersiz");
}

QString TooLargeReason(qint64 limit)
{
    // Whole megabytes, rounded down: 64 * 1024 * 1024 gives 64, and a limit below one megabyte
    // would show as 0.
    return QStringLiteral("Dosya ses için çok büyük (en çok %1 MB)").arg(limit / (1024 * 1024));
}

namespace {
// Byte 0xFF becomes U+DCFF. Bytes below 0x80 are valid on their own, so the marks start at U+DC80.
constexpr char16_t kKeptByteBase = 0xDC00;

// Length of the valid UTF-8 sequence at p (at most n bytes), or 0.
int validSequence(const uchar* p, qsizetype n)
{
    // Reads the first byte unchecked, so n must be at least 1; the loop in DecodeFileName() sees
    // to that.
    const uchar c = p[0];
    int len;
    char32_t cp;
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        len = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
        len = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
        len = 4, cp = c & 0x07;
    else
        return 0;
    if (n < len)
        return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each following byte adds six bits: C5 9F gives 5, then 5 * 64 + 31 = 351, which is
        // U+015F.
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Refusing surrogates keeps the marks unambiguous: ED B2 80 would spell U+DC80, the mark for
    // the single byte 80, and would not come back as three bytes.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0; // overlong, out of range, or a surrogate: kept byte by byte
    return len;
}
} // namespace

QString DecodeFileName(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const int len = validSequence(p + i, n - i);
        if (len == 0) {
            // Only one byte is passed over, so valid text right after it is still found: 61 FF 62
            // becomes "a", U+DCFF, "b".
            out += QChar(char16_t(kKeptByteBase + p[i]));
            ++i;
        } else {
            out += QString::fromUtf8(bytes.constData() + i, len);
            i += len;
        }
    }
    return out;
}

QByteArray EncodeFileName(const QString& name)
{
    QByteArray out;
    out.reserve(name.size());
    qsizetype runStart = 0;
    auto flush = [&](qsizetype end) {
        if (end > runStart)
            out += QStringView(name).mid(runStart, end - runStart).toUtf8();
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        const bool lowSurrogate = u >= 0xDC00 && u <= 0xDFFF;
        // The second half of a real pair can fall in the same range: U+1F480 is D83D DC80. Only a
        // low surrogate without a high one before it is a kept byte.
        const bool paired = lowSurrogate && i > 0 && name[i - 1].isHighSurrogate();
        if (u >= 0xDC80 && u <= 0xDCFF && !paired) {
            flush(i);
            out += char(u - kKeptByteBase);
            runStart = i + 1;
        }
    }
    // Writes the text after the last kept byte, or the whole name when there was none.
    flush(name.size());
    return out;
}

QString DisplayFileName(const QString& name)
{
    QString out = name;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t u = out[i].unicode();
        if (u >= 0xDC80 && u <= 0xDCFF && !(i > 0 && out[i - 1].isHighSurrogate()))
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

} // namespace pimbaro
