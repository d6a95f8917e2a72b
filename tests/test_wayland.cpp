// The programs on a Wayland desktop with Xwayland beside it (sway on a headless
// output, tests/wayland/wayland-session.sh), run twice: once as a native
// Wayland client (SARKOVA_WAYLAND_RUN=native, QT_QPA_PLATFORM=wayland) and once
// as a program started with no platform chosen, which goes through Xwayland
// (SARKOVA_WAYLAND_RUN=xwayland). Keys come as a user's: wtype through the
// compositor's virtual keyboard, xdotool through Xwayland. Where windows are
// is read from the compositor (swaymsg).

#include "DesktopSession.h"
#include "TestSupport.h"
#include "UnitAbout.h"
#include "UnitGenel.h"
#include "UnitMenu.h"
#include "db/Query.h"
#include "preview/PreviewWindow.h"
#include "widgets/LookupCombo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <optional>

// X11 last: its macros clash with Qt's headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

using namespace tervalin;

namespace {

bool native()
{
    return qEnvironmentVariable("SARKOVA_WAYLAND_RUN") == QLatin1String("native");
}

bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted())
        return false;
    if (!QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, 30000))
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A scanner's keys, the code and then Enter in one stream, as a user's keys
// come: through the compositor on Wayland, through the X server under
// Xwayland. wtype gives the compositor its keymap first: a moment's pause lets
// the program take it before the first key, and one after the last before
// the virtual keyboard goes away.
bool scan(const QString& code)
{
    if (native())
        return run(QStringLiteral("wtype"),
                   {QStringLiteral("-s"), QStringLiteral("500"), QStringLiteral("-d"), QStringLiteral("10"),
                    code, QStringLiteral("-k"), QStringLiteral("Return"), QStringLiteral("-s"),
                    QStringLiteral("300")});
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), code}) &&
           run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
}

// The compositor's windows: each with its title, its place on the output,
// whether it floats and whether it is a native or an Xwayland client.
struct SwayWindow
{
    QString name;
    QString shell;
    QRect rect;
    bool floating = false;
};

void collect(const QJsonObject& node, bool floating, QList<SwayWindow>& out)
{
    const QString type = node[QLatin1String("type")].toString();
    if ((type == QLatin1String("con") || type == QLatin1String("floating_con")) &&
        node.contains(QLatin1String("shell"))) {
        const QJsonObject r = node[QLatin1String("rect")].toObject();
        out.push_back({node[QLatin1String("name")].toString(), node[QLatin1String("shell")].toString(),
                       QRect(r[QLatin1String("x")].toInt(), r[QLatin1String("y")].toInt(),
                             r[QLatin1String("width")].toInt(), r[QLatin1String("height")].toInt()),
                       floating || type == QLatin1String("floating_con")});
    }
    for (const QJsonValue v : node[QLatin1String("nodes")].toArray())
        collect(v.toObject(), floating, out);
    for (const QJsonValue v : node[QLatin1String("floating_nodes")].toArray())
        collect(v.toObject(), true, out);
}

QList<SwayWindow> swayWindows()
{
    QByteArray tree;
    QList<SwayWindow> out;
    if (run(QStringLiteral("swaymsg"),
            {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")}, &tree))
        collect(QJsonDocument::fromJson(tree).object(), false, out);
    return out;
}

std::optional<SwayWindow> swayWindow(const QString& title)
{
    for (const SwayWindow& w : swayWindows())
        if (w.name == title)
            return w;
    return std::nullopt;
}

// Runs `script` on the modal window that `find` gives once it is shown,
// inside the loop that shows it; the window is closed afterwards in any case.
void whileShown(std::function<QWidget*()> find, std::function<void(QWidget*)> script)
{
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, find, script, limit = QDeadlineTimer(30000)] {
        QWidget* w = find();
        if (!w && !limit.hasExpired())
            return;
        poll->stop();
        poll->deleteLater();
        if (!w) {
            QTest::qFail("the window never showed", __FILE__, __LINE__);
            return;
        }
        script(w);
        w->close();
    });
    poll->start();
}

template <class T> QWidget* shown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<T*>(w) && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed())
            return w;
    return nullptr;
}

