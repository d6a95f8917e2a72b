/*
 * Turns a prepared report into a checksummed binary file and back. The encoder writes a marker, a
 * version, the page setup and the pages, then a CRC-32 of all that precedes it. The decoder reads
 * the fields in the same order, so a change on one side needs its match on the other. Lengths and
 * counts read from a file are checked before memory is taken for them. Saving fills a temporary
 * file that replaces the target only on commit, and load and save errors carry the full path with
 * a reason.
 */
#include "ReportFile.h"

#include "core/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QtEndian>

#include <cerrno>

#include <array>
#include <cmath>
#include <cstring>

namespace tervalin::report {

namespace {

constexpr char kMagic[8] = {'T', 'R', 'V', 'L', 'N', 'F', 'R', 'P'};
constexpr quint16 kVersion = 1;
constexpr quint32 kMaxString = 1u << 20;
// The fewest bytes a text and a line take in a file: counts are checked
// against these before anything is reserved.
constexpr qsizetype kMinTextBytes = 4 + 6 * 8 + 4 + 4 + 8 + 1 + 4;
// The name's length, four coordinates and a width, and the colour: 4 + 40 + 4 = 48 bytes when the
// name is empty.
constexpr qsizetype kMinLineBytes = 4 + 5 * 8 + 4;
// An empty page is just its two counts, texts and lines, at 4 bytes each.
constexpr qsizetype kMinPageBytes = 8;

// CRC-32 with the reflected polynomial, one table lookup per byte. The table is built on the first
// call and kept; empty input gives 0.
quint32 crc32(const char* data, qsizetype n)
{
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < n; ++i)
        c = table[(c ^ uchar(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Appends values in little-endian order, so the file does not depend on the byte order of the
// machine that wrote it.
class Writer
{
public:
    QByteArray out;
    template <class T> void num(T v)
    {
        char b[sizeof(T)];
        qToLittleEndian(v, b);
        out.append(b, sizeof b);
    }
    void f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        num<quint64>(bits);
    }
    void str(const QString& s)
    {
        const QByteArray u = s.toUtf8();
        // The length counts UTF-8 bytes, not characters: "Ürün" is stored with length 6.
        num<quint32>(quint32(u.size()));
        out.append(u);
    }
};

// Walks the bytes from front to back and throws rather than read past m_end. It keeps only a
// pointer, so the byte array must outlive it.
class Reader
{
public:
    Reader(const QByteArray& bytes, qsizetype end) : m_data(bytes.constData()), m_end(end) {}
    qsizetype left() const { return m_end - m_at; }
    template <class T> T num()
    {
        need(sizeof(T));
        const T v = qFromLittleEndian<T>(m_data + m_at);
        m_at += sizeof(T);
        return v;
    }
    double f64()
    {
        const quint64 bits = num<quint64>();
        double v;
        std::memcpy(&v, &bits, 8);
        // NaN would slip through range checks such as widthMm <= 0, because comparisons with it
        // are false, so it is stopped here together with the infinities.
        if (!std::isfinite(v))
            throw ReportFileError(QStringLiteral("bozuk sayı"));
        return v;
    }
    QString str()
    {
        const quint32 n = num<quint32>();
        if (n > kMaxString)
            throw ReportFileError(QStringLiteral("metin çok uzun"));
        need(n);
        const QString s = QString::fromUtf8(m_data + m_at, qsizetype(n));
        m_at += n;
        return s;
    }
    // A count of items, each taking at least `minBytes`: more than the file
    // can hold is refused before any memory is reserved.
    quint32 count(qsizetype minBytes)
    {
        const quint32 n = num<quint32>();
        // Dividing avoids the overflow that n * minBytes could cause. With 100 bytes left and at
        // least 73 per text, 100 / 73 = 1, so a count of 2 is refused.
        if (qsizetype(n) > left() / minBytes)
            throw ReportFileError(QStringLiteral("sayılar dosyanın boyuna uymuyor"));
        return n;
    }
    void skip(qsizetype n)
    {
        need(n);
        m_at += n;
    }

private:
    void need(qsizetype n)
    {
        if (n > left())
            throw ReportFileError(QStringLiteral("dosya eksik (kesilmiş)"));
    }
    const char* m_data;
    qsizetype m_end;
    qsizetype m_at = 0;
};

} // namespace

// The field order here is the file format; decodeReport has to read exactly the same sequence and
// widths.
QByteArray encodeReport(const PreparedReport& r)
{
    Writer w;
    w.out.append(kMagic, 8);
    w.num<quint16>(kVersion);
    // The decoder reads this zero and ignores it.
    w.num<quint16>(0);
    w.str(r.name);
    w.num<quint32>(quint32(r.page.paperCode));
    w.f64(r.page.widthMm);
    w.f64(r.page.heightMm);
    w.num<quint8>(r.page.portrait ? 1 : 0);
    for (int m : {r.page.left, r.page.top, r.page.right, r.page.bottom})
        w.num<qint32>(m);
    w.num<quint32>(quint32(r.pages.size()));
    for (const PreparedPage& page : r.pages) {
        w.num<quint32>(quint32(page.texts.size()));
        for (const PreparedText& t : page.texts) {
            w.str(t.object);
            for (double v :
                 {t.origin.x(), t.origin.y(), t.clip.x(), t.clip.y(), t.clip.width(), t.clip.height()})
                w.f64(v);
            w.str(t.text);
            w.str(t.font.family);
            w.f64(t.font.pointSize);
            w.num<quint8>(t.font.bold ? 1 : 0);
            w.num<quint32>(t.colour);
        }
        w.num<quint32>(quint32(page.lines.size()));
        for (const PreparedLine& l : page.lines) {
            w.str(l.object);
            for (double v : {l.from.x(), l.from.y(), l.to.x(), l.to.y(), l.width})
                w.f64(v);
            w.num<quint32>(l.colour);
        }
    }
    // Has to come last: the sum covers all the bytes written so far, marker and version included.
    w.num<quint32>(crc32(w.out.constData(), w.out.size()));
    return w.out;
}

PreparedReport decodeReport(const QByteArray& bytes)
{
    // Marker 8, version 2, zero 2 and checksum 4 make 16 bytes, so the fixed reads that follow
    // stay inside the array.
    if (bytes.size() < 16 || std::memcmp(bytes.constData(), kMagic, 8) != 0)
        throw ReportFileError(QStringLiteral("hazırlanmış rapor dosyası değil"));
    if (bytes.size() > kMaxReportFileSize)
        throw ReportFileError(QStringLiteral("dosya çok büyük"));
    const qsizetype body = bytes.size() - 4;
    const quint32 stored = qFromLittleEndian<quint32>(bytes.constData() + body);
    // The reader ends where the checksum starts, so no field can take those 4 bytes for its own.
    Reader r(bytes, body);
    r.skip(8);
    // Checked ahead of the checksum, so a file of another version is reported as such and not as a
    // damaged one.
    const quint16 version = r.num<quint16>();
    if (version != kVersion)
        throw ReportFileError(QStringLiteral("desteklenmeyen sürüm %1").arg(version));
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION // the fuzzer must reach the parser behind the checksum
    if (crc32(bytes.constData(), body) != stored)
        throw ReportFileError(QStringLiteral("dosya bozuk (sağlama toplamı tutmuyor)"));
#else
    Q_UNUSED(stored);
#endif
    r.num<quint16>();
    PreparedReport out;
    out.name = r.str();
    out.page.paperCode = int(r.num<quint32>());
    out.page.widthMm = r.f64();
    out.page.heightMm = r.f64();
    out.page.portrait = r.num<quint8>() != 0;
    out.page.left = r.num<qint32>();
    out.page.top = r.num<qint32>();
    out.page.right = r.num<qint32>();
    out.page.bottom = r.num<qint32>();
    // Comes before marginsFit(), which rounds the size to int units: the upper limit keeps that to
    // about 18,000 units.
    if (out.page.widthMm <= 0 || out.page.heightMm <= 0 || out.page.widthMm > 5000 ||
        out.page.heightMm > 5000)
        throw ReportFileError(QStringLiteral("geçersiz kağıt boyu"));
    // Page setup starts from these margins: they must leave some paper.
    if (!out.page.marginsFit())
        throw ReportFileError(QStringLiteral("kenar boşlukları kağıda sığmıyor"));
    const quint32 pages = r.count(kMinPageBytes);
    // count() has only tied the number to the file's size at 8 bytes a page; this is a separate
    // ceiling on the pages accepted.
    if (pages > kMaxReportPages)
        throw ReportFileError(
            QStringLiteral("%1 sayfadan fazlası gösterilemez").arg(QLocale().toString(kMaxReportPages)));
    out.pages.reserve(pages);
    for (quint32 p = 0; p < pages; ++p) {
        PreparedPage page;
        const quint32 texts = r.count(kMinTextBytes);
        page.texts.reserve(texts);
        for (quint32 i = 0; i < texts; ++i) {
            PreparedText t;
            t.object = r.str();
            // Read into variables first: the order in which function arguments are evaluated is
            // not fixed, so r.f64() calls inside QRectF(...) could swap the fields.
            const double ox = r.f64(), oy = r.f64(), cx = r.f64(), cy = r.f64(), cw = r.f64(), ch = r.f64();
            t.origin = QPointF(ox, oy);
            t.clip = QRectF(cx, cy, cw, ch);
            t.text = r.str();
            t.font.family = r.str();
            t.font.pointSize = r.f64();
            if (t.font.pointSize <= 0 || t.font.pointSize > 1000)
                throw ReportFileError(QStringLiteral("geçersiz yazı boyu"));
            t.font.bold = r.num<quint8>() != 0;
            t.colour = r.num<quint32>();
            page.texts.push_back(std::move(t));
        }
        const quint32 lines = r.count(kMinLineBytes);
        page.lines.reserve(lines);
        for (quint32 i = 0; i < lines; ++i) {
            PreparedLine l;
            l.object = r.str();
            const double x1 = r.f64(), y1 = r.f64(), x2 = r.f64(), y2 = r.f64();
            l.from = QPointF(x1, y1);
            l.to = QPointF(x2, y2);
            l.width = r.f64();
            l.colour = r.num<quint32>();
            page.lines.push_back(std::move(l));
        }
        out.pages.push_back(std::move(page));
    }
    // The counts must account for the whole body, so extra bytes are an error even when the
    // checksum matches.
    if (r.left() != 0)
        throw ReportFileError(QStringLiteral("dosyanın sonunda fazla bayt var"));
    return out;
}

namespace {

// The reason for a failed file operation in the user's words.
QString reasonOf(int error)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("böyle bir dosya ya da klasör yok");
    case EACCES:
    case EPERM:
        return QStringLiteral("erişim izni yok");
    case EISDIR:
        return QStringLiteral("bu bir klasör, dosya değil");
    case ENOTDIR:
        return QStringLiteral("yoldaki bir ad klasör değil");
    case ENOSPC:
        return QStringLiteral("diskte yer kalmadı");
    case EROFS:
        return QStringLiteral("disk yalnızca okunabilir");
    case ENAMETOOLONG:
        return QStringLiteral("dosya adı çok uzun");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("açık dosya sayısı sınırda");
    case EIO:
        return QStringLiteral("disk okunamadı ya da yazılamadı");
    case EDQUOT:
        return QStringLiteral("disk kotası doldu");
    case EFBIG:
        return QStringLiteral("dosya boyu sınırı aşıldı");
    default:
        return QStringLiteral("dosya sistemi hatası (%1)").arg(error);
    }
}

// Why the path cannot take a saved file, found before writing: empty when
// nothing speaks against it.
QString whyNotWritable(const QFileInfo& info)
{
    // A target that does not exist yet is fine, but an existing one must be a regular file, since
    // the commit puts a new file in its place.
    if (info.exists() && !info.isFile())
        return info.isDir() ? reasonOf(EISDIR) : QStringLiteral("normal bir dosya değil (aygıt ya da boru)");
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists())
        return QStringLiteral("klasör yok: %1").arg(folder.absoluteFilePath());
    if (!folder.isDir())
        return reasonOf(ENOTDIR);
    // The temporary file is created beside the target, so the folder has to be writable even when
    // the file already exists.
    if (!folder.isWritable())
        return QStringLiteral("klasöre yazma izni yok");
    if (info.exists() && !info.isWritable())
        return QStringLiteral("dosyaya yazma izni yok");
    return {};
}

} // namespace

