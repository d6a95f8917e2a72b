// The equivalent-price report: page composition, positions, formats and
// colours, the expression error, and one rendering read back from a PDF.

#include "FrReport.h"
#include "ReportTestData.h"
#include "TestSupport.h"
#include "UnitGenel.h"
#include "UnitMenu.h"
#include "db/Query.h"
#include "preview/PreviewWindow.h"
#include "preview/Renderer.h"
#include "report/Composer.h"
#include "widgets/DataGrid.h"
#include "widgets/LookupCombo.h"

#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace tervalin;
using namespace tervalin::report;
using tervalin::test::TableData;

namespace {

// One hit of textsOf(): the page index counts from 0, and the pointer leads into the
// PreparedReport that was searched, so a Found is good only while that report lives and its pages
// are unchanged.
struct Found
{
    int page;
    const PreparedText* text;
};

// Walks the pages in order and the texts of a page in their stored order. For a memo printed once
// per data row the index in the result is therefore the row: names[52] is row 53, whichever page
// it fell on. The report must be a named variable, since the result points into it.
std::vector<Found> textsOf(const PreparedReport& r, const QString& object)
{
    std::vector<Found> out;
    for (size_t p = 0; p < r.pages.size(); ++p)
        for (const PreparedText& t : r.pages[p].texts)
            if (t.object == object)
                out.push_back({int(p), &t});
    return out;
}

// The first line of that object on the page, or null if it has none there. The summary's Line1,
// for one, is missing from pages before the last.
const PreparedLine* lineOf(const PreparedPage& page, const QString& object)
{
    for (const PreparedLine& l : page.lines)
        if (l.object == object)
            return &l;
    return nullptr;
}

// A fixed locale, so the expected texts do not depend on the locale of the machine that runs the
// tests.
ComposeOptions turkish()
{
    ComposeOptions o;
    o.locale = QLocale(QStringLiteral("tr_TR"));
    return o;
}

} // namespace

// Most cases compose equivalentsReport() from rows held in memory and check the prepared pages
// directly, in report units. The PDF cases go one step further and read the written file back
// through pdftotext, which has to be installed. The last two cases run against a copy of the test
// database. QtTest takes the rows of a case from the slot with the same name plus _data.
class TestReport : public QObject
{
    Q_OBJECT
private slots:
    void pagination_data();
    void pagination();
    void positionsOnFirstAndLaterPages_data();
    void positionsOnFirstAndLaterPages();
    void emptyReportRuleRightBelowHeadings();
    void textPlacementInBoxes();
    void valueFormats_data();
    void valueFormats();
    void rowColours();
    void longNameIsCutAtTheBox();
    void cutTextIsCutInThePdfTextLayer();
    void unknownColumnStopsPreparation();
    void marginsMoveTitleAndPageNumber();
    void cancelPreparesNothing();
    void pdfReadBack();
    void printerGetsThePagesOnTheWholeSheet();
    void previewPageKeys();
    void printFromWindowLeavesLastRowCurrent();
    void escStopsALongPreparationAndOpensNothing();
};

// The expected heights follow from a 17-unit row band. Rows start at 74 on page 1 and at 68 on
// later pages, so 53 rows end at 74 + 901 = 975 and 54 rows on page 2 end at 68 + 918 = 986. A
// summary of 14 units would then end at 989 or 1000, which is too low, and it moves to a new page.
void TestReport::pagination_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("summaryPage");
    QTest::addColumn<double>("summaryY");
    // Page 1 takes 53 rows, every later page 54; the summary needs 14 units.
    QTest::newRow("empty") << 0 << 1 << 1 << 74.0;
    // The last row count whose summary stays on page 1: the rows end at 74 + 884 = 958 and the
    // summary at 972.
    QTest::newRow("52 rows: summary fits") << 52 << 1 << 1 << 74.0 + 52 * 17;
    QTest::newRow("53 rows: summary alone on page 2") << 53 << 2 << 2 << 68.0;
    QTest::newRow("54 rows: row 54 opens page 2") << 54 << 2 << 2 << 68.0 + 17;
    // 53 + 54 = 107 fills both pages exactly, so one row more is the first on page 3.
    QTest::newRow("107 rows: page 2 full, summary on page 3") << 107 << 3 << 3 << 68.0;
    QTest::newRow("108 rows: row 108 opens page 3") << 108 << 3 << 3 << 68.0 + 17;
}

