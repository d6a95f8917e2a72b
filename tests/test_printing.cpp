// Printing through the print dialog to a real print system: a private CUPS
// server with a PDF queue (tests/print/cups-server.sh), read back from the
// PDF that came out. Also page setup and the progress window on a desktop.
#include "DesktopWindows.h"
#include "ReportTestData.h"
#include "TestSupport.h"
#include "preview/PreviewWindow.h"
#include "preview/Printing.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

#include <csignal>

using namespace tervalin;
using namespace tervalin::report;
using tervalin::test::TableData;

namespace {

const double kPointsPerUnit = 72.0 / kUnitsPerInch;

PreparedReport reportWith(int rows)
{
    TableData data;
    for (int i = 0; i < rows; ++i)
        data.addRow(i == 0 ? 42.07 : 0.0, QStringLiteral("PARAMOL %1 MG").arg(i), i == 0 ? 152.3 : 1234.5);
    ComposeOptions o;
    o.locale = QLocale(QStringLiteral("tr_TR"));
    return compose(equivalentsReport(), data, o);
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString output()
{
    return qEnvironmentVariable("TERVALIN_PRINT_OUTPUT");
}

int completedJobs()
{
    return int(run(QStringLiteral("lpstat"),
                   {QStringLiteral("-W"), QStringLiteral("completed"), QStringLiteral("-o")})
                   .count(u'\n'));
}

// The job is through once the queue is empty and the file is there.
bool jobDone(int jobsBefore)
{
    return completedJobs() > jobsBefore && QFileInfo(output()).size() > 0 &&
           run(QStringLiteral("lpstat"), {QStringLiteral("-o")}).trimmed().isEmpty();
}

// The page numbers printed on the sheets, in paper order.
QList<int> pageNumbersOnPaper()
{
    const QStringList sheets =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), output(), QStringLiteral("-")})
            .split(u'\f', Qt::SkipEmptyParts);
    static const QRegularExpression number(QStringLiteral(R"(Sayfa:\s*(\d+))"));
    QList<int> pages;
    for (const QString& sheet : sheets) {
        const auto m = number.match(sheet);
        if (m.hasMatch())
            pages << m.captured(1).toInt();
    }
    return pages;
}

// What the user does in the print dialog.
struct DialogInput
{
    QString range; // "all", "current" or "list"
    QString list;
    int pageSet = 0; // 0 all, 1 odd, 2 even
    int copies = 1;
    bool collate = true;
};

// Answers the next print dialog as the user would, then presses its OK;
// `whileOpen` runs just before, as things happen while the dialog is open. A
// dialog without the parts the user fills in is cancelled, and `missing` names
// them.
void answerNextPrintDialog(const DialogInput& in, bool* answered, QStringList* missing,
                           std::function<void()> whileOpen = {})
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, in, answered, missing, whileOpen] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        *answered = true;
        const char* radio = in.range == u"list"      ? "pagesRadioButton"
                            : in.range == u"current" ? "printCurrentPage"
                                                     : "printAll";
        auto* range = test::qtDialogPart<QRadioButton>(dialog, radio, *missing);
        auto* list = test::qtDialogPart<QLineEdit>(dialog, "pagesLineEdit", *missing);
        auto* pageSet = test::qtDialogPart<QComboBox>(dialog, "pageSetCombo", *missing);
        auto* copies = test::qtDialogPart<QSpinBox>(dialog, "copies", *missing);
        auto* collate = test::qtDialogPart<QCheckBox>(dialog, "collate", *missing);
        if (!missing->isEmpty()) {
            dialog->reject();
            return;
        }
        range->setChecked(true);
        if (in.range == u"list")
            list->setText(in.list);
        pageSet->setCurrentIndex(in.pageSet);
        copies->setValue(in.copies);
        collate->setChecked(in.collate);
        if (whileOpen)
            whileOpen();
        // A refusal by the dialog itself would wait for its box: say what it said.
        QTimer::singleShot(2000, dialog, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                qWarning("print dialog refused: %s", qPrintable(box->text()));
                box->reject();
            }
        });
        dialog->accept();
    });
    poll->start();
}

} // namespace

