// The window worked from the keyboard alone, on the offscreen platform with a
// recording stand-in for the Caps Lock switch.

#include "TestSupport.h"
#include "UnitGenel.h"
#include "UnitMenu.h"
#include "db/Query.h"
#include "platform/Keyboard.h"
#include "widgets/DataGrid.h"
#include "widgets/LookupCombo.h"

#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTableView>
#include <QtTest>

using namespace tervalin;

namespace {

// Answers for the system's Caps Lock and counts each request to switch it on, so that a test can
// tell a new switch from a key that was on already. `holds` is the answer to whether this desktop
// lets the key be held on.
struct RecordingKeyboard : platform::Keyboard
{
    bool on = false;
    int switchedOn = 0;
    bool holds = true;
    bool capsLockOn() override { return on; }
    bool canHoldCapsLock() override { return holds; }
    void switchCapsLockOn() override
    {
        // The state must follow the request. The program would otherwise find the key still off at
        // its next look and ask again.
        on = true;
        ++switchedOn;
    }
};

} // namespace

// Each test gets its own database copy, message recorder and main window from init(), starts with
// the focus in Edit1 and sends keys to single controls. The focus order under test is Edit1,
// DBLCSTOK, DAOGrid1. The keyboard recorder stays in place for the whole run and is only reset
// between tests.
class TestKeyboard : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void scannerEnterRunsLookupAndLandsInDropDown();
    void downLeavesClosedDropDownAltDownOpensIt();
    void openListKeepsEnterUpDownEsc_data();
    void openListKeepsEnterUpDownEsc();
    void upInBarcodeFieldWrapsToGrid();
    void gridKeepsDownAndEnterEscCloses();
    void f6EmptiesFieldAndKeepsRows();
    void upOnFirstRowReturnsToDropDown_data();
    void upOnFirstRowReturnsToDropDown();
    void capsLockForcedOnActivationFromOwnWindows();
    void capsLockPressIsSwitchedBack();
    void functionKeysReachTheControl();
    void capsLockNoteWhereItCannotBeHeld();

private:
    TFrmMenu& w() { return *m_window; }
    void chooseProductWithRows(int rowsAtLeast);

    // Declared before the guard that is built from it, so it exists first and is destroyed last.
    RecordingKeyboard m_keyboard;
    sarkova::StandIn<platform::Keyboard> m_keyboardInPlace{m_keyboard};
    std::unique_ptr<test::DatabaseCopy> m_db;
    std::unique_ptr<test::MessageRecorder> m_messages;
    std::unique_ptr<TFrmMenu> m_window;
};

void TestKeyboard::init()
{
    // Assigning resets the values but keeps the object, so the guard still refers to the right
    // one. It comes before the window opens, because opening already switches Caps Lock on once.
    m_keyboard = RecordingKeyboard();
    m_db = std::make_unique<test::DatabaseCopy>();
    m_messages = std::make_unique<test::MessageRecorder>();
    // The window opens with the settings of the database copy, so the copy must exist by now.
    m_window = test::openMainWindow(m_db->settings());
    // The focus arrives through the event loop, so it is waited for. Tests may then rely on
    // starting in the barcode field.
    QTRY_VERIFY(w().Edit1->hasFocus());
}

void TestKeyboard::cleanup()
{
    // The window goes first, while the message recorder and the database it works with still
    // exist.
    m_window.reset();
    // This global outlives the window, so it is cleared before the next test opens another.
    FrmMenu = nullptr;
    m_messages.reset();
    m_db.reset();
}

// Looks up a barcode as a scanner would, by typing it and pressing Enter. The focus is then in the
// drop-down and the first row is current. Callers build on both.
void TestKeyboard::chooseProductWithRows(int rowsAtLeast)
{
    QTest::keyClicks(w().Edit1, QStringLiteral("8699000000073"));
    QTest::keyClick(w().Edit1, Qt::Key_Return);
    QVERIFY(priceDatabase(w()).QLOAD->recordCount() >= rowsAtLeast);
}

void TestKeyboard::scannerEnterRunsLookupAndLandsInDropDown()
{
    QTest::keyClicks(w().Edit1, QStringLiteral("8699514010019"));
    QTest::keyClick(w().Edit1, Qt::Key_Return);
    // Checked without waiting: lookup and focus change are finished when the key press returns.
    QVERIFY(w().DBLCSTOK->hasFocus());
    QCOMPARE(w().DBLCSTOK->value().toInt(), 4);
    QCOMPARE(priceDatabase(w()).QLOAD->recordCount(), 4);
    // Enter in the drop-down with its list closed moves on to the grid.
    QTest::keyClick(w().DBLCSTOK, Qt::Key_Return);
    QVERIFY(w().DAOGrid1->hasFocus());
}