// Finds the summary by its rule and the page breaks by the row memos. A change to a band height or
// to the page's usable height shows up here first.
void TestReport::pagination()
{
    QFETCH(int, rows);
    QFETCH(int, pages);
    QFETCH(int, summaryPage);
    QFETCH(double, summaryY);
    TableData data;
    data.addRows(rows);
    const PreparedReport r = compose(equivalentsReport(), data, turkish());
    QCOMPARE(int(r.pages.size()), pages);
    // summaryPage counts from 1 as the reader does, the vector from 0. The rule is checked for
    // null before its position is read, so a summary on the wrong page fails instead of crashing.
    const PreparedLine* rule = lineOf(r.pages[size_t(summaryPage - 1)], QStringLiteral("Line1"));
    QVERIFY(rule);
    // The rule lies 4 units below the top of the summary band; with no rows that is 74 + 4 = 78.
    QCOMPARE(rule->from.y(), summaryY + 4);
    QCOMPARE(rule->from.x(), 56.0);
    QCOMPARE(rule->to.x(), 752.0);
    // Every page carries its header with its own number.
    const auto numbers = textsOf(r, QStringLiteral("Memo2"));
    QCOMPARE(int(numbers.size()), pages);
    for (int p = 0; p < pages; ++p)
        QCOMPARE(numbers[size_t(p)].text->text, QStringLiteral("Sayfa: %1   ").arg(p + 1));
    // As many names as rows: a page break neither drops a row nor prints it twice.
    QCOMPARE(int(textsOf(r, QStringLiteral("Memo9")).size()), rows);
    // Row 53 starts at 74 + 52 * 17 = 958 and its box is 14 high, so the box ends at 972, 3 units
    // above the end of its band.
    if (rows >= 53) {
        const auto names = textsOf(r, QStringLiteral("Memo9"));
        QCOMPARE(names[52].page, 0);                        // row 53 still on page 1
        QCOMPARE(names[52].text->clip.bottom(), 975.0 - 3); // ends at 975 with its 17-unit band
    }
}

// Everything in the header sits 6 units lower on page 1 than on later pages, while the distance
// from title to underline stays the same: 72 - 34 and 66 - 28 are both 38.
void TestReport::positionsOnFirstAndLaterPages_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<double>("titleY");
    QTest::addColumn<double>("underlineY");
    QTest::newRow("page 1, below the title strip") << 0 << 34.0 << 72.0;
    QTest::newRow("page 2") << 1 << 28.0 << 66.0;
}

void TestReport::positionsOnFirstAndLaterPages()
{
    QFETCH(int, page);
    QFETCH(double, titleY);
    QFETCH(double, underlineY);
    TableData data;
    // 60 rows are enough for a second page, which holds 7 of them; without it the index 1 would be
    // out of range.
    data.addRows(60);
    const PreparedReport r = compose(equivalentsReport(), data, turkish());
    const PreparedPage& p = r.pages[size_t(page)];
    for (const PreparedText& t : p.texts) {
        if (t.object == QLatin1String("Memo1")) {
            QCOMPARE(t.clip, QRectF(284, titleY, 240, 18));
            // The text starts 1 unit below the top of its box.
            QCOMPARE(t.origin.y(), titleY + 1);
        }
        if (t.object == QLatin1String("Memo2"))
            QCOMPARE(t.clip, QRectF(607, titleY, 152, 14));
    }
    // Apart from the summary's Line1, which appears on the last page, the lines of a page are the
    // underlines of the headings. A stray line fails by its height, and the count catches a
    // missing one, which the loop alone would not notice.
    int underlines = 0;
    for (const PreparedLine& l : p.lines) {
        if (l.object == QLatin1String("Line1"))
            continue;
        QCOMPARE(l.from.y(), underlineY);
        ++underlines;
    }
    QCOMPARE(underlines, 8);
    // The underline is as wide as the heading's box: 81 units from 56 to 137.
    const PreparedLine* barkod = lineOf(p, QStringLiteral("Memo5"));
    QCOMPARE(barkod->from.x(), 56.0);
    QCOMPARE(barkod->to.x(), 137.0);
}

// Without rows there is still one page with its number, and the summary follows the headings
// directly: its band starts at 74, so the rule is at 78, 6 units below the heading underlines at
// 72.
void TestReport::emptyReportRuleRightBelowHeadings()
{
    TableData data;
    const PreparedReport r = compose(equivalentsReport(), data, turkish());
    QCOMPARE(r.pages.size(), size_t(1));
    QCOMPARE(lineOf(r.pages[0], QStringLiteral("Line1"))->from.y(), 78.0);
    QCOMPARE(textsOf(r, QStringLiteral("Memo2"))[0].text->text, QStringLiteral("Sayfa: 1   "));
}

