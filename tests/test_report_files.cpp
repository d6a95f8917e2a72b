// The preview's prepared-report files, PDF export, page setup and find.

#include "ReportTestData.h"
#include "TestSupport.h"
#include "preview/PreviewWindow.h"
#include "report/ReportFile.h"

#include <QAction>
#include <QScrollBar>
#include <QtEndian>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace tervalin;
using namespace tervalin::report;
using tervalin::test::TableData;

namespace {

// Rows count from 0. Every third row carries 1.5 and the others 0.0. Rows 54 and 57 get the
// Turkish name, and both divide by 3, so both carry 1.5. findAcrossPagesAndAgain relies on exactly
// these two names; moving or adding one changes the hits it expects. Fewer than 55 rows hold
// neither name.
PreparedReport reportWith(int rows)
{
    TableData data;
    for (int i = 0; i < rows; ++i)
        data.addRow(i % 3 == 0 ? 1.5 : 0.0, (i == 54 || i == 57) ? QStringLiteral("ŞEKERLİ İLAÇ ŞURUBU")
                                                                 : QStringLiteral("PARAMOL %1 MG").arg(i));
    ComposeOptions o;
    // The locale is fixed here so that the prepared texts do not follow the machine's own
    // settings.
    o.locale = QLocale(QStringLiteral("tr_TR"));
    return compose(equivalentsReport(), data, o);
}

// A preview over the report, re-prepared from the same rows on page setup.
std::unique_ptr<PreviewWindow> previewOf(int rows)
{
    // The callback runs later, when a test applies a page setup, so it captures rows by value; a
    // reference would dangle once previewOf returns. The new page goes into the definition before
    // compose, because the layout depends on it.
    return std::make_unique<PreviewWindow>(reportWith(rows), [rows](const PageSetup& page) {
        ReportDefinition def = equivalentsReport();
        def.page = page;
        TableData data;
        data.addRows(rows);
        return compose(def, data, {});
    });
}

} // namespace

// QtTest runs each private slot as a test, in the order declared, and feeds a slot from its _data
// partner when there is one. Every slot shares the one temporary folder, so a file saved by one
// test is still there for the next.
class TestReportFiles : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void saveThenOpenGivesIdenticalPages_data();
    void saveThenOpenGivesIdenticalPages();
    void everyTruncationIsRefused();
    void everyFlippedByteIsRefused();
    void absurdCountsAreRefusedWithoutAllocating();
    void saveReplacesWholeFileAndNamesFailures();
    void paperAndMarginsThatDoNotFitAreRefused_data();
    void paperAndMarginsThatDoNotFitAreRefused();
    void aFullDiskKeepsTheOldFile_data();
    void aFullDiskKeepsTheOldFile();
    void badFileThroughThePreviewNamesFileAndReason();
    void nonRegularFilesAreRefusedAtOnce();
    void pdfExportReadsBack();
    void pageSetupMovesTitleAndPageNumber();
    void findAcrossPagesAndAgain();
    void mostPagesAllowedPageToTheLast_data();
    void mostPagesAllowedPageToTheLast();
    void morePagesThanAllowedAreRefused();

private:
    // Lives as long as the test object and removes the folder with its contents at the end.
    // Anything mounted inside must be gone by then, which FullDisk's destructor sees to.
    QTemporaryDir m_dir;
    std::unique_ptr<test::MessageRecorder> m_messages;
    // Stands in for the user: a test puts the file name or search text here before it triggers the
    // action that would ask for it.
    test::PreviewAnswers m_answers;
    // Short names for two fields of m_answers. They must be declared after it, since members are
    // initialised in declaration order and these bind to its fields.
    QString& m_nextFile = m_answers.nextFile;
    std::optional<QString>& m_nextFind = m_answers.nextFind;
};

void TestReportFiles::init()
{
    // QtTest calls init before every test and every data row, so each starts with no recorded
    // messages. Checks for exactly one message, or for none, depend on that.
    m_messages = std::make_unique<test::MessageRecorder>();
}

void TestReportFiles::cleanup()
{
    m_messages.reset();
}

void TestReportFiles::saveThenOpenGivesIdenticalPages_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    // A report without rows still has one page, so the preview has something to show.
    QTest::newRow("empty report") << 0 << 1;
    QTest::newRow("one page") << 10 << 1;
    QTest::newRow("three pages") << 120 << 3;
}

