#pragma once

// The desktop's real xdg-open, on a desktop that names no desktop environment
// and has no web browser to fall back on, with private XDG folders under
// `base`: `handler` (a shell script's body) is registered as the program for
// web addresses (http) and, when `mail` is set, for mailto: addresses too,
// unless empty. Sets the environment for the opener while it lives and puts
// it back when it goes; an opener started meanwhile keeps it.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <tuple>
#include <vector>

namespace sarkova::test {

struct OpenerDesktop
{
    OpenerDesktop(const QString& base, const QString& handler, bool withOpener, bool mail = false)
    {
        for (const char* name : {"PATH", "DISPLAY", "BROWSER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                                 "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"})
            saved.emplace_back(name, qEnvironmentVariableIsSet(name), qgetenv(name));
        for (const char* name : {"data/applications", "config", "data-dirs", "config-dirs", "bin"})
            QDir(base).mkpath(QLatin1String(name));
        if (!handler.isEmpty()) {
            const QString program = base + QStringLiteral("/browser");
            write(program, ("#!/bin/sh\n" + handler + "\n").toUtf8(), true);
            const QByteArray types =
                mail ? "x-scheme-handler/http;x-scheme-handler/mailto;" : "x-scheme-handler/http;";
            write(base + QStringLiteral("/data/applications/sarkova-test-browser.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Tarayıcı\nExec=" + program.toUtf8() +
                      " %u\nMimeType=" + types + "\n");
            write(base + QStringLiteral("/config/mimeapps.list"),
                  "[Default Applications]\nx-scheme-handler/http=sarkova-test-browser.desktop\n" +
                      QByteArray(mail ? "x-scheme-handler/mailto=sarkova-test-browser.desktop\n" : ""));
        }
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("DESKTOP_SESSION");
        // xdg-open looks for a browser only on a display; nothing connects to it.
        qputenv("DISPLAY", ":99");
        qputenv("BROWSER", "sarkova-no-web-browser");
        qputenv("XDG_DATA_HOME", QFile::encodeName(base + QStringLiteral("/data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + QStringLiteral("/config")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(base + QStringLiteral("/data-dirs")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(base + QStringLiteral("/config-dirs")));
        if (!withOpener) // a system without xdg-utils
            qputenv("PATH", QFile::encodeName(base + QStringLiteral("/bin")));
    }
    ~OpenerDesktop()
    {
        for (const auto& [name, set, value] : saved)
            set ? qputenv(name, value) : qunsetenv(name);
    }
    OpenerDesktop(const OpenerDesktop&) = delete;
    OpenerDesktop& operator=(const OpenerDesktop&) = delete;

    static bool write(const QString& path, const QByteArray& bytes, bool program = false)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return false;
        f.close();
        return !program || f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                            QFileDevice::ExeOther);
    }

    std::vector<std::tuple<const char*, bool, QByteArray>> saved;
};

} // namespace sarkova::test
