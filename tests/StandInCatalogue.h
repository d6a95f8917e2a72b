/*
 * Keeps a window test's products in plain vectors and answers the catalogue interface from them,
 * so no server is needed. The test's source hands each new catalogue a copy of its products and
 * keeps a pointer to the latest, through which the test sets failures, reads call counts and
 * releases answers. Requests go either straight to the base class or into a single held slot,
 * which the test or a cancel empties later. Two in-memory row sets, the product list and the
 * equivalents, are refilled whole and tell their listeners by signals.
 */
#pragma once

// A price catalogue in memory, for tests of the window that check no
// database behaviour: products with their groups and prices, every call
// counted, the product list opened or closed when the test says.

#include "Service.h"
#include "core/Errors.h"
#include "core/PriceCatalogue.h"
#include "core/TurkishText.h"

#include <QMetaObject>
#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tervalin::test {

// Rows held in memory: a column is a number when its first row's value is.
class MemoryRows final : public RowSet
{
public:
    MemoryRows(QString name, QStringList columns) : m_name(std::move(name)), m_columns(std::move(columns)) {}

    void fill(std::vector<std::vector<QVariant>> rows)
    {
        // Rows that are already open are closed first, so listeners get closed() before opened()
        // on a refill. The current row is set without currentRowChanged(); opened() is the sign to
        // read it again.
        close();
        m_rows = std::move(rows);
        m_open = true;
        m_current = m_rows.empty() ? -1 : 0;
        emit opened();
    }
    void close()
    {
        // Closing twice emits closed() once. The state is cleared before the signal, so a listener
        // already finds no rows and current row -1.
        if (!m_open)
            return;
        m_open = false;
        m_rows.clear();
        m_current = -1;
        emit closed();
    }

    const QString& name() const override { return m_name; }
    bool isOpen() const override { return m_open; }
    int recordCount() const override { return int(m_rows.size()); }
    int currentRow() const override { return m_current; }
    void setCurrentRow(int row) override
    {
        // Out-of-range rows are clamped, not refused: with 3 rows, 7 becomes 2 and -5 becomes -1.
        // With no rows both bounds are -1, so nothing changes and no signal goes out.
        row = qBound(-1, row, recordCount() - 1);
        if (row == m_current)
            return;
        m_current = row;
        emit currentRowChanged(row);
    }
    int columnCount() const override { return int(m_columns.size()); }
    QString columnName(int column) const override { return m_columns.at(column); }
    bool isNumber(int column) const override
    {
        // Without rows there is no value to judge by, so every column then counts as text.
        return !m_rows.empty() && m_rows.front()[size_t(column)].typeId() != QMetaType::QString;
    }
    bool isText(int column) const override { return !isNumber(column); }
    int fieldIndex(const QString& name) const override
    {
        for (int c = 0; c < columnCount(); ++c)
            if (m_columns.at(c).compare(name, Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    }
    int field(const QString& name) const override
    {
        // For columns that must exist: a missing name throws here, while fieldIndex() reports it
        // as -1.
        const int c = fieldIndex(name);
        if (c < 0)
            throw Error(QStringLiteral("%1: no column %2").arg(m_name, name));
        return c;
    }
    QVariant value(int row, int column) const override
    {
        // A row outside the set, such as current row -1, gives an invalid QVariant, which the
        // typed readers turn into 0 or an empty string. The column is not checked and must be a
        // valid index.
        return row < 0 || row >= recordCount() ? QVariant() : m_rows[size_t(row)][size_t(column)];
    }
    std::int64_t asInteger(int row, int column) const override { return value(row, column).toLongLong(); }
    formats::Decimal asDecimal(int row, int column) const override
    {
        return formats::Decimal::fromDouble(asDouble(row, column));
    }
    double asDouble(int row, int column) const override { return value(row, column).toDouble(); }
    QString asString(int row, int column) const override { return value(row, column).toString(); }
    int locate(int column, std::int64_t key) const override
    {
        for (int r = 0; r < recordCount(); ++r)
            if (asInteger(r, column) == key)
                return r;
        return -1;
    }
    int findPrefix(int column, const QString& prefix) const override
    {
        // Both sides go through the same upper-casing, so case does not matter, and the first
        // match in row order wins.
        const QString wanted = turkish::upper(prefix);
        for (int r = 0; r < recordCount(); ++r)
            if (turkish::upper(asString(r, column)).startsWith(wanted))
                return r;
        return -1;
    }

private:
    QString m_name;
    QStringList m_columns;
    std::vector<std::vector<QVariant>> m_rows;
    bool m_open = false;
    int m_current = -1;
};

// Products sharing a group are each other's equivalents, listed by rising difference. Codes should
// be unique, since a lookup by code stops at the first match.
struct StandInProduct
{
    int code;
    QString name;
    QString barcode1;
    QString barcode2;
    int group;
    double retailPrice;
    double difference;
};

class StandInCatalogue final : public PriceCatalogue
{
public:
    explicit StandInCatalogue(std::vector<StandInProduct> products) : m_products(std::move(products)) {}

    // Calls made, by name.
    std::map<QString, int> calls;
    // Thrown by the next findProduct, when set.
    std::exception_ptr lookupFailure;
    // Thrown by the next prepareLookup, when set.
    std::exception_ptr prepareFailure;
    // Whether a product counts among its own group's rows.
    bool productInOwnGroup = true;
    // Requests are answered when the test says (answerHeld), as a server's
    // would come later; a cancel answers at the next turn of the event loop,
    // as given up.
    bool answerLater = false;
    // A product's equivalents are read by an equivalents request first, as
    // on a server; the request fails with this, when set.
    bool equivalentsByRequest = false;
    std::exception_ptr equivalentsFailure;

    void send(const CatalogueRequest& request) override
    {
        ++calls[QStringLiteral("send")];
        if (!answerLater) {
            PriceCatalogue::send(request);
            return;
        }
        // There is one slot: a request sent while another is held takes its place, and the earlier
        // one gets no answer.
        m_held = request;
    }
    bool pending() const override { return m_held.has_value(); }
    void cancel() override
    {
        ++calls[QStringLiteral("cancel")];
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Checked when the queued call runs, not when cancel() is called: answerHeld() may
                // have emptied the slot in between, and a request must not be answered twice.
                if (!m_held)
                    return;
                const CatalogueRequest request = *std::exchange(m_held, std::nullopt);
                deliver({request, {}, std::make_exception_ptr(SilentAbort())});
            },
            Qt::QueuedConnection);
    }
    // Answers the request held, as an event would.
    void answerHeld()
    {
        if (!m_held)
            return;
        // The slot is emptied before delivery, so pending() is already false for whoever receives
        // the answer, and a new request sent from there is not wiped out.
        const CatalogueRequest request = *std::exchange(m_held, std::nullopt);
        deliver(answerNow(request));
    }

