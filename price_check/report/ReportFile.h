#pragma once

#include "Prepared.h"
#include "core/Errors.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

namespace tervalin::report {

// Prepared-report files ("*.frp", "Rapor Dosyasi"): the prepared pages exactly
// as laid out, so a file opened later shows and prints the same pages.
//
// Layout, version 1, all numbers little-endian:
//   magic      8 bytes  "TRVLNFRP"
//   version    u16      1
//   reserved   u16      0
//   name       str      the report's name
//   paper      u32 code, f64 width mm, f64 height mm, u8 portrait,
//              i32 left, i32 top, i32 right, i32 bottom (report units)
//   pages      u32 count (at most kMaxReportPages), then per page:
//     texts    u32 count, then per text: str object, f64 origin x, f64 origin y,
//              f64 clip x, f64 clip y, f64 clip width, f64 clip height, str text,
//              str font family, f64 point size, u8 bold, u32 colour (0xAARRGGBB)
//     lines    u32 count, then per line: str object, f64 x1, f64 y1, f64 x2, f64 y2,
//              f64 width, u32 colour
//   checksum   u32      CRC-32 (zlib's) of every byte before it
// where str is a u32 byte count and that many bytes of UTF-8.
//
// A file is untrusted input: its size, every count and every string length are
// checked against the bytes that are really there before anything is
// allocated, and the checksum must match.

inline constexpr qint64 kMaxReportFileSize = 256ll * 1024 * 1024;
// The most pages a file may hold: far more than any price list fills (a whole
// product table is a few thousand pages), few enough to keep in memory.
inline constexpr quint32 kMaxReportPages = 1'000'000;

class ReportFileError : public Error
{
public:
    using Error::Error;
};

QByteArray encodeReport(const PreparedReport& report);
// Throws ReportFileError with the reason.
PreparedReport decodeReport(const QByteArray& bytes);

// Writes a file through a temporary file in the same folder, renamed into
// place once everything is written: a failed save never leaves a damaged file
// where a good one was, and leaves no temporary file behind. `write` fills the
// device and returns false when it could not. Throws ReportFileError
// "<file>: kaydedilemedi: <reason>".
void saveFile(const QString& path, const std::function<bool(QIODevice& device)>& write);
// The prepared pages in a prepared-report file, through saveFile.
void saveReport(const PreparedReport& report, const QString& path);
// Only a regular file is opened: a folder, device or FIFO is refused at once.
PreparedReport loadReport(const QString& path);

} // namespace tervalin::report
