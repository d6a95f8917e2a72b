#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace sarkova::platform {

// Hands a web address (a host name without a scheme is taken as a web page) or
// a "mailto:" address to the system's browser or mail program: Qt's desktop
// services (xdg-open).
class Shell
{
public:
    enum class Show { Normal, Maximized };
    virtual ~Shell() = default;
    // verb: "open", or empty for the default action. True when the system took it.
    virtual bool open(QWidget* owner, const QString& verb, const QString& target, Show show) = 0;

    // As open(), and reports whether the address was opened: when the opener
    // (xdg-open) has ended, by its exit status. The window goes on meanwhile.
    // The report comes once, on the window's thread.
    using Report = std::function<void(bool opened)>;
    virtual void openAndReport(QWidget* owner, const QString& verb, const QString& target, Show show,
                               Report report)
    {
        const bool opened = open(owner, verb, target, show);
        if (report)
            report(opened);
    }
};

Shell& shell();
// A test puts a stand-in in its place with sarkova::StandIn.

} // namespace sarkova::platform