class TestPrinting : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void theDialogsChoiceIsRead();
    void exactlyTheChosenPagesReachThePaper_data();
    void exactlyTheChosenPagesReachThePaper();
    void aListWithoutPagesSaysSo_data();
    void aListWithoutPagesSaysSo();
    void letterPortraitOnTheWholeSheet();
    void pageSetupOpensWithTheReportsPaper();
    void escAndCloseBoxCancelPreparation();
    void printDialogShowsLetterAndTheReportsMargins();
    void windowsNameTheWindowTheyBelongTo_data();
    void windowsNameTheWindowTheyBelongTo();
    // Last: its last case stops the print server.
    void printFailuresSayWhy_data();
    void printFailuresSayWhy();

private:
    std::unique_ptr<test::MessageRecorder> m_messages;
    std::unique_ptr<PreviewWindow> m_preview;
    void print(const DialogInput& in, int rows = 150, std::function<void()> whileOpen = {});
};

void TestPrinting::initTestCase()
{
    QVERIFY2(!output().isEmpty(), "runs under tests/print/cups-server.sh");
    QCOMPARE(QPrinterInfo::defaultPrinterName(), QStringLiteral("Tervalin_PDF"));
    // The queue's own paper is A4, as on most printers in Turkey.
    QCOMPARE(QPrinterInfo::defaultPrinter().defaultPageSize().id(), QPageSize::A4);
}

void TestPrinting::init()
{
    m_messages = std::make_unique<test::MessageRecorder>();
    QFile::remove(output());
}

void TestPrinting::cleanup()
{
    m_preview.reset();
    m_messages.reset();
}

// Opens the preview on a report of `rows` rows and prints through the dialog
// with Ctrl+P, as the user does.
void TestPrinting::print(const DialogInput& in, int rows, std::function<void()> whileOpen)
{
    m_preview = std::make_unique<PreviewWindow>(reportWith(rows), nullptr);
    m_preview->show();
    m_preview->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_preview.get()));
    QVERIFY(m_preview->printAction()->isEnabled());
    bool answered = false;
    QStringList missing;
    answerNextPrintDialog(in, &answered, &missing, std::move(whileOpen));
    QTest::keyClick(m_preview.get(), Qt::Key_P, Qt::ControlModifier);
    QVERIFY(answered);
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("Qt's print dialog has no ") + missing.join(QStringLiteral(", "))));
}

// What the program reads of the dialog's choice: the list of pages, odd or
// even, copies and collation. Qt gives the list of pages no public call
// (Qt 6.8 keeps it only in the print system's job options), nor the odd or
// even choice: should a Qt version keep them elsewhere, this names what is
// lost.
void TestPrinting::theDialogsChoiceIsRead()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFromTo(1, 3);
    QPrintDialog dialog(&printer);
    dialog.setMinMax(1, 9999);
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCurrentPage |
                      QAbstractPrintDialog::PrintCollateCopies);
    bool answered = false;
    QStringList missing;
    answerNextPrintDialog({QStringLiteral("list"), QStringLiteral("2-3"), 1, 2, false}, &answered, &missing);
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(answered);
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("Qt's print dialog has no ") + missing.join(QStringLiteral(", "))));
    const PrintChoice choice = choiceOf(dialog, printer);
    QVERIFY2(
        choice.range == PrintChoice::Range::List && choice.list == u"2-3",
        "the chosen pages are neither on the printer (QPrinter::pageRanges) nor in the job options Qt keeps "
        "under its print engine key 0xfe00 (page-ranges)");
    QVERIFY2(choice.parity == PrintChoice::Parity::Odd,
             "odd pages are neither in the dialog's pageSetCombo nor in the job options (page-set)");
    QCOMPARE(choice.copies, 2);
    QCOMPARE(choice.collate, false);
}