// Checks textStart() with plain numbers first, then on a composed text. The box starts at 374 and
// is 77 wide; left-aligned text starts 2 units inside it and right-aligned text ends 2 units
// before its right edge, so a text 30 wide starts at 419.
void TestReport::textPlacementInBoxes()
{
    TextMeasure measure;
    Memo m;
    m.width = 77;
    m.align = Align::Left;
    QCOMPARE(textStart(m, 374, 30), 376.0);
    m.align = Align::Right;
    QCOMPARE(textStart(m, 374, 30), 374 + 77 - 2 - 30.0);
    m.align = Align::Center;
    QCOMPARE(textStart(m, 374, 30), 376 + 22.0);   // (77 - 3 - 30) / 2 = 22
    QCOMPARE(textStart(m, 374, 30.5), 376 + 21.0); // 21.75 toward zero
    // A text wider than its box starts to the left of it: 373 against 374, and at 80 wide it ends
    // at 453, past the edge at 451. Both ends are then cut when drawn.
    QCOMPARE(textStart(m, 374, 80), 376 - 3.0);    // -3 toward zero
    // Trailing spaces count: the page number ends three spaces left of the edge.
    TableData data;
    const PreparedReport r = compose(equivalentsReport(), data, turkish());
    const PreparedText& page = *textsOf(r, QStringLiteral("Memo2"))[0].text;
    const FontSpec font = page.font;
    const double withSpaces = measure.width(QStringLiteral("Sayfa: 1   "), font);
    // Memo2's box ends at 607 + 152 = 759, so the text with its three trailing spaces ends at 757.
    // Trimming the text anywhere on the way would move the visible number to the right.
    QCOMPARE(page.origin.x(), 607 + 152 - 2 - withSpaces);
    // Makes sure the measure itself counts trailing spaces; if it did not, the check above would
    // pass for a trimmed text too.
    QVERIFY(measure.width(QStringLiteral("Sayfa: 1"), font) < withSpaces);
}

// Price and date follow the locale, whereas the rate has a comma before its decimals in every
// locale. In en_US its thousands separator is a comma as well, hence 1,234,50. A null price or
// rate prints as zero, a null date as nothing, and a time is added when the value carries one.
void TestReport::valueFormats_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QVariant>("price");
    QTest::addColumn<QVariant>("rate");
    QTest::addColumn<QVariant>("date");
    QTest::addColumn<QString>("priceText");
    QTest::addColumn<QString>("rateText");
    QTest::addColumn<QString>("dateText");
    QTest::newRow("tr") << "tr_TR" << QVariant(1234.5) << QVariant(8.0) << QVariant(QDate(2026, 3, 5))
                        << "1.234,50"
                        << "8,00"
                        << "5.03.2026";
    QTest::newRow("tr rate grouped") << "tr_TR" << QVariant(12.0) << QVariant(1234.5) << QVariant() << "12,00"
                                     << "1.234,50"
                                     << "";
    QTest::newRow("tr empty price") << "tr_TR" << QVariant() << QVariant() << QVariant() << "0,00"
                                    << "0,00"
                                    << "";
    QTest::newRow("en rate keeps a comma")
        << "en_US" << QVariant(1234.5) << QVariant(1234.5) << QVariant(QDate(2026, 3, 5)) << "1,234.50"
        << "1,234,50"
        << "3/5/2026";
    QTest::newRow("date with time") << "tr_TR" << QVariant(1.0) << QVariant(0.0)
                                    << QVariant(QDateTime(QDate(2026, 3, 5), QTime(9, 30, 0), Qt::UTC))
                                    << "1,00"
                                    << "0,00"
                                    << "5.03.2026 09:30:00";
}

// Composes a single row for each case, so the first text of a memo is the one to compare.
void TestReport::valueFormats()
{
    QFETCH(QString, locale);
    QFETCH(QVariant, price);
    QFETCH(QVariant, rate);
    QFETCH(QVariant, date);
    QFETCH(QString, priceText);
    QFETCH(QString, rateText);
    QFETCH(QString, dateText);
    TableData data;
    data.addRow(0.0, QStringLiteral("X"), price, date, rate);
    ComposeOptions o;
    o.locale = QLocale(locale);
    const PreparedReport r = compose(equivalentsReport(), data, o);
    QCOMPARE(textsOf(r, QStringLiteral("Memo11"))[0].text->text, priceText);
    QCOMPARE(textsOf(r, QStringLiteral("Memo12"))[0].text->text, rateText);
    const auto dates = textsOf(r, QStringLiteral("Memo24"));
    // An empty date may give no text object at all or one with an empty text; both count as
    // nothing printed.
    QCOMPARE(dates.empty() ? QString() : dates[0].text->text, dateText);
}

