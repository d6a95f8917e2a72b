#include "FirebirdCatalogue.h"

#include "Charset.h"
#include "ListLoader.h"
#include "Query.h"
#include "core/Statements.h"

namespace tervalin::db {

FirebirdCatalogue::FirebirdCatalogue(const ConnectionSettings& settings, PasswordSource passwordSource,
                                     QObject* parent)
    : PriceCatalogue(parent)
{
    IBDB.setSettings(settings);
    if (passwordSource)
        IBDB.setPasswordSource(std::move(passwordSource));
    QSTOK = new Query(IBDB, QStringLiteral("QSTOK"), this);
    QSTOK->setSql(statements::productList());
    QGEN = new Query(IBDB, QStringLiteral("QGEN"), this);
    // The embedded engine has no round trips to save, and there the lookup
    // and the equivalents apart cost less (the joined statement sorts more).
    QGEN->setSql(lookupWithEquivalents() ? statements::scanLookup() : statements::barcodeLookup());
    QLOAD = new Query(IBDB, QStringLiteral("QLOAD"), this);
    QLOAD->setSql(statements::equivalents());
    QSTOKROW = new Query(IBDB, QStringLiteral("QSTOKROW"), this);
    QSTOKROW->setSql(statements::productByCode());
    QSTOKLoader = new ListLoader(IBDB, *QSTOK, this);
    QSTOKLoader->onFailed = [this](std::exception_ptr error) {
        if (onProductListFailed)
            onProductListFailed(error);
    };
    connect(QSTOKLoader, &ListLoader::loadingChanged, this, &PriceCatalogue::productListLoadingChanged);
}

FirebirdCatalogue::~FirebirdCatalogue()
{
    // The queries close first (each takes the models over it along), then
    // the transaction is committed and the connection detached; the
    // statements go last, with nothing left to ask of the server.
    stopProductList();
    IBDB.setWaiter(nullptr);
    close();
    delete QSTOKLoader;
    delete QSTOKROW;
    delete QLOAD;
    delete QGEN;
    delete QSTOK;
}

RowSet& FirebirdCatalogue::productList()
{
    return *QSTOK;
}

RowSet& FirebirdCatalogue::equivalents()
{
    return *QLOAD;
}

void FirebirdCatalogue::prepareLookup()
{
    if (IBDB.connected() && !IBDB.busy())
        QGEN->prepareNow();
}

FoundProduct FirebirdCatalogue::findProduct(const QString& barcode)
{
    if (lookupWithEquivalents()) {
        const int code = FindProductWithEquivalents(*QGEN, barcode);
        return {code, code > 0};
    }
    return {FindProductByBarcode(*QGEN, barcode), false};
}

bool FirebirdCatalogue::lookupRowsFor(int code) const
{
    // The lookup's first column is the product it found.
    return code != 0 && lookupWithEquivalents() && QGEN->isOpen() && QGEN->recordCount() > 0 &&
           QGEN->asInteger(0, 0) == code;
}

bool FirebirdCatalogue::equivalentsAtOnce(int code, bool fromLookup) const
{
    return (fromLookup && lookupRowsFor(code)) || !IBDB.remote();
}

void FirebirdCatalogue::loadEquivalents(int code, bool fromLookup)
{
    QLOAD->close();
    QLOAD->setFirstParam(qint32(code));
    if (fromLookup && lookupRowsFor(code)) {
        // Read with the barcode lookup, a moment ago.
        QLOAD->openFrom(*QGEN, 1);
        return;
    }
    QLOAD->open();
}

void FirebirdCatalogue::clearEquivalents()
{
    QLOAD->close();
}

std::optional<ProductRow> FirebirdCatalogue::product(int code)
{
    QSTOKROW->close();
    QSTOKROW->setFirstParam(code);
    QSTOKROW->open();
    if (QSTOKROW->recordCount() == 0)
        return std::nullopt;
    return ProductRow{QSTOKROW->asString(0, QSTOKROW->field(fields::Name)),
                      QSTOKROW->asString(0, QSTOKROW->field(fields::Barcode1)),
                      QSTOKROW->asString(0, QSTOKROW->field(fields::Barcode2))};
}

void FirebirdCatalogue::startProductList()
{
    QSTOKLoader->start();
}

void FirebirdCatalogue::stopProductList() noexcept
{
    QSTOKLoader->stop();
}

bool FirebirdCatalogue::productListLoading() const
{
    return QSTOKLoader->loading();
}

bool FirebirdCatalogue::productListRefused() const
{
    return QSTOKLoader->failedAtAttach() && IBDB.connected();
}

void FirebirdCatalogue::close() noexcept
{
    QSTOKROW->close();
    QLOAD->close();
    QGEN->close();
    QSTOK->close();
    IBDB.close();
}

namespace {

// The product whose barcode the statement looks up (0: none), from its column
// of product codes; the query is left open.
int lookUpBarcode(Query& query, const QString& Barcode, const QString& sql, const QString& codeColumn)
{
    query.close();
    // A barcode with a character that the connection's character set cannot
    // carry is no stored product's barcode; the server would only refuse it.
    if (!canCarry(Barcode, query.connection().settings().characterSet))
        return 0;
    query.setSql(sql);
    query.setParam(QStringLiteral("BARKOD"), Barcode);
    query.open();
    if (query.recordCount() == 0)
        return 0;
    return int(query.asInteger(0, query.field(codeColumn)));
}

} // namespace

int FindProductByBarcode(Query& query, const QString& Barcode)
{
    return lookUpBarcode(query, Barcode, statements::barcodeLookup(), fields::Code);
}

int FindProductWithEquivalents(Query& query, const QString& Barcode)
{
    return lookUpBarcode(query, Barcode, statements::scanLookup(), QStringLiteral("BARKOD_SKOD"));
}

void ReopenQuery(Query& query)
{
    query.close();
    query.open();
}

} // namespace tervalin::db
