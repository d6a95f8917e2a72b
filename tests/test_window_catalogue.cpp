// The main window over a catalogue in memory: what it shows for a scan comes
// from the catalogue's answers alone, whatever database stands behind it.

#include "StandInCatalogue.h"
#include "TestSupport.h"
#include "UnitGenel.h"
#include "UnitMenu.h"
#include "core/ErrorReports.h"
#include "widgets/DataGrid.h"
#include "widgets/LookupCombo.h"
#include "widgets/ShadowLabel.h"
#include "widgets/WaitPanel.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace tervalin;
using test::StandInProduct;

namespace {

// Two groups: the first one's products share a price, the second's differ.
std::vector<StandInProduct> products()
{
    // Which products a scan lists follows from the 7 and the 9: the first two entries share 7, so
    // scanning either lists two rows, while the third stands alone under 9 and lists one. Only the
    // first entry has a second barcode, 8690000000028.
    return {{1, QStringLiteral("ASPİRİN 100 MG"), QStringLiteral("8690000000011"),
             QStringLiteral("8690000000028"), 7, 12.5, 0.0},
            {2, QStringLiteral("ASETİL 100 MG"), QStringLiteral("8690000000035"), QString(), 7, 14.0, 1.5},
            {3, QStringLiteral("İLAÇ B"), QStringLiteral("8690000000042"), QString(), 9, 30.0, 0.0}};
}

} // namespace

class TestWindowCatalogue : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void layoutAndCaptions();
    void disclaimerNeverCoversTheFields_data();
    void disclaimerNeverCoversTheFields();
    void scanShowsTheProductAndItsGroup_data();
    void scanShowsTheProductAndItsGroup();
    void failedLookupClearsTheScreenAndIsAskedAgain();
    void aNewGroupIsShownFromItsFirstRow();
    void aWaitIsAStateNotALoop();
    void giveUpAWait_data();
    void giveUpAWait();
    void aNameChosenWaitsForItsGroup_data();
    void aNameChosenWaitsForItsGroup();
    void aLookupMadeReadyWithoutAnswer_data();
    void aLookupMadeReadyWithoutAnswer();

private:
    // A window over a catalogue in memory holding the products.
    void openOver(std::vector<StandInProduct> products);
    void scan(const QString& barcode);

    // The members are declared in the order they are built. Destruction runs the other way, so the
    // window goes before the source and the recorder even without cleanup().
    std::unique_ptr<test::MessageRecorder> m_messages;
    // Its member last points to the catalogue the window works on, and is usable only once a
    // window has been opened.
    std::unique_ptr<test::StandInSource> m_source;
    std::unique_ptr<TFrmMenu> m_window;
};

void TestWindowCatalogue::init()
{
    // The recorder stands before the window opens, so the later checks for no message, or for
    // exactly one, also cover what opening the window shows.
    m_messages = std::make_unique<test::MessageRecorder>();
    openOver(products());
}

void TestWindowCatalogue::openOver(std::vector<StandInProduct> products)
{
    // One stand-in at a time: the window and the source before go first.
    m_window.reset();
    // Assigning over the old pointer would build the new source while the old one is still alive,
    // hence the explicit reset.
    m_source.reset();
    m_source = std::make_unique<test::StandInSource>(std::move(products));
    ConnectionSettings settings;
    settings.databaseName = QStringLiteral("/nowhere/stand-in.fdb");
    m_window = test::openMainWindow(settings);
    QVERIFY(m_source->last);
}

void TestWindowCatalogue::cleanup()
{
    m_window.reset();
    // This global is not owned by m_window, so it is cleared by hand once the window is gone.
    // Otherwise it could still point to the destroyed window.
    FrmMenu = nullptr;
    m_source.reset();
    m_messages.reset();
}

void TestWindowCatalogue::scan(const QString& barcode)
{
    test::typeBarcode(*m_window, barcode);
}

