#pragma once

#include "Connection.h"
#include "core/PriceCatalogue.h"

namespace tervalin::db {

class ListLoader;
class Query;

// The price catalogue in a Firebird database, a local file (the embedded
// engine) or a server's: one connection for the window's calls, the product
// list read on an attachment of its own (ListLoader), each statement kept in
// one place (core/Statements.h).
class FirebirdCatalogue final : public PriceCatalogue
{
    Q_OBJECT
public:
    using PasswordSource = std::function<std::optional<QString>(const QString& userName)>;
    // The password source, when given, is asked at every attach (the keyring);
    // without one the settings' password is used.
    explicit FirebirdCatalogue(const ConnectionSettings& settings, PasswordSource passwordSource = {},
                               QObject* parent = nullptr);
    ~FirebirdCatalogue() override;

    // The catalogue of a window that uses Firebird (tests and benchmarks look
    // at its statements).
    static FirebirdCatalogue& of(PriceCatalogue& catalogue)
    {
        return static_cast<FirebirdCatalogue&>(catalogue);
    }

    RowSet& productList() override;
    RowSet& equivalents() override;
    void setWaiter(Waiter* waiter) override { IBDB.setWaiter(waiter); }
    bool attached() const override { return IBDB.connected(); }
    void attach() override { IBDB.open(); }
    bool idle() const override { return !IBDB.busy(); }
    void prepareLookup() override;
    FoundProduct findProduct(const QString& barcode) override;
    void loadEquivalents(int code, bool fromLookup) override;
    bool equivalentsAtOnce(int code, bool fromLookup) const override;
    void clearEquivalents() override;
    std::optional<ProductRow> product(int code) override;
    void startProductList() override;
    void stopProductList() noexcept override;
    bool productListLoading() const override;
    bool productListRefused() const override;
    void close() noexcept override;

    // The window's connection and statements.
    Connection IBDB;
    // The product list.
    Query* QSTOK = nullptr;
    // The barcode lookup; on a server it brings the found product's
    // equivalents along.
    Query* QGEN = nullptr;
    // The equivalents.
    Query* QLOAD = nullptr;
    // A product's own row: its name and barcodes.
    Query* QSTOKROW = nullptr;
    // Reads the product list in the background (QSTOK's rows arrive while the
    // window already works).
    ListLoader* QSTOKLoader = nullptr;

private:
    // The lookup brings the equivalents along: on a server a scan is then
    // one round trip instead of two.
    bool lookupWithEquivalents() const { return IBDB.remote(); }
    // The last lookup found this product and brought its equivalents along.
    bool lookupRowsFor(int code) const;
};

// The barcode lookup on a query of the catalogue's connection, the query left
// open: the product's code (0: none). FindProductWithEquivalents runs the
// lookup that brings the equivalents along (statements::scanLookup), the code
// in its first column and the equivalents in the columns after it, for
// Query::openFrom.
int FindProductByBarcode(Query& query, const QString& Barcode);
int FindProductWithEquivalents(Query& query, const QString& Barcode);

// Closes the query, then opens it.
void ReopenQuery(Query& query);

} // namespace tervalin::db