void TestReportFiles::saveThenOpenGivesIdenticalPages()
{
    QFETCH(int, rows);
    QFETCH(int, pages);
    const PreparedReport original = reportWith(rows);
    // Checked first, so that a change in layout shows up as a wrong page count rather than as a
    // puzzling file difference.
    QCOMPARE(int(original.pages.size()), pages);
    const QString path = m_dir.filePath(QStringLiteral("r%1.frp").arg(rows));
    saveReport(original, path);
    QCOMPARE(loadReport(path), original);

    // Through the preview's own buttons.
    auto preview = previewOf(rows);
    m_nextFile = m_dir.filePath(QStringLiteral("via-preview.frp"));
    preview->saveAction()->trigger();
    // The second preview starts from one row, a count no data row uses, so the reports can only
    // match if opening really replaced its content.
    auto other = previewOf(1);
    other->openAction()->trigger();
    QCOMPARE(other->report(), preview->report());
    QCOMPARE(other->view()->currentPage(), 0);
}

void TestReportFiles::everyTruncationIsRefused()
{
    const QByteArray bytes = encodeReport(reportWith(2));
    // Starts at 0, so the empty file is tried too, and stops one byte short of the whole. Every
    // prefix is copied and decoded, which makes the work grow with the square of the size; two
    // rows keep it short.
    for (qsizetype n = 0; n < bytes.size(); ++n)
        QVERIFY_THROWS_EXCEPTION(ReportFileError, decodeReport(bytes.left(n)));
    // The opposite case: one byte too many must also be refused, so the reader has to account for
    // the whole input.
    QVERIFY_THROWS_EXCEPTION(ReportFileError, decodeReport(bytes + 'x'));
}

void TestReportFiles::everyFlippedByteIsRefused()
{
    const QByteArray bytes = encodeReport(reportWith(1));
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        QByteArray bad = bytes;
        // XOR with a value other than zero always changes the byte: 0x00 becomes 0x5A and 0x5A
        // becomes 0x00. The loop also reaches the last four bytes, so damage to the stored
        // checksum itself counts.
        bad[i] = char(bad[i] ^ 0x5A);
        QVERIFY_THROWS_EXCEPTION(ReportFileError, decodeReport(bad));
    }
}

void TestReportFiles::absurdCountsAreRefusedWithoutAllocating()
{
    // A well-formed file (checksum and all) claiming four billion pages, and
    // one claiming a string of 4 GiB.
    PreparedReport empty = reportWith(0);
    // With no pages, nothing follows the page count except the checksum. That puts the count at a
    // known place: 4 bytes of count and 4 of checksum, hence size minus 8.
    empty.pages.clear();
    QByteArray bytes = encodeReport(empty);
    const qsizetype countAt = bytes.size() - 8; // the page count sits before the checksum
    // Replaces the last four bytes with a checksum that matches the altered body. Without it the
    // reader could refuse the file for its checksum, and the absurd count would never be put to
    // the test.
    auto reseal = [](QByteArray b) -> QByteArray {
        const qsizetype body = b.size() - 4;
        const QByteArray withoutSum = b.left(body);
        // Recompute the checksum the same way the writer does: zlib's CRC-32.
        quint32 c = 0xFFFFFFFFu;
        for (char ch : withoutSum) {
            // char may be signed. Without the cast a byte such as 0xC5 would extend to 0xFFFFFFC5
            // and disturb the upper 24 bits as well.
            c ^= uchar(ch);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        c ^= 0xFFFFFFFFu;
        char le[4];
        // The sum is stored low byte first whatever the machine's own byte order.
        qToLittleEndian(c, le);
        return withoutSum + QByteArray(le, 4);
    };
    QByteArray pages = bytes;
    qToLittleEndian<quint32>(0xFFFFFFFFu, pages.data() + countAt);
    try {
        decodeReport(reseal(pages));
        QFAIL("must be refused");
    } catch (const ReportFileError& e) {
        // The text proves which check fired: the count did not fit the file's length. A checksum
        // error would also be a ReportFileError and would otherwise pass unnoticed.
        QVERIFY(e.message().contains(QStringLiteral("boyuna uymuyor")));
    }
    QByteArray name = bytes;
    // The length takes bytes 12 to 15, so the text starts at 16. 16 + 4294967280 is exactly 2^32,
    // which becomes 0 in 32-bit arithmetic; an end position worked out that way would look as if
    // it fitted.
    qToLittleEndian<quint32>(0xFFFFFFF0u, name.data() + 12); // the report name's length
    QVERIFY_THROWS_EXCEPTION(ReportFileError, decodeReport(reseal(name)));
}

void TestReportFiles::saveReplacesWholeFileAndNamesFailures()
{
    const QString path = m_dir.filePath(QStringLiteral("keep.frp"));
    saveReport(reportWith(120), path);
    // The shorter report goes over the longer one on purpose. If the file were overwritten in
    // place, the tail of the 120 rows would remain after the new content.
    saveReport(reportWith(1), path);
    // Compares with a freshly composed report, so composing the same rows twice must give equal
    // results.
    QCOMPARE(loadReport(path), reportWith(1));
    // Hidden files are listed too, so a temporary file left beside the target shows up if its name
    // contains "keep". The filter drops what other tests saved in the shared folder.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("keep")),
             QStringList{QStringLiteral("keep.frp")});
    // A folder where the file should go: the error names it; nothing is left behind.
    const QString folder = m_dir.filePath(QStringLiteral("a-folder.frp"));
    QDir().mkpath(folder);
    try {
        saveReport(reportWith(1), folder);
        QFAIL("saving over a folder must fail");
    } catch (const ReportFileError& e) {
        QVERIFY2(e.message().startsWith(folder + QStringLiteral(": kaydedilemedi")), qPrintable(e.message()));
    }
}