// The first argument of addRow() decides the colour of the whole row: above zero it is red, while
// zero, null and negative values give blue. The value 0.01 checks that a small positive amount is
// not rounded to zero before the comparison.
void TestReport::rowColours()
{
    TableData data;
    data.addRow(0.0);
    data.addRow(QVariant());
    data.addRow(0.01);
    data.addRow(-5.0);
    const PreparedReport r = compose(equivalentsReport(), data, turkish());
    const QRgb blue = qRgb(0, 0, 255), red = qRgb(255, 0, 0);
    const QRgb expected[] = {blue, blue, red, blue};
    // The eight memos of a data row. All of them take the row's colour, not just the one that
    // shows the deciding value.
    for (const char* memo : {"Memo10", "Memo9", "Memo24", "Memo11", "Memo17", "Memo13", "Memo14", "Memo12"}) {
        const auto texts = textsOf(r, QString::fromLatin1(memo));
        QCOMPARE(texts.size(), size_t(4));
        for (int row = 0; row < 4; ++row)
            QCOMPARE(texts[size_t(row)].text->colour, expected[row]);
    }
    // The title, page number and headings stay black, whatever colours the rows have.
    for (const char* memo : {"Memo1", "Memo2", "Memo5", "Memo3"})
        QCOMPARE(textsOf(r, QString::fromLatin1(memo))[0].text->colour, qRgb(0, 0, 0));
    QCOMPARE(lineOf(r.pages[0], QStringLiteral("Line1"))->colour, qRgb(0, 0, 0));
    // The colour of the last row does not carry over to the next preparation.
    TableData next;
    next.addRow(0.0);
    const PreparedReport again = compose(equivalentsReport(), next, turkish());
    QCOMPARE(textsOf(again, QStringLiteral("Memo9"))[0].text->colour, blue);
}

// A name that is too long is neither shortened nor wrapped during preparation. The prepared text
// keeps it whole together with the clip box, and the drawing applies the clip.
void TestReport::longNameIsCutAtTheBox()
{
    TableData data;
    const QString longName =
        QStringLiteral("ÇOKUZUNİSİMLİİLAÇ 1000 MG 100 FİLM KAPLI TABLET ŞEKERSİZ ÖZEL AMBALAJ");
    data.addRow(1.0, longName);
    data.addRow(1.0);
    const PreparedReport r = compose(equivalentsReport(), data, turkish());
    const auto names = textsOf(r, QStringLiteral("Memo9"));
    QCOMPARE(names[0].text->text, longName); // the whole text, cut only when drawn
    QCOMPARE(names[0].text->clip, QRectF(141, 74, 164, 14));
    TextMeasure measure;
    // The name must really be wider than the box, or this case would prove nothing.
    QVERIFY(measure.width(longName, names[0].text->font) > 164);
    // The second row starts at 91, so the long name did not make its row grow.
    QCOMPARE(names[1].text->clip.top(), 74.0 + 17); // the row stays 17 units high
}

