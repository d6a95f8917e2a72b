#pragma once

#include "core/Errors.h"
#include "core/PageSelection.h"
#include "report/Prepared.h"

#include <QLocale>

class QPrintDialog;
class QPrinter;

namespace tervalin::report {

// What the user chose in the print dialog: the page range, odd or even pages,
// copies and collation, read from the printer the dialog set up and from the
// dialog itself.
PrintChoice choiceOf(const QPrintDialog& dialog, const QPrinter& printer);

// A job that did not reach the paper: the message names the printer and the
// print system's reason.
class PrintError : public Error
{
public:
    using Error::Error;
};

// Margins go to the print and page-setup dialogs at 18 units per 5 mm and come
// back the same way.
inline constexpr double kUnitsPer5Mm = 18.0;

// Sets the printer up for the report before the print or page-setup dialog
// opens, so the dialog shows what will be printed: the report's paper
// (Letter) under the printer's own name for it, its orientation and its
// margins.
void preparePrinter(QPrinter& printer, const PageSetup& page);

// The paper and margins the report is printed on, in the user's words:
// "Letter (215,9 × 279,4 mm), dikey\nKenar boşlukları: sol 13,89 mm, …".
QString paperDescription(const PageSetup& page, const QLocale& locale = QLocale());

// Prints the chosen pages of the report: the document holds exactly the
// sheets that must come out (copies included), so the job itself asks the
// print system for no page selection and no copies of its own; the printer is
// asked for the report's paper (Letter), each nominal page filling the whole
// sheet. Throws Error when the choice leaves nothing to print, PrintError
// when the printer cannot begin or the print system does not take the job
// (or takes it onto a stopped printer, where it waits).
void printReport(const PreparedReport& report, QPrinter& printer, const PrintChoice& choice, int currentPage);

} // namespace tervalin::report
