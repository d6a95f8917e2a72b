#pragma once

#include "report/ReportDefinition.h"

#include <QLocale>

class QWidget;

namespace tervalin {
class RowSet;
}

namespace tervalin::report {

// The report component of the main window: its definition, and the one
// operation the program calls, showing the report.
class FrReport
{
public:
    FrReport();

    ReportDefinition definition;

    // Prepares the report from the query, from its first row to its end, with
    // the progress window; then shows the modal preview until it closes. A
    // failed expression shows the "Hata" box and opens nothing; a cancelled
    // preparation opens nothing. The query is left on its last row.
    void ShowReport(RowSet& data, QWidget* parent);
};

} // namespace tervalin::report