bool xCapsLock()
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    XkbStateRec state{};
    XkbGetState(dpy, XkbUseCoreKbd, &state);
    XCloseDisplay(dpy);
    return (state.locked_mods & LockMask) != 0;
}

} // namespace

class TestWayland : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void platformFollowsTheDesktop();
    void scanListsTheGroup();
    void dialogsOverTheirWindow_data();
    void dialogsOverTheirWindow();
    void programsStartedAsUsersStartThem_data();
    void programsStartedAsUsersStartThem();

private:
    TFrmMenu& w() { return *m_window; }

    std::unique_ptr<test::DatabaseCopy> m_db;
    std::unique_ptr<TFrmMenu> m_window;
};

void TestWayland::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("SWAYSOCK"), "runs inside tests/wayland/wayland-session.sh");
}

void TestWayland::init()
{
    m_db = std::make_unique<test::DatabaseCopy>();
    m_window = test::openMainWindow(m_db->settings());
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_VERIFY(swayWindow(w().windowTitle()).has_value());
}

void TestWayland::cleanup()
{
    m_window.reset();
    FrmMenu = nullptr;
    m_db.reset();
}

// With both WAYLAND_DISPLAY and DISPLAY set and no platform chosen, the
// program goes through Xwayland; a user's choice of Wayland stands.
void TestWayland::platformFollowsTheDesktop()
{
    QCOMPARE(QGuiApplication::platformName(), native() ? QStringLiteral("wayland") : QStringLiteral("xcb"));
    QCOMPARE(swayWindow(w().windowTitle())->shell,
             native() ? QStringLiteral("xdg_shell") : QStringLiteral("xwayland"));
}

void TestWayland::scanListsTheGroup()
{
    QTRY_VERIFY(w().Edit1->hasFocus());
    QVERIFY(scan(QStringLiteral("8699514010026")));
    QTRY_VERIFY2_WITH_TIMEOUT(
        w().DBLCSTOK->hasFocus(),
        qPrintable(QStringLiteral("the barcode field holds \"%1\", focus on %2, active %3, rows %4")
                       .arg(w().Edit1->text())
                       .arg(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                        : QStringLiteral("nothing"))
                       .arg(w().isActiveWindow())
                       .arg(w().QLOAD->isOpen() ? w().QLOAD->recordCount() : -1)),
        20000);
    QCOMPARE(w().Edit1->text(), QStringLiteral("8699514010026"));
    QTRY_COMPARE(w().QLOAD->isOpen() ? w().QLOAD->recordCount() : 0, 4);
    QCOMPARE(w().DBLCSTOK->text(), QStringLiteral("ATOLİPRA 20 MG 30 FİLM TABLET"));
    if (native()) {
        // Caps Lock cannot be held here: the status line says so.
        QVERIFY(w().LCapsLockNote->isVisible());
        QVERIFY(w().LCapsLockNote->text().startsWith(
            QStringLiteral("Bu masaüstünde Caps Lock açık tutulamıyor")));
    } else {
        // Through Xwayland it is held on, and nothing needs saying.
        QTRY_VERIFY(xCapsLock());
        QVERIFY(w().LCapsLockNote->isHidden());
    }
}

// The warning, the about window and the preview belong to the main window, so
// the compositor shows them over it; the preview is a usable size even where
// the compositor does not maximise it.
void TestWayland::dialogsOverTheirWindow_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("warning") << "warning";
    QTest::newRow("about window") << "about";
    QTest::newRow("preview") << "preview";
}

