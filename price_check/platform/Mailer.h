#pragma once

#include <QString>

namespace tervalin::platform {

// Hands a new message with one attachment to the system's mail client, which
// shows it to the user. Windows: Simple MAPI (MAPISendMail with logon and
// dialog); elsewhere: xdg-email. Returns 0 on success, otherwise an error
// number (MAPI's, or the mail command's exit status).
class Mailer
{
public:
    virtual ~Mailer() = default;
    virtual int send(const QString& attachment, const QString& subject) = 0;
};

// The mail client of the desktop; `command` is the xdg-email program.
class DesktopMailer : public Mailer
{
public:
    explicit DesktopMailer(QString command = QStringLiteral("xdg-email")) : m_command(std::move(command)) {}
    int send(const QString& attachment, const QString& subject) override;

private:
    QString m_command;
};

Mailer& mailer();
// Tests put a stand-in in place; nullptr restores the desktop's.
void setMailer(Mailer* standIn);

} // namespace tervalin::platform
