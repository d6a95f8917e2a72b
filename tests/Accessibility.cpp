/*
 * Reads what other programs show by asking them over the AT-SPI accessibility bus. connect() has
 * to succeed first, because it opens m_bus, over which the other methods send their queries. Those
 * queries go through call(), directly or by way of property(), and a failed call comes back as an
 * empty list, which the readers turn into an empty string, list or rectangle. Searches build on
 * find(), which walks the object tree by fetching the children of one object after another.
 */
#include "Accessibility.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>

// The macro specialises a Qt template, so it has to stand outside the namespace and give the
// type's full name.
Q_DECLARE_METATYPE(tervalin::test::AccessibleRef)

namespace tervalin::test {

// Sends the reference as the D-Bus structure (so), a string and an object path. The order of the
// fields has to match the reading operator below.
QDBusArgument& operator<<(QDBusArgument& arg, const AccessibleRef& ref)
{
    arg.beginStructure();
    arg << ref.service << ref.path;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, AccessibleRef& ref)
{
    arg.beginStructure();
    arg >> ref.service >> ref.path;
    arg.endStructure();
    return arg;
}

namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
constexpr int kMaxDepth = 40;

// Qt D-Bus delivers a structure it has not unpacked as a QDBusArgument inside the variant; the
// cast runs the reading operator above on it.
AccessibleRef refFrom(const QVariant& v)
{
    return qdbus_cast<AccessibleRef>(v.value<QDBusArgument>());
}

} // namespace

bool Accessibility::connect()
{
    // Ties the reference and lists of it to their streaming operators, so Qt D-Bus can carry them
    // as (so) and a(so).
    qDBusRegisterMetaType<AccessibleRef>();
    qDBusRegisterMetaType<QList<AccessibleRef>>();
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) {
        m_error = QStringLiteral("no session bus");
        return false;
    }
    const QString busService = QStringLiteral("org.a11y.Bus"), busPath = QStringLiteral("/org/a11y/bus");
    QDBusMessage enable = QDBusMessage::createMethodCall(
        busService, busPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    // Properties.Set expects its third argument to be of the D-Bus type variant. A bare bool would
    // be sent as a plain boolean and the signature would not match, hence the QDBusVariant around
    // it.
    enable << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
           << QVariant::fromValue(QDBusVariant(true));
    const QDBusMessage enabled = session.call(enable);
    if (enabled.type() == QDBusMessage::ErrorMessage) {
        m_error = enabled.errorMessage();
        return false;
    }
    // The accessibility bus is separate from the session bus, which only tells its address. The
    // interface has the same name as the service, so busService is passed twice.
    const QDBusReply<QString> address = session.call(
        QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("GetAddress")));
    if (!address.isValid()) {
        m_error = address.error().message();
        return false;
    }
    // Qt keeps the connection under this name, so connecting again in the same process gives back
    // the one already open.
    m_bus = QDBusConnection::connectToBus(address.value(), QStringLiteral("accessibility"));
    if (!m_bus.isConnected()) {
        m_error = m_bus.lastError().message();
        return false;
    }
    return true;
}

// Blocks until the reply is there. An error and a reply without arguments both give an empty list,
// so callers cannot tell them apart, and m_error stays as it was.
QList<QVariant> Accessibility::call(const AccessibleRef& object, const QString& interface,
                                    const QString& method, const QList<QVariant>& args)
{
    QDBusMessage m = QDBusMessage::createMethodCall(object.service, object.path.path(), interface, method);
    m.setArguments(args);
    const QDBusMessage reply = m_bus.call(m);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {};
    return reply.arguments();
}

QVariant Accessibility::property(const AccessibleRef& object, const QString& interface, const QString& name)
{
    const QList<QVariant> r = call(object, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("Get"), {interface, name});
    // Get wraps the value in a D-Bus variant, so it is unwrapped twice: first to the QDBusVariant,
    // then to what that holds. After a failed call the result is an invalid QVariant, which
    // converts to an empty string or 0.
    return r.isEmpty() ? QVariant() : r.front().value<QDBusVariant>().variant();
}

std::optional<AccessibleRef> Accessibility::application(qint64 pid)
{
    const AccessibleRef registry{QStringLiteral("org.a11y.atspi.Registry"),
                                 QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))};
    // The registry's root has the registered programs as its children. The bus itself knows which
    // process owns each service name; a program that has left meanwhile gives an invalid reply and
    // is passed over.
    for (const AccessibleRef& app : children(registry)) {
        const QDBusReply<uint> owner = m_bus.interface()->servicePid(app.service);
        if (owner.isValid() && qint64(owner.value()) == pid)
            return app;
    }
    return std::nullopt;
}

QString Accessibility::name(const AccessibleRef& object)
{
    return property(object, kAccessible, QStringLiteral("Name")).toString();
}

