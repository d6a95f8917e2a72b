#include "Mailer.h"

#include "Service.h"
#include "WaitLimits.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <memory>

namespace tervalin::platform {

namespace {
// Simple MAPI's general failure: also what a missing mail client gives.
constexpr int kMapiFailure = 2;
} // namespace

void DesktopMailer::send(const QString& attachment, const QString& subject,
                         std::function<void(int error)> failed)
{
    // The process object has no parent: when the program ends before the mail
    // client, the client keeps running with the user's message.
    auto* process = new QProcess;
    auto clock = std::make_shared<QElapsedTimer>();
    auto report = [process, clock, failed](int error) {
        process->deleteLater();
        if (error != 0 && clock->elapsed() < waits::kMailFailsAtOnce.count() && failed)
            failed(error);
    };
    QObject::connect(process, &QProcess::errorOccurred, process, [report](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            report(kMapiFailure);
    });
    QObject::connect(process, &QProcess::finished, process, [report](int code, QProcess::ExitStatus status) {
        report(status == QProcess::NormalExit ? code : kMapiFailure);
    });
    clock->start();
    // Arguments go as a list: no shell sees the file name. xdg-email refuses
    // an empty subject (it stops before looking for a mail client), so an
    // empty subject is no subject argument at all.
    QStringList arguments{QStringLiteral("--utf8")};
    if (!subject.isEmpty())
        arguments << QStringLiteral("--subject") << subject;
    arguments << QStringLiteral("--attach") << QFileInfo(attachment).absoluteFilePath();
    process->start(m_command, arguments);
}

using MailerService = sarkova::Service<Mailer, DesktopMailer>;

Mailer& mailer()
{
    return MailerService::get();
}

} // namespace tervalin::platform
