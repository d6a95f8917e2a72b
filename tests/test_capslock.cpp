// Caps Lock against a real X server (run under Xvfb): the window switches it
// back on when it is activated from another window of the program and when
// Caps Lock is pressed in it; the preview's file dialogs switch it off, so a
// typed file name keeps its case.

#include "DesktopInput.h"
#include "ReportTestData.h"
#include "TestSupport.h"
#include "UnitGenel.h"
#include "UnitMenu.h"
#include "preview/PreviewWindow.h"
#include "report/ReportFile.h"

#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QtTest>

// X11 last: its macros clash with Qt's headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

using namespace tervalin;

namespace {

// A client of its own, like another program on the desktop.
class OutsideClient
{
public:
    OutsideClient() : m_dpy(XOpenDisplay(nullptr)) {}
    ~OutsideClient()
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }
    bool ok() const { return m_dpy != nullptr; }
    bool capsLock()
    {
        XkbStateRec state{};
        XkbGetState(m_dpy, XkbUseCoreKbd, &state);
        return (state.locked_mods & LockMask) != 0;
    }
    void setCapsLock(bool on)
    {
        XkbLockModifiers(m_dpy, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
        XSync(m_dpy, False);
    }

private:
    Display* m_dpy;
};

} // namespace

// The main window on a database that is not there: its start-up error is
// recorded, and Caps Lock is all that matters here.
std::unique_ptr<TFrmMenu> openWithoutDatabase()
{
    db::ConnectionSettings nowhere;
    nowhere.databaseName = QStringLiteral("/nonexistent/price.fdb");
    nowhere.userName = QStringLiteral("SYSDBA");
    nowhere.characterSet = QStringLiteral("WIN1254");
    return test::openMainWindow(nowhere);
}

// Xlib's event names are macros.
#undef KeyRelease

// Counts the Caps Lock key's releases that reach the program.
struct CapsLockReleases : QObject
{
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_CapsLock &&
            !static_cast<QKeyEvent*>(event)->isAutoRepeat())
            ++count;
        return false;
    }
};

class TestCapsLock : public QObject
{
    Q_OBJECT
private slots:
    void heldOnWithTheRealServer();
    void fileDialogsOfThePreviewTakeTheCaseTyped();
};

void TestCapsLock::heldOnWithTheRealServer()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    OutsideClient outside;
    QVERIFY(outside.ok());
    outside.setCapsLock(false);

    test::MessageRecorder messages;
    auto window = openWithoutDatabase();
    QTRY_VERIFY(window->isActiveWindow());
    QTRY_VERIFY(outside.capsLock()); // the first activation

    // Switched off from outside: it stays off until the window is activated
    // from another window of the program.
    outside.setCapsLock(false);
    QTRY_VERIFY(!outside.capsLock());
    // Nothing in the program switches it on while the window just stays
    // active: a key typed after the switch has come and gone (the program
    // had the news of the switch before it), and it is still off.
    test::KeyCounter shifts(Qt::Key_Shift);
    QVERIFY(test::xdotool({QStringLiteral("key"), QStringLiteral("shift")}));
    QTRY_VERIFY(shifts.releases > 0);
    QVERIFY(!outside.capsLock());
    {
        QDialog other;
        other.show();
        other.activateWindow();
        QTRY_VERIFY(other.isActiveWindow());
    }
    window->activateWindow();
    QTRY_VERIFY(window->isActiveWindow());
    QTRY_VERIFY(outside.capsLock());

    // Pressed in the window: switched straight back on once the key is up.
    CapsLockReleases releases;
    qApp->installEventFilter(&releases);
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Caps_Lock")});
    QTRY_VERIFY(releases.count > 0);
    qApp->removeEventFilter(&releases);
    QTRY_VERIFY(outside.capsLock());
    window.reset();
    FrmMenu = nullptr;
}

// Caps Lock held on for the scanner; the user saves the preview's report
// under a name typed in lower case on the real file dialog.
void TestCapsLock::fileDialogsOfThePreviewTakeTheCaseTyped()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    OutsideClient outside;
    QVERIFY(outside.ok());
    outside.setCapsLock(false);
    test::MessageRecorder messages;
    auto window = openWithoutDatabase();
    QTRY_VERIFY(outside.capsLock());

    // The file dialog opens in the working folder.
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    test::TableData data;
    data.addRows(3);
    auto owned = std::make_unique<report::PreviewWindow>(report::compose(report::equivalentsReport(), data),
                                                         nullptr, window.get());
    report::PreviewWindow& preview = *owned;
    preview.show();
    preview.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&preview));
    QVERIFY(outside.capsLock());

    // Once the dialog's name field has the keyboard, the user types.
    bool capsWhileOpen = true;
    bool typed = false;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isActiveWindow() || !qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            return;
        poll.stop();
        capsWhileOpen = outside.capsLock();
        // On its own: the dialog's event loop runs meanwhile.
        typed = QProcess::startDetached(
            QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("xdotool type --delay 30 rapor && "
                                                                        "xdotool key Return")});
    });
    poll.start();
    QTimer::singleShot(0, &preview, [&] { preview.saveAction()->trigger(); });
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dir.filePath(QStringLiteral("rapor.frp"))), 30000);
    QVERIFY(typed);
    QVERIFY(!capsWhileOpen);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("rapor.frp")});
    QCOMPARE(report::loadReport(dir.filePath(QStringLiteral("rapor.frp"))), preview.report());
    QDir::setCurrent(before);

    // Back in the main window, Caps Lock is on again.
    owned.reset();
    window->activateWindow();
    QTRY_VERIFY(window->isActiveWindow());
    QTRY_VERIFY(outside.capsLock());
    for (const auto& m : messages.messages) // only the database that is not there, at start
        QVERIFY2(m.text.contains(QStringLiteral("/nonexistent/price.fdb")), qPrintable(m.text));
    window.reset();
    FrmMenu = nullptr;
}

TERVALIN_GUI_TEST_MAIN(TestCapsLock)
#include "test_capslock.moc"