void TestPrinting::exactlyTheChosenPagesReachThePaper_data()
{
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("pageSet");
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("collate");
    QTest::addColumn<QList<int>>("paper");
    // A report of three pages.
    QTest::newRow("all") << "all"
                         << "" << 0 << 1 << true << QList<int>{1, 2, 3};
    QTest::newRow("current") << "current"
                             << "" << 0 << 1 << true << QList<int>{1};
    QTest::newRow("1,3") << "list"
                         << "1,3" << 0 << 1 << true << QList<int>{1, 3};
    QTest::newRow("2") << "list"
                       << "2" << 0 << 1 << true << QList<int>{2};
    QTest::newRow("2-3") << "list"
                         << "2-3" << 0 << 1 << true << QList<int>{2, 3};
    QTest::newRow("1,3,5-12 on three pages") << "list"
                                             << "1,3,5-12" << 0 << 1 << true << QList<int>{1, 3};
    QTest::newRow("odd") << "all"
                         << "" << 1 << 1 << true << QList<int>{1, 3};
    QTest::newRow("even") << "all"
                          << "" << 2 << 1 << true << QList<int>{2};
    QTest::newRow("odd of 2-3") << "list"
                                << "2-3" << 1 << 1 << true << QList<int>{3};
    QTest::newRow("two copies collated") << "all"
                                         << "" << 0 << 2 << true << QList<int>{1, 2, 3, 1, 2, 3};
    QTest::newRow("two copies of 1,3 uncollated") << "list"
                                                  << "1,3" << 0 << 2 << false << QList<int>{1, 1, 3, 3};
}

void TestPrinting::exactlyTheChosenPagesReachThePaper()
{
    QFETCH(QString, range);
    QFETCH(QString, list);
    QFETCH(int, pageSet);
    QFETCH(int, copies);
    QFETCH(bool, collate);
    QFETCH(QList<int>, paper);
    const int before = completedJobs();
    print({range, list, pageSet, copies, collate});
    QCOMPARE(m_preview->report().pages.size(), size_t(3));
    QTRY_VERIFY_WITH_TIMEOUT(jobDone(before), 60000);
    QCOMPARE(pageNumbersOnPaper(), paper);
    QVERIFY(m_messages->messages.empty());
}

void TestPrinting::aListWithoutPagesSaysSo_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("pageSet");
    QTest::newRow("2 of one page") << 10 << "2" << 0;
    QTest::newRow("5-7 of three pages") << 150 << "5-7" << 0;
    QTest::newRow("even pages of 3") << 150 << "3" << 2;
}

void TestPrinting::aListWithoutPagesSaysSo()
{
    QFETCH(int, rows);
    QFETCH(QString, list);
    QFETCH(int, pageSet);
    const int before = completedJobs();
    print({QStringLiteral("list"), list, pageSet, 1, true}, rows);
    QCOMPARE(m_messages->messages.size(), size_t(1));
    QVERIFY2(m_messages->messages[0].text.startsWith(QStringLiteral("Yazdırılacak sayfa yok")),
             qPrintable(m_messages->messages[0].text));
    // Nothing was sent: the job list is where it was.
    QCOMPARE(run(QStringLiteral("lpstat"), {QStringLiteral("-o")}).trimmed(), QString());
    QCOMPARE(completedJobs(), before);
    QVERIFY(m_preview->isVisible());
}