QString Accessibility::roleName(const AccessibleRef& object)
{
    const QList<QVariant> r = call(object, kAccessible, QStringLiteral("GetRoleName"));
    return r.isEmpty() ? QString() : r.front().toString();
}

QList<AccessibleRef> Accessibility::children(const AccessibleRef& object)
{
    const QList<QVariant> r = call(object, kAccessible, QStringLiteral("GetChildren"));
    if (r.isEmpty())
        return {};
    return qdbus_cast<QList<AccessibleRef>>(r.front().value<QDBusArgument>());
}

QString Accessibility::text(const AccessibleRef& object)
{
    // The arguments are the start and end offsets; -1 as the end means up to the last character.
    const QList<QVariant> r =
        call(object, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {0, -1});
    return r.isEmpty() ? QString() : r.front().toString();
}

QRect Accessibility::extents(const AccessibleRef& object)
{
    // Coordinate type 0 asks for positions relative to the screen. It has to be a uint, since an
    // int would be sent with another D-Bus type.
    const QList<QVariant> r =
        call(object, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"), {uint(0)});
    if (r.isEmpty())
        return {};
    const QDBusArgument arg = r.front().value<QDBusArgument>();
    int x = 0, y = 0, w = 0, h = 0;
    // The four numbers come as one structure, not as four arguments, so they are read out of it by
    // hand in the order sent.
    arg.beginStructure();
    arg >> x >> y >> w >> h;
    arg.endStructure();
    return QRect(x, y, w, h);
}

std::optional<AccessibleRef> Accessibility::find(const AccessibleRef& root,
                                                 const std::function<bool(const AccessibleRef&)>& match)
{
    // A std::function rather than auto, so the lambda can call itself through the captured
    // reference.
    std::function<std::optional<AccessibleRef>(const AccessibleRef&, int)> walk =
        [&](const AccessibleRef& at, int depth) -> std::optional<AccessibleRef> {
        // Ends the recursion even if an object turns up among its own descendants. The root's
        // children are tested at depth 0, so with a limit of 40 objects down to 41 levels below
        // the root are reached. The root itself is not tested.
        if (depth > kMaxDepth)
            return std::nullopt;
        for (const AccessibleRef& child : children(at)) {
            if (match(child))
                return child;
            if (auto found = walk(child, depth + 1))
                return found;
        }
        return std::nullopt;
    };
    return walk(root, 0);
}

std::optional<AccessibleRef> Accessibility::findByRole(const AccessibleRef& root, const QString& role,
                                                       const QString& wantedName)
{
    return find(root, [&](const AccessibleRef& o) {
        // The role is compared first, which saves the request for the name on objects of another
        // role. A null wantedName accepts any name, while an empty but not null one accepts only
        // objects without a name.
        return roleName(o) == role && (wantedName.isNull() || name(o) == wantedName);
    });
}

std::optional<AccessibleRef> Accessibility::findTextField(const AccessibleRef& root)
{
    return find(root, [this](const AccessibleRef& o) {
        const QString role = roleName(o);
        return role == u"text" || role == u"entry";
    });
}

QStringList Accessibility::names(const AccessibleRef& root)
{
    QStringList all;
    // The match refuses each object, so find() never stops early and passes through the whole tree
    // down to its depth limit.
    find(root, [&](const AccessibleRef& o) {
        all << name(o);
        return false;
    });
    return all;
}

QList<QStringList> Accessibility::tableRows(const AccessibleRef& table)
{
    const QString tableInterface = QStringLiteral("org.a11y.atspi.Table");
    // If the object has no table interface, both counts become 0 and the result is empty.
    const int rows = property(table, tableInterface, QStringLiteral("NRows")).toInt();
    const int columns = property(table, tableInterface, QStringLiteral("NColumns")).toInt();
    QList<QStringList> cells;
    for (int r = 0; r < rows; ++r) {
        QStringList row;
        for (int c = 0; c < columns; ++c) {
            const QList<QVariant> cell =
                call(table, tableInterface, QStringLiteral("GetAccessibleAt"), {r, c});
            // A cell that cannot be fetched still adds an empty string, so later cells keep their
            // column number.
            row << (cell.isEmpty() ? QString() : name(refFrom(cell.front())));
        }
        cells << row;
    }
    return cells;
}

QStringList Accessibility::tableColumnTitles(const AccessibleRef& table)
{
    const QString tableInterface = QStringLiteral("org.a11y.atspi.Table");
    const int columns = property(table, tableInterface, QStringLiteral("NColumns")).toInt();
    QStringList titles;
    for (int c = 0; c < columns; ++c) {
        const QList<QVariant> header = call(table, tableInterface, QStringLiteral("GetColumnHeader"), {c});
        titles << (header.isEmpty() ? QString() : name(refFrom(header.front())));
    }
    return titles;
}

} // namespace tervalin::test