// Files whose checksum is right but whose page cannot be: the reader refuses
// them, naming the file, and the preview keeps what it showed.
void TestReportFiles::paperAndMarginsThatDoNotFitAreRefused_data()
{
    QTest::addColumn<double>("widthMm");
    QTest::addColumn<double>("heightMm");
    QTest::addColumn<QList<int>>("margins"); // left, top, right, bottom in units
    QTest::addColumn<QString>("reason");     // empty: accepted
    const double w = 215.9, h = 279.4;       // Letter: 779 x 1008 units
    const QString margins = QStringLiteral("kenar boşlukları kağıda sığmıyor");
    QTest::newRow("the report's own") << w << h << QList<int>{50, 20, 20, 20} << "";
    // The tightest fit accepted: 400 + 378 = 778 of 779 units across and 500 + 507 = 1007 of 1008
    // down, which leaves one unit each way.
    QTest::newRow("one unit of paper left each way") << w << h << QList<int>{400, 500, 378, 507} << "";
    QTest::newRow("left margin of 2^31 - 1 units") << w << h << QList<int>{2147483647, 20, 20, 20} << margins;
    // Two such margins add up to 4294967294, which wraps to -2 in 32 bits and would seem to leave
    // plenty of paper. The sum has to be taken in a wider type.
    QTest::newRow("all four at the int limit")
        << w << h << QList<int>{2147483647, 2147483647, 2147483647, 2147483647} << margins;
    QTest::newRow("negative top margin") << w << h << QList<int>{50, -1, 20, 20} << margins;
    // Written as a subtraction because 2147483648 does not fit an int, so its negative cannot be
    // written directly as an int literal.
    QTest::newRow("most negative left margin")
        << w << h << QList<int>{-2147483647 - 1, 20, 20, 20} << margins;
    // 400 + 379 = 779, the full width, leaving nothing. Together with the accepted row above this
    // pins the limit to a single unit.
    QTest::newRow("left and right as wide as the paper") << w << h << QList<int>{400, 20, 379, 20} << margins;
    QTest::newRow("top and bottom as tall as the paper") << w << h << QList<int>{50, 504, 20, 504} << margins;
    // The margins are fine here and the paper is at fault, so the reason differs. 5 m is still
    // accepted, as mostPagesAllowedPageToTheLast shows.
    QTest::newRow("paper 6 m wide") << 6000.0 << h << QList<int>{50, 20, 20, 20} << "geçersiz kağıt boyu";
}