void TestPrinting::letterPortraitOnTheWholeSheet()
{
    const int before = completedJobs();
    print({QStringLiteral("list"), QStringLiteral("1"), 0, 1, true});
    QTRY_VERIFY_WITH_TIMEOUT(jobDone(before), 60000);
    // The job asks for Letter, whatever the queue's own paper.
    QFile log(qEnvironmentVariable("TERVALIN_CUPS_LOG"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QString options;
    for (const QString& line : QString::fromUtf8(log.readAll()).split(u'\n'))
        if (line.contains(QStringLiteral("argv[5]=")))
            options = line; // the last job's
    QVERIFY2(options.contains(QStringLiteral(" media=Letter ")) ||
                 options.contains(QStringLiteral("\"media=Letter ")),
             qPrintable(options));
    QVERIFY2(!options.contains(QStringLiteral("page-ranges")) &&
                 !options.contains(QStringLiteral("page-set")),
             qPrintable(options));
    QVERIFY2(!options.contains(QStringLiteral("landscape")), qPrintable(options));
    const QString info = run(QStringLiteral("pdfinfo"), {output()});
    QVERIFY2(info.contains(QStringLiteral("612 x 792 pts (letter)")), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page rot:\\s+0"))), qPrintable(info));

    // Positions on paper are the report's own, within half a unit.
    const QString xhtml =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), output(), QStringLiteral("-")});
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    auto find = [&](const QString& text) -> QRegularExpressionMatch {
        for (auto it = word.globalMatch(xhtml); it.hasNext();) {
            const auto m = it.next();
            if (m.captured(5) == text)
                return m;
        }
        return {};
    };
    const auto units = [](const QString& points) { return points.toDouble() / kPointsPerUnit; };
    // Right-aligned "152,30" in Memo11 (x 374, width 77) ends at x + w - 2.5.
    const auto price = find(QStringLiteral("152,30"));
    QVERIFY2(price.hasMatch(), qPrintable(xhtml.left(3000)));
    QVERIFY2(qAbs(units(price.captured(3)) - (374 + 77 - 2.5)) <= 0.5, qPrintable(price.captured(0)));
    // Left-aligned name in Memo9 (x 141) starts at x + 2.5.
    const auto name = find(QStringLiteral("PARAMOL"));
    QVERIFY(name.hasMatch());
    QVERIFY2(qAbs(units(name.captured(1)) - (141 + 2.5)) <= 0.5, qPrintable(name.captured(0)));
    // The first heading's underline is the rule at 72; its text starts below
    // the header's top: "Barkod" at y = 20 + 6 + 32 + 1.25.
    const auto heading = find(QStringLiteral("Barkod"));
    QVERIFY(heading.hasMatch());
    QVERIFY2(units(heading.captured(2)) > 59.25 - 0.5 && units(heading.captured(4)) < 72 + 0.5,
             qPrintable(heading.captured(0)));
}

void TestPrinting::pageSetupOpensWithTheReportsPaper()
{
    m_preview = std::make_unique<PreviewWindow>(reportWith(60), [](const PageSetup& page) {
        ReportDefinition def = equivalentsReport();
        def.page = page;
        TableData data;
        for (int i = 0; i < 60; ++i)
            data.addRow(i == 0 ? 42.07 : 0.0, QStringLiteral("PARAMOL %1 MG").arg(i),
                        i == 0 ? 152.3 : 1234.5);
        ComposeOptions o;
        o.locale = QLocale(QStringLiteral("tr_TR"));
        return compose(def, data, o);
    });
    m_preview->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_preview.get()));
    const PreparedReport before = m_preview->report();
    QVERIFY(m_preview->pageSetupAction()->isEnabled());
    QString paper;
    bool portrait = false;
    QList<double> margins;
    QString unit;
    QStringList missing;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QPageSetupDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        auto* size = test::qtDialogPart<QComboBox>(dialog, "pageSizeCombo", missing);
        auto* portraitButton = test::qtDialogPart<QRadioButton>(dialog, "portrait", missing);
        auto* unitCombo = test::qtDialogPart<QComboBox>(dialog, "unitCombo", missing);
        QList<QDoubleSpinBox*> boxes;
        for (const char* name : {"leftMargin", "topMargin", "rightMargin", "bottomMargin"})
            boxes << test::qtDialogPart<QDoubleSpinBox>(dialog, name, missing);
        if (!missing.isEmpty()) {
            dialog->reject();
            return;
        }
        paper = size->currentText();
        portrait = portraitButton->isChecked();
        unit = unitCombo->currentText();
        for (const QDoubleSpinBox* box : boxes)
            margins << box->value();
        dialog->accept(); // OK without a change
    });
    poll.start();
    m_preview->pageSetupAction()->trigger();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("Qt's page setup dialog has no ") +
                                           missing.join(QStringLiteral(", "))));
    QVERIFY(!paper.isEmpty());
    QVERIFY2(paper.contains(QStringLiteral("Letter")), qPrintable(paper));
    QVERIFY(portrait);
    // 50, 20, 20 and 20 units at 18 units per 5 mm, in the dialog's unit.
    QVERIFY2(unit.contains(QStringLiteral("mm")) || unit.contains(QStringLiteral("Milim")), qPrintable(unit));
    const QList<double> expected{50 * 5 / 18.0, 20 * 5 / 18.0, 20 * 5 / 18.0, 20 * 5 / 18.0};
    for (int i = 0; i < 4; ++i)
        QVERIFY2(qAbs(margins[i] - expected[i]) < 0.1, qPrintable(QString::number(margins[i])));
    // The 53 rows of page 1 stay on page 1: the pages are as they were.
    QCOMPARE(m_preview->report(), before);
    QVERIFY(m_messages->messages.empty());
}

