// The main window driven like a user drives it, on Qt's offscreen platform,
// against a real embedded price database.

#include "TestSupport.h"
#include "UnitGenel.h"
#include "UnitMenu.h"
#include "core/DatabaseFailures.h"
#include "core/ErrorReports.h"
#include "core/Errors.h"
#include "db/ListLoader.h"
#include "db/Query.h"
#include "widgets/DataGrid.h"
#include "widgets/LookupCombo.h"
#include "widgets/ShadowLabel.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace tervalin;

namespace {

// Drives the main window with key presses, value changes and focus moves, and checks its widgets,
// its queries and the recorded message boxes. Each test gets a fresh database copy, message
// recorder and window from init, and cleanup takes them down in the reverse order. A scan goes
// through the barcode field, a choice by name through the drop-down, and both end in an opening of
// QLOAD. These openings are counted, so a test can tell one load from two or from none. A test
// that needs another database drops the window first and opens a new one, which starts the count
// again.
const QString kNotFound = QStringLiteral("Girilen Barkodda [%1] Kayıtlı Stok Bulunamadı");

} // namespace

// Qt Test runs the private slots in the order declared here, with init and cleanup around each
// one. A slot with a _data partner runs once for each row of that table, each time with a new
// window and database.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void unreachableDatabaseStillOpensAndCloses();
    void productListComesBackAfterFailedStart();
    void localFileListReadFromCreation();
    void gridColoursAndFormats();
    void gridFollowsEveryLoad();

    void scanChoosesProductAndSyncs_data();
    void scanChoosesProductAndSyncs();
    void unknownBarcodeWarnsOnce();
    void blankOrUnchangedFieldLooksNothingUp_data();
    void blankOrUnchangedFieldLooksNothingUp();
    void secondBarcodeOfChosenProductReloads();
    void choosingByNameSyncsField_data();
    void choosingByNameSyncsField();
    void lettersLoadOnlyWhenLeaving();
    void typeAheadByTurkishRules_data();
    void typeAheadByTurkishRules();
    void openListAcceptsWithEnterOnly();
    void deleteAndLeaveTakesFirstProduct();
    void failedLoadKeepsDropDownFocused();
    void boxesWaitForAWaitAndOneCauseGivesOneBox();
    void emptyProductTableChangesNothing();
    void destroyedWhileShownWithRows();

private:
    // Reset m_window before calling this again: the new window is built before the assignment lets
    // go of the old one, so both would be alive at once.
    void openWindow(const db::ConnectionSettings& settings);
    void scan(const QString& barcode);
    void leaveDropDown();
    // Openings of QLOAD since openWindow returned; those during the window's own start are not in
    // it.
    int loads() const { return m_loads; }

    // Members are destroyed in reverse order, so even without cleanup the window would go before
    // the recorder and the database copy.
    std::unique_ptr<test::DatabaseCopy> m_db;
    std::unique_ptr<test::MessageRecorder> m_messages;
    std::unique_ptr<TFrmMenu> m_window;
    int m_loads = 0;
};

// The recorder is made before the window, so a box that opens during the start is recorded as
// well.
void TestMainWindow::init()
{
    m_db = std::make_unique<test::DatabaseCopy>();
    m_messages = std::make_unique<test::MessageRecorder>();
    openWindow(m_db->settings());
}

// The window goes first, as it still holds queries on the database copy. FrmMenu is a plain
// pointer that does not follow the window's end, so it is cleared by hand.
void TestMainWindow::cleanup()
{
    m_window.reset();
    FrmMenu = nullptr;
    m_messages.reset();
    m_db.reset();
}

void TestMainWindow::openWindow(const db::ConnectionSettings& settings)
{
    m_window = test::openMainWindow(settings);
    // Zeroed after the window is up and before the signal is connected, so the first load a test
    // causes is number 1.
    m_loads = 0;
    connect(priceDatabase(*m_window).QLOAD, &db::Query::opened, this, [this] { ++m_loads; });
}

void TestMainWindow::scan(const QString& barcode)
{
    test::typeBarcode(*m_window, barcode);
}

void TestMainWindow::leaveDropDown()
{
    QTest::keyClick(m_window->DBLCSTOK, Qt::Key_Tab);
}