void TestReportFiles::paperAndMarginsThatDoNotFitAreRefused()
{
    QFETCH(double, widthMm);
    QFETCH(double, heightMm);
    QFETCH(QList<int>, margins);
    QFETCH(QString, reason);
    PreparedReport report = reportWith(3);
    // The exact comparison of doubles works because the values come unchanged from the data table.
    // Code 1 goes with the Letter size, 256 with any other.
    report.page.paperCode = widthMm == 215.9 && heightMm == 279.4 ? 1 : 256;
    report.page.widthMm = widthMm;
    report.page.heightMm = heightMm;
    report.page.left = margins[0];
    report.page.top = margins[1];
    report.page.right = margins[2];
    report.page.bottom = margins[3];
    const QString path = m_dir.filePath(QStringLiteral("kenar.frp"));
    // saveReport does not check the margins, so the test can produce such files, and refusing them
    // falls to the reader.
    saveReport(report, path); // written as is, checksum and all
    auto preview = previewOf(3);
    const PreparedReport before = preview->report();
    m_nextFile = path;
    if (!reason.isEmpty()) {
        try {
            loadReport(path);
            QFAIL("must be refused");
        } catch (const ReportFileError& e) {
            QCOMPARE(e.message(), path + QStringLiteral(": açılamadı: ") + reason);
        }
        preview->openAction()->trigger();
        QCOMPARE(m_messages->messages.size(), size_t(1));
        // Only the start is compared, which leaves the preview free to add text after the reason.
        QVERIFY2(m_messages->messages[0].text.startsWith(path + QStringLiteral(": açılamadı: ") + reason),
                 qPrintable(m_messages->messages[0].text));
        QCOMPARE(preview->report(), before);
        return;
    }
    preview->openAction()->trigger();
    QCOMPARE(preview->report(), report);
    // Page setup starts from the file's margins, which leave paper enough
    // to lay the report out again, however little.
    preview->applyPageSetup(report.page);
    QCOMPARE(preview->report().page, report.page);
    QVERIFY(!preview->report().pages.empty());
    QVERIFY(preview->report().pages.size() <= 5); // three rows and the summary at most a page each
    QVERIFY(m_messages->messages.empty());
}

namespace {

// A folder on a file system with no room left: a small tmpfs mounted for the
// test where the system allows it (as root); otherwise a limit on the size of
// any file this process writes, with its signal ignored, so writing past the
// limit fails as a full disk does (with "file too large").
class FullDisk
{
public:
    // The folder must already exist, as a mount point has to. execute gives the exit code, or a
    // negative number when the command cannot be started or crashes, so anything but 0 selects the
    // file size limit instead.
    explicit FullDisk(const QString& folder) : m_folder(folder)
    {
        m_mounted = QProcess::execute(QStringLiteral("mount"),
                                      {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                       QStringLiteral("size=4m"), QStringLiteral("tmpfs"), folder}) == 0;
    }
    // Runs on every way out of the test, including a failed check that returns early. The limit is
    // lifted first, then the mount is taken away together with the files on it.
    ~FullDisk()
    {
        release();
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_folder});
    }
    bool mounted() const { return m_mounted; }
    // Takes the rest of the room: files there can no longer grow.
    void fill()
    {
        if (m_mounted) {
            QFile filler(m_folder + QStringLiteral("/filler"));
            filler.open(QIODevice::WriteOnly);
            const QByteArray block(4096, 'x');
            // QFile buffers, so write alone can succeed on a full disk; flush brings the error
            // out. The filler stays after it is closed and keeps the room taken until the unmount.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
            return;
        }
        // By default this signal ends the process. Once it is ignored, the write simply fails with
        // an error the writer can report.
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_limit);
        rlimit small = m_limit;
        // Only the soft limit is lowered. The hard limit stays, so an ordinary user may raise the
        // soft one again in release. The three-page files must be larger than these 4096 bytes for
        // the save to fail.
        small.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &small);
        m_limited = true;
    }
    void release()
    {
        // Safe to repeat: the test calls release itself and the destructor calls it again, when
        // m_limited is already false and nothing happens.
        if (m_limited)
            setrlimit(RLIMIT_FSIZE, &m_limit);
        m_limited = false;
    }
    // The two ways of failing give different system errors, no space left and file too large, and
    // so different texts in the message.
    QString reason() const
    {
        return m_mounted ? QStringLiteral("diskte yer kalmadı") : QStringLiteral("dosya boyu sınırı aşıldı");
    }