void TestWayland::dialogsOverTheirWindow()
{
    QFETCH(QString, which);
    std::function<QWidget*()> find;
    std::function<void()> open;
    if (which == QLatin1String("warning")) {
        find = [] { return shown<QMessageBox>(); };
        open = [this] { QVERIFY(scan(QStringLiteral("1234"))); };
    } else if (which == QLatin1String("about")) {
        find = [] { return shown<TAboutBox>(); };
        open = [this] { w().RxSpeedButton1->click(); };
    } else {
        find = [] { return shown<report::PreviewWindow>(); };
        open = [this] {
            w().DBLCSTOK->setValue(4);
            QTRY_VERIFY(w().QLOAD->recordCount() > 0);
            w().BPrint->click();
        };
    }
    bool checked = false;
    whileShown(find, [&](QWidget* dialog) {
        checked = true;
        QCOMPARE(dialog->windowHandle()->transientParent(), w().windowHandle());
        // sway may tile an X11 window that has a parent but is no dialog; on
        // Wayland it floats every window with a parent.
        if (which == QLatin1String("preview") && !native())
            return;
        std::optional<SwayWindow> main, box;
        QTRY_VERIFY((main = swayWindow(w().windowTitle())) && (box = swayWindow(dialog->windowTitle())));
        QVERIFY(box->floating);
        QVERIFY2(main->rect.contains(box->rect.center()),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4×%5, the main window at %6,%7 %8×%9")
                                .arg(which)
                                .arg(box->rect.x())
                                .arg(box->rect.y())
                                .arg(box->rect.width())
                                .arg(box->rect.height())
                                .arg(main->rect.x())
                                .arg(main->rect.y())
                                .arg(main->rect.width())
                                .arg(main->rect.height())));
        if (which == QLatin1String("preview"))
            QVERIFY(box->rect.width() >= 800 && box->rect.height() >= 600);
    });
    open();
    QTRY_VERIFY(checked);
}

// The programs themselves, started as a user starts them on this desktop:
// through Xwayland while an X display answers, natively without one.
void TestWayland::programsStartedAsUsersStartThem_data()
{
    QTest::addColumn<QString>("binary");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("withX");
    QTest::newRow("Tervalin, X display") << TERVALIN_BINARY << "Tervalin Fiyat Kontrolü" << true;
    QTest::newRow("Pimbaro, X display") << PIMBARO_BINARY << "Sarkova Dorvanel Programı-Pimbaro" << true;
    QTest::newRow("Tervalin, no X display") << TERVALIN_BINARY << "Tervalin Fiyat Kontrolü" << false;
}

void TestWayland::programsStartedAsUsersStartThem()
{
    QFETCH(QString, binary);
    QFETCH(QString, title);
    QFETCH(bool, withX);
    if (native())
        QSKIP("once is enough: run in the Xwayland pass");
    m_window.reset(); // its title is the program's
    FrmMenu = nullptr;
    QTemporaryDir home;
    QSettings store(home.filePath(QStringLiteral("config/Sarkova/Tervalin.conf")), QSettings::IniFormat);
    store.setValue(QStringLiteral("Database/Name"), m_db->path());
    store.sync();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (!withX)
        env.remove(QStringLiteral("DISPLAY"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(binary);
    QVERIFY(program.waitForStarted());
    std::optional<SwayWindow> window;
    QTRY_VERIFY_WITH_TIMEOUT((window = swayWindow(title)).has_value(), 20000);
    QCOMPARE(window->shell, withX ? QStringLiteral("xwayland") : QStringLiteral("xdg_shell"));
    program.terminate();
    if (!program.waitForFinished(15000)) {
        program.kill();
        program.waitForFinished();
    }
}

int main(int argc, char** argv)
{
    // The native pass chooses Wayland as a user can; the Xwayland pass leaves
    // the choice to the program.
    if (native())
        qputenv("QT_QPA_PLATFORM", "wayland");
    else
        qunsetenv("QT_QPA_PLATFORM");
    sarkova::DesktopSession desktop;
    TApplication app(argc, argv);
    desktop.applicationMade();
    TApplication::setTitle(QStringLiteral("Tervalin Fiyat Kontrolü"));
    db::prepareClientLibrary();
    TestWayland test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_wayland.moc"