// What a box hides is not in the PDF's text either: copying, searching and
// text extraction give only what the page shows.
void TestReport::cutTextIsCutInThePdfTextLayer()
{
    TableData data;
    const QString longName =
        QStringLiteral("ÇOKUZUNİSİMLİİLAÇ 1000 MG 100 FİLM KAPLI TABLET ŞEKERSİZ ÖZEL AMBALAJ");
    // A name past the right edge of its box, an amount past the left edge of
    // its right-aligned box.
    data.addRow(1.0, longName, 1234567890123.45);
    const PreparedReport r = compose(equivalentsReport(), data, turkish());
    const QString amount = textsOf(r, QStringLiteral("Memo11"))[0].text->text;
    // The prepared text still holds the whole amount, so whatever is missing further down was cut
    // while the PDF was written.
    QCOMPARE(amount, QStringLiteral("1.234.567.890.123,45"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("cut.pdf"));
    {
        // The file is closed at the end of this block, before pdftotext opens it from another
        // process.
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(writePdf(r, file));
    }
    QProcess p;
    // With -bbox pdftotext writes one word element per word with its corners in points, measured
    // from the top left of the page; the final dash sends this to standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    const QString xhtml = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    const double pointsPerUnit = 72.0 / kUnitsPerInch;
    // The words of the first data row (y 74 to 88) between two x positions,
    // in units, left to right.
    struct Word
    {
        double x, right;
        QString text;
    };
    // Takes words that overlap the range, not just those inside it, so a word that sticks out of
    // the box is returned and fails the edge checks below. They are sorted by x because the order
    // of the words in the output need not be left to right.
    auto wordsIn = [&](double left, double right) {
        std::vector<Word> out;
        for (auto it = word.globalMatch(xhtml); it.hasNext();) {
            const auto m = it.next();
            const double x = m.captured(1).toDouble() / pointsPerUnit,
                         y = m.captured(2).toDouble() / pointsPerUnit;
            const double xMax = m.captured(3).toDouble() / pointsPerUnit;
            if (y > 74 && y < 88 && xMax > left && x < right)
                out.push_back({x, xMax, m.captured(5)});
        }
        std::sort(out.begin(), out.end(), [](const Word& a, const Word& b) { return a.x < b.x; });
        return out;
    };
    // Memo9: x 141, width 164, so its edge is at 305.
    const std::vector<Word> name = wordsIn(141, 305);
    QVERIFY2(!name.empty(), qPrintable(xhtml.left(3000)));
    QStringList nameWords;
    for (const Word& w : name) {
        // The quarter unit allows for rounding in the conversion between units and points.
        QVERIFY2(w.right <= 305 + 0.25, qPrintable(w.text + u' ' + QString::number(w.right)));
        nameWords << w.text;
    }
    const QString shown = nameWords.join(u' ');
    // What is left has to be a true beginning of the name: the same letters from the start, but
    // fewer of them.
    QVERIFY2(longName.startsWith(shown) && shown.size() < longName.size(), qPrintable(shown));
    // Everything up to the edge is there: the next letter would pass it.
    TextMeasure measure;
    // The drawn text starts half a unit further right than the 2 units that textStart() gives.
    const double start = 141 + 2.5;
    // This stops the cut from being too generous. If one letter more than is shown still ended
    // before 305, that letter was visible on the page but lost from the text.
    QVERIFY2(start + measure.width(longName.left(shown.size() + 1),
                                   textsOf(r, QStringLiteral("Memo9"))[0].text->font) >
                 305 - 0.25,
             qPrintable(shown));
    // Memo11: x 374, width 77; the amount is cut at 374.
    const std::vector<Word> price = wordsIn(374, 451);
    // The amount contains no spaces, so it comes back as a single word.
    QCOMPARE(int(price.size()), 1);
    QVERIFY2(price[0].x >= 374 - 0.25, qPrintable(QString::number(price[0].x)));
    // Right-aligned text loses its beginning, so the remainder must be a true ending of the
    // amount, and the check below wants at least its last six characters.
    QVERIFY2(amount.endsWith(price[0].text) && price[0].text.size() < amount.size(),
             qPrintable(price[0].text));
    QVERIFY(price[0].text.endsWith(QStringLiteral("123,45")));
}

// The report reads BARKOD1, so renaming that column makes the expression of Memo10 fail. The
// preparation must throw, not print an empty cell.
void TestReport::unknownColumnStopsPreparation()
{
    TableData data;
    data.columns[0] = QStringLiteral("BARKOD");
    // Memo10 belongs to the data rows, so there is one row for it to be prepared with.
    data.addRow(0.0);
    try {
        compose(equivalentsReport(), data, turkish());
        QFAIL("a missing column must stop the preparation");
    } catch (const ReportError& e) {
        // The whole message is compared, line breaks included: it names the expression, the report
        // and the object, and then the symbol that was not found.
        QCOMPARE(e.message(), QStringLiteral("Hesaplama Sırasında Hata Oluştu\n[QLOAD.\"BARKOD1\"]\n\n"
                                             "Rapor : FRDOK\nNesne : Memo10\n\n"
                                             "Tanınmayan Sembol \"QLOAD.\"BARKOD1\"\""));
    }
}

void TestReport::marginsMoveTitleAndPageNumber()
{
    ReportDefinition def = equivalentsReport();
    // Page setup margins convert at 18 units per 5 mm: 10 mm left, 20 mm right.
    def.page.left = 36;
    def.page.right = 72;
    TableData data;
    const PreparedReport r = compose(def, data, turkish());
    // The right edge of the printable width, 707. The title, 240 wide, is centred between the
    // margins: 36 + floor(431 / 2) = 251. The page number ends at the right margin and so starts
    // at 707 - 152 = 555.
    const double R = 779 - 72;
    QCOMPARE(textsOf(r, QStringLiteral("Memo1"))[0].text->clip.x(), 36 + std::floor((R - 36 - 240) / 2));
    QCOMPARE(textsOf(r, QStringLiteral("Memo2"))[0].text->clip.x(), R - 152);
    QCOMPARE(textsOf(r, QStringLiteral("Memo5"))[0].text->clip.x(), 56.0); // fixed boxes stay
}

// 200 rows make four pages, and the progress callback refuses to go on at page 3. The result is
// then empty and does not hold the pages already finished, so a caller can tell a cancelled report
// by its lack of pages.
void TestReport::cancelPreparesNothing()
{
    TableData data;
    data.addRows(200);
    ComposeOptions o = turkish();
    o.progress = [](int page) { return page < 3; };
    QVERIFY(compose(equivalentsReport(), data, o).pages.empty());
}

// Follows two rows from the data to the text of the finished PDF. The first argument of addRow()
// comes out under the Fiyat Farkı heading; the barcode and the amounts 10,00 and 9,00 are not
// given here and come from TableData.
void TestReport::pdfReadBack()
{
    TableData data;
    data.addRow(42.07, QStringLiteral("TORVANEX 20 MG 30 FİLM TABLET"), 214.6, QDate(2026, 11, 6), 28.0);
    data.addRow(0.0, QStringLiteral("ATOLİPRA 20 MG 30 FİLM TABLET"), 1234.5, QVariant(), 28.0);
    const PreparedReport r = compose(equivalentsReport(), data, turkish());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    {
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(writePdf(r, file));
    }
    // Setting KEEP_REPORT_PDF to a path keeps the PDF for looking at, since the temporary folder
    // goes with the test. QFile::copy does not overwrite, so an existing file at that path stays
    // as it was.
    if (qEnvironmentVariableIsSet("KEEP_REPORT_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("KEEP_REPORT_PDF"));
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    const QString xhtml = QString::fromUtf8(p.readAllStandardOutput());
    // Letter paper: 8.5 by 11 inches at 72 points each.
    QVERIFY2(xhtml.contains(QStringLiteral("<page width=\"612.000000\" height=\"792.000000\">")),
             qPrintable(xhtml));
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    // Positions in points as pdftotext gives them; the checks below convert their report units
    // instead.
    struct Word
    {
        double x, y, right;
        QString text;
    };
    std::vector<Word> words;
    for (auto it = word.globalMatch(xhtml); it.hasNext();) {
        const auto m = it.next();
        words.push_back(
            {m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(5)});
    }
    const double pointsPerUnit = 72.0 / kUnitsPerInch;
    // The first word that is exactly t, or null. The pointer leads into words, which must not
    // change after this.
    auto find = [&](const QString& t) -> const Word* {
        for (const Word& w : words)
            if (w.text == t)
                return &w;
        return nullptr;
    };
    // The texts in reading order, at their places within a unit.
    auto line = [&](const QString& first) {
        // Words whose tops lie within 2 points of the first word's top count as one line. If the
        // first word is missing the result is empty, so the comparison fails without a null
        // pointer being read.
        const Word* w = find(first);
        std::vector<Word> same;
        for (const Word& o : words)
            if (w && qAbs(o.y - w->y) < 2)
                same.push_back(o);
        std::sort(same.begin(), same.end(), [](const Word& a, const Word& b) { return a.x < b.x; });
        QStringList texts;
        for (const Word& o : same)
            texts << o.text;
        return texts.join(u' ');
    };
    QCOMPARE(line(QStringLiteral("TERVALIN")), QStringLiteral("TERVALIN FİYAT LİSTESİ Sayfa: 1"));
    QCOMPARE(line(QStringLiteral("Barkod")),
             QStringLiteral("Barkod Ürün Adı Zam Tarihi Prk. Fiyatı İskontolu Fiyat "
                            "Ödenen Fiyat Fiyat Farkı Kamu Isk%"));
    // The name is wider than its box, which cuts it through the "E" of TABLET:
    // the text holds what the page shows whole.
    QCOMPARE(line(QStringLiteral("TORVANEX")),
             QStringLiteral("8699514010019 TORVANEX 20 MG 30 FİLM TABL 6.11.2026 "
                            "214,60 10,00 9,00 42,07 28,00"));
    // The title cannot be null here: the comparison of its line above would already have ended the
    // test. The same holds for the barcode further down.
    const Word* title = find(QStringLiteral("TERVALIN"));
    QVERIFY(qAbs(title->y - 34 * pointsPerUnit) < 2 * pointsPerUnit);
    const Word* torvanex = find(QStringLiteral("TORVANEX"));
    QVERIFY(torvanex);
    QVERIFY(qAbs(torvanex->x - (141 + 2.5) * pointsPerUnit) < pointsPerUnit);
    const Word* barcode = find(QStringLiteral("8699514010019"));
    QVERIFY(qAbs(barcode->x - (56 + 2.5) * pointsPerUnit) < pointsPerUnit);
    const Word* price = find(QStringLiteral("1.234,50"));
    QVERIFY(price);
    // For a right-aligned value the right end is what is fixed: 374 + 77 - 2 + 0.5 = 449.5 units.
    QVERIFY(qAbs(price->right - (374 + 77 - 2 + 0.5) * pointsPerUnit) < pointsPerUnit);
    QVERIFY(find(QStringLiteral("42,07")) && find(QStringLiteral("6.11.2026")) &&
            find(QStringLiteral("ATOLİPRA")));
    QVERIFY(find(QStringLiteral("İskontolu")) && find(QStringLiteral("Ödenen")));
}

// Prints through a QPrinter that writes a PDF, so both the choice of pages and the placement can
// be read back. printPages() takes page indexes from 0, and 60 rows give the two pages this needs.
void TestReport::printerGetsThePagesOnTheWholeSheet()
{
    TableData data;
    data.addRows(60);
    const PreparedReport r = compose(equivalentsReport(), data, turkish());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printPages(r, printer, {1}); // the second page only, as "2" in the dialog
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    const QString xhtml = QString::fromUtf8(p.readAllStandardOutput());
    QCOMPARE(xhtml.count(QStringLiteral("<page ")), 1);
    // The spaces in the page number text split it into words, so the number stands alone in its
    // own element.
    static const QRegularExpression sayfa(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>2</word>)re"));
    const auto m = sayfa.match(xhtml);
    QVERIFY2(m.hasMatch(), qPrintable(xhtml.left(2000)));
    // The page number of page 2, on the paper where the report puts it: the
    // header at 28 units from the top of the sheet, no printer margin added.
    const double pointsPerUnit = 72.0 / kUnitsPerInch;
    QVERIFY(qAbs(m.captured(2).toDouble() - 29.25 * pointsPerUnit) < 2 * pointsPerUnit);
}

// 120 rows give three pages (53, 54 and 13), enough to tell the next page from the last one. With
// Ctrl the keys jump between pages; Page Down alone scrolls the view.
void TestReport::previewPageKeys()
{
    TableData data;
    data.addRows(120);
    PreviewWindow preview(compose(equivalentsReport(), data, turkish()), {});
    preview.resize(900, 700);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QCOMPARE(preview.view()->currentPage(), 0);
    QTest::keyClick(&preview, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(preview.view()->currentPage(), 1);
    QTest::keyClick(&preview, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(preview.view()->currentPage(), 2);
    QTest::keyClick(&preview, Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(preview.view()->currentPage(), 1);
    QTest::keyClick(&preview, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(preview.view()->currentPage(), 0);
    const int top = preview.view()->verticalScrollBar()->value();
    QTest::keyClick(preview.view(), Qt::Key_PageDown);
    QVERIFY(preview.view()->verticalScrollBar()->value() > top);
    // Space opens the zoom menu. The closing is scheduled before the key is sent, so it also works
    // if showing the menu does not return until it is closed.
    QTimer::singleShot(50, [&preview] { preview.zoomMenu()->close(); });
    QTest::keyClick(&preview, Qt::Key_Space);
    QTest::keyClick(&preview, Qt::Key_Escape);
    QVERIFY(!preview.isVisible());
}

// Goes through the main window: printing without a product opens nothing, and printing with one
// shows the preview and leaves both the query and the grid on the last row.
void TestReport::printFromWindowLeavesLastRowCurrent()
{
    test::DatabaseCopy db;
    test::MessageRecorder messages;
    auto window = test::openMainWindow(db.settings());
    // No product chosen: nothing opens.
    QTimer watch;
    bool opened = false;
    // One that opens is noted and closed, for the case to go on.
    connect(&watch, &QTimer::timeout, this, [&opened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    // An interval of 0 fires on every pass of the event loop, including one that a modal window
    // runs, so a window opened by mistake cannot block the test.
    watch.start(0);
    QTest::keyClick(window.get(), Qt::Key_F10);
    window->BPrint->click();
    // The window has dealt with the key and the click, and with whatever it
    // queued for them.
    bool dealtWith = false;
    // Queued calls are delivered in the order they were posted, so the flag turns true after
    // whatever was posted before it. Checking straight after the click could miss a window that
    // was still to open.
    QMetaObject::invokeMethod(
        this, [&dealtWith] { dealtWith = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(dealtWith);
    // Has to stop before the real printing below, or it would close the preview that is wanted
    // there.
    watch.stop();
    QVERIFY(!opened);
    QVERIFY(!priceDatabase(*window).QLOAD->isOpen());

    window->DBLCSTOK->setValue(7);
    // Choosing the product opens QLOAD on its first record; recNo() counts from 1.
    QCOMPARE(priceDatabase(*window).QLOAD->recNo(), 1);
    bool shown = false;
    QTimer poll;
    poll.setInterval(10);
    // The checks run from a timer because the preview is modal and the key press below does not
    // return while it is open. Until the preview is the active modal window, each tick does
    // nothing.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* preview = qobject_cast<PreviewWindow*>(QApplication::activeModalWidget());
        if (!preview)
            return;
        // Stopped first, so that the checks run once even if something below processes events.
        poll.stop();
        QCOMPARE(preview->windowTitle(), QStringLiteral("Önİzleme"));
        QCOMPARE(preview->report().pages.size(), size_t(1));
        QCOMPARE(preview->view()->zoom(), Zoom());
        QVERIFY(preview->view()->pagesDrawn() <= 1 + 1);
        QStringList hints;
        hints << preview->zoomButton()->toolTip();
        for (QAction* a :
             {preview->openAction(), preview->saveAction(), preview->mailAction(), preview->printAction(),
              preview->pageSetupAction(), preview->findAction(), preview->closeAction()})
            hints << a->toolTip();
        QCOMPARE(hints, (QStringList{"Ölçek", "Aç", "Kaydet", "Raporu E-Mail Olarak Gönder", "Yaz",
                                     "Sayfa Yapısı", "Metin Arama", "Kapat"}));
        QVERIFY(!preview->helpAction()->isVisible());
        QStringList zooms;
        for (QAction* a : preview->zoomMenu()->actions())
            zooms << a->text();
        QCOMPARE(zooms, (QStringList{"200%", "150%", "100%", "75%", "50%", "25%", "10%", "&Sayfa Genişliği",
                                     "&Tam Sayfa", "&İki Sayfa"}));
        // Index 8 in the list above is Tam Sayfa. The choice is read back through the static
        // lastZoom() after this preview is gone.
        preview->zoomMenu()->actions()[8]->trigger(); // whole page, kept for later previews
        shown = true;
        QTest::keyClick(preview, Qt::Key_Escape);
    });
    poll.start();
    QTest::keyClick(window.get(), Qt::Key_F10);
    // Set inside the timer's function, so it being true right after the key press shows that the
    // preview was opened and closed within that call.
    QVERIFY(shown);
    // Preparing the report walks the query itself, not a copy, and does not return to the row that
    // was current before. The grid follows; its rows count from 0, hence the minus 1.
    QCOMPARE(priceDatabase(*window).QLOAD->recNo(), priceDatabase(*window).QLOAD->recordCount());
    QCOMPARE(window->DAOGrid1->currentIndex().row(), priceDatabase(*window).QLOAD->recordCount() - 1);
    QCOMPARE(PreviewWindow::lastZoom().mode, Zoom::WholePage);
    QVERIFY(messages.messages.empty());
    window.reset();
    // FrmMenu is global and outlives this case, so it is cleared together with the window.
    FrmMenu = nullptr;
}

void TestReport::escStopsALongPreparationAndOpensNothing()
{
    // A group's rows many times over: 20 000 rows, a few hundred pages, made
    // on their own thread while the progress window takes Esc.
    test::DatabaseCopy db;
    db::Connection connection;
    connection.setSettings(db.settings());
    db::Query rows(connection, QStringLiteral("QLOAD"));
    // RDB$DATABASE has exactly one row, so A counts from 1 to 100 and B from 1 to 50, repeating
    // the group 5 000 times. Two short counters are used because a single one up to 5 000 would
    // exceed Firebird's recursion limit of 1024.
    rows.setSql(QStringLiteral(
        "WITH RECURSIVE A (I) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM A WHERE I < 100), "
        "B (J) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT J + 1 FROM B WHERE J < 50) "
        "SELECT E.* FROM A CROSS JOIN B CROSS JOIN STOK_KAMU_GRUP_FIYAT(7) E"));
    rows.open();
    // The group must have at least 4 rows to reach this; 20 000 rows make 371 pages, long enough
    // for Esc to arrive in the middle.
    QVERIFY(rows.recordCount() >= 20000);
    bool cancelled = false;
    bool previewShown = false;
    QString pageShown;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // A preview would mean the cancel did not work. It is closed all the same, since
        // ShowReport() would otherwise wait for it.
        if (qobject_cast<PreviewWindow*>(modal)) {
            previewShown = true;
            modal->close();
        } else if (auto* progress = qobject_cast<ProgressWindow*>(modal); progress && !cancelled) {
            const auto* label = progress->findChild<QLabel*>();
            // Esc waits until the label names a page, so the preparation is known to be under way
            // when it is cancelled.
            if (!label || label->text().isEmpty())
                return;
            // Copied before Esc is sent, because the label may be gone once the window has handled
            // the key.
            pageShown = label->text();
            cancelled = true;
            QTest::keyClick(progress, Qt::Key_Escape);
        }
    });
    poll.start();
    FrReport report;
    // Returns after the cancel has been handled. The timer above gets its turn while this call
    // runs the event loop for its progress window.
    report.ShowReport(rows, nullptr);
    poll.stop();
    QVERIFY(cancelled);
    QVERIFY(pageShown.startsWith(QStringLiteral("Hazırlanan Sayfa :  ")));
    QVERIFY(!previewShown);
    // The making stopped where it was: the walk never reached the last row.
    QVERIFY(rows.currentRow() < rows.recordCount() - 1);
    // The query uses the connection, so it is closed first.
    rows.close();
    connection.close();
}

TERVALIN_GUI_TEST_MAIN(TestReport)
#include "test_report.moc"
