/*
 * Composes a query's rows into pages behind a progress window, then shows them in a modal preview
 * that can compose them again for another page setup.
 */
#include "FrReport.h"

#include "Application.h"
#include "PreviewWindow.h"
#include "QueryReportData.h"
#include "report/Composer.h"

namespace tervalin::report {

FrReport::FrReport() : definition(equivalentsReport()) {}

void FrReport::ShowReport(db::Query& query, QWidget* parent)
{
    QueryReportData data(query);
    PreparedReport prepared;
    {
        ProgressWindow progress(parent);
        ComposeOptions options;
        options.progress = [&progress](int page) { return progress.update(page); };
        try {
            prepared = compose(definition, data, options);
        } catch (const ReportError& e) {
            // The progress window is still in scope here, so it is hidden by hand before the error
            // box appears.
            data.finish();
            progress.hide();
            dialogs::show({dialogs::Icon::Stop, QStringLiteral("Hata"), e.message()});
            return;
        }
        data.finish();
    }
    // Without pages the call ends silently, with no preview.
    if (prepared.pages.empty())
        return;
    // The callback owns this copy but only refers to the query, which must outlive exec() below.
    const ReportDefinition layout = definition;
    PreviewWindow preview(
        std::move(prepared),
        [layout, &query](const PageSetup& page) {
            ReportDefinition again = layout;
            again.page = page;
            QueryReportData data(query);
            PreparedReport out = compose(again, data, {});
            data.finish();
            return out;
        },
        parent);
    preview.exec();
}

} // namespace tervalin::report