void TestMainWindow::unreachableDatabaseStillOpensAndCloses()
{
    // The window that init opened on the good database has to go, and its messages with it, so
    // that the one box counted below can only come from the failed start.
    m_window.reset();
    m_messages->clear();
    db::ConnectionSettings settings = m_db->settings();
    settings.databaseName = m_db->path() + QStringLiteral(".none");
    openWindow(settings);
    // One box for one cause (the showing does not read the product list
    // again): what happened in Turkish, the client library's text below.
    QCOMPARE(m_messages->messages.size(), size_t(1));
    for (const auto& m : m_messages->messages) {
        QCOMPARE(m.icon, dialogs::Icon::Stop);
        QVERIFY2(m.text.startsWith(failures::sentence(failures::Cause::NoDatabase) +
                                   QStringLiteral("\nI/O error during \"open\" operation for file")),
                 qPrintable(m.text));
        // The system's words for a missing file end the text. They are taken from strerror and not
        // written out, so the check holds whatever language the system speaks. The full stop comes
        // from the box.
        QVERIFY(m.text.endsWith(QString::fromLocal8Bit(std::strerror(ENOENT)) + u'.'));
    }
    QVERIFY(m_window->isVisible());
    // close() returns true only if the window accepts the close event, so a failed start must not
    // make it refuse.
    QVERIFY(m_window->close());
    QVERIFY(!m_window->isVisible());
}

void TestMainWindow::productListComesBackAfterFailedStart()
{
    m_window.reset();
    m_messages->clear();
    db::ConnectionSettings settings = m_db->settings();
    settings.databaseName = m_db->path() + QStringLiteral(".later");
    openWindow(settings);
    QCOMPARE(m_messages->messages.size(), size_t(1));
    m_messages->clear();

    // The database becomes reachable: the next scan lists the group, the
    // product list opens once, and nothing repeats an error afterwards.
    QVERIFY(QFile::copy(m_db->path(), settings.databaseName));
    // Two rounds: the first scan meets a database that has just appeared, the second one that is
    // already in use. An error kept from the start would show up as a message in either round.
    for (const QString& barcode : {QStringLiteral("8699000000073"), QStringLiteral("8699514010026")}) {
        scan(barcode);
        QTRY_VERIFY(m_window->DBLCSTOK->hasFocus());
        QVERIFY2(m_messages->messages.empty(),
                 m_messages->messages.empty() ? "" : qPrintable(m_messages->messages.front().text));
        // The product list is read again in the background.
        QTRY_VERIFY(priceDatabase(*m_window).QSTOK->isOpen());
        QVERIFY(priceDatabase(*m_window).QLOAD->recordCount() > 0);
        QVERIFY(!m_window->DBLCSTOK->text().isEmpty());
        QCOMPARE(m_window->Edit1->text(), barcode);
    }
}

// On a local file the product list is read from the window's creation on,
// beside its building and attach: the drop-down keeps typed keys for it from
// the start, and the first showing finds the read under way instead of
// beginning a second one.
void TestMainWindow::localFileListReadFromCreation()
{
    m_window.reset();
    m_messages->clear();
    const db::ConnectionSettings settings = m_db->settings();
    // Built by hand and not through openWindow, because the checks below look at the window before
    // FormCreate and show. For the same reason FrmMenu is set here, and loads() does not follow
    // this window.
    m_window = std::make_unique<TFrmMenu>(settings, TFrmMenu::startFor(settings));
    FrmMenu = m_window.get();
    TFrmMenu& w = *m_window;
    // Neither FormCreate nor show has been called yet, so a read under way here was begun by the
    // construction itself.
    QVERIFY(priceDatabase(w).QSTOKLoader->loading());
    QVERIFY(w.DBLCSTOK->waitingForList());
    int reads = 0;
    // Connected while the first read is already running, so its start is not counted. A second
    // read begun by FormCreate or show would make the count 1 instead of 0.
    connect(priceDatabase(w).QSTOKLoader, &db::ListLoader::loadingChanged, this, [&reads](bool loading) {
        if (loading)
            ++reads;
    });
    w.FormCreate();
    w.show();
    QTRY_VERIFY(priceDatabase(w).QSTOK->isOpen());
    QCOMPARE(reads, 0);
    QVERIFY(!w.DBLCSTOK->waitingForList());
    QVERIFY(priceDatabase(w).QSTOK->recordCount() > 0);
    QVERIFY2(m_messages->messages.empty(),
             m_messages->messages.empty() ? "" : qPrintable(m_messages->messages.front().text));
    scan(QStringLiteral("8699514010019"));
    QTRY_COMPARE(w.DBLCSTOK->value().toInt(), 4);
}

