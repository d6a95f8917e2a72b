#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What programs show, read as a screen reader reads it: through the desktop's
// accessibility bus (AT-SPI over D-Bus). Needs a session bus.
namespace tervalin::test {

struct AccessibleRef
{
    QString service;
    QDBusObjectPath path;
};

class Accessibility
{
public:
    // Switches the desktop's accessibility on, as a screen reader does when it
    // starts (programs started later expose their windows), and connects to
    // its bus. False when the desktop has none.
    bool connect();
    QString error() const { return m_error; }

    // The root object of the program with that process id, if it has
    // registered on the bus.
    std::optional<AccessibleRef> application(qint64 pid);

    QString name(const AccessibleRef& object);
    QString roleName(const AccessibleRef& object);
    QList<AccessibleRef> children(const AccessibleRef& object);
    // The whole text of an editable or text object.
    QString text(const AccessibleRef& object);
    // Position and size on the screen.
    QRect extents(const AccessibleRef& object);

    // The first object, depth first, below root for which match holds.
    std::optional<AccessibleRef> find(const AccessibleRef& root,
                                      const std::function<bool(const AccessibleRef&)>& match);
    std::optional<AccessibleRef> findByRole(const AccessibleRef& root, const QString& roleName,
                                            const QString& name = QString());
    // The first text field below root: its role is "text" with Qt 6.4 and
    // "entry" with Qt 6.8, which tells an editable field from a label.
    std::optional<AccessibleRef> findTextField(const AccessibleRef& root);
    // Names of every object below root, depth first.
    QStringList names(const AccessibleRef& root);

    // A table's cells as text, row by row, and its column titles.
    QList<QStringList> tableRows(const AccessibleRef& table);
    QStringList tableColumnTitles(const AccessibleRef& table);

private:
    QVariant property(const AccessibleRef& object, const QString& interface, const QString& name);
    QList<QVariant> call(const AccessibleRef& object, const QString& interface, const QString& method,
                         const QList<QVariant>& args = {});

    QDBusConnection m_bus{QString()};
    QString m_error;
};

} // namespace tervalin::test