void TestWindowCatalogue::layoutAndCaptions()
{
    TFrmMenu& w = *m_window;
    QCOMPARE(w.windowTitle(), QStringLiteral("Tervalin Fiyat Kontrolü"));
    // The heights add up: the grid starts at 124 and is 255 high, so it ends at 379, where the 25
    // pixel panel begins and fills the window to 404.
    QCOMPARE(w.size(), QSize(828, 404));
    QCOMPARE(w.Edit1->geometry(), QRect(63, 61, 138, 21));
    // Thirteen characters is exactly the length of the barcodes in products().
    QCOMPARE(w.Edit1->maxLength(), 13);
    QCOMPARE(w.DBLCSTOK->geometry(), QRect(63, 85, 325, 21));
    QCOMPARE(w.DAOGrid1->geometry(), QRect(0, 124, 828, 255));
    QCOMPARE(w.Panel1->geometry(), QRect(0, 379, 828, 25));
    QCOMPARE(w.RxLabel1->pos(), QPoint(518, 55));
    QCOMPARE(w.Label1->text(), QStringLiteral("F6-Bul,   Esc-Kapat,   F10-Yazdır"));
    QCOMPARE(w.BClose->text(), QStringLiteral("Kapa&t"));
    QCOMPARE(w.BPrint->toolTip(), QStringLiteral("Yazdır (F10)"));
    QVERIFY(w.BHelp->isHidden() && w.BInfo->isHidden());
    QVERIFY(w.RxLabel1->text().startsWith(
        QStringLiteral("Eczacı İskonto Oranı %3,5 Olarak Hesaplanmıştır.\r\n")));
    const QStringList titles{"Ürün Adı",     "Prk.Fiyat",   "Zam Tarihi", "İskontolu Fiyat",
                             "Ödenen Fiyat", "Fiyat Farkı", "Kamu Isk %"};
    const int widths[] = {281, 90, 79, 90, 90, 90, 69};
    for (int c = 0; c < 7; ++c) {
        QCOMPARE(w.DAOGrid1->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
        QCOMPARE(w.DAOGrid1->columnWidth(c), widths[c]);
    }
    // A larger window: only the grid grows in height, the disclaimer keeps its
    // distance from the right edge, the status panel stays at the bottom.
    w.resize(1028, 504);
    // The window has grown by 200 by 100 pixels. The grid goes from 828 to 1028 wide and from 255
    // to 355 high, the notice moves from x 518 to 718 at the same height, and the panel moves from
    // y 379 to 479.
    QCOMPARE(w.DAOGrid1->geometry(), QRect(0, 124, 1028, 355));
    QCOMPARE(w.RxLabel1->pos(), QPoint(718, 55));
    QCOMPARE(w.Panel1->geometry(), QRect(0, 479, 1028, 25));
    QVERIFY(w.Edit1->hasFocus());
    QVERIFY(!w.Edit1->hasSelectedText());
}

void TestWindowCatalogue::disclaimerNeverCoversTheFields_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("450 px") << 450;
    QTest::newRow("700 px") << 700;
    QTest::newRow("the design's 828 px") << 828;
    QTest::newRow("1400 px") << 1400;
}

void TestWindowCatalogue::disclaimerNeverCoversTheFields()
{
    QFETCH(int, width);
    TFrmMenu& w = *m_window;
    // The window may refuse a width below its minimum, so the checks after this use w.width() and
    // not the width asked for.
    w.resize(width, 404);
    QVERIFY(w.width() >= qMin(width, 828)); // no narrower than asked down to the design width
    // geometry() is relative to the parent widget, so comparing these rectangles is meaningful
    // only while the notice and both fields share one parent. QRect::right() is the last pixel
    // inside, x + width - 1, so a notice ending flush with the window's edge still passes.
    const QRect notice = w.RxLabel1->geometry();
    // The two fields are of different classes; the casts give the list a single element type.
    for (const QWidget* field : {static_cast<QWidget*>(w.Edit1), static_cast<QWidget*>(w.DBLCSTOK)})
        QVERIFY2(
            !notice.intersects(field->geometry()),
            qPrintable(
                QStringLiteral("at %1 px the notice covers %2").arg(w.width()).arg(field->objectName())));
    // Whole: not cut at the right edge either.
    QVERIFY2(notice.right() < w.width(), qPrintable(QStringLiteral("cut at %1 px").arg(w.width())));
    // The distance kept is 828 - 518 = 310 pixels, so at 1400 the notice starts at 1090. Below the
    // design width its place is left open, as long as it covers no field and is not cut.
    if (width >= 828)
        QCOMPARE(notice.x(), w.width() - (828 - 518));
}

