#pragma once

class QFile;
class QString;

namespace tervalin {

// What openRegularFile() gives back when the path names something other than
// a file or a folder (a device, a pipe).
inline constexpr int kNotRegularFile = -1;

// Opens a file for reading only when it is a regular file, and without
// waiting: a pipe or a device would otherwise block the program in open() or
// read(). Returns 0 when `file` is open, otherwise the system's error number
// (EISDIR for a folder) or kNotRegularFile. One file per system, chosen by
// the build.
int openRegularFile(QFile& file, const QString& path);

} // namespace tervalin
