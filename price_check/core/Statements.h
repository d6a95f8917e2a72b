#pragma once

#include <QString>

// The program's statements against the price database, each kept in one place.
namespace tervalin::statements {

// The product list behind the product drop-down.
inline QString productList()
{
    return QStringLiteral("SELECT SKOD, STOKADI, BARKOD1, BARKOD2 FROM STOK\nORDER BY STOKADI");
}

// The barcode lookup. A barcode may be any product's
// first or second barcode; the lowest product code wins.
inline QString barcodeLookup()
{
    return QStringLiteral(
        "SELECT SKOD FROM STOK WHERE (BARKOD1 = :BARKOD) OR (BARKOD2 = :BARKOD) ORDER BY SKOD");
}

// One product's name and barcodes, for a product chosen while the product
// list is still being read.
inline QString productByCode()
{
    return QStringLiteral("SELECT STOKADI, BARKOD1, BARKOD2 FROM STOK WHERE SKOD = :SKOD");
}

// The equivalents of one product, by price difference then retail price.
inline QString equivalents()
{
    return QStringLiteral("SELECT * FROM STOK_KAMU_GRUP_FIYAT(:SKOD)\nORDER BY FARKFIYAT, PRKFIYAT");
}

} // namespace tervalin::statements
