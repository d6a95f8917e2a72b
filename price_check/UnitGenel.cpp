#include "UnitGenel.h"

#include "Application.h"
#include "core/Statements.h"
#include "db/Query.h"
#include "widgets/LookupCombo.h"

namespace tervalin {

TFrmMenu* FrmMenu = nullptr;

void ShowWarning(const QString& Msg)
{
    dialogs::show({dialogs::Icon::None, QStringLiteral("Uyarı"), Msg});
}

void ReopenQuery(db::Query& query)
{
    query.close();
    query.open();
}

int FindProductByBarcode(db::Query& query, const QString& Barcode)
{
    query.close();
    query.setSql(statements::barcodeLookup());
    query.setParam(QStringLiteral("BARKOD"), Barcode);
    query.open();
    if (query.recordCount() == 0)
        return 0;
    return int(query.asInteger(0, query.field(QStringLiteral("SKOD"))));
}

QVariant EnsureLookupValue(LookupCombo& combo, bool ToLast)
{
    db::Query* list = combo.listSource();
    if (combo.value().isNull() && list && list->isOpen() && list->recordCount() > 0) {
        const QSignalBlocker quiet(list); // no repaint while the list moves
        ToLast ? list->last() : list->first();
    }
    if (combo.value().isNull() && list && list->currentRow() >= 0) {
        emit list->currentRowChanged(list->currentRow());
        combo.setValue(int(list->asInteger(list->currentRow(), list->field(combo.keyField()))));
    }
    return combo.value();
}

} // namespace tervalin
