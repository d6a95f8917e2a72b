// The main window on a real X server with a window manager, driven by real
// key and pointer events (XTest through xdotool) against a real embedded price
// database: Caps Lock held on, the keyboard handed back after the about window
// and the preview, keys with the drop-down's list open, the grid's colours as
// painted, and what the grid and the drop-down refuse.

#include "DesktopInput.h"
#include "DesktopWindows.h"
#include "TestSupport.h"
#include "UnitAbout.h"
#include "UnitGenel.h"
#include "UnitMenu.h"
#include "db/Query.h"
#include "preview/PreviewWindow.h"
#include "widgets/DataGrid.h"
#include "widgets/LookupCombo.h"

#include <QClipboard>
#include <QHeaderView>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <QWindow>

#include <functional>

using namespace tervalin;

namespace {

// Runs `script` once `find` gives an active window, inside the modal loop that
// shows it; a script that fails closes the window so the loop ends.
void whenActive(std::function<QWidget*()> find, std::function<void(QWidget*)> script)
{
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, find, script, limit = QDeadlineTimer(30000)] {
        QWidget* w = find();
        if (limit.hasExpired() && w) {
            // Never became active: the test fails, and the loop must end.
            poll->stop();
            poll->deleteLater();
            QTest::qFail("the window never became active", __FILE__, __LINE__);
            w->close();
            return;
        }
        if (!w || !w->isActiveWindow())
            return;
        poll->stop();
        poll->deleteLater();
        script(w);
        if (QTest::currentTestFailed() && w->isVisible())
            w->close();
    });
    poll->start();
}

QWidget* visiblePreview()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<report::PreviewWindow*>(w) && w->isVisible())
            return w;
    return nullptr;
}

QString winId(const QWidget* w)
{
    return QString::number(w->winId());
}

// Pixels of a grid row as the X server shows them.
QImage rowOnScreen(DataGrid* grid, int row)
{
    QRect r = grid->visualRect(grid->model()->index(row, 0));
    for (int c = 1; c < grid->model()->columnCount(); ++c)
        r |= grid->visualRect(grid->model()->index(row, c));
    r.adjust(1, 1, -1, -1); // inside the grid lines
    const QPoint at = grid->viewport()->mapTo(grid->window(), r.topLeft());
    return grid->screen()
        ->grabWindow(grid->window()->winId(), at.x(), at.y(), r.width(), r.height())
        .toImage();
}

int countPixels(const QImage& image, const std::function<bool(QColor)>& wanted)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += wanted(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 40;
}

bool isRed(QColor c)
{
    return c.red() > 180 && c.green() < 90 && c.blue() < 90;
}

bool isBlue(QColor c)
{
    return c.blue() > 180 && c.red() < 90 && c.green() < 90;
}

} // namespace

class TestDesktop : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void capsLockHeldOnThroughPresses_data();
    void capsLockHeldOnThroughPresses();
    void keyboardComesBackAfterAboutOrPreview_data();
    void keyboardComesBackAfterAboutOrPreview();
    void windowsNameTheMainWindow_data();
    void windowsNameTheMainWindow();
    void f6WithTheListOpen();
    void gridKeepsRowColoursWithoutTheFocus();
    void tabStaysInTheGrid_data();
    void tabStaysInTheGrid();
    void lettersDoNotSearchTheGrid();
    void nothingPastesIntoTheDropDown();
    void listShowsSevenWholeRows();
    void altTabWithTheListOpen();

private:
    TFrmMenu& w() { return *m_window; }
    void key(const QString& name);
    void scan(const QString& barcode);
    void focusGridFromDropDown();

    std::unique_ptr<test::OutsideClient> m_outside;
    std::unique_ptr<test::DatabaseCopy> m_db;
    std::unique_ptr<test::MessageRecorder> m_messages;
    std::unique_ptr<TFrmMenu> m_window;
    int m_loads = 0;
};

void TestDesktop::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_outside = std::make_unique<test::OutsideClient>();
    QVERIFY(m_outside->ok());
}

void TestDesktop::init()
{
    m_outside->setCapsLock(false);
    m_db = std::make_unique<test::DatabaseCopy>();
    m_messages = std::make_unique<test::MessageRecorder>();
    m_window = test::openMainWindow(m_db->settings());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_loads = 0;
    connect(priceDatabase(w()).QLOAD, &db::Query::opened, this, [this] { ++m_loads; });
    QTRY_VERIFY(w().Edit1->hasFocus());
    QTRY_VERIFY(m_outside->capsLock()); // switched on at the first activation
}

