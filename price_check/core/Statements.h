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

// A scan in one statement: the barcode lookup (as above) and the found
// product's equivalents (as below), so that a scan costs a server one round
// trip instead of two. The first column is the product the barcode names; the
// equivalents' columns follow. No row: no product has that barcode; one row
// with only that first column: the product has no equivalents.
inline QString scanLookup()
{
    return QStringLiteral(
        "SELECT B.SKOD AS BARKOD_SKOD, E.* FROM\n"
        "(SELECT FIRST 1 SKOD FROM STOK WHERE (BARKOD1 = :BARKOD) OR (BARKOD2 = :BARKOD) ORDER BY SKOD) B\n"
        "LEFT JOIN STOK_KAMU_GRUP_FIYAT(B.SKOD) E ON 1 = 1\n"
        "ORDER BY E.FARKFIYAT, E.PRKFIYAT");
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
