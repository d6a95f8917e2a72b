#include "Mailer.h"

#include "Service.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#include <mapi.h>
#endif

namespace tervalin::platform {

namespace {
// Simple MAPI's general failure: also what a missing mail client gives.
constexpr int kMapiFailure = 2;
// A mail command that ends with an error within this time failed at once; a
// later end is the mail client closing after the user has seen the message.
constexpr qint64 kFailsAtOnceMs = 10000;
} // namespace

void DesktopMailer::send(const QString& attachment, const QString& subject, std::function<void(int error)> failed)
{
#ifdef Q_OS_WIN
    HMODULE mapi = LoadLibraryW(L"MAPI32.DLL");
    if (!mapi) {
        failed(kMapiFailure);
        return;
    }
    auto sendMail = reinterpret_cast<LPMAPISENDMAIL>(GetProcAddress(mapi, "MAPISendMail"));
    if (!sendMail) {
        FreeLibrary(mapi);
        failed(kMapiFailure);
        return;
    }
    QByteArray path = QFileInfo(attachment).absoluteFilePath().replace(u'/', u'\\').toLocal8Bit();
    QByteArray name = QFileInfo(attachment).fileName().toLocal8Bit();
    QByteArray subj = subject.toLocal8Bit();
    MapiFileDesc file{};
    file.nPosition = ULONG(-1);
    file.lpszPathName = path.data();
    file.lpszFileName = name.data();
    MapiMessage message{};
    message.lpszSubject = subj.data();
    message.nFileCount = 1;
    message.lpFiles = &file;
    const ULONG result = sendMail(0, 0, &message, MAPI_LOGON_UI | MAPI_DIALOG, 0);
    FreeLibrary(mapi);
    if (result != SUCCESS_SUCCESS)
        failed(int(result));
#else
    // The process object has no parent: when the program ends before the mail
    // client, the client keeps running with the user's message.
    auto* process = new QProcess;
    auto clock = std::make_shared<QElapsedTimer>();
    auto report = [process, clock, failed](int error) {
        process->deleteLater();
        if (error != 0 && clock->elapsed() < kFailsAtOnceMs && failed)
            failed(error);
    };
    QObject::connect(process, &QProcess::errorOccurred, process, [report](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            report(kMapiFailure);
    });
    QObject::connect(process, &QProcess::finished, process,
                     [report](int code, QProcess::ExitStatus status) {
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
#endif
}

using MailerService = sarkova::Service<Mailer, DesktopMailer>;

Mailer& mailer()
{
    return MailerService::get();
}

void setMailer(Mailer* standIn)
{
    MailerService::replace(standIn);
}

} // namespace tervalin::platform