private:
    QString m_folder;
    bool m_mounted = false;
    bool m_limited = false;
    rlimit m_limit{};
};

// A file that cannot be opened gives the same empty result as an empty one, so the caller has to
// check the size before using it as a reference.
QByteArray contentsOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

void TestReportFiles::aFullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("prepared report") << "liste.frp";
    QTest::newRow("PDF") << "liste.pdf";
}

void TestReportFiles::aFullDiskKeepsTheOldFile()
{
    QFETCH(QString, fileName);
    const QString folder = m_dir.filePath(QStringLiteral("dolu disk"));
    QVERIFY(QDir().mkpath(folder));
    FullDisk disk(folder);
    if (!disk.mounted())
        qInfo("no tmpfs can be mounted here: a file size limit stands in for the full disk");
    const QString path = folder + u'/' + fileName;
    // A good file of one page, saved while there was room.
    m_nextFile = path;
    previewOf(1)->saveAction()->trigger();
    QVERIFY(m_messages->messages.empty());
    const QByteArray good = contentsOf(path);
    // Without this, an unreadable file before and after would compare equal and the test would
    // prove nothing.
    QVERIFY(good.size() > 0);
    const QStringList filesBefore = QDir(folder).entryList(QDir::Files | QDir::Hidden);

    // Saved again with three pages on the full disk.
    disk.fill();
    // Listed after fill, so the filler belongs to the expected list and only a leftover of the
    // failed save can make a difference.
    const QStringList filesFull = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    previewOf(120)->saveAction()->trigger();
    // The size limit covers every file this process writes, so it is lifted right after the save,
    // before the checks write their results.
    disk.release();
    QCOMPARE(m_messages->messages.size(), size_t(1));
    QVERIFY2(
        m_messages->messages[0].text.startsWith(path + QStringLiteral(": kaydedilemedi: ") + disk.reason()),
        qPrintable(m_messages->messages[0].text));
    // The old file is as it was, and nothing is left behind.
    QCOMPARE(contentsOf(path), good);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), filesFull);
    QVERIFY(filesFull.size() <= filesBefore.size() + 1); // the filler, where there is one
}

void TestReportFiles::badFileThroughThePreviewNamesFileAndReason()
{
    const QString path = m_dir.filePath(QStringLiteral("bozuk.frp"));
    QByteArray bytes = encodeReport(reportWith(1));
    // Flips a single bit and leaves the checksum as it was, so the two no longer agree.
    bytes[40] = char(bytes[40] ^ 1);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    auto preview = previewOf(1);
    const PreparedReport before = preview->report();
    m_nextFile = path;
    // openFile passes the error on to its caller, while the open action turns it into a message,
    // as paperAndMarginsThatDoNotFitAreRefused shows.
    QVERIFY_THROWS_EXCEPTION(ReportFileError, preview->openFile());
    try {
        loadReport(path);
    } catch (const ReportFileError& e) {
        QCOMPARE(e.message(), path + QStringLiteral(": açılamadı: dosya bozuk (sağlama toplamı tutmuyor)"));
    }
    QCOMPARE(preview->report(), before); // the preview keeps what it showed
}

void TestReportFiles::nonRegularFilesAreRefusedAtOnce()
{
    // Opening a FIFO for reading waits until someone opens it for writing, and nobody does here.
    // /dev/zero has the opposite trouble: it never ends. Both must be recognised before any
    // reading starts.
    const QString fifo = m_dir.filePath(QStringLiteral("boru.frp"));
    QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {fifo}), 0);
    const QString folder = m_dir.filePath(QStringLiteral("klasör.frp"));
    QVERIFY(QDir().mkpath(folder));
    const struct
    {
        QString path, reason;
    } cases[] = {
        {fifo, QStringLiteral("normal bir dosya değil (aygıt ya da boru)")},
        {QStringLiteral("/dev/zero"), QStringLiteral("normal bir dosya değil (aygıt ya da boru)")},
        {folder, QStringLiteral("bu bir klasör, dosya değil")},
        {m_dir.filePath(QStringLiteral("yok.frp")), QStringLiteral("böyle bir dosya ya da klasör yok")}};
    for (const auto& c : cases) {
        try {
            loadReport(c.path); // a FIFO would block here for good
            QFAIL(qPrintable(c.path));
        } catch (const ReportFileError& e) {
            QCOMPARE(e.message(), c.path + QStringLiteral(": açılamadı: ") + c.reason);
        }
    }
    // Saving onto a folder names it and why.
    try {
        saveReport(reportWith(1), folder);
        QFAIL("saved onto a folder");
    } catch (const ReportFileError& e) {
        QCOMPARE(e.message(), folder + QStringLiteral(": kaydedilemedi: bu bir klasör, dosya değil"));
    }
}