namespace {

// Passes every write on to the file and keeps the system's reason for the
// first one that failed (a full disk, a file size limit), which the file
// itself only keeps in English.
class FailureKeeper : public QIODevice
{
public:
    // Opened at once, because QIODevice refuses writes while closed. Only a reference is held, so
    // the file must outlive this object.
    explicit FailureKeeper(QFileDevice& file) : m_file(file) { open(QIODevice::WriteOnly); }
    int error() const { return m_error; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        // Cleared first, so that an errno left by some earlier call is not taken for the reason of
        // this write.
        errno = 0;
        const qint64 written = m_file.write(data, size);
        // A short write counts as a failure too. Later failures do not overwrite the first reason,
        // and EIO stands in when the system gave none.
        if (written != size && m_error == 0)
            m_error = errno ? errno : EIO;
        return written;
    }

private:
    QFileDevice& m_file;
    int m_error = 0;
};

} // namespace

// Checks the path, lets the callback fill the temporary file, then commits. A throw before the
// commit leaves a file already at the path as it was.
void saveFile(const QString& path, const std::function<bool(QIODevice& device)>& write)
{
    const QFileInfo info(path);
    auto fail = [&info](const QString& reason) {
        return ReportFileError(QStringLiteral("%1: kaydedilemedi: %2").arg(info.absoluteFilePath(), reason));
    };
    if (const QString why = whyNotWritable(info); !why.isEmpty())
        throw fail(why);
    // Not committed, the temporary file goes when `file` does.
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        throw fail(reasonOf(errno ? errno : EIO));
    FailureKeeper out(file);
    const bool written = write(out);
    // Asked before the callback's own result: it gives the more exact reason, and it also catches
    // a callback that returned true despite a failed write.
    if (out.error() != 0)
        throw fail(reasonOf(out.error()));
    if (!written)
        throw fail(QStringLiteral("dosya yazılamadı"));
    // Buffered bytes may reach the disk only during the commit, so a full disk can still show up
    // here after the writes seemed to succeed.
    errno = 0;
    if (!file.commit())
        throw fail(reasonOf(errno ? errno : EIO));
}

