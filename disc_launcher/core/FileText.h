#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace pimbaro {

// A file of the disc that could not be read. Its text is the user's: it names
// the file and the system's reason, in Turkish.
class FileError : public std::runtime_error
{
public:
    explicit FileError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// The texts of the error box. The path is shown as the user would type it.
QString FileOpenErrorText(const QString& path, const QString& reason);
QString FileReadErrorText(const QString& path, const QString& reason);
// The system's reason for an error number, in Turkish.
QString SystemReason(int errorNumber);
QString OutOfMemoryReason();
QString TooLargeReason(qint64 limit);

// File names on a system whose names are bytes: decoded as UTF-8, each byte
// that is not part of valid UTF-8 kept as one of the code points U+DC80 to
// U+DCFF, so that encoding gives back exactly the same bytes.
QString DecodeFileName(const QByteArray& bytes);
QByteArray EncodeFileName(const QString& name);
// For showing: the kept bytes become U+FFFD.
QString DisplayFileName(const QString& name);

} // namespace pimbaro