void TestMainWindow::gridColoursAndFormats()
{
    // This group's five rows cover the cases of column 5: empty, negative, zero twice and just
    // above zero.
    scan(QStringLiteral("8699000000073"));
    // Fetched once and used across both loads: the grid keeps one model and changes what is in it.
    QAbstractItemModel* model = m_window->DAOGrid1->model();
    QCOMPARE(model->rowCount(), 5);
    const QColor red(255, 0, 0), blue(0, 0, 255);
    // empty, negative, zero, zero: blue; 0.01: red; every cell of a row alike.
    const QColor expected[] = {blue, blue, blue, blue, red};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 7; ++c)
            QCOMPARE(model->data(model->index(r, c), Qt::ForegroundRole).value<QColor>(), expected[r]);
    QCOMPARE(model->data(model->index(1, 5)).toString(), QStringLiteral("-9,65"));
    QCOMPARE(model->data(model->index(4, 5)).toString(), QStringLiteral("0,01"));
    QCOMPARE(model->data(model->index(0, 1)).toString(), QStringLiteral("0,00")); // no retail price reads 0
    QCOMPARE(model->data(model->index(1, 2)).toString(), QString());              // no date
    QCOMPARE(model->data(model->index(3, 2)).toString(), QStringLiteral("14.03.2025"));
    QCOMPARE(model->data(model->index(3, 6)).toString(), QStringLiteral("0,00"));
    // Masked with AlignRight because the value may also carry a vertical alignment flag, which
    // does not matter here.
    QCOMPARE(model->data(model->index(0, 1), Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
             int(Qt::AlignRight));

    m_window->DBLCSTOK->setValue(10);
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->data(model->index(0, 1)).toString(), QStringLiteral("1.234,50"));
    // The day has no leading zero but the month has: 2.01.2026 here, 14.03.2025 above.
    QCOMPARE(model->data(model->index(0, 2)).toString(), QStringLiteral("2.01.2026"));
}

// Each group replaces the last in the grid whole: its rows, the row headers,
// the first row current and selected and marked; a group that cannot be
// read leaves no row of the last one behind.
void TestMainWindow::gridFollowsEveryLoad()
{
    DataGrid* grid = m_window->DAOGrid1;
    QAbstractItemModel* model = grid->model();
    scan(QStringLiteral("8699000000073"));
    QCOMPARE(model->rowCount(), 5);
    grid->setCurrentIndex(model->index(3, 2)); // the user went down the list
    // Moving in the grid moves the query too. Grid rows count from 0 and recNo from 1, so row 3 is
    // record 4.
    QCOMPARE(priceDatabase(*m_window).QLOAD->recNo(), 4);

    // The new group has four rows, so row 3 would still be a valid place in it. Finding row 0
    // current below therefore proves that the load moved the grid to the top.
    scan(QStringLiteral("8699514010019"));
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(grid->verticalHeader()->count(), 4);
    QCOMPARE(grid->currentIndex().row(), 0);
    QVERIFY(grid->selectionModel()->isRowSelected(0));
    // Exactly one row: the selection left on row 3 must not survive beside the new one.
    QCOMPARE(grid->selectionModel()->selectedRows().size(), 1);
    QVERIFY(model->headerData(0, Qt::Vertical, Qt::UserRole).toBool());
    QVERIFY(!model->headerData(3, Qt::Vertical, Qt::UserRole).toBool());

    // Closing the connection first makes the next load attach again, and with the file renamed
    // that attach fails. Set from code, the value throws its error to the caller; leaving the
    // drop-down by key shows a box instead.
    priceDatabase(*m_window).IBDB.close();
    QVERIFY(QFile::rename(m_db->path(), m_db->path() + QStringLiteral(".away")));
    QVERIFY_THROWS_EXCEPTION(DbError, m_window->DBLCSTOK->setValue(5));
    QVERIFY(QFile::rename(m_db->path() + QStringLiteral(".away"), m_db->path()));
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(grid->verticalHeader()->count(), 0);
    QVERIFY(!grid->currentIndex().isValid());
    QVERIFY(!grid->selectionModel()->hasSelection());
}