    // The product list, sorted by name, as a read that came in would give it.
    void deliverProductList()
    {
        std::vector<std::vector<QVariant>> rows;
        // QString's < compares character codes, not Turkish alphabetical order: "Zeytin" comes
        // before "Çay".
        for (const StandInProduct& p :
             sortedBy([](const StandInProduct&a, const StandInProduct&b) { return a.name < b.name; }))
            rows.push_back({p.code, p.name, p.barcode1, p.barcode2});
        m_list.fill(std::move(rows));
    }

    RowSet& productList() override { return m_list; }
    RowSet& equivalents() override { return m_group; }
    bool attached() const override { return true; }
    void attach() override { ++calls[QStringLiteral("attach")]; }
    void prepareLookup() override
    {
        ++calls[QStringLiteral("prepareLookup")];
        // The exchange clears the failure as it is thrown, so the call after it succeeds. The call
        // is counted even when it throws.
        if (prepareFailure)
            std::rethrow_exception(std::exchange(prepareFailure, nullptr));
    }
    FoundProduct findProduct(const QString& barcode) override
    {
        ++calls[QStringLiteral("findProduct")];
        if (lookupFailure)
            std::rethrow_exception(std::exchange(lookupFailure, nullptr));
        // Searched in code order, so if products 12 and 7 share a barcode, 7 is found whatever
        // order the test listed them in.
        for (const StandInProduct& p :
             sortedBy([](const StandInProduct&a, const StandInProduct&b) { return a.code < b.code; }))
            if (p.barcode1 == barcode || p.barcode2 == barcode)
                return {p.code, false};
        return {};
    }
    void loadEquivalents(int code, bool) override
    {
        ++calls[QStringLiteral("loadEquivalents")];
        // A load uses up what an equivalents request read, so the next load of the same product
        // needs a new request when equivalentsByRequest is set.
        m_readFor = 0;
        const StandInProduct* chosen = find(code);
        std::vector<std::vector<QVariant>> rows;
        // An unknown code still opens the row set, with no rows. For products 1 and 2 in one group
        // with differences 0.5 and 0, loading 1 gives rows 2, 1, or just 2 when productInOwnGroup
        // is false.
        for (const StandInProduct& p : sortedBy(
                 [](const StandInProduct&a, const StandInProduct&b) { return a.difference < b.difference; }))
            if (chosen && p.group == chosen->group && (productInOwnGroup || p.code != code))
                rows.push_back({p.code, p.name, p.barcode1, p.barcode2, p.retailPrice, p.difference});
        m_group.fill(std::move(rows));
    }
    bool equivalentsAtOnce(int code, bool) const override
    {
        // m_readFor is 0 when nothing has been read, so code 0 must be ruled out or it would pass
        // as read.
        return !equivalentsByRequest || (code != 0 && code == m_readFor);
    }
    void clearEquivalents() override { m_group.close(); }
    std::optional<ProductRow> product(int code) override
    {
        ++calls[QStringLiteral("product")];
        const StandInProduct* p = find(code);
        return p ? std::optional<ProductRow>(ProductRow{p->name, p->barcode1, p->barcode2}) : std::nullopt;
    }
    // Only counted: the rows arrive when the test calls deliverProductList().
    void startProductList() override { ++calls[QStringLiteral("startProductList")]; }
    void stopProductList() noexcept override {}
    bool productListLoading() const override { return false; }
    bool productListRefused() const override { return false; }
    void close() noexcept override {}

protected:
    CatalogueAnswer answerNow(const CatalogueRequest& request) override
    {
        CatalogueAnswer answer = PriceCatalogue::answerNow(request);
        if (request.kind == CatalogueRequest::Kind::Equivalents) {
            ++calls[QStringLiteral("equivalents request")];
            // A failure serves one request and leaves m_readFor alone, so the failed product does
            // not become ready to load.
            if (equivalentsFailure)
                answer.error = std::exchange(equivalentsFailure, nullptr);
            else
                m_readFor = request.code;
        }
        return answer;
    }

private:
    template <class Less> std::vector<StandInProduct> sortedBy(Less less) const
    {
        // Sorts a copy, so m_products keeps the test's order, which the stable sort also uses to
        // settle ties.
        std::vector<StandInProduct> sorted = m_products;
        std::stable_sort(sorted.begin(), sorted.end(), less);
        return sorted;
    }
    // The pointer goes into m_products, which is not changed after construction, so it holds as
    // long as the catalogue does. Null for an unknown code.
    const StandInProduct* find(int code) const
    {
        for (const StandInProduct& p : m_products)
            if (p.code == code)
                return &p;
        return nullptr;
    }