void TestWindowCatalogue::scanShowsTheProductAndItsGroup_data()
{
    QTest::addColumn<bool>("listIn");
    QTest::addColumn<bool>("inOwnGroup");
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("field");
    // How many times the catalogue is asked for a product's own row: 0 when the list or the group
    // already gave the name, 1 when neither could.
    QTest::addColumn<int>("productRowsAsked");
    QTest::addColumn<int>("groupRows");

    // With the list in, the drop-down names the product from it.
    QTest::newRow("list in, first barcode") << true << true << "8690000000011"
                                            << "ASPİRİN 100 MG"
                                            << "8690000000011" << 0 << 2;
    QTest::newRow("list in, second barcode stays") << true << true << "8690000000028"
                                                   << "ASPİRİN 100 MG"
                                                   << "8690000000028" << 0 << 2;
    // Before the list is in, the product's row in its group names it when it
    // holds the scanned barcode; otherwise the product's own row is asked for.
    QTest::newRow("list out, first barcode from the group") << false << true << "8690000000011"
                                                            << "ASPİRİN 100 MG"
                                                            << "8690000000011" << 0 << 2;
    // The group's row for this product carries its first barcode, 8690000000011, which is not the
    // one scanned, so one further question is needed.
    QTest::newRow("list out, second barcode from its own row") << false << true << "8690000000028"
                                                               << "ASPİRİN 100 MG"
                                                               << "8690000000028" << 1 << 2;
    // With the product left out of its group of two, one row remains in the grid, and the name has
    // to come from the product's own row.
    QTest::newRow("list out, not in its own group") << false << false << "8690000000011"
                                                    << "ASPİRİN 100 MG"
                                                    << "8690000000011" << 1 << 1;
    QTest::newRow("a group of one") << false << true << "8690000000042"
                                    << "İLAÇ B"
                                    << "8690000000042" << 0 << 1;
}

void TestWindowCatalogue::scanShowsTheProductAndItsGroup()
{
    QFETCH(bool, listIn);
    QFETCH(bool, inOwnGroup);
    QFETCH(QString, barcode);
    QFETCH(QString, name);
    QFETCH(QString, field);
    QFETCH(int, productRowsAsked);
    QFETCH(int, groupRows);

    test::StandInCatalogue& catalogue = *m_source->last;
    // Set before the scan, since the scan is what fetches the group.
    catalogue.productInOwnGroup = inOwnGroup;
    if (listIn)
        catalogue.deliverProductList();
    scan(barcode);

    QVERIFY(m_messages->messages.empty());
    QCOMPARE(m_window->DBLCSTOK->text(), name);
    QCOMPARE(m_window->Edit1->text(), field);
    // Each data row starts with a new catalogue, so the count covers this scan alone.
    QCOMPARE(catalogue.calls[QStringLiteral("product")], productRowsAsked);
    QCOMPARE(m_window->DAOGrid1->model()->rowCount(), groupRows);
    // Red where the patient pays a difference, blue otherwise.
    for (int row = 0; row < groupRows; ++row) {
        // A difference of exactly 0 counts as paying nothing and is expected in blue. The expected
        // colour is worked out from the catalogue's own rows, so it holds whatever order they come
        // in.
        const bool pays =
            catalogue.equivalents().asDouble(row, catalogue.equivalents().field(fields::Difference)) > 0;
        QCOMPARE(m_window->DAOGrid1->model()->index(row, 0).data(Qt::ForegroundRole).value<QColor>(),
                 pays ? QColor(255, 0, 0) : QColor(0, 0, 255));
    }
}