void TestMainWindow::scanChoosesProductAndSyncs_data()
{
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<int>("product");
    QTest::addColumn<int>("rows");
    QTest::newRow("first barcode") << "8699514010019" << 4 << 4;
    // Product 2 has 8699514010033 as its BARKOD1, so a sync that ran after a scan would overwrite
    // the scanned text with it.
    QTest::newRow("second barcode stays in the field") << "8690514010036" << 2 << 4;
    QTest::newRow("shared barcode: lower code") << "8699000000059" << 5 << 5;
}

void TestMainWindow::scanChoosesProductAndSyncs()
{
    QFETCH(QString, barcode);
    QFETCH(int, product);
    QFETCH(int, rows);
    scan(barcode);
    QCOMPARE(m_window->DBLCSTOK->value().toInt(), product);
    QCOMPARE(m_window->Edit1->text(), barcode);
    QCOMPARE(priceDatabase(*m_window).QLOAD->recordCount(), rows);
    QCOMPARE(priceDatabase(*m_window).QLOAD->recNo(), 1);
    // The scan sets the drop-down's value and loads the group. Both together must open QLOAD once,
    // not twice.
    QCOMPARE(loads(), 1);
    QVERIFY(m_messages->messages.empty());
    QVERIFY(m_window->DBLCSTOK->hasFocus());
}

void TestMainWindow::unknownBarcodeWarnsOnce()
{
    // A known barcode comes first, so there is a product and a group of four rows that the failed
    // lookup could wrongly clear.
    scan(QStringLiteral("8699514010019"));
    scan(QStringLiteral("1234567890123"));
    QCOMPARE(m_messages->messages.size(), size_t(1));
    QCOMPARE(m_messages->messages[0].title, QStringLiteral("Uyarı"));
    QCOMPARE(m_messages->messages[0].icon, dialogs::Icon::None);
    QCOMPARE(m_messages->messages[0].text, kNotFound.arg(QStringLiteral("1234567890123")));
    // Nothing else changes: the field keeps the text, the product its list.
    QCOMPARE(m_window->Edit1->text(), QStringLiteral("1234567890123"));
    QCOMPARE(m_window->DBLCSTOK->value().toInt(), 4);
    QCOMPARE(priceDatabase(*m_window).QLOAD->recordCount(), 4);
    // Coming back and leaving with the same text does not warn again.
    QTest::keyClick(m_window->DBLCSTOK, Qt::Key_Backtab);
    QTRY_VERIFY(m_window->Edit1->hasFocus());
    QTest::keyClick(m_window->Edit1, Qt::Key_Tab);
    QCOMPARE(m_messages->messages.size(), size_t(1));
    QCOMPARE(loads(), 1);
}

void TestMainWindow::blankOrUnchangedFieldLooksNothingUp_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("blanks") << "   ";
    QTest::newRow("nothing typed") << "";
}

void TestMainWindow::blankOrUnchangedFieldLooksNothingUp()
{
    QFETCH(QString, text);
    scan(text);
    // A barcode lookup opens QGEN, so a closed QGEN shows that the text was dropped before any
    // query ran.
    QVERIFY(!priceDatabase(*m_window).QGEN->isOpen());
    QVERIFY(m_messages->messages.empty());
    QVERIFY(m_window->DBLCSTOK->value().isNull());
    QVERIFY(!priceDatabase(*m_window).QLOAD->isOpen());
}

void TestMainWindow::secondBarcodeOfChosenProductReloads()
{
    scan(QStringLiteral("8699514010033"));
    QCOMPARE(m_window->DBLCSTOK->value().toInt(), 2);
    // Moves off the first record, so that recNo 1 below can only come from the group being opened
    // again. The drop-down's value is 2 before and after, so a load tied to a change of value
    // alone would miss this scan.
    priceDatabase(*m_window).QLOAD->last();
    scan(QStringLiteral("8690514010036"));
    QCOMPARE(loads(), 2);
    QCOMPARE(priceDatabase(*m_window).QLOAD->recNo(), 1);
    QCOMPARE(m_window->Edit1->text(), QStringLiteral("8690514010036"));
}

