#include "ShellOpen.h"

#include "Service.h"

#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace sarkova::platform {
namespace {

class SystemShell : public Shell
{
public:
    bool open(QWidget* owner, const QString& verb, const QString& target, Show show) override
    {
#ifdef Q_OS_WIN
        const HWND hwnd = owner ? reinterpret_cast<HWND>(owner->winId()) : nullptr;
        const auto result = reinterpret_cast<INT_PTR>(
            ShellExecuteW(hwnd, verb.isEmpty() ? nullptr : reinterpret_cast<LPCWSTR>(verb.utf16()),
                          reinterpret_cast<LPCWSTR>(target.utf16()), nullptr, nullptr,
                          show == Show::Maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL));
        return result > 32;
#else
        Q_UNUSED(owner);
        Q_UNUSED(verb);
        Q_UNUSED(show); // the desktop decides how the browser's window opens
        const QUrl url = QUrl::fromUserInput(target);
        return url.isValid() && QDesktopServices::openUrl(url);
#endif
    }
};

using ShellService = Service<Shell, SystemShell>;

} // namespace

Shell& shell()
{
    return ShellService::get();
}

void setShell(Shell* standIn)
{
    ShellService::replace(standIn);
}

} // namespace sarkova::platform