void TestPrinting::escAndCloseBoxCancelPreparation()
{
    for (const QString& key : {QStringLiteral("Escape"), QStringLiteral("alt+F4")}) {
        ProgressWindow progress;
        QVERIFY(progress.update(1));
        QVERIFY(QTest::qWaitForWindowActive(&progress));
        // A real key press on the display; openbox closes the window on Alt+F4
        // as its close box does.
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
        QTRY_VERIFY_WITH_TIMEOUT(progress.cancelled(), 20000);
        QVERIFY2(!progress.update(2), qPrintable(key));
        QVERIFY(!progress.isVisible());
    }
}

// The dialog shows the paper and margins that are printed on: Letter and the
// report's margins (50, 20, 20, 20 units at 18 units per 5 mm), although the
// queue's own paper is A4; it offers no printer properties that would show
// the queue's paper instead.
void TestPrinting::printDialogShowsLetterAndTheReportsMargins()
{
    m_preview = std::make_unique<PreviewWindow>(reportWith(10), nullptr);
    m_preview->show();
    m_preview->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_preview.get()));
    QString paper;
    bool propertiesShown = true;
    QStringList tabs;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("reportPaper")))
            paper = label->text();
        propertiesShown = dialog->findChild<QPushButton*>(QStringLiteral("properties"))->isVisible();
        for (auto* tabWidget : dialog->findChildren<QTabWidget*>())
            for (int i = 0; i < tabWidget->count(); ++i)
                tabs << tabWidget->tabText(i);
        dialog->reject();
    });
    poll.start();
    QTest::keyClick(m_preview.get(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(paper, QStringLiteral("Letter (215,9 × 279,4 mm), dikey\n"
                                   "Kenar boşlukları: sol 13,89 mm, üst 5,56 mm, sağ 5,56 mm, alt 5,56 mm"));
    QVERIFY2(tabs.contains(QStringLiteral("Kağıt")), qPrintable(tabs.join(u',')));
    QVERIFY(!propertiesShown);
    QVERIFY(m_messages->messages.empty());
}

namespace {

bool runs(const QString& program, const QStringList& args)
{
    return QProcess::execute(program, args) == 0;
}

} // namespace

// Whatever stops a job gives the error box, naming the printer and the print
// system's reason; nothing comes out and the preview stays.
// Each window of the preview names the window it belongs to in
// WM_TRANSIENT_FOR, as the X server has it: the window manager keeps it over
// that window, and a tiling one (sway through Xwayland) floats it there. The
// preview itself belongs to the window it was opened from.
void TestPrinting::windowsNameTheWindowTheyBelongTo_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("the preview, over its window") << "preview";
    QTest::newRow("the progress window") << "progress";
    QTest::newRow("print dialog (Ctrl+P)") << "print";
    QTest::newRow("page setup") << "page setup";
    QTest::newRow("save dialog (Ctrl+S)") << "save";
    QTest::newRow("open dialog (Ctrl+O)") << "open";
    QTest::newRow("find text (Ctrl+F)") << "find";
}

