#pragma once

#include <QString>

namespace tervalin {

// The barcode field's text after a product was chosen: t is the field's text,
// b1 and b2 the product's two barcodes. Exact, case-sensitive comparisons; the
// first matching rule wins:
//   t empty                                  -> b1 (empty when b1 is)
//   b1 not empty and t differs from b1, b2   -> b1
//   b1 empty, b2 not empty, t differs from b2 -> b2
//   otherwise                                -> t unchanged
QString syncedBarcode(const QString& t, const QString& b1, const QString& b2);

} // namespace tervalin