void TestKeyboard::downLeavesClosedDropDownAltDownOpensIt()
{
    QTest::keyClick(w().Edit1, Qt::Key_Down);
    QVERIFY(w().DBLCSTOK->hasFocus());
    QTest::keyClick(w().DBLCSTOK, Qt::Key_Down, Qt::AltModifier);
    QVERIFY(w().DBLCSTOK->isListOpen());
    // An open list takes the keys itself, so they are sent to its view and not to the drop-down.
    QTest::keyClick(w().DBLCSTOK->listView(), Qt::Key_Escape);
    QVERIFY(!w().DBLCSTOK->isListOpen());
    QTest::keyClick(w().DBLCSTOK, Qt::Key_Down);
    QVERIFY(w().DAOGrid1->hasFocus());
    // Up from the drop-down goes back to the barcode field.
    QTest::keyClick(w().Edit1, Qt::Key_Down);
    // keyClick() delivers to the widget it is given, whatever has the focus. The focus is
    // therefore set explicitly, so that the Up that follows starts from the drop-down.
    w().DBLCSTOK->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w().DBLCSTOK, Qt::Key_Up);
    QVERIFY(w().Edit1->hasFocus());
}

void TestKeyboard::openListKeepsEnterUpDownEsc_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("stillOpen");
    QTest::newRow("Down moves in the list") << int(Qt::Key_Down) << true;
    QTest::newRow("Up moves in the list") << int(Qt::Key_Up) << true;
    QTest::newRow("Enter takes the row") << int(Qt::Key_Return) << false;
    QTest::newRow("Esc closes the list, not the program") << int(Qt::Key_Escape) << false;
}

void TestKeyboard::openListKeepsEnterUpDownEsc()
{
    QFETCH(int, key);
    QFETCH(bool, stillOpen);
    w().DBLCSTOK->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w().DBLCSTOK, Qt::Key_Down, Qt::AltModifier);
    QVERIFY(w().DBLCSTOK->isListOpen());
    QTest::keyClick(w().DBLCSTOK->listView(), Qt::Key(key));
    QCOMPARE(w().DBLCSTOK->isListOpen(), stillOpen);
    // In the grid Esc closes the window, so a visible window shows that the list used the key up.
    QVERIFY(w().isVisible());
    // While the list is open the focus widget is not fixed. Only a closed list must have given the
    // focus back to the drop-down.
    QCOMPARE(QApplication::focusWidget() == w().DBLCSTOK || stillOpen, true);
    QVERIFY(!w().DAOGrid1->hasFocus() && !w().Edit1->hasFocus());
}

void TestKeyboard::upInBarcodeFieldWrapsToGrid()
{
    // Up from the first control goes round to the last one.
    QTest::keyClick(w().Edit1, Qt::Key_Up);
    QVERIFY(w().DAOGrid1->hasFocus());
}

void TestKeyboard::gridKeepsDownAndEnterEscCloses()
{
    chooseProductWithRows(5);
    QTest::keyClick(w().DBLCSTOK, Qt::Key_Down);
    QVERIFY(w().DAOGrid1->hasFocus());
    QTest::keyClick(w().DAOGrid1, Qt::Key_Down);
    QTest::keyClick(w().DAOGrid1, Qt::Key_Return);
    QVERIFY(w().DAOGrid1->hasFocus());
    // recNo() counts from 1: Down went from row 1 to row 2, and Enter moved neither the row nor
    // the focus.
    QCOMPARE(priceDatabase(w()).QLOAD->recNo(), 2);
    QTest::keyClick(w().DAOGrid1, Qt::Key_Escape);
    // The window is closed but not destroyed, since m_window still owns it, so it can be asked.
    QVERIFY(!w().isVisible());
}

void TestKeyboard::f6EmptiesFieldAndKeepsRows()
{
    chooseProductWithRows(5);
    QTest::keyClick(w().DBLCSTOK, Qt::Key_Down);
    QVERIFY(w().DAOGrid1->hasFocus());
    QTest::keyClick(w().DAOGrid1, Qt::Key_F6);
    QVERIFY(w().Edit1->hasFocus());
    QCOMPARE(w().Edit1->text(), QString());
    // Only the field is emptied. The five rows of the previous product stay until another barcode
    // is looked up.
    QCOMPARE(w().DAOGrid1->model()->rowCount(), 5);
    // The cleared field's next barcode is looked up.
    QTest::keyClicks(w().Edit1, QStringLiteral("8699514010019"));
    QTest::keyClick(w().Edit1, Qt::Key_Return);
    QCOMPARE(w().DBLCSTOK->value().toInt(), 4);
}

void TestKeyboard::upOnFirstRowReturnsToDropDown_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("toDropDown");
    QTest::newRow("row 1") << 1 << true;
    QTest::newRow("row 3") << 3 << false;
}

void TestKeyboard::upOnFirstRowReturnsToDropDown()
{
    QFETCH(int, row);
    QFETCH(bool, toDropDown);
    chooseProductWithRows(5);
    w().DAOGrid1->setFocus(Qt::TabFocusReason);
    // setCurrentRow() counts from 0 and recNo() from 1. For row 3 the call gets 2, and after Up
    // recNo() must be 2. From row 1 the focus leaves and recNo() stays 1.
    priceDatabase(w()).QLOAD->setCurrentRow(row - 1);
    QTest::keyClick(w().DAOGrid1, Qt::Key_Up);
    QCOMPARE(w().DBLCSTOK->hasFocus(), toDropDown);
    QCOMPARE(priceDatabase(w()).QLOAD->recNo(), toDropDown ? 1 : row - 1);
}