void TestPrinting::windowsNameTheWindowTheyBelongTo()
{
    QFETCH(QString, which);
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("Sahip"));
    owner.resize(700, 500);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    // The preview goes before its window, which would take it along.
    const auto previewFirst = qScopeGuard([this] { m_preview.reset(); });
    const auto ownerOnTheServer = [](const QWidget* w) { return test::transientFor(w->winId()); };
    if (which == QLatin1String("progress")) {
        ProgressWindow progress(&owner);
        QVERIFY(progress.update(1));
        QVERIFY(QTest::qWaitForWindowExposed(&progress));
        QTRY_COMPARE(ownerOnTheServer(&progress), quint64(owner.winId()));
        return;
    }
    m_preview = std::make_unique<PreviewWindow>(reportWith(10), nullptr, &owner);
    m_preview->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_preview.get()));
    QTRY_COMPARE(ownerOnTheServer(m_preview.get()), quint64(owner.winId()));
    if (which == QLatin1String("preview"))
        return;
    m_preview->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_preview.get()));

    // The dialog is read while it is open, from inside its own loop.
    const auto isTheDialog = [which](QWidget* w) -> bool {
        if (which == QLatin1String("print"))
            return qobject_cast<QPrintDialog*>(w);
        if (which == QLatin1String("page setup"))
            return qobject_cast<QPageSetupDialog*>(w);
        if (which == QLatin1String("find"))
            return qobject_cast<QInputDialog*>(w);
        return qobject_cast<QFileDialog*>(w);
    };
    std::optional<quint64> dialogsOwner;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !isTheDialog(dialog) || !dialog->windowHandle() ||
            !dialog->windowHandle()->isExposed())
            return;
        poll.stop();
        const quint64 expected = m_preview->winId();
        // (the owner read below is what the test compares)
        static_cast<void>(QTest::qWaitFor([&] { return ownerOnTheServer(dialog) == expected; }, 5000));
        dialogsOwner = ownerOnTheServer(dialog);
        QCOMPARE(dialog->windowHandle()->transientParent(), m_preview->windowHandle());
        qobject_cast<QDialog*>(dialog)->reject();
    });
    poll.start();
    if (which == QLatin1String("print"))
        QTest::keyClick(m_preview.get(), Qt::Key_P, Qt::ControlModifier);
    else if (which == QLatin1String("page setup"))
        m_preview->pageSetupAction()->trigger();
    else if (which == QLatin1String("save"))
        QTest::keyClick(m_preview.get(), Qt::Key_S, Qt::ControlModifier);
    else if (which == QLatin1String("open"))
        QTest::keyClick(m_preview.get(), Qt::Key_O, Qt::ControlModifier);
    else
        QTest::keyClick(m_preview.get(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY2(dialogsOwner.has_value(), "the dialog never showed");
    QCOMPARE(*dialogsOwner, quint64(m_preview->winId()));
}

void TestPrinting::printFailuresSayWhy_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("printer");
    QTest::addColumn<QString>("message");
    QTest::newRow("no room for the print file")
        << "tmpdir"
        << "Tervalin_PDF"
        << "\"Tervalin_PDF\" yazıcısına yazdırılamadı: yazdırma başlatılamadı";
    QTest::newRow("the queue refuses jobs")
        << "reject"
        << "Tervalin_PDF"
        << "\"Tervalin_PDF\" yazıcısına yazdırılamadı: yazıcı iş kabul etmiyor (Kağıt sıkıştı)";
    QTest::newRow("the printer is stopped") << "disable"
                                            << "Tervalin_PDF"
                                            << "\"Tervalin_PDF\" yazıcısına gönderilen rapor basılmadı: "
                                               "yazıcı durdurulmuş, iş kuyrukta bekliyor (Bakımda)";
    QTest::newRow("the queue is deleted while the dialog is open")
        << "delete"
        << "Gecici_Yazici"
        << "\"Gecici_Yazici\" yazıcısına yazdırılamadı: yazıcı yazdırma sisteminde yok";
    QTest::newRow("the print system stops while the dialog is open")
        << "stop"
        << "Tervalin_PDF"
        << "\"Tervalin_PDF\" yazıcısına yazdırılamadı: yazdırma sistemine (CUPS) ulaşılamıyor";
}