void TestWindowCatalogue::failedLookupClearsTheScreenAndIsAskedAgain()
{
    test::StandInCatalogue& catalogue = *m_source->last;
    catalogue.deliverProductList();
    scan(QStringLiteral("8690000000011"));
    QCOMPARE(m_window->DAOGrid1->model()->rowCount(), 2);

    catalogue.lookupFailure =
        std::make_exception_ptr(Error(QStringLiteral("Fiyat listesi şu an okunamıyor")));
    scan(QStringLiteral("8690000000042"));
    QCOMPARE(m_messages->messages.size(), size_t(1));
    QVERIFY2(m_messages->messages[0].text.contains(QStringLiteral("Fiyat listesi şu an okunamıyor")),
             qPrintable(m_messages->messages[0].text));
    // Nothing of the previous box stays on the screen.
    QCOMPARE(m_window->DAOGrid1->model()->rowCount(), 0);
    // The selected value and the visible text are checked separately, since one could be cleared
    // and the other left behind.
    QVERIFY(m_window->DBLCSTOK->value().isNull());
    QCOMPARE(m_window->DBLCSTOK->text(), QString());

    // The same barcode, scanned again, is looked up again and shown.
    const int asked = catalogue.calls[QStringLiteral("findProduct")];
    // The barcode is not typed again. The focus leaves the field and comes back, and Tab then
    // submits the text still in it, so an unchanged text must not suppress the lookup.
    m_window->DAOGrid1->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(!m_window->Edit1->hasFocus());
    m_window->Edit1->setFocus(Qt::BacktabFocusReason);
    QTRY_VERIFY(m_window->Edit1->hasFocus());
    QTest::keyClick(m_window->Edit1, Qt::Key_Tab);
    QCOMPARE(catalogue.calls[QStringLiteral("findProduct")], asked + 1);
    QCOMPARE(m_window->DBLCSTOK->text(), QStringLiteral("İLAÇ B"));
    QCOMPARE(m_window->DAOGrid1->model()->rowCount(), 1);
}

void TestWindowCatalogue::aNewGroupIsShownFromItsFirstRow()
{
    // A group longer than the grid, and a product of another group.
    std::vector<StandInProduct> many = products();
    // Adds 60 products to the group numbered 7, which with the two already there makes 62 rows.
    // The padding keeps the barcodes at 13 digits: i = 7 gives 86901000 and 00007.
    for (int i = 0; i < 60; ++i)
        many.push_back({100 + i, QStringLiteral("ÜRÜN %1").arg(i, 2, 10, QLatin1Char('0')),
                        QStringLiteral("86901000%1").arg(i, 5, 10, QLatin1Char('0')), QString(), 7, 20.0 + i,
                        1.0 + i});
    // Replaces the window and source that init() made, so pointers into them may be taken only
    // after this call.
    openOver(std::move(many));
    m_source->last->deliverProductList();
    DataGrid* grid = m_window->DAOGrid1;

    scan(QStringLiteral("8690000000011"));
    QCOMPARE(grid->model()->rowCount(), 62);
    grid->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(grid->hasFocus());
    // Moves to the last row, index 61, and scrolls down. Without this the checks for the first row
    // below would pass on a grid that had never left it.
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(grid->currentIndex().row(), 61);
    QVERIFY(grid->verticalScrollBar()->value() > 0);

    // The next scan's group starts at its first row: current, selected and in view.
    const std::pair<const char*, int> groups[] = {{"8690000000042", 1}, {"8690000000011", 62}};
    // A single row leaves nothing to scroll, so it is the second pass, with 62 rows, that shows
    // the view standing at the top of a long group.
    for (const auto& [barcode, rows] : groups) {
        scan(QString::fromLatin1(barcode));
        QCOMPARE(grid->model()->rowCount(), rows);
        QCOMPARE(grid->currentIndex().row(), 0);
        // Qt keeps the current index and the selection apart, so a row can be current without
        // being selected.
        QVERIFY(grid->selectionModel()->isRowSelected(0));
        QCOMPARE(grid->verticalScrollBar()->value(), 0);
    }
}