void TestReportFiles::pdfExportReadsBack()
{
    auto preview = previewOf(60);
    // The same save action serves both formats; the test asks for a PDF only through the name's
    // ending.
    m_nextFile = m_dir.filePath(QStringLiteral("liste.pdf"));
    preview->saveAction()->trigger();
    QProcess p;
    // With -bbox pdftotext writes XHTML with each page's size in points and one element per word;
    // the last argument sends it to standard output. If the tool is missing, waitForFinished
    // returns false and the test fails.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), m_nextFile, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    const QString xhtml = QString::fromUtf8(p.readAllStandardOutput());
    // Letter is 8.5 x 11 inches, and at 72 points to the inch that is 612 x 792. The 60 rows fill
    // two such pages.
    QCOMPARE(xhtml.count(QStringLiteral("<page width=\"612.000000\" height=\"792.000000\">")), 2);
    QVERIFY(xhtml.contains(QStringLiteral(">TERVALIN</word>")));
    // The dotted capital İ lies outside Latin-1, so finding it shows that the PDF maps its glyphs
    // back to the right characters.
    QVERIFY(xhtml.contains(QStringLiteral(">İskontolu</word>")));
    QVERIFY(m_messages->messages.empty());
}

void TestReportFiles::pageSetupMovesTitleAndPageNumber()
{
    auto preview = previewOf(120);
    // Leaves the first page, so that the check for page 0 at the end has something to prove.
    preview->view()->goToPage(2);
    PageSetup page = preview->report().page;
    page.left = 36;  // 10 mm
    page.right = 72; // 20 mm
    preview->applyPageSetup(page);
    // Letter is 779 units wide, so the print area runs from 36 to 707. Memo1, 240 wide, is
    // centred: (707 - 36 - 240) / 2 = 215.5, floored to 215, which puts it at 251. Memo2, 152
    // wide, ends at the right margin and starts at 555.
    const double L = 36, R = 779 - 72;
    for (const PreparedText& t : preview->report().pages[0].texts) {
        if (t.object == QLatin1String("Memo1"))
            QCOMPARE(t.clip.x(), L + std::floor((R - L - 240) / 2));
        if (t.object == QLatin1String("Memo2"))
            QCOMPARE(t.clip.x(), R - 152);
    }
    QCOMPARE(preview->report().page.left, 36);
    QCOMPARE(preview->view()->currentPage(), 0);
}