void TestPrinting::printFailuresSayWhy()
{
    QFETCH(QString, fault);
    QFETCH(QString, printer);
    QFETCH(QString, message);
    const QString lpadmin = QStringLiteral("lpadmin");
    std::function<void()> whileOpen;
    const QByteArray tmpdir = qgetenv("TMPDIR");
    if (fault == u"tmpdir") {
        whileOpen = [] { qputenv("TMPDIR", "/nonexistent/tervalin-tmp"); };
    } else if (fault == u"reject") {
        QVERIFY(runs(QStringLiteral("cupsreject"),
                     {QStringLiteral("-r"), QStringLiteral("Kağıt sıkıştı"), printer}));
    } else if (fault == u"disable") {
        QVERIFY(
            runs(QStringLiteral("cupsdisable"), {QStringLiteral("-r"), QStringLiteral("Bakımda"), printer}));
    } else if (fault == u"delete") {
        // A second queue like the first, the default while the dialog opens.
        QVERIFY(runs(lpadmin, {QStringLiteral("-p"), printer, QStringLiteral("-E"), QStringLiteral("-v"),
                               QStringLiteral("file:///dev/null"), QStringLiteral("-P"),
                               qEnvironmentVariable("TERVALIN_CUPS_PPD")}));
        QVERIFY(runs(lpadmin, {QStringLiteral("-d"), printer}));
        whileOpen = [=] { runs(lpadmin, {QStringLiteral("-x"), printer}); };
    } else if (fault == u"stop") {
        whileOpen = [] {
            const qint64 pid = qEnvironmentVariableIntValue("TERVALIN_CUPSD_PID");
            runs(QStringLiteral("kill"), {QString::number(pid)});
            const bool stopped = QTest::qWaitFor([pid] { return ::kill(pid_t(pid), 0) != 0; }, 30000);
            if (!stopped)
                qWarning("the print server did not stop");
        };
    }
    const int before = fault == u"stop" ? 0 : completedJobs();
    print({QStringLiteral("all"), QString(), 0, 1, true}, 10, whileOpen);
    qputenv("TMPDIR", tmpdir);
    if (tmpdir.isNull())
        qunsetenv("TMPDIR");

    QCOMPARE(m_messages->messages.size(), size_t(1));
    QVERIFY2(m_messages->messages[0].text.startsWith(message), qPrintable(m_messages->messages[0].text));
    QVERIFY(m_preview->isVisible());
    QVERIFY(!QFileInfo::exists(output())); // nothing came out
    if (fault == u"stop")
        return;
    QCOMPARE(completedJobs(), before);
    // The print system as it was, for the cases after.
    if (fault == u"reject")
        QVERIFY(runs(QStringLiteral("cupsaccept"), {printer}));
    if (fault == u"disable") {
        QVERIFY(runs(QStringLiteral("cancel"), {QStringLiteral("-a"), printer}));
        QVERIFY(runs(QStringLiteral("cupsenable"), {printer}));
    }
    if (fault == u"delete")
        QVERIFY(runs(lpadmin, {QStringLiteral("-d"), QStringLiteral("Tervalin_PDF")}));
}

TERVALIN_GUI_TEST_MAIN(TestPrinting)
#include "test_printing.moc"
