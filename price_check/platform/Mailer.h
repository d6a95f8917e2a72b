#pragma once

#include <QString>

#include <functional>

namespace tervalin::platform {

// Hands a new message with one attachment to the system's mail client, which
// shows it to the user: xdg-email. Never waits for the mail client to close:
// `failed` gets an error number (the mail command's exit status, or 2 as
// Simple MAPI's general failure)
// when the client cannot be started or fails at once, possibly after send()
// has returned; it is never called when the client opens.
class Mailer
{
public:
    virtual ~Mailer() = default;
    virtual void send(const QString& attachment, const QString& subject,
                      std::function<void(int error)> failed) = 0;
};

// The mail client of the desktop; `command` is the xdg-email program. The
// real xdg-email runs a mail client that is not yet running in the
// foreground, so it may not end before the user closes the message.
class DesktopMailer : public Mailer
{
public:
    explicit DesktopMailer(QString command = QStringLiteral("xdg-email")) : m_command(std::move(command)) {}
    void send(const QString& attachment, const QString& subject,
              std::function<void(int error)> failed) override;

private:
    QString m_command;
};

Mailer& mailer();
// A test puts a stand-in in its place with sarkova::StandIn.

} // namespace tervalin::platform