void TestDesktop::cleanup()
{
    m_window.reset();
    FrmMenu = nullptr;
    m_messages.reset();
    m_db.reset();
}

// One key pressed and released, and handled by the program.
void TestDesktop::key(const QString& name)
{
    QVERIFY(test::xdotool({QStringLiteral("key"), name}));
}

// A scanner reading a barcode into the barcode field, ending with Tab.
void TestDesktop::scan(const QString& barcode)
{
    const int loads = m_loads;
    key(QStringLiteral("F6"));
    QTRY_VERIFY(w().Edit1->hasFocus() && w().Edit1->text().isEmpty());
    QVERIFY(
        test::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), barcode}));
    QTRY_COMPARE(w().Edit1->text(), barcode);
    key(QStringLiteral("Tab"));
    QTRY_VERIFY(w().DBLCSTOK->hasFocus());
    QTRY_COMPARE(m_loads, loads + 1);
}

void TestDesktop::focusGridFromDropDown()
{
    QVERIFY(w().DBLCSTOK->hasFocus());
    key(QStringLiteral("Down"));
    QTRY_VERIFY(w().DAOGrid1->hasFocus());
}

void TestDesktop::capsLockHeldOnThroughPresses_data()
{
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<bool>("listOpen");
    for (int ms : {10, 30, 80, 150}) {
        QTest::addRow("%d ms, barcode field", ms) << ms << false;
        QTest::addRow("%d ms, drop-down's list open", ms) << ms << true;
    }
}

void TestDesktop::capsLockHeldOnThroughPresses()
{
    QFETCH(int, holdMs);
    QFETCH(bool, listOpen);
    if (listOpen) {
        w().DBLCSTOK->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(w().DBLCSTOK->hasFocus());
        key(QStringLiteral("F4"));
        QTRY_VERIFY(w().DBLCSTOK->isListOpen());
    }
    // Pressed while on: X switches it off when the key comes up; every press
    // must end with it on, whatever the length of the press.
    test::KeyCounter counter(Qt::Key_CapsLock);
    for (int press = 1; press <= 6; ++press) {
        QVERIFY(m_outside->capsLock());
        QVERIFY(test::holdKey(QStringLiteral("Caps_Lock"), holdMs));
        QTRY_COMPARE(counter.releases, press);
        QTRY_VERIFY2(m_outside->capsLock(), qPrintable(QStringLiteral("off after press %1").arg(press)));
    }
    QCOMPARE(w().DBLCSTOK->isListOpen(), listOpen);
}

void TestDesktop::keyboardComesBackAfterAboutOrPreview_data()
{
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QString>("closeKey");
    QTest::newRow("about window, closed with Enter") << false << "Return";
    QTest::newRow("preview, closed with Esc") << true << "Escape";
}

