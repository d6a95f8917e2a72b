#pragma once

#include <QString>
#include <QVariant>

namespace tervalin {

namespace db {
class Query;
}
class LookupCombo;
class TFrmMenu;

// The program-wide reference to the main window.
extern TFrmMenu* FrmMenu;

// A modal box captioned "Uyarı" with the text, one OK button, no icon.
void ShowWarning(const QString& Msg);

// Closes the query, then opens it.
void ReopenQuery(db::Query& query);

// The code of the product that carries the barcode as its first or second
// barcode (the lowest code when several do), 0 when none does. The barcode is
// a bound parameter, never part of the statement. The query is left open.
int FindProductByBarcode(db::Query& query, const QString& Barcode);

// A drop-down with no value takes the list's first (or last) row as its value.
// The list does not repaint while it moves.
QVariant EnsureLookupValue(LookupCombo& combo, bool ToLast);

} // namespace tervalin