void TestWindowCatalogue::aWaitIsAStateNotALoop()
{
    // A catalogue whose answers come later, as a server's do.
    test::StandInCatalogue& catalogue = *m_source->last;
    catalogue.deliverProductList();
    catalogue.answerLater = true;
    TFrmMenu& w = *m_window;

    // The scan's key handler returns at once: the window waits as a state.
    scan(QStringLiteral("8690000000011"));
    QVERIFY(catalogue.pending());
    QVERIFY(w.Waiting->waiting());
    QCOMPARE(w.DAOGrid1->model()->rowCount(), 0);
    // Keys typed meanwhile are kept, in order: a second scan.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("8690000000042"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(w.Edit1->text(), QStringLiteral("8690000000011"));
    // A failure reported meanwhile waits for the end of the wait.
    errors::report(std::make_exception_ptr(Error(QStringLiteral("Ürün listesi okunamadı"))));
    QVERIFY(m_messages->messages.empty());
    // The event loop runs on: after half a second the panel says so.
    QTRY_VERIFY(w.Waiting->isVisible());
    QCOMPARE(catalogue.calls[QStringLiteral("findProduct")], 0);

    catalogue.answerHeld();
    QVERIFY(!w.Waiting->isVisible());
    QCOMPARE(w.DBLCSTOK->text(), QStringLiteral("ASPİRİN 100 MG"));
    // The focus went on to the drop-down before its name came: the name is
    // all selected, as when it comes first, so a typed name replaces it.
    QVERIFY(w.DBLCSTOK->hasFocus());
    QCOMPARE(w.DBLCSTOK->selectedText(), w.DBLCSTOK->text());
    QCOMPARE(w.DAOGrid1->model()->rowCount(), 2);
    // Then the box that waited, then the kept keys: the second scan asks.
    QTRY_COMPARE(m_messages->messages.size(), size_t(1));
    QCOMPARE(m_messages->messages[0].text, QStringLiteral("Ürün listesi okunamadı."));
    QTRY_VERIFY(catalogue.pending());
    QCOMPARE(w.Edit1->text(), QStringLiteral("8690000000042"));
    catalogue.answerHeld();
    QVERIFY(test::waitForAnswers(w));
    QCOMPARE(w.DBLCSTOK->text(), QStringLiteral("İLAÇ B"));
    QCOMPARE(w.DAOGrid1->model()->rowCount(), 1);
    QCOMPARE(catalogue.calls[QStringLiteral("findProduct")], 2);
    QCOMPARE(m_messages->messages.size(), size_t(1));
}

void TestWindowCatalogue::giveUpAWait_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc") << "esc";
    QTest::newRow("the panel's button") << "button";
    QTest::newRow("closing the window") << "close";
}

void TestWindowCatalogue::giveUpAWait()
{
    QFETCH(QString, how);
    test::StandInCatalogue& catalogue = *m_source->last;
    catalogue.deliverProductList();
    TFrmMenu& w = *m_window;
    scan(QStringLiteral("8690000000011"));
    QCOMPARE(w.DAOGrid1->model()->rowCount(), 2);

    catalogue.answerLater = true;
    scan(QStringLiteral("8690000000042"));
    QVERIFY(w.Waiting->waiting());
    if (how == u"esc") {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    } else if (how == u"button") {
        QTRY_VERIFY(w.Waiting->isVisible());
        QTest::mouseClick(w.Waiting->giveUpButton(), Qt::LeftButton);
    } else {
        QVERIFY(!w.close()); // closes once the wait is over
        QVERIFY(w.isVisible());
    }
    QCOMPARE(catalogue.calls[QStringLiteral("cancel")], 1);
    // Given up: no box; nothing of the previous box stays on the screen.
    QVERIFY(test::waitForAnswers(w));
    QVERIFY(m_messages->messages.empty());
    QCOMPARE(w.DAOGrid1->model()->rowCount(), 0);
    QVERIFY(w.DBLCSTOK->value().isNull());
    if (how == u"close") {
        QTRY_VERIFY(!w.isVisible());
        return;
    }
    // Esc gave up the wait, it did not close the window.
    QVERIFY(w.isVisible());
    // The same barcode, left again, is looked up again.
    catalogue.answerLater = false;
    const int asked = catalogue.calls[QStringLiteral("findProduct")];
    w.Edit1->setFocus(Qt::BacktabFocusReason);
    QTRY_VERIFY(w.Edit1->hasFocus());
    QTest::keyClick(w.Edit1, Qt::Key_Tab);
    QCOMPARE(catalogue.calls[QStringLiteral("findProduct")], asked + 1);
    QCOMPARE(w.DBLCSTOK->text(), QStringLiteral("İLAÇ B"));
}

void TestWindowCatalogue::aNameChosenWaitsForItsGroup_data()
{
    QTest::addColumn<bool>("fails");
    QTest::newRow("answered") << false;
    QTest::newRow("failed") << true;
}