void TestDesktop::keyboardComesBackAfterAboutOrPreview()
{
    QFETCH(bool, preview);
    QFETCH(QString, closeKey);
    // Another application on the desktop.
    QProcess other;
    other.start(QStringLiteral("xmessage"), {QStringLiteral("-title"), QStringLiteral("BaskaProgram"),
                                             QStringLiteral("Başka bir program")});
    QVERIFY(other.waitForStarted());
    auto stopOther = qScopeGuard([&other] {
        other.kill();
        other.waitForFinished();
    });
    QString otherId;
    QVERIFY(test::xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                           QStringLiteral("^BaskaProgram$")},
                          &otherId));
    otherId = otherId.section(u'\n', 0, 0);
    QVERIFY(!otherId.isEmpty());

    w().activateWindow();
    QTRY_VERIFY(w().isActiveWindow());
    scan(QStringLiteral("8699514010026"));
    w().Edit1->setFocus(Qt::OtherFocusReason);
    w().Edit1->clear();
    QTRY_VERIFY(m_outside->capsLock());

    bool visited = false;
    whenActive(
        preview ? std::function<QWidget*()>(visiblePreview) : [] { return static_cast<QWidget*>(AboutBox); },
        [&](QWidget* dialog) {
            // It belongs to the main window.
            QCOMPARE(dialog->windowHandle()->transientParent(), w().windowHandle());
            if (!preview)
                QCOMPARE(dialog->parentWidget(), &w());
            // The user goes to the other application, switches Caps Lock
            // off there, comes back and closes the window.
            // A window just shown may still be asking for the keyboard
            // (the preview opens maximised): the user clicks again.
            bool away = false;
            for (int attempt = 0; attempt < 5 && !away; ++attempt) {
                QVERIFY(test::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), otherId}));
                away = QTest::qWaitFor([] { return !QApplication::activeWindow(); }, 2000);
            }
            QVERIFY(away);
            m_outside->setCapsLock(false);
            QVERIFY(
                test::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), winId(dialog)}));
            QTRY_VERIFY(dialog->isActiveWindow());
            visited = true;
            QVERIFY(test::xdotool({QStringLiteral("key"), closeKey}));
        });
    if (preview)
        w().BPrintClick();
    else
        w().RxSpeedButton1Click();
    QVERIFY(visited);
    QVERIFY(!AboutBox && !visiblePreview());

    // The main window has the keyboard again and FormActivate ran: Caps Lock
    // is back on, and the scanner's digits reach the barcode field.
    QTRY_VERIFY(w().isActiveWindow());
    QTRY_VERIFY(m_outside->capsLock());
    QVERIFY(w().Edit1->hasFocus());
    // The X server's keyboard focus too (Qt may count the window active a
    // moment before the window manager has moved it).
    const auto xFocus = [] {
        QString id;
        return test::xdotool({QStringLiteral("getwindowfocus")}, &id) ? id : QString();
    };
    QTRY_COMPARE(xFocus(), winId(&w()));
    QVERIFY(test::xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), QStringLiteral("869")}));
    QTRY_COMPARE(w().Edit1->text(), QStringLiteral("869"));
}

// The windows opened from the main window name it in WM_TRANSIENT_FOR, as
// the X server has it: the window manager keeps them over it, and a tiling
// one (sway through Xwayland) floats them there instead of tiling them beside.
void TestDesktop::windowsNameTheMainWindow_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("preview (F10)") << "preview";
    QTest::newRow("about window") << "about";
    QTest::newRow("warning box") << "warning";
}

void TestDesktop::windowsNameTheMainWindow()
{
    QFETCH(QString, which);
    std::function<QWidget*()> find;
    if (which == QLatin1String("preview")) {
        scan(QStringLiteral("8699514010026"));
        find = visiblePreview;
    } else if (which == QLatin1String("about")) {
        find = [] { return static_cast<QWidget*>(AboutBox); };
    } else {
        m_messages.reset(); // the real box
        find = [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); };
    }
    std::optional<quint64> owner;
    whenActive(find, [&](QWidget* window) {
        const quint64 main = w().winId();
        // (the owner read below is what the test compares)
        static_cast<void>(QTest::qWaitFor([&] { return test::transientFor(window->winId()) == main; }, 5000));
        owner = test::transientFor(window->winId());
        window->close();
    });
    if (which == QLatin1String("preview")) {
        key(QStringLiteral("F10"));
    } else if (which == QLatin1String("about")) {
        w().RxSpeedButton1Click();
    } else {
        key(QStringLiteral("F6"));
        QTRY_VERIFY(w().Edit1->hasFocus());
        QVERIFY(test::xdotool({QStringLiteral("type"), QStringLiteral("1234")}));
        QTRY_COMPARE(w().Edit1->text(), QStringLiteral("1234"));
        key(QStringLiteral("Return"));
    }
    QTRY_VERIFY_WITH_TIMEOUT(owner.has_value(), 30000);
    QCOMPARE(*owner, quint64(w().winId()));
}

void TestDesktop::f6WithTheListOpen()
{
    scan(QStringLiteral("8699000000073"));
    const int rows = priceDatabase(w()).QLOAD->recordCount();
    key(QStringLiteral("F4"));
    QTRY_VERIFY(w().DBLCSTOK->isListOpen());
    // Esc, Enter, Up and Down belong to the list: Down moves in it, Esc closes
    // only the list.
    const int listRow = w().DBLCSTOK->listView()->currentIndex().row();
    key(QStringLiteral("Down"));
    QTRY_COMPARE(w().DBLCSTOK->listView()->currentIndex().row(), listRow + 1);
    key(QStringLiteral("Escape"));
    QTRY_VERIFY(!w().DBLCSTOK->isListOpen());
    QVERIFY(w().isVisible());
    QTRY_VERIFY(w().DBLCSTOK->hasFocus());

    // F6 is the window's: the list closes, the barcode field is emptied and
    // focused, the rows stay.
    key(QStringLiteral("F4"));
    QTRY_VERIFY(w().DBLCSTOK->isListOpen());
    key(QStringLiteral("F6"));
    QTRY_VERIFY(!w().DBLCSTOK->isListOpen());
    QTRY_VERIFY(w().Edit1->hasFocus());
    QCOMPARE(w().Edit1->text(), QString());
    QCOMPARE(priceDatabase(w()).QLOAD->recordCount(), rows);
    QTRY_VERIFY(w().isActiveWindow());
}

