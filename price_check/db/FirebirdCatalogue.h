#pragma once

#include "Connection.h"
#include "core/PriceCatalogue.h"

#include <memory>

namespace tervalin::db {

class Call;
class CallThread;
class ListLoader;
class Query;

// The price catalogue in a Firebird database, a local file (the embedded
// engine) or a server's: one connection for the window's calls, the product
// list read on an attachment of its own (ListLoader), each statement kept in
// one place (core/Statements.h).
//
// On a local file a request is answered at once. On a server it runs as one
// job on a thread of the catalogue's own (the request thread): the lookup
// with the group, and the product's own row when it is wanted; meanwhile the
// window's thread touches none of the statements that job uses (the shown
// equivalents are another statement's, filled from the job's rows once the
// answer is in). Each call of the job is bounded as the connection's are.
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
    void send(const CatalogueRequest& request) override;
    bool pending() const override { return m_request != nullptr; }
    void cancel() override;
    bool attached() const override { return IBDB.connected(); }
    void attach() override { IBDB.open(); }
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
    // The equivalents read for a request on a server, taken over by QLOAD
    // once the answer is in.
    Query* QLOADNEXT = nullptr;
    // Reads the product list in the background (QSTOK's rows arrive while the
    // window already works).
    ListLoader* QSTOKLoader = nullptr;

protected:
    CatalogueAnswer answerNow(const CatalogueRequest& request) override;

private:
    // The product's own row read for the product, when the request wanted it.
    void readOwnRow(const RowSet& group, int code, const std::optional<QString>& shownBarcode);
    // Gives up the request under way and waits for its job to end.
    void endRequest() noexcept;
    // The lookup brings the equivalents along: on a server a scan is then
    // one round trip instead of two.
    bool lookupWithEquivalents() const { return IBDB.remote(); }
    // The last lookup found this product and brought its equivalents along.
    bool lookupRowsFor(int code) const;

    std::unique_ptr<CallThread> m_requests;
    std::shared_ptr<Call> m_request;
    // QLOADNEXT holds this product's equivalents (0: none).
    int m_nextFor = 0;
    // The product's own row read with the last answer.
    int m_ownRowFor = 0;
    std::optional<ProductRow> m_ownRow;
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