void TestWindowCatalogue::aNameChosenWaitsForItsGroup()
{
    // As on a server: a name chosen in the drop-down asks for its group, and
    // the rest of the drop-down's update follows the answer.
    QFETCH(bool, fails);
    test::StandInCatalogue& catalogue = *m_source->last;
    catalogue.deliverProductList();
    catalogue.equivalentsByRequest = true;
    catalogue.answerLater = true;
    if (fails)
        catalogue.equivalentsFailure = std::make_exception_ptr(Error(QStringLiteral("Grup okunamadı")));
    TFrmMenu& w = *m_window;
    LookupCombo* combo = w.DBLCSTOK;
    combo->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(combo->hasFocus());
    // Emptied and left: the list's first name is taken.
    QTest::keyClick(combo, Qt::Key_Delete);
    QTest::keyClick(combo, Qt::Key_Tab);
    QVERIFY(w.Waiting->waiting());
    QCOMPARE(catalogue.calls[QStringLiteral("loadEquivalents")], 0);

    catalogue.answerHeld();
    QVERIFY(test::waitForAnswers(w));
    QCOMPARE(catalogue.calls[QStringLiteral("equivalents request")], 1);
    if (!fails) {
        QVERIFY(m_messages->messages.empty());
        QCOMPARE(w.DAOGrid1->model()->rowCount(), 2);
        QCOMPARE(w.Edit1->text(), QStringLiteral("8690000000035"));
        return;
    }
    // The box, no rows, and the drop-down keeps the focus with its text
    // selected, as when its update fails at once.
    QCOMPARE(m_messages->messages.size(), size_t(1));
    QCOMPARE(m_messages->messages[0].text, QStringLiteral("Grup okunamadı."));
    QCOMPARE(w.DAOGrid1->model()->rowCount(), 0);
    QTRY_VERIFY(combo->hasFocus());
    QCOMPARE(combo->selectedText(), QStringLiteral("ASETİL 100 MG"));
}

void TestWindowCatalogue::aLookupMadeReadyWithoutAnswer_data()
{
    // What was typed while the lookup was made ready, on a server that gave
    // no answer: a scan, or a name in the drop-down.
    QTest::addColumn<bool>("scanTyped");
    QTest::newRow("a scan typed") << true;
    QTest::newRow("a name typed") << false;
}

void TestWindowCatalogue::aLookupMadeReadyWithoutAnswer()
{
    QFETCH(bool, scanTyped);
    test::StandInCatalogue& catalogue = *m_source->last;
    catalogue.deliverProductList();
    catalogue.answerLater = true;
    TFrmMenu& w = *m_window;
    // Shown again: once painted, the lookup is made ready.
    const int prepared = catalogue.calls[QStringLiteral("prepareLookup")];
    w.FormShow();
    w.repaint();
    QTRY_VERIFY(catalogue.pending());
    QVERIFY(w.Waiting->waiting());
    if (scanTyped) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("8690000000042"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    } else {
        w.DBLCSTOK->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("AS"));
    }
    catalogue.prepareFailure = std::make_exception_ptr(
        NoAnswerError(QStringLiteral("Fiyat veritabanı zamanında yanıt vermedi."), 0));
    catalogue.answerHeld();
    QVERIFY(test::waitForAnswers(w));
    QCOMPARE(catalogue.calls[QStringLiteral("prepareLookup")], prepared + 1);
    catalogue.answerLater = false;
    if (scanTyped) {
        // The scan waited its limit already: no answer is its answer, without
        // asking again; the screen shows no product.
        QCOMPARE(m_messages->messages.size(), size_t(1));
        QVERIFY(m_messages->messages[0].text.startsWith(QStringLiteral("Fiyat veritabanı zamanında yanıt")));
        QCOMPARE(catalogue.calls[QStringLiteral("findProduct")], 0);
        QCOMPARE(w.Edit1->text(), QStringLiteral("8690000000042"));
        QVERIFY(w.DBLCSTOK->value().isNull());
        return;
    }
    // Nothing waited for the lookup: no box, and a later scan asks.
    QVERIFY(m_messages->messages.empty());
    scan(QStringLiteral("8690000000042"));
    QCOMPARE(catalogue.calls[QStringLiteral("findProduct")], 1);
    QVERIFY(m_messages->messages.empty());
    QCOMPARE(w.DBLCSTOK->text(), QStringLiteral("İLAÇ B"));
}

// The class has Q_OBJECT inside a .cpp file, so its moc output is included at the end, where the
// class is already defined.
TERVALIN_GUI_TEST_MAIN(TestWindowCatalogue)
#include "test_window_catalogue.moc"