void TestDesktop::gridKeepsRowColoursWithoutTheFocus()
{
    DataGrid* grid = w().DAOGrid1;
    const QColor selection = grid->palette().color(QPalette::Active, QPalette::Highlight);
    const QColor inactiveSelection = grid->palette().color(QPalette::Inactive, QPalette::Highlight);
    const auto selected = [&](QColor c) { return near(c, selection) || near(c, inactiveSelection); };

    // Right after a scan the focus is in the drop-down: the current first row
    // (empty difference) is blue, not in the selection colours.
    scan(QStringLiteral("8699000000073"));
    QCOMPARE(priceDatabase(w()).QLOAD->recNo(), 1);
    QImage row;
    QTRY_VERIFY((row = rowOnScreen(grid, 0), countPixels(row, isBlue) > 0));
    QCOMPARE(countPixels(row, selected), 0);

    // The last row (difference 0,01) is red; made current in the grid and
    // left with F6, it stays red.
    focusGridFromDropDown();
    const int last = priceDatabase(w()).QLOAD->recordCount() - 1;
    for (int i = 0; i < last; ++i)
        key(QStringLiteral("Down"));
    QTRY_COMPARE(priceDatabase(w()).QLOAD->currentRow(), last);
    // With the focus the current row is in the selection colours.
    QTRY_VERIFY(countPixels(rowOnScreen(grid, last), selected) > 0);
    key(QStringLiteral("F6"));
    QTRY_VERIFY(w().Edit1->hasFocus());
    QCOMPARE(priceDatabase(w()).QLOAD->currentRow(), last);
    QTRY_VERIFY((row = rowOnScreen(grid, last), countPixels(row, isRed) > 0));
    QCOMPARE(countPixels(row, selected), 0);
}

void TestDesktop::tabStaysInTheGrid_data()
{
    QTest::addColumn<bool>("rows");
    QTest::newRow("no rows") << false;
    QTest::newRow("rows") << true;
}

void TestDesktop::tabStaysInTheGrid()
{
    QFETCH(bool, rows);
    if (rows) {
        scan(QStringLiteral("8699000000073"));
        focusGridFromDropDown();
    } else {
        QCOMPARE(w().DAOGrid1->model()->rowCount(), 0);
        key(QStringLiteral("Tab"));
        QTRY_VERIFY(w().DBLCSTOK->hasFocus());
        key(QStringLiteral("Tab"));
        QTRY_VERIFY(w().DAOGrid1->hasFocus());
    }
    test::KeyCounter tabs(Qt::Key_Tab);
    test::KeyCounter backTabs(Qt::Key_Backtab);
    // More than the grid's seven columns, both ways.
    for (int i = 1; i <= 9; ++i) {
        key(QStringLiteral("Tab"));
        QTRY_COMPARE(tabs.presses, i);
        QVERIFY2(w().DAOGrid1->hasFocus(), qPrintable(QStringLiteral("left the grid at Tab %1").arg(i)));
    }
    for (int i = 1; i <= 9; ++i) {
        key(QStringLiteral("shift+Tab"));
        QTRY_COMPARE(backTabs.presses, i);
        QVERIFY2(w().DAOGrid1->hasFocus(),
                 qPrintable(QStringLiteral("left the grid at Shift+Tab %1").arg(i)));
    }
}

void TestDesktop::lettersDoNotSearchTheGrid()
{
    scan(QStringLiteral("8699000000073"));
    focusGridFromDropDown();
    QCOMPARE(priceDatabase(w()).QLOAD->currentRow(), 0);
    // The second row begins with I (IŞIK): a typed I moves nothing.
    test::KeyCounter i(Qt::Key_I);
    key(QStringLiteral("i"));
    QTRY_COMPARE(i.presses, 1);
    QCOMPARE(priceDatabase(w()).QLOAD->currentRow(), 0);
    QVERIFY(w().DAOGrid1->hasFocus());
}

