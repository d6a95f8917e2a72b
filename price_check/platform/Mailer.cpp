#include "Mailer.h"

#include "Service.h"

#include <QFileInfo>
#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>
#include <mapi.h>
#endif

namespace tervalin::platform {

namespace {
// Simple MAPI's general failure: also what a missing mail client gives.
constexpr int kMapiFailure = 2;
} // namespace

int DesktopMailer::send(const QString& attachment, const QString& subject)
{
#ifdef Q_OS_WIN
    HMODULE mapi = LoadLibraryW(L"MAPI32.DLL");
    if (!mapi)
        return kMapiFailure;
    auto sendMail = reinterpret_cast<LPMAPISENDMAIL>(GetProcAddress(mapi, "MAPISendMail"));
    if (!sendMail) {
        FreeLibrary(mapi);
        return kMapiFailure;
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
    return result == SUCCESS_SUCCESS ? 0 : int(result);
#else
    QProcess process;
    // Arguments go as a list: no shell sees the file name.
    process.start(m_command, {QStringLiteral("--utf8"), QStringLiteral("--subject"), subject,
                              QStringLiteral("--attach"), QFileInfo(attachment).absoluteFilePath()});
    if (!process.waitForStarted(10000))
        return kMapiFailure;
    if (!process.waitForFinished(60000)) {
        process.kill();
        return kMapiFailure;
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return kMapiFailure;
    return process.exitCode();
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