void TestKeyboard::capsLockForcedOnActivationFromOwnWindows()
{
    // At start the window's first activation switched it on.
    QTRY_VERIFY(!CapsLockLookWaiting());
    QCOMPARE(m_keyboard.switchedOn, 1);
    // Off again, so that an unwanted switch would show up in the count.
    m_keyboard.on = false;

    // A message box closing does not count.
    QTimer::singleShot(50, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->accept();
    });
    // information() blocks in its own event loop, so the timer above must be started first. It
    // fires inside that loop and accepts the box.
    QMessageBox::information(m_window.get(), QStringLiteral("x"), QStringLiteral("y"));
    w().activateWindow(); // the window manager's part on a desktop
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // The window's activation change, where the switch would happen, is in.
    QTRY_VERIFY(w().isActiveWindow());
    QCOMPARE(m_keyboard.switchedOn, 1);

    // Another window of the program does.
    QDialog other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTRY_VERIFY(other.isActiveWindow() && !w().isActiveWindow());
    other.close();
    w().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // The switch follows the activation with a delay, so the count is polled.
    QTRY_COMPARE(m_keyboard.switchedOn, 2);
    QVERIFY(m_keyboard.on);
}

void TestKeyboard::capsLockPressIsSwitchedBack()
{
    // A simulated key press does not change the recorder. Its state is set by hand, as if the
    // press had just switched Caps Lock off.
    m_keyboard.on = false;
    const int before = m_keyboard.switchedOn;
    QTest::keyClick(w().Edit1, Qt::Key_CapsLock);
    QTRY_COMPARE(m_keyboard.switchedOn, before + 1);
    QVERIFY(m_keyboard.on);
    // Already on: nothing more happens.
    QTest::keyClick(w().Edit1, Qt::Key_CapsLock);
    // Waits until the pending look at the key is over. Before that an unchanged count would prove
    // nothing.
    QTRY_VERIFY(!CapsLockLookWaiting());
    QCOMPARE(m_keyboard.switchedOn, before + 1);
}

// F1 to F8 start nothing of the window's own: each reaches the focused
// control as it was pressed; F6 is the window's (a new barcode search).
void TestKeyboard::functionKeysReachTheControl()
{
    // An event filter sees a key before the field does. Returning false passes it on, so the field
    // still handles it as usual.
    struct Seen : QObject
    {
        QList<int> keys;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress)
                keys << static_cast<QKeyEvent*>(e)->key();
            return false;
        }
    } seen;
    w().Edit1->installEventFilter(&seen);
    const QList<int> keys{Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F7, Qt::Key_F8};
    for (int k : keys)
        QTest::keyClick(w().Edit1, Qt::Key(k));
    // Compares the order as well as the keys. F6 is left out of the list because the window takes
    // it.
    QCOMPARE(seen.keys, keys);
    QVERIFY(w().Edit1->hasFocus());
    QVERIFY(m_messages->messages.empty());
}

// A native Wayland desktop: Caps Lock cannot be held on, and the status line
// says so once, readable beside the key hints.
void TestKeyboard::capsLockNoteWhereItCannotBeHeld()
{
    QVERIFY(w().LCapsLockNote->isHidden());
    m_window.reset();
    FrmMenu = nullptr;
    // Must be set before the new window opens, and after the old one is gone. The database copy is
    // used again.
    m_keyboard.holds = false;
    m_window = test::openMainWindow(m_db->settings());
    QTRY_VERIFY(w().LCapsLockNote->isVisible());
    QCOMPARE(
        w().LCapsLockNote->text(),
        QStringLiteral("Bu masaüstünde Caps Lock açık tutulamıyor: büyük/küçük harfi barkod okuyucunun kendi "
                       "Caps Lock ayarı belirler."));
    QVERIFY(w().Label1->isVisible());
    // The note must fit at the usual width and at the narrowest the window allows, where its text
    // wraps into the most lines.
    for (int width : {828, w().minimumWidth()}) {
        w().resize(width, 404);
        const QRect note = w().LCapsLockNote->geometry();
        QVERIFY(!note.intersects(w().Label1->geometry()));
        QVERIFY(w().Panel1->rect().contains(note));
        // For a wrapped text the height needed depends on the width given. A label that is too low
        // would cut off its last lines without any other sign.
        QVERIFY2(w().LCapsLockNote->heightForWidth(note.width()) <= note.height(),
                 qPrintable(QStringLiteral("the note needs %1 px at %2 px of window width")
                                .arg(w().LCapsLockNote->heightForWidth(note.width()))
                                .arg(width)));
    }
}

TERVALIN_GUI_TEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
