// The programs on a Wayland desktop with Xwayland beside it (sway on a headless
// output, tests/wayland/wayland-session.sh), run twice: once as a native
// Wayland client (SARKOVA_WAYLAND_RUN=native, QT_QPA_PLATFORM=wayland) and once
// as a program started with no platform chosen, which goes through Xwayland
// (SARKOVA_WAYLAND_RUN=xwayland). Keys come as a user's: wtype through the
// compositor's virtual keyboard, xdotool through Xwayland. Where windows are
// is read from the compositor (swaymsg).

#include "DesktopInput.h"
#include "DesktopSession.h"
#include "OpenerDesktop.h"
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
#include "XCapsLock.h"

using namespace tervalin;
using test::xCapsLock;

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

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One key through the compositor's keyboard, as a user presses it.
bool pressKey(const QString& name)
{
    return run(QStringLiteral("wtype"), {QStringLiteral("-s"), QStringLiteral("300"), QStringLiteral("-k"),
                                         name, QStringLiteral("-s"), QStringLiteral("200")});
}

bool swaymsg(const QStringList& command)
{
    return run(QStringLiteral("swaymsg"), command);
}

// A mouse on the headless seat while it lives (tests/wayland/wayland-pointer.cpp);
// sway's own cursor commands move and click it.
class Pointer
{
public:
    Pointer()
    {
        m_holder.start(QStringLiteral(WAYLAND_POINTER), {});
        m_holder.setReadChannel(QProcess::StandardOutput);
    }
    ~Pointer()
    {
        m_holder.closeWriteChannel();
        if (!m_holder.waitForFinished(10000))
            m_holder.kill();
    }
    // Once the compositor lists it among its inputs.
    bool ready()
    {
        return QTest::qWaitFor(
                   [this] { return m_holder.canReadLine() || m_holder.state() == QProcess::NotRunning; },
                   20000) &&
               m_holder.state() == QProcess::Running &&
               QTest::qWaitFor(
                   [] {
                       QByteArray inputs;
                       return run(QStringLiteral("swaymsg"),
                                  {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_inputs")},
                                  &inputs) &&
                              inputs.contains("\"type\": \"pointer\"");
                   },
                   20000);
    }
    bool click(QPoint at)
    {
        return swaymsg({QStringLiteral("seat"), QStringLiteral("-"), QStringLiteral("cursor"),
                        QStringLiteral("set"), QString::number(at.x()), QString::number(at.y())}) &&
               swaymsg({QStringLiteral("seat"), QStringLiteral("-"), QStringLiteral("cursor"),
                        QStringLiteral("press"), QStringLiteral("button1")}) &&
               swaymsg({QStringLiteral("seat"), QStringLiteral("-"), QStringLiteral("cursor"),
                        QStringLiteral("release"), QStringLiteral("button1")});
    }

private:
    QProcess m_holder;
};

// The compositor's windows: each with its title, its place on the output,
// whether it floats and whether it is a native or an Xwayland client.
struct SwayWindow
{
    QString name;
    QString shell;
    QRect rect;
    bool floating = false;
    QPoint content; // where the client's own surface begins, inside its border and title
};

void collect(const QJsonObject& node, bool floating, QList<SwayWindow>& out)
{
    const QString type = node[QLatin1String("type")].toString();
    if ((type == QLatin1String("con") || type == QLatin1String("floating_con")) &&
        node.contains(QLatin1String("shell"))) {
        const QJsonObject r = node[QLatin1String("rect")].toObject();
        const QJsonObject inner = node[QLatin1String("window_rect")].toObject();
        const QPoint at(r[QLatin1String("x")].toInt(), r[QLatin1String("y")].toInt());
        out.push_back(
            {node[QLatin1String("name")].toString(), node[QLatin1String("shell")].toString(),
             QRect(at, QSize(r[QLatin1String("width")].toInt(), r[QLatin1String("height")].toInt())),
             floating || type == QLatin1String("floating_con"),
             at + QPoint(inner[QLatin1String("x")].toInt(), inner[QLatin1String("y")].toInt())});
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
    void aboutWindowByMouseAndKeys();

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
        qPrintable(
            QStringLiteral("the barcode field holds \"%1\", focus on %2, active %3, rows %4")
                .arg(w().Edit1->text())
                .arg(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                 : QStringLiteral("nothing"))
                .arg(w().isActiveWindow())
                .arg(priceDatabase(w()).QLOAD->isOpen() ? priceDatabase(w()).QLOAD->recordCount() : -1)),
        20000);
    QCOMPARE(w().Edit1->text(), QStringLiteral("8699514010026"));
    QTRY_COMPARE(priceDatabase(w()).QLOAD->isOpen() ? priceDatabase(w()).QLOAD->recordCount() : 0, 4);
    QCOMPARE(w().DBLCSTOK->text(), QStringLiteral("ATOLİPRA 20 MG 30 FİLM TABLET"));
    // Caps Lock cannot be held here, natively or through Xwayland (where the
    // compositor's keys keep their case, tests/test_xwayland_keys.cpp): the
    // status line says so, in the same words.
    QVERIFY(w().LCapsLockNote->isVisible());
    QCOMPARE(w().LCapsLockNote->text(),
             QStringLiteral("Bu masaüstünde Caps Lock açık tutulamıyor: büyük/küçük harfi barkod "
                            "okuyucunun kendi Caps Lock ayarı belirler."));
    // Through Xwayland the program leaves Xwayland's Caps Lock as it was.
    if (!native())
        QVERIFY(!xCapsLock());
}

// The warning, the about window and the preview belong to the main window, so
// the compositor floats them over it, natively and through Xwayland; the
// preview is a usable size even where the compositor does not maximise it.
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
            QTRY_VERIFY(priceDatabase(w()).QLOAD->recordCount() > 0);
            w().BPrint->click();
        };
    }
    bool checked = false;
    whileShown(find, [&](QWidget* dialog) {
        checked = true;
        QCOMPARE(dialog->windowHandle()->transientParent(), w().windowHandle());
        // Floating over the main window, which keeps the whole output (a
        // tiled one would take half of it, under the main window's minimum).
        std::optional<SwayWindow> main, box;
        QTRY_VERIFY((main = swayWindow(w().windowTitle())) && (box = swayWindow(dialog->windowTitle())));
        QVERIFY2(box->floating, qPrintable(QStringLiteral("%1 is tiled").arg(which)));
        QVERIFY(!main->floating);
        QVERIFY2(main->rect.width() >= w().minimumWidth(),
                 qPrintable(QStringLiteral("the main window is %1 px wide, its minimum %2")
                                .arg(main->rect.width())
                                .arg(w().minimumWidth())));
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

// The about window as a user meets it, with the compositor's mouse and
// keyboard: its links hand the web and mail addresses to the desktop's real
// xdg-open (private XDG folders, a recording program registered for both), Esc
// leaves it open, Enter closes it.
void TestWayland::aboutWindowByMouseAndKeys()
{
    Pointer pointer;
    QVERIFY2(pointer.ready(), "the compositor shows no pointer: wayland-pointer did not come up");
    QTemporaryDir base;
    const QString log = base.filePath(QStringLiteral("opened.log"));
    bool visited = false;
    whileShown([] { return shown<TAboutBox>(); },
               [&](QWidget* window) {
                   auto* box = static_cast<TAboutBox*>(window);
                   std::optional<SwayWindow> placed;
                   QTRY_VERIFY((placed = swayWindow(box->windowTitle())).has_value());
                   const QMargins frame =
                       box->windowHandle()->frameMargins(); // drawn by the client, if it draws any
                   const auto onScreen = [&](QWidget* part) {
                       return placed->content + QPoint(frame.left(), frame.top()) +
                              part->mapTo(box, part->rect().center());
                   };
                   {
                       const sarkova::test::OpenerDesktop desktop(
                           base.path(), QStringLiteral("printf '%s\\n' \"$*\" >> '%1'").arg(log), true, true);
                       QVERIFY(pointer.click(onScreen(box->Label7)));
                       QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log), 15000);
                       QVERIFY(pointer.click(onScreen(box->Label5)));
                       QTRY_COMPARE_WITH_TIMEOUT(readAll(log).count('\n'), 2, 15000);
                   }
                   QCOMPARE(readAll(log),
                            QByteArray("http://www.sarkova.example\nmailto:destek@sarkova.example\n"));
                   QVERIFY(box->isVisible());

                   test::KeyCounter escapes(Qt::Key_Escape);
                   QVERIFY(pressKey(QStringLiteral("Escape")));
                   QTRY_COMPARE(escapes.releases, 1);
                   QVERIFY(box->isVisible());
                   QVERIFY(pressKey(QStringLiteral("Return")));
                   QTRY_VERIFY(!box->isVisible());
                   QCOMPARE(box->result(), int(QDialog::Accepted));
                   visited = true;
               });
    w().RxSpeedButton1->click();
    QVERIFY(visited);
    QVERIFY(AboutBox == nullptr);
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
