#pragma once

#include "Prepared.h"
#include "core/PageSelection.h"

class QPrintDialog;
class QPrinter;

namespace tervalin::report {

// What the user chose in the print dialog: the page range, odd or even pages,
// copies and collation, read from the printer the dialog set up and from the
// dialog itself.
PrintChoice choiceOf(const QPrintDialog& dialog, const QPrinter& printer);

// Prints the chosen pages of the report: the document holds exactly the
// sheets that must come out (copies included), so the job itself asks the
// print system for no page selection and no copies of its own; the printer is
// asked for the report's paper (Letter), each nominal page filling the whole
// sheet. Throws Error when the choice leaves nothing to print.
void printReport(const PreparedReport& report, QPrinter& printer, const PrintChoice& choice, int currentPage);

} // namespace tervalin::report