void saveReport(const PreparedReport& report, const QString& path)
{
    saveFile(path, [&report](QIODevice& device) {
        const QByteArray bytes = encodeReport(report);
        return device.write(bytes) == bytes.size();
    });
}

PreparedReport loadReport(const QString& path)
{
    const QString full = QFileInfo(path).absoluteFilePath();
    auto fail = [&full](const QString& reason) {
        return ReportFileError(QStringLiteral("%1: açılamadı: %2").arg(full, reason));
    };
    // A FIFO or a device would block the program in open() or read().
    QFile file;
    if (const int error = openRegularFile(file, path))
        throw fail(error == kNotRegularFile ? QStringLiteral("normal bir dosya değil (aygıt ya da boru)")
                                            : reasonOf(error));
    if (file.size() > kMaxReportFileSize)
        throw fail(QStringLiteral("dosya çok büyük"));
    // The read stays bounded even if the file grows after the check above. The size is then asked
    // again, and a difference means a short read or a file that changed meanwhile.
    const QByteArray bytes = file.read(kMaxReportFileSize + 1);
    if (bytes.size() != file.size())
        throw fail(QStringLiteral("dosya okunamadı"));
    try {
        return decodeReport(bytes);
    } catch (const ReportFileError& e) {
        // The decoder knows only the bytes, so the path is added to its reason here.
        throw fail(e.message());
    }
}

} // namespace tervalin::report