void TestDesktop::nothingPastesIntoTheDropDown()
{
    LookupCombo* combo = w().DBLCSTOK;
    scan(QStringLiteral("8699514010026"));
    const QString name = combo->text();
    const QVariant value = combo->value();
    QVERIFY(!name.isEmpty());
    QGuiApplication::clipboard()->setText(QStringLiteral("YAPIŞTIRILAN"), QClipboard::Clipboard);
    QVERIFY(QGuiApplication::clipboard()->supportsSelection());
    QGuiApplication::clipboard()->setText(QStringLiteral("SEÇİLEN"), QClipboard::Selection);

    test::KeyCounter v(Qt::Key_V);
    test::KeyCounter insert(Qt::Key_Insert);
    for (const QString& cursor : {QStringLiteral("End"), QStringLiteral("Home")}) {
        key(cursor);
        key(QStringLiteral("ctrl+v"));
        key(QStringLiteral("shift+Insert"));
    }
    QTRY_COMPARE(v.presses, 2);
    QTRY_COMPARE(insert.presses, 2);
    QCOMPARE(combo->text(), name);

    // A middle click pastes the X11 selection in an ordinary field; a right
    // click opens no menu.
    test::EventCounter releases(combo, QEvent::MouseButtonRelease);
    const QPoint centre = combo->mapToGlobal(QPoint(combo->width() / 3, combo->height() / 2));
    QVERIFY(test::xdotool({QStringLiteral("mousemove"), QString::number(centre.x()),
                           QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("2"),
                           QStringLiteral("click"), QStringLiteral("3")}));
    QTRY_COMPARE(releases.count, 2);
    QCOMPARE(combo->text(), name);
    QCOMPARE(combo->value(), value);
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    QTRY_VERIFY(w().isActiveWindow());
}

void TestDesktop::listShowsSevenWholeRows()
{
    w().DBLCSTOK->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(w().DBLCSTOK->hasFocus());
    key(QStringLiteral("F4"));
    QTRY_VERIFY(w().DBLCSTOK->isListOpen());
    QTableView* view = w().DBLCSTOK->listView();
    QVERIFY(view->model()->rowCount() > 7);
    const int rowHeight = view->rowHeight(0);
    const auto height = [view] { return view->viewport()->height(); };
    QTRY_VERIFY2(height() >= 7 * rowHeight && height() < 7 * rowHeight + rowHeight / 4,
                 qPrintable(QStringLiteral("%1 px for rows of %2 px").arg(height()).arg(rowHeight)));
    key(QStringLiteral("Escape"));
    QTRY_VERIFY(!w().DBLCSTOK->isListOpen());
}

// With the drop-down's list open, Alt+Tab reaches the window manager: the
// keyboard goes to the other window, the list closes without a change.
void TestDesktop::altTabWithTheListOpen()
{
    QWidget other;
    other.setWindowTitle(QStringLiteral("Başka Pencere"));
    other.resize(300, 200);
    other.show();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    w().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));

    scan(QStringLiteral("8699000000073"));
    const QVariant value = w().DBLCSTOK->value();
    key(QStringLiteral("F4"));
    QTRY_VERIFY(w().DBLCSTOK->isListOpen());
    key(QStringLiteral("Down"));
    key(QStringLiteral("alt+Tab"));
    QTRY_VERIFY(!w().DBLCSTOK->isListOpen());
    QTRY_VERIFY(other.isActiveWindow());
    QVERIFY(!w().isActiveWindow());
    QCOMPARE(w().DBLCSTOK->value(), value);
    // The keyboard stays with the other window.
    QString focus;
    QVERIFY(test::xdotool({QStringLiteral("getwindowfocus")}, &focus));
    QCOMPARE(focus, winId(&other));

    // And back: the keyboard is the drop-down's again.
    key(QStringLiteral("alt+Tab"));
    QTRY_VERIFY(w().isActiveWindow());
    QTRY_VERIFY(w().DBLCSTOK->hasFocus());
}

TERVALIN_GUI_TEST_MAIN(TestDesktop)
#include "test_desktop.moc"
