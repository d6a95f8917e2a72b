#pragma once

#include <QString>

#include <exception>
#include <string>

namespace tervalin {

// Every failure that reaches the user is one of these: the message is the text
// the user reads in the error box.
class Error : public std::exception
{
public:
    explicit Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// A failure reported by the database client library; the message is the
// library's own text.
class DbError : public Error
{
public:
    DbError(QString message, long code) : Error(std::move(message)), m_code(code) {}
    // The first ISC error code of the status vector (0 when the failure is our own).
    long code() const noexcept { return m_code; }

private:
    long m_code;
};

// The server or its link did not answer in time (the wait was given up):
// never tried again at once, the wait already took its limit.
class NoAnswerError : public DbError
{
public:
    using DbError::DbError;
};

// Ends an operation without telling the user anything.
class SilentAbort : public std::exception
{
public:
    const char* what() const noexcept override { return "abort"; }
};

// Whether the error is an E (or derives from it).
template <typename E> bool holds(const std::exception_ptr& error) noexcept
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const E&) {
        return true;
    } catch (...) {
    }
    return false;
}
// Given up, nothing to tell.
inline bool givenUp(const std::exception_ptr& error) noexcept
{
    return holds<SilentAbort>(error);
}
// The server or its link did not answer.
inline bool unanswered(const std::exception_ptr& error) noexcept
{
    return holds<NoAnswerError>(error);
}

// The text of the error box: the message, with "." appended when the message is
// not empty and its last character sorts after ".".
QString errorBoxText(const QString& message);

} // namespace tervalin
