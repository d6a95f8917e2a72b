#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace sarkova::setup::platform {

// The command that runs a setup's script with administrator rights.
struct AdminCommand
{
    QString program;
    QStringList arguments;
    // Through pkexec: its exit status 126 (the user refused) and 127 (not
    // authorised, or no agent to ask with) mean no rights were given.
    bool throughPkexec = false;
};

// Rights cannot even be asked for; what() is the text the user reads (UTF-8).
class ElevationError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    QString text() const { return QString::fromUtf8(what()); }
};

// How the setup window gets administrator rights for its script.
class Elevation
{
public:
    virtual ~Elevation() = default;
    // Throws ElevationError when rights cannot be asked for.
    virtual AdminCommand command(const QString& script, const QStringList& arguments) = 0;
};

// The desktop's way: pkexec (found on PATH), which asks the user through the
// desktop's polkit agent; a setup started as root runs its script directly.
class PkexecElevation : public Elevation
{
public:
    PkexecElevation();
    explicit PkexecElevation(bool runsAsRoot) : m_root(runsAsRoot) {}
    AdminCommand command(const QString& script, const QStringList& arguments) override;

private:
    bool m_root;
};

Elevation& elevation();
// A test puts a stand-in in its place with sarkova::StandIn.

} // namespace sarkova::setup::platform
