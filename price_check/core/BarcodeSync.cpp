/*
 * Settles the field's text by ordered early returns, so a product without barcodes leaves typed
 * text alone.
 */
#include "BarcodeSync.h"

namespace tervalin {

QString syncedBarcode(const QString& t, const QString& b1, const QString& b2)
{
    if (t.isEmpty())
        return b1;
    if (!b1.isEmpty() && t != b1 && t != b2)
        return b1;
    if (b1.isEmpty() && !b2.isEmpty() && t != b2)
        return b2;
    return t;
}

} // namespace tervalin
