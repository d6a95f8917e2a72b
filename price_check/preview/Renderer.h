#pragma once

#include "report/Prepared.h"

#include <QPageSize>
#include <QRectF>

class QIODevice;
class QPainter;
class QPrinter;

namespace tervalin::report {

// The report's paper: Letter (paper code 1) or its own size.
QPageSize pageSizeOf(const PageSetup& page);

// Draws one prepared page so that the whole paper fills `paper` (device
// coordinates): the same drawing serves the preview at any zoom, the printer
// and PDF files.
void renderPage(QPainter& painter, const PreparedReport& report, int pageIndex, const QRectF& paper);

// Writes the pages as a PDF document on the report's paper to an open device;
// false when the document could not be written.
bool writePdf(const PreparedReport& report, QIODevice& device);

// Prints the listed pages (0-based) on the printer, each nominal page mapped
// onto the whole sheet; false when the printer could not begin or finish the
// document.
bool printPages(const PreparedReport& report, QPrinter& printer, const std::vector<int>& pages);

} // namespace tervalin::report