void TestMainWindow::choosingByNameSyncsField_data()
{
    // An empty field takes BARKOD1 only, while a field with another product's barcode takes
    // BARKOD1 or, failing that, BARKOD2. Product 3 has only a BARKOD2, so it leaves an empty field
    // empty but replaces 8699514010019 with 8699514010040. Product 10 has neither and leaves the
    // field as it was.
    QTest::addColumn<QString>("fieldBefore");
    QTest::addColumn<int>("product");
    QTest::addColumn<QString>("fieldAfter");
    QTest::newRow("empty field takes BARKOD1") << "" << 2 << "8699514010033";
    QTest::newRow("empty field stays empty without BARKOD1") << "" << 3 << "";
    QTest::newRow("another's barcode gives BARKOD1") << "8699514010019" << 2 << "8699514010033";
    QTest::newRow("another's barcode gives BARKOD2 when no BARKOD1")
        << "8699514010019" << 3 << "8699514010040";
    QTest::newRow("no barcodes leave the field") << "8699514010019" << 10 << "8699514010019";
}

void TestMainWindow::choosingByNameSyncsField()
{
    QFETCH(QString, fieldBefore);
    QFETCH(int, product);
    QFETCH(QString, fieldAfter);
    m_window->Edit1->setText(fieldBefore);
    m_window->DBLCSTOK->setValue(product);
    QCOMPARE(m_window->Edit1->text(), fieldAfter);
    QCOMPARE(priceDatabase(*m_window).QSTOK->asInteger(QStringLiteral("SKOD")), product);
    QCOMPARE(loads(), 1);
    QVERIFY(!priceDatabase(*m_window).QGEN->isOpen()); // writing the field starts no lookup
}

void TestMainWindow::lettersLoadOnlyWhenLeaving()
{
    scan(QStringLiteral("8699514010019"));
    QCOMPARE(loads(), 1);
    LookupCombo* combo = m_window->DBLCSTOK;
    QVERIFY(combo->hasFocus());
    // Turkish case rules: "ınc" would not match, "inc" finds İNCİ.
    QTest::keyClicks(combo, QStringLiteral("in"));
    QCOMPARE(combo->value().toInt(), 8);
    QCOMPARE(combo->text(), QStringLiteral("İNCİ 100 MG 20 TABLET"));
    // The typed part stays unselected and the rest of the name is selected: two letters were
    // typed, so the selection starts at the third character of İNCİ.
    QCOMPARE(combo->selectedText(), QStringLiteral("Cİ 100 MG 20 TABLET"));
    QVERIFY(combo->isListOpen());
    QTest::keyClicks(combo->listView(), QStringLiteral("x")); // matches nothing: ignored
    QCOMPARE(combo->value().toInt(), 8);
    QCOMPARE(loads(), 1);
    QCOMPARE(m_window->Edit1->text(), QStringLiteral("8699514010019"));
    // Typing has already set the value to 8, so Escape closes the list but keeps the choice. The
    // group shown is still product 4's until the drop-down is left.
    QTest::keyClick(combo->listView(), Qt::Key_Escape);
    QVERIFY(!combo->isListOpen());
    leaveDropDown();
    QCOMPARE(loads(), 2);
    QCOMPARE(m_window->Edit1->text(), QStringLiteral("8699000000080"));
    QCOMPARE(priceDatabase(*m_window).QLOAD->recordCount(), 5);
}

void TestMainWindow::typeAheadByTurkishRules_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("product"); // 0: nothing taken
    QTest::addColumn<QString>("selected");
    QTest::newRow("i finds İ") << "in" << 8 << "Cİ 100 MG 20 TABLET";
    QTest::newRow("ı finds I") << "ış" << 7 << "IK 100 MG 20 TABLET";
    QTest::newRow("I does not find İ: the n is ignored") << "In" << 7 << "ŞIK 100 MG 20 TABLET";
    QTest::newRow("ç and ğ") << "çağ" << 5 << "IL 100 MG 20 TABLET";
    QTest::newRow("first from the top") << "k" << 2 << "OLVASTA 20 MG 90 FİLM TABLET";
    QTest::newRow("a letter matching nothing is ignored") << "kx" << 2 << "OLVASTA 20 MG 90 FİLM TABLET";
}

void TestMainWindow::typeAheadByTurkishRules()
{
    QFETCH(QString, typed);
    QFETCH(int, product);
    QFETCH(QString, selected);
    LookupCombo* combo = m_window->DBLCSTOK;
    combo->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(combo->hasFocus());
    for (QChar c : typed) {
        // Built by hand because QTest::keyClicks passes its characters through Latin-1, which has
        // no ı, ş or ğ.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        // The first letter goes to the drop-down. Once the list is open, the next ones go to the
        // list view, where a user's keys would arrive.
        QApplication::sendEvent(combo->isListOpen() ? static_cast<QWidget*>(combo->listView()) : combo, &key);
    }
    QCOMPARE(combo->value().isNull() ? 0 : combo->value().toInt(), product);
    QCOMPARE(combo->selectedText(), selected);
}

