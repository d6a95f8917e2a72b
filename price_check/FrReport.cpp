#include "FrReport.h"

#include "Application.h"
#include "QueryReportData.h"
#include "preview/PreviewWindow.h"
#include "report/Composer.h"

#include <QScopeGuard>

#include <thread>

namespace tervalin::report {

FrReport::FrReport() : definition(equivalentsReport()) {}

void FrReport::ShowReport(RowSet& query, QWidget* parent)
{
    // The pages are made on a thread of their own, from a copy of the rows;
    // the progress window shows the page in hand, and its "Vazgeç", Esc or
    // close box stop the making at the next page. Its own loop is the only
    // one that turns meanwhile.
    TableData data = copyRows(query);
    PreparedReport prepared;
    std::exception_ptr failed;
    {
        ProgressWindow progress(parent);
        std::thread making([&] {
            ComposeOptions options;
            options.progress = [&progress](int page) {
                QMetaObject::invokeMethod(
                    &progress, [&progress, page] { progress.update(page); }, Qt::QueuedConnection);
                return !progress.cancelled();
            };
            try {
                prepared = compose(definition, data, options);
            } catch (...) {
                failed = std::current_exception();
            }
            QMetaObject::invokeMethod(&progress, &ProgressWindow::accept, Qt::QueuedConnection);
        });
        const auto joined = qScopeGuard([&making] { making.join(); });
        progress.exec();
    }
    // The query is left where the walk left it, as after a walk over itself.
    leaveAt(query, data.current());
    if (failed) {
        try {
            std::rethrow_exception(failed);
        } catch (const ReportError& e) {
            dialogs::show({dialogs::Icon::Stop, QStringLiteral("Hata"), e.message()});
            return;
        }
    }
    if (prepared.pages.empty())
        return;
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
