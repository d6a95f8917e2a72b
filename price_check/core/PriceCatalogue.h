#pragma once

#include "core/ConnectionSettings.h"
#include "core/RowSet.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tervalin {

// The fields of the catalogue's rows, by the names the report files and the
// grid's columns know them by.
namespace fields {
// Every product row: its code, name and two barcodes.
inline const QString Code = QStringLiteral("SKOD");
inline const QString Name = QStringLiteral("STOKADI");
inline const QString Barcode1 = QStringLiteral("BARKOD1");
inline const QString Barcode2 = QStringLiteral("BARKOD2");
// An equivalent's prices: the pharmacy's retail price, the date it last
// changed, the price less the pharmacist's discount, what the public payer
// pays, the difference the patient pays, and the public discount rate.
inline const QString RetailPrice = QStringLiteral("PRKFIYAT");
inline const QString PriceDate = QStringLiteral("ZAMTAR");
inline const QString DiscountedPrice = QStringLiteral("ISKFIYAT");
inline const QString PaidPrice = QStringLiteral("ODEFIYAT");
inline const QString Difference = QStringLiteral("FARKFIYAT");
inline const QString PublicDiscount = QStringLiteral("KAMUISK");
} // namespace fields

// A product's own row: its name and barcodes.
struct ProductRow
{
    QString name;
    QString barcode1;
    QString barcode2;
};

// What a barcode found: the product's code (0: no product carries it) and
// whether its equivalents came along with it.
struct FoundProduct
{
    int code = 0;
    bool withEquivalents = false;
};

// The row among a product's equivalents that names it beside the barcode
// field: the product's own, with a first barcode, when the field is empty or
// holds that barcode (a scan of it). -1 when none does: then the product's
// own row gives its name and barcodes.
int namingRow(const RowSet& group, int code, const QString& shownBarcode);

// What the window asks of the catalogue.
struct CatalogueRequest
{
    enum class Kind {
        // Attaches (the window's start).
        Attach,
        // Makes the next barcode lookup quicker (findProduct); a failure is
        // left to that lookup and not answered.
        PrepareLookup,
        // The product that carries `barcode` (findProduct).
        Scan,
        // The equivalents of the product `code`, so that loadEquivalents
        // takes them at once.
        Equivalents,
    };
    Kind kind = Kind::Attach;
    QString barcode;
    int code = 0;
    // While the product list is not in: the barcode field's text, so that
    // the product's own row comes along unless its group's row names it
    // (namingRow); product() then gives it at once.
    std::optional<QString> shownBarcode;

    static CatalogueRequest of(Kind kind)
    {
        CatalogueRequest r;
        r.kind = kind;
        return r;
    }
    static CatalogueRequest scan(const QString& barcode, std::optional<QString> shownBarcode)
    {
        CatalogueRequest r = of(Kind::Scan);
        r.barcode = barcode;
        r.shownBarcode = std::move(shownBarcode);
        return r;
    }
    static CatalogueRequest equivalentsOf(int code, std::optional<QString> shownBarcode)
    {
        CatalogueRequest r = of(Kind::Equivalents);
        r.code = code;
        r.shownBarcode = std::move(shownBarcode);
        return r;
    }
};

// The catalogue's answer to a request.
struct CatalogueAnswer
{
    CatalogueRequest request;
    // Scan: what the barcode found.
    FoundProduct found = {};
    // The request failed (leading with a Turkish sentence), or was given up
    // (SilentAbort).
    std::exception_ptr error = nullptr;
};

// The price catalogue the window shows, read-only: products found by barcode
// or code, the equivalents of a product (every product of its public
// reimbursement group with its prices), and the product list behind the
// drop-down, read in the background.
//
// The window sends requests (send) and takes their answers (onAnswer); on a
// server the answer comes later, as an event on the window's thread, and the
// window waits meanwhile as a state of its own. The other calls answer at
// once; an error of theirs (the database cannot be reached, did not answer,
// turned a request away) is thrown, leading with a Turkish sentence.
class PriceCatalogue : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Fields Code, Name, Barcode1, Barcode2; sorted by name. Closed until a
    // read is in.
    virtual RowSet& productList() = 0;
    // The equivalents last loaded: the product fields and the prices, the
    // patient's largest difference last.
    virtual RowSet& equivalents() = 0;

    // Sends a request; its answer goes to onAnswer. Where nothing waits for
    // a server (a local file) the answer comes at once, inside this call;
    // otherwise later, as an event, and pending() holds meanwhile. One
    // request at a time: none is sent while one is pending.
    virtual void send(const CatalogueRequest& request);
    virtual bool pending() const { return false; }
    // Gives the pending request up: its answer comes within a moment, with
    // SilentAbort (unless it was in already).
    virtual void cancel() {}
    std::function<void(const CatalogueAnswer&)> onAnswer;
    // Hands an answer to onAnswer.
    void deliver(const CatalogueAnswer& answer);

    virtual bool attached() const = 0;
    virtual void attach() = 0;
    // Makes the next barcode lookup quicker (on a server, one round trip); a
    // failure is left to that lookup, but a server that did not answer is
    // thrown (NoAnswerError): a scan that waited for it needs no second wait.
    virtual void prepareLookup() = 0;

    // The product that carries the barcode as its first or second barcode,
    // the lowest code when several do. A barcode that the database's
    // character set cannot carry finds none.
    virtual FoundProduct findProduct(const QString& barcode) = 0;
    // equivalents() becomes the product's group. `fromLookup`: the rows that
    // came with the last findProduct for this code are taken when they did.
    virtual void loadEquivalents(int code, bool fromLookup) = 0;
    // Whether loadEquivalents for the code comes back without waiting for a
    // server (nothing else runs in between).
    virtual bool equivalentsAtOnce(int code, bool fromLookup) const = 0;
    virtual void clearEquivalents() = 0;
    // The product's own row; none when no product has the code.
    virtual std::optional<ProductRow> product(int code) = 0;

    // Starts reading the product list; nothing when a read is under way.
    virtual void startProductList() = 0;
    // Gives a read under way up; the list stays as it was.
    virtual void stopProductList() noexcept = 0;
    virtual bool productListLoading() const = 0;
    // The last read that failed was turned away by a server that answers the
    // catalogue's other calls (a limit on a workstation's attachments, say).
    virtual bool productListRefused() const = 0;
    // A read of the product list failed; the list stays as it was.
    std::function<void(std::exception_ptr)> onProductListFailed;

    // Closes everything, at most a moment's wait on a server that does not
    // answer.
    virtual void close() noexcept = 0;

signals:
    void productListLoadingChanged(bool loading);

protected:
    // Does what the request asks, on the calling thread, and says how it went.
    virtual CatalogueAnswer answerNow(const CatalogueRequest& request);
};

// Where the main window's catalogue comes from: the database its settings
// name, unless a test put a stand-in in this place (sarkova::StandIn).
class CatalogueSource
{
public:
    virtual ~CatalogueSource() = default;
    virtual std::unique_ptr<PriceCatalogue> make(const ConnectionSettings& settings) = 0;
};

} // namespace tervalin
