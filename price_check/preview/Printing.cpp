#include "Printing.h"

#include "Renderer.h"
#include "platform/PrintSystem.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLocale>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>

namespace tervalin::report {

namespace {

// The print system's job options that Qt's print dialog keeps on the printer,
// as a flat list of names and values.
constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

QString cupsOption(const QPrinter& printer, const QString& name)
{
    const QStringList options = printer.printEngine()->property(kCupsOptions).toStringList();
    for (qsizetype i = 0; i + 1 < options.size(); i += 2)
        if (options[i] == name)
            return options[i + 1];
    return {};
}

// The document already holds exactly the sheets to print: the print system
// must not pick pages or make copies of its own on top.
void dropPageSelection(QPrinter& printer)
{
    const QStringList options = printer.printEngine()->property(kCupsOptions).toStringList();
    QStringList kept;
    for (qsizetype i = 0; i + 1 < options.size(); i += 2) {
        static const QStringList dropped{QStringLiteral("page-ranges"), QStringLiteral("page-set"),
                                         QStringLiteral("copies"), QStringLiteral("Collate")};
        if (!dropped.contains(options[i]))
            kept << options[i] << options[i + 1];
    }
    printer.printEngine()->setProperty(kCupsOptions, kept);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setPageRanges({}); // Qt 6.8 turns these into the job's page ranges
    printer.setCopyCount(1);
    printer.setCollateCopies(false);
}

} // namespace

void preparePrinter(QPrinter& printer, const PageSetup& page)
{
    // The dialogs list the printer's own paper sizes and show the one equal to
    // the printer's: the same paper under another name (Qt's Letter against
    // the queue's) would match none of them, and the first in the list would
    // be shown instead.
    QPageSize paper = pageSizeOf(page);
    for (const QPageSize& own : QPrinterInfo(printer).supportedPageSizes())
        if (own.isEquivalentTo(paper)) {
            paper = own;
            break;
        }
    const auto mm = [](int units) { return units / kUnitsPer5Mm * 5; };
    const QMarginsF margins(mm(page.left), mm(page.top), mm(page.right), mm(page.bottom));
    const QPageLayout layout(paper, page.portrait ? QPageLayout::Portrait : QPageLayout::Landscape, margins,
                             QPageLayout::Millimeter);
    if (!printer.setPageLayout(layout)) {
        // Margins the printer cannot take (narrower than it can print): the
        // paper at least.
        printer.setPageSize(paper);
        printer.setPageOrientation(layout.orientation());
    }
}

QString paperDescription(const PageSetup& page, const QLocale& locale)
{
    const auto mm = [&locale](double value) -> QString {
        return locale.toString(value, 'f', 2) + QStringLiteral(" mm");
    };
    const QString name = page.paperCode == 1 ? QStringLiteral("Letter") : QStringLiteral("Özel");
    return QStringLiteral("%1 (%2 × %3 mm), %4\nKenar boşlukları: sol %5, üst %6, sağ %7, alt %8")
        .arg(name, locale.toString(page.widthMm, 'f', 1), locale.toString(page.heightMm, 'f', 1),
             page.portrait ? QStringLiteral("dikey") : QStringLiteral("yatay"),
             mm(page.left / kUnitsPer5Mm * 5), mm(page.top / kUnitsPer5Mm * 5),
             mm(page.right / kUnitsPer5Mm * 5), mm(page.bottom / kUnitsPer5Mm * 5));
}

PrintChoice choiceOf(const QPrintDialog& dialog, const QPrinter& printer)
{
    PrintChoice choice;
    // Qt 6.4's dialog gives a list of pages as a page range on the printer and
    // in the job options; Qt 6.8's leaves the printer on all pages and puts
    // the list into the job options only, for the print system to pick. Qt
    // has no public call for the latter (the printing tests say so should a
    // Qt version keep the list elsewhere).
    const QString listed = cupsOption(printer, QStringLiteral("page-ranges"));
    if (printer.printRange() == QPrinter::CurrentPage) {
        choice.range = PrintChoice::Range::Current;
    } else if (printer.printRange() == QPrinter::PageRange || !listed.isEmpty()) {
        choice.range = PrintChoice::Range::List;
        choice.list = listed.isEmpty() ? printer.pageRanges().toString() : listed;
    } else {
        choice.range = PrintChoice::Range::All;
    }
    // Qt's dialog swaps odd and even in the job when the list starts on an
    // even page (it counts within the pages it expects the program to send);
    // the dialog's own choice is what the user meant.
    if (const auto* set = dialog.findChild<QComboBox*>(QStringLiteral("pageSetCombo"))) {
        const int index = set->isEnabled() ? set->currentIndex() : 0;
        choice.parity = index == 1   ? PrintChoice::Parity::Odd
                        : index == 2 ? PrintChoice::Parity::Even
                                     : PrintChoice::Parity::All;
    } else {
        // Qt has no public call for the dialog's odd/even choice.
        qWarning("Qt's print dialog has no QComboBox pageSetCombo: odd and even pages are read from the job "
                 "options");
        const QString pageSet = cupsOption(printer, QStringLiteral("page-set"));
        choice.parity = pageSet == u"odd"    ? PrintChoice::Parity::Odd
                        : pageSet == u"even" ? PrintChoice::Parity::Even
                                             : PrintChoice::Parity::All;
    }
    choice.copies = printer.copyCount();
    choice.collate = printer.collateCopies();
    return choice;
}

void printReport(const PreparedReport& report, QPrinter& printer, const PrintChoice& choice, int currentPage)
{
    const std::vector<int> sheets = sheetsToPrint(choice, int(report.pages.size()), currentPage);
    dropPageSelection(printer);
    printer.setPageSize(pageSizeOf(report.page));
    printer.setPageOrientation(report.page.portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    // "Print to file" in the dialog writes a PDF itself; every other choice is
    // a queue of the print system.
    const bool toFile = printer.outputFormat() != QPrinter::NativeFormat;
    const QString target =
        toFile ? QFileInfo(printer.outputFileName()).absoluteFilePath() : printer.printerName();
    auto failed = [&](const QString& reason) {
        return PrintError((toFile ? QStringLiteral("\"%1\" dosyasına yazdırılamadı: %2")
                                  : QStringLiteral("\"%1\" yazıcısına yazdırılamadı: %2"))
                              .arg(target, reason));
    };
    platform::PrintSystem& system = platform::printSystem();
    if (!toFile)
        system.jobStarting(target);
    if (!printPages(report, printer, sheets))
        throw failed(QStringLiteral("yazdırma başlatılamadı"));
    if (toFile) {
        if (QFileInfo(target).size() <= 0)
            throw failed(QStringLiteral("dosya yazılamadı"));
        return;
    }
    const platform::JobOutcome outcome = system.jobOutcome(target);
    switch (outcome.kind) {
    case platform::JobOutcome::Printing:
        return;
    case platform::JobOutcome::Refused:
        throw failed(outcome.reason);
    case platform::JobOutcome::Waiting:
        throw PrintError(
            QStringLiteral("\"%1\" yazıcısına gönderilen rapor basılmadı: %2").arg(target, outcome.reason));
    }
}

} // namespace tervalin::report