void TestMainWindow::openListAcceptsWithEnterOnly()
{
    LookupCombo* combo = m_window->DBLCSTOK;
    combo->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(combo->hasFocus());
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    QVERIFY(combo->isListOpen());
    QTableView* list = combo->listView();
    QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("ÜRÜN ADI"));
    QCOMPARE(list->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("BARKOD"));
    QCOMPARE(list->columnWidth(0), 100);
    // Moving in the open list is only a proposal: Escape drops it and the value stays null.
    list->setCurrentIndex(list->model()->index(2, 0));
    QTest::keyClick(list, Qt::Key_Escape);
    QVERIFY(!combo->isListOpen());
    QVERIFY(combo->value().isNull());

    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    list->setCurrentIndex(list->model()->index(1, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(!combo->isListOpen());
    // Reads the product code of record 1, counted from 0, which is the list row accepted above.
    const int chosen = int(priceDatabase(*m_window).QSTOK->asInteger(
        1, priceDatabase(*m_window).QSTOK->field(QStringLiteral("SKOD"))));
    QCOMPARE(combo->value().toInt(), chosen);
    // Enter sets the value but loads nothing; the group is read when the drop-down is left.
    QCOMPARE(loads(), 0);
    leaveDropDown();
    QCOMPARE(loads(), 1);
}

void TestMainWindow::deleteAndLeaveTakesFirstProduct()
{
    scan(QStringLiteral("8699000000097"));
    LookupCombo* combo = m_window->DBLCSTOK;
    QTest::keyClick(combo, Qt::Key_Delete);
    QVERIFY(combo->value().isNull());
    QCOMPARE(combo->text(), QString());
    // Leaving with no choice takes the first product of the list, which is product 1. The field
    // still holds another product's barcode, so it changes to product 1's BARKOD1. With the scan
    // before it, this makes two loads.
    leaveDropDown();
    QCOMPARE(combo->value().toInt(), 1);
    QCOMPARE(combo->text(), QStringLiteral("ATOLİPRA 20 MG 30 FİLM TABLET"));
    QCOMPARE(m_window->Edit1->text(), QStringLiteral("8699514010026"));
    QCOMPARE(priceDatabase(*m_window).QLOAD->recordCount(), 4);
    QCOMPARE(loads(), 2);
}

void TestMainWindow::failedLoadKeepsDropDownFocused()
{
    LookupCombo* combo = m_window->DBLCSTOK;
    combo->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(combo->hasFocus());
    QTest::keyClick(combo, Qt::Key_Delete);
    // The database goes away before the drop-down is left.
    priceDatabase(*m_window).IBDB.close();
    QVERIFY(QFile::rename(m_db->path(), m_db->path() + QStringLiteral(".away")));
    // Leaving makes the empty drop-down take the first product and load its group, and that load
    // fails. The focus comes back through the event loop, hence the wait below.
    leaveDropDown();
    QCOMPARE(m_messages->messages.size(), size_t(1));
    QCOMPARE(m_messages->messages[0].icon, dialogs::Icon::Stop);
    QTRY_VERIFY(combo->hasFocus());
    QCOMPARE(combo->selectedText(), combo->text());
    // Once it is back, the next update works.
    QVERIFY(QFile::rename(m_db->path() + QStringLiteral(".away"), m_db->path()));
    // The connection was closed above and nothing here opens it again, so this load has to attach
    // by itself.
    m_window->DBLCSTOK->setValue(4);
    QCOMPARE(priceDatabase(*m_window).QLOAD->recordCount(), 4);
}

void TestMainWindow::emptyProductTableChangesNothing()
{
    m_window.reset();
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.fdb"));
    QProcess create;
    create.start(QStringLiteral(PROJECT_SOURCE_DIR "/database/create-database.sh"), {empty});
    QVERIFY(create.waitForFinished(60000));
    QCOMPARE(create.exitCode(), 0);
    db::ConnectionSettings settings = m_db->settings();
    settings.databaseName = empty;
    openWindow(settings);
    QCOMPARE(priceDatabase(*m_window).QSTOK->recordCount(), 0);
    LookupCombo* combo = m_window->DBLCSTOK;
    combo->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(combo->hasFocus());
    QTest::keyClick(combo, Qt::Key_Delete);
    leaveDropDown();
    // With no first product to take, leaving ends with no value, no load and no message.
    QVERIFY(combo->value().isNull());
    QVERIFY(!priceDatabase(*m_window).QLOAD->isOpen());
    QVERIFY(m_messages->messages.empty());
    // The window must go here and not in cleanup: dir is a local, and its directory with the
    // database is deleted when this function returns.
    m_window.reset();
}

// The program's end: the window goes while still shown, rows in the grid and
// the product list open. Its controls must not read a query that is gone
// (the sanitizer build catches any such read); the queries close in order.
void TestMainWindow::destroyedWhileShownWithRows()
{
    scan(QStringLiteral("8699514010019"));
    QCOMPARE(m_window->DAOGrid1->model()->rowCount(), 4);
    QVERIFY(m_window->DBLCSTOK->listView()->model()->rowCount() > 0);
    QVERIFY(m_window->isVisible());
    // A QPointer turns null when its object is deleted, so the check below proves that the grid
    // went with the window.
    QPointer<DataGrid> grid = m_window->DAOGrid1;
    QStringList closed;
    for (db::Query* q :
         {priceDatabase(*m_window).QSTOK, priceDatabase(*m_window).QGEN, priceDatabase(*m_window).QLOAD})
        connect(q, &db::Query::closed, this, [&closed, q] { closed << q->name(); });
    m_window.reset();
    QVERIFY(grid.isNull());
    // This is the order of closing, not of the connections made above.
    QCOMPARE(closed, QStringList({"QLOAD", "QGEN", "QSTOK"}));
}

void TestMainWindow::boxesWaitForAWaitAndOneCauseGivesOneBox()
{
    m_messages->clear();
    // Wraps a text as an exception pointer, the form in which errors::report takes an error.
    const auto error = [](const char* text) {
        return std::make_exception_ptr(Error(QString::fromUtf8(text)));
    };
    {
        // While the window waits, nothing opens; the same text twice is one box.
        const errors::Hold waiting;
        errors::report(error("bağlantı kesildi"));
        errors::report(error("bağlantı kesildi"));
        errors::report(error("liste okunamadı"));
        errors::report(std::make_exception_ptr(SilentAbort()));
        // A stopped server: the scan and the product list both got no
        // answer, with the library's texts of each; one cause, one box.
        const QString noAnswer = failures::sentence(failures::Cause::NoAnswer);
        // These two differ in code and in their second line, yet give one box, and its text is the
        // first one's.
        errors::report(std::make_exception_ptr(NoAnswerError(noAnswer, 335544721)));
        errors::report(std::make_exception_ptr(NoAnswerError(
            noAnswer + QStringLiteral("\nconnection rejected by remote interface"), 335544421)));
        // What two triggers of the server say are two causes.
        errors::report(
            std::make_exception_ptr(DbError(QStringLiteral("exception 1\n-E_RED\n-bir"), 335544517)));
        errors::report(
            std::make_exception_ptr(DbError(QStringLiteral("exception 1\n-E_RED\n-iki"), 335544517)));
        QVERIFY(m_messages->messages.empty());
    }
    // Once the wait is over they open in their order, on the event loop.
    QVERIFY(m_messages->messages.empty());
    // Eight reports give five boxes: the repeated text counts once, SilentAbort shows nothing, and
    // the two without an answer become one.
    QTRY_COMPARE(m_messages->messages.size(), size_t(5));
    QCOMPARE(m_messages->messages[0].text, QStringLiteral("bağlantı kesildi."));
    QCOMPARE(m_messages->messages[1].text, QStringLiteral("liste okunamadı."));
    QCOMPARE(m_messages->messages[2].text, errorBoxText(failures::sentence(failures::Cause::NoAnswer)));
    QVERIFY(m_messages->messages[3].text.endsWith(QStringLiteral("-bir.")));
    QVERIFY(m_messages->messages[4].text.endsWith(QStringLiteral("-iki.")));
    QCOMPARE(m_messages->messages[0].icon, dialogs::Icon::Stop);
    // Outside a wait a box opens at once, and the same cause again later is
    // told again.
    errors::report(error("bağlantı kesildi"));
    // Checked without waiting, since outside a Hold the box opens within the call. The text is
    // that of the first box, so a cause is merged only with others of the same wait.
    QCOMPARE(m_messages->messages.size(), size_t(6));
}

TERVALIN_GUI_TEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