    std::vector<StandInProduct> m_products;
    std::optional<CatalogueRequest> m_held;
    int m_readFor = 0;
    // The column order must match the rows built in deliverProductList(), as values are found by
    // position; m_group and loadEquivalents() are tied in the same way.
    MemoryRows m_list{QStringLiteral("QSTOK"),
                      {fields::Code, fields::Name, fields::Barcode1, fields::Barcode2}};
    MemoryRows m_group{QStringLiteral("QLOAD"),
                       {fields::Code, fields::Name, fields::Barcode1, fields::Barcode2, fields::RetailPrice,
                        fields::Difference}};
};

// Makes the window's catalogue the stand-in, for as long as it lives; the
// window owns what it makes, so each window gets a fresh one from `make`.
class StandInSource final : public CatalogueSource
{
public:
    explicit StandInSource(std::vector<StandInProduct> products) : m_products(std::move(products)) {}
    std::unique_ptr<PriceCatalogue> make(const ConnectionSettings&) override
    {
        auto catalogue = std::make_unique<StandInCatalogue>(m_products);
        // Not owned: the pointer is good only while the window keeps that catalogue, and the next
        // make() redirects it.
        last = catalogue.get();
        return catalogue;
    }
    // The catalogue of the window made last.
    StandInCatalogue* last = nullptr;

private:
    std::vector<StandInProduct> m_products;
    // Declared last, so it is built after the products and destroyed before them.
    sarkova::StandIn<CatalogueSource> m_place{*this};
};

} // namespace tervalin::test