void TestReportFiles::findAcrossPagesAndAgain()
{
    auto preview = previewOf(60);
    preview->show();
    preview->activateWindow(); // shortcuts reach the active window
    QVERIFY(QTest::qWaitForWindowActive(preview.get()));
    // Lower case on purpose. In Turkish İ pairs with i, and plain case folding turns İ into i plus
    // a combining dot, so the search has to handle that pair to match ŞEKERLİ İLAÇ. The space
    // shows that a match may run across words.
    m_nextFind = QStringLiteral("şekerli i");
    QTest::keyClick(preview.get(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(preview->lastHit());
    QCOMPARE(preview->lastHit()->page, 1); // row 55 is on page 2
    // The hit holds an index into the page's texts. It is kept to tell the second match from the
    // first, as both are on the same page with the same text.
    const int first = preview->lastHit()->text;
    QCOMPARE(preview->report().pages[1].texts[size_t(first)].text, QStringLiteral("ŞEKERLİ İLAÇ ŞURUBU"));
    QCOMPARE(preview->view()->currentPage(), 1);
    QTest::keyClick(preview.get(), Qt::Key_F3);
    QCOMPARE(preview->lastHit()->page, 1);
    // The second match is row 57, three rows further down, so its index must be higher.
    QVERIFY(preview->lastHit()->text > first);
    QTest::keyClick(preview.get(), Qt::Key_F3); // wraps round to the first match
    QCOMPARE(preview->lastHit()->text, first);
    m_nextFind = QStringLiteral("yok böyle bir şey");
    QTest::keyClick(preview.get(), Qt::Key_F, Qt::ControlModifier);
    // A search without a match clears the earlier hit instead of leaving it in place.
    QVERIFY(!preview->lastHit());
}

// The most pages a file may hold, on Letter and on the largest paper a file
// may give (5 m square): the content is then far taller than an int counts.
void TestReportFiles::mostPagesAllowedPageToTheLast_data()
{
    QTest::addColumn<double>("paperMm");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("percent");
    // A paper size of 0 means the report keeps its own Letter page.
    QTest::newRow("Letter, 100 %") << 0.0 << int(Zoom::Percent) << 100;
    QTest::newRow("Letter, 200 %") << 0.0 << int(Zoom::Percent) << 200;
    QTest::newRow("largest paper, 200 %") << 5000.0 << int(Zoom::Percent) << 200;
    QTest::newRow("largest paper, page width") << 5000.0 << int(Zoom::PageWidth) << 100;
}

void TestReportFiles::mostPagesAllowedPageToTheLast()
{
    QFETCH(double, paperMm);
    QFETCH(int, mode);
    QFETCH(int, percent);
    PreparedReport big = reportWith(1);
    if (paperMm > 0) {
        big.page.paperCode = 256;
        big.page.widthMm = big.page.heightMm = paperMm;
    }
    big.pages.resize(kMaxReportPages);
    // resize adds empty pages. The last one gets a copy of the first, so there is something to
    // draw where the test ends up.
    big.pages.back() = big.pages.front();
    const QString path = m_dir.filePath(QStringLiteral("en-büyük.frp"));
    saveReport(big, path);
    // Frees the million pages before the preview loads its own copy, so that both are not in
    // memory at once.
    big = {};

    auto preview = previewOf(1);
    preview->resize(1000, 700);
    preview->show();
    preview->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(preview.get()));
    m_nextFile = path;
    preview->openAction()->trigger();
    QCOMPARE(preview->report().pages.size(), size_t(kMaxReportPages));
    PageView* view = preview->view();
    view->setZoom({Zoom::Mode(mode), percent});
    const int last = int(kMaxReportPages) - 1;

    QTest::keyClick(preview.get(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(view->currentPage(), last);
    // A scroll bar counts in int, while the content can be taller than that. A position that
    // overflowed would land near the top or below zero, even with the right page number.
    QVERIFY(view->verticalScrollBar()->value() > view->verticalScrollBar()->maximum() / 2);
    // repaint draws at once, whereas update would wait for the event loop and pagesDrawn could
    // still hold an older count.
    view->viewport()->repaint();
    QVERIFY(view->pagesDrawn() >= 1);
    QTest::keyClick(preview.get(), Qt::Key_PageUp, Qt::ControlModifier);
    // One step back must land on exactly the page before. Rounding in the scroll position could
    // skip a page or stay put at this height.
    QCOMPARE(view->currentPage(), last - 1);
    QTest::keyClick(preview.get(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(view->currentPage(), 0);
    QCOMPARE(view->verticalScrollBar()->value(), 0);
}

void TestReportFiles::morePagesThanAllowedAreRefused()
{
    PreparedReport big = reportWith(1);
    // One page over the limit, next to the test above that opens exactly the limit. saveReport
    // writes it without complaint; the reader refuses it.
    big.pages.resize(size_t(kMaxReportPages) + 1);
    const QString path = m_dir.filePath(QStringLiteral("çok-büyük.frp"));
    saveReport(big, path);
    big = {};
    try {
        loadReport(path);
        QFAIL("must be refused");
    } catch (const ReportFileError& e) {
        QCOMPARE(e.message(), path + QStringLiteral(": açılamadı: 1.000.000 sayfadan fazlası gösterilemez"));
    }
    auto preview = previewOf(1);
    const PreparedReport before = preview->report();
    m_nextFile = path;
    QVERIFY_THROWS_EXCEPTION(ReportFileError, preview->openFile());
    QCOMPARE(preview->report(), before);
}

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included here,
// after the class, or the meta-object code would be missing at link time.
TERVALIN_GUI_TEST_MAIN(TestReportFiles)
#include "test_report_files.moc"
