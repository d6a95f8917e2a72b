#pragma once

#include "Prepared.h"

#include <QPageSize>
#include <QRectF>

class QPainter;
class QPrinter;

namespace tervalin::report {

// The report's paper: Letter (paper code 1) or its own size.
QPageSize pageSizeOf(const PageSetup& page);

// Draws one prepared page so that the whole paper fills `paper` (device
// coordinates): the same drawing serves the preview at any zoom, the printer
// and PDF files.
void renderPage(QPainter& painter, const PreparedReport& report, int pageIndex, const QRectF& paper);

// Writes the pages to a PDF file on the report's paper; false when the file
// cannot be written.
bool writePdf(const PreparedReport& report, const QString& path);

// Prints the listed pages (0-based) on the printer, each nominal page mapped
// onto the whole sheet.
void printPages(const PreparedReport& report, QPrinter& printer, const std::vector<int>& pages);

} // namespace tervalin::report
