#include "FirebirdCatalogue.h"

#include "CallThread.h"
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
    QLOADNEXT = new Query(IBDB, QStringLiteral("QLOADNEXT"), this);
    QLOADNEXT->setSql(statements::equivalents());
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
    endRequest();
    close();
    delete QSTOKLoader;
    delete QLOADNEXT;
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
    std::exception_ptr unanswered;
    if (IBDB.connected())
        QGEN->prepareNow(&unanswered);
    if (unanswered)
        std::rethrow_exception(unanswered);
}

void FirebirdCatalogue::send(const CatalogueRequest& request)
{
    if (m_request)
        return; // one at a time: the window sends the next after the answer
    // What the last answer brought and the window did not take goes.
    m_nextFor = 0;
    m_ownRowFor = 0;
    m_ownRow.reset();
    if (!IBDB.remote()) {
        PriceCatalogue::send(request);
        return;
    }
    IBDB.allowCalls();
    if (!m_requests)
        m_requests = std::make_unique<CallThread>();
    auto answer = std::make_shared<CatalogueAnswer>();
    m_request = m_requests->submit([this, request, answer](Call&) { *answer = answerNow(request); });
    std::weak_ptr<Call> weak = m_request;
    // Only posted from the request thread; the answer is handed over on
    // this object's thread.
    m_request->onDone([this, weak, answer] {
        QMetaObject::invokeMethod(
            this,
            [this, weak, answer] {
                const std::shared_ptr<Call> call = weak.lock();
                if (!call || call != m_request)
                    return;
                m_request.reset();
                deliver(*answer);
            },
            Qt::QueuedConnection);
    });
}

void FirebirdCatalogue::cancel()
{
    if (m_request)
        IBDB.cancel();
}

void FirebirdCatalogue::endRequest() noexcept
{
    if (!m_request)
        return;
    m_request->onDone(nullptr);
    IBDB.cancel();
    // The job ends within the connection's bounds once given up; the thread
    // is joined, so nothing of it touches the statements any more.
    m_requests.reset();
    m_request.reset();
}

CatalogueAnswer FirebirdCatalogue::answerNow(const CatalogueRequest& request)
{
    CatalogueAnswer answer = PriceCatalogue::answerNow(request);
    if (answer.error || !IBDB.remote())
        return answer;
    try {
        if (request.kind == CatalogueRequest::Kind::Scan && answer.found.withEquivalents) {
            readOwnRow(*QGEN, answer.found.code, request.shownBarcode);
        } else if (request.kind == CatalogueRequest::Kind::Equivalents) {
            QLOADNEXT->close();
            QLOADNEXT->setFirstParam(qint32(request.code));
            QLOADNEXT->open();
            m_nextFor = request.code;
            readOwnRow(*QLOADNEXT, request.code, request.shownBarcode);
        }
    } catch (...) {
        answer.error = std::current_exception();
        m_nextFor = 0;
    }
    return answer;
}

void FirebirdCatalogue::readOwnRow(const RowSet& group, int code, const std::optional<QString>& shownBarcode)
{
    if (!shownBarcode || namingRow(group, code, *shownBarcode) >= 0)
        return;
    m_ownRow = product(code);
    m_ownRowFor = code;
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
    if (m_request)
        return false; // the request thread has the statements now: the window asks after it
    return (fromLookup && lookupRowsFor(code)) || (code != 0 && code == m_nextFor) || !IBDB.remote();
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
    if (code != 0 && code == m_nextFor) {
        // Read for the request just answered.
        m_nextFor = 0;
        QLOAD->openFrom(*QLOADNEXT, 0);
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
    if (code != 0 && code == m_ownRowFor) {
        // Read with the request just answered.
        m_ownRowFor = 0;
        return std::exchange(m_ownRow, std::nullopt);
    }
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
    endRequest();
    QLOADNEXT->close();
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
