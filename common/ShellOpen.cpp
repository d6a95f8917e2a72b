#include "ShellOpen.h"

#include "Service.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>
#include <QWidget>

namespace sarkova::platform {
namespace {

class SystemShell : public Shell
{
public:
    bool open(QWidget* owner, const QString& verb, const QString& target, Show show) override
    {
        Q_UNUSED(owner);
        Q_UNUSED(verb);
        Q_UNUSED(show); // the desktop decides how the browser's window opens
        const QUrl url = QUrl::fromUserInput(target);
        return url.isValid() && QDesktopServices::openUrl(url);
    }

    void openAndReport(QWidget*, const QString&, const QString& target, Show, Report report) override
    {
        const QUrl url = QUrl::fromUserInput(target);
        if (!url.isValid()) {
            if (report)
                report(false);
            return;
        }
        // xdg-open's exit status says whether it found a way to open the
        // address (3: no method available). It may run as long as the browser
        // it starts, so it is watched, never waited for.
        auto* opener = new QProcess;
        opener->setProgram(QStringLiteral("xdg-open"));
        opener->setArguments({url.toString(QUrl::FullyEncoded)});
        opener->setStandardInputFile(QProcess::nullDevice());
        opener->setStandardOutputFile(QProcess::nullDevice());
        opener->setStandardErrorFile(QProcess::nullDevice());
        QObject::connect(opener, &QProcess::finished, opener,
                         [opener, report](int exitCode, QProcess::ExitStatus status) {
                             if (report)
                                 report(status == QProcess::NormalExit && exitCode == 0);
                             opener->deleteLater();
                         });
        QObject::connect(opener, &QProcess::errorOccurred, opener,
                         [opener, report](QProcess::ProcessError error) {
                             if (error != QProcess::FailedToStart)
                                 return; // a crash is reported by finished()
                             if (report)
                                 report(false);
                             opener->deleteLater();
                         });
        opener->start();
    }
};

using ShellService = Service<Shell, SystemShell>;

} // namespace

Shell& shell()
{
    return ShellService::get();
}

} // namespace sarkova::platform
