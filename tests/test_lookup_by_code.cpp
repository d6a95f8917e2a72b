// The drop-down finds a product's row by its code in a large list, and finds
// the right row again after the list is read anew with other rows.

#include "TestSupport.h"
#include "db/Query.h"
#include "widgets/LookupCombo.h"

#include <QtTest>

using namespace tervalin;

namespace {

constexpr int kRows = 100000;

// A large product list made by the server without touching a table: row r
// carries the code ((r * 7919 + :KAYDIR) mod 100 000) + 1, every code once,
// so :KAYDIR moves every code to another row. Only the first :ADET rows come.
// A full list ends with a row repeating the code of the middle row: the
// first of them counts.
const QString kList = QStringLiteral("EXECUTE BLOCK (KAYDIR INTEGER = :KAYDIR, ADET INTEGER = :ADET) "
                                     "RETURNS (R INTEGER, SKOD INTEGER, STOKADI VARCHAR(20)) AS "
                                     "BEGIN "
                                     "  R = 0; "
                                     "  WHILE (R < ADET) DO BEGIN "
                                     "    SKOD = MOD(CAST(R AS BIGINT) * 7919 + KAYDIR, 100000) + 1; "
                                     "    STOKADI = 'URUN ' || R; "
                                     "    SUSPEND; "
                                     "    R = R + 1; "
                                     "  END "
                                     "  IF (ADET = 100000) THEN BEGIN "
                                     "    SKOD = MOD(CAST(50000 AS BIGINT) * 7919 + KAYDIR, 100000) + 1; "
                                     "    STOKADI = 'KOPYA'; "
                                     "    SUSPEND; "
                                     "  END "
                                     "END");

int codeAt(int row, int shift)
{
    return int((qint64(row) * 7919 + shift) % kRows) + 1;
}

QString nameAt(int row)
{
    return QStringLiteral("URUN %1").arg(row);
}

} // namespace

class TestLookupByCode : public QObject
{
    Q_OBJECT
private slots:
    void findsCodesAcrossReopens_data();
    void findsCodesAcrossReopens();
    void missingCodes_data();
    void missingCodes();

private:
    void openList(int shift, int count);

    test::DatabaseCopy m_db;
    db::Connection m_connection;
    std::unique_ptr<db::Query> m_list;
    std::unique_ptr<LookupCombo> m_combo;

private slots:
    void initTestCase();
    void cleanupTestCase();
};

void TestLookupByCode::initTestCase()
{
    m_connection.setSettings(m_db.settings());
    m_list = std::make_unique<db::Query>(m_connection, QStringLiteral("QSTOK"));
    m_list->setSql(kList);
    m_combo = std::make_unique<LookupCombo>();
    m_combo->setListSource(m_list.get(), QStringLiteral("SKOD"), QStringLiteral("STOKADI"),
                           {{QStringLiteral("STOKADI"), QStringLiteral("ÜRÜN ADI"), 100}});
}

void TestLookupByCode::cleanupTestCase()
{
    m_combo.reset();
    m_list.reset();
    m_connection.close();
}

void TestLookupByCode::openList(int shift, int count)
{
    m_list->close();
    m_list->setParam(QStringLiteral("KAYDIR"), shift);
    m_list->setParam(QStringLiteral("ADET"), count);
    m_list->open();
}

void TestLookupByCode::findsCodesAcrossReopens_data()
{
    QTest::addColumn<int>("row");
    QTest::newRow("first row") << 0;
    QTest::newRow("middle row, its code repeated at the end") << kRows / 2;
    QTest::newRow("last row") << kRows - 1;
}

void TestLookupByCode::findsCodesAcrossReopens()
{
    QFETCH(int, row);
    openList(0, kRows);
    QCOMPARE(m_list->recordCount(), kRows + 1);
    const int code = codeAt(row, 0);
    m_combo->setValue(code);
    QCOMPARE(m_list->currentRow(), row);
    QCOMPARE(m_combo->text(), nameAt(row));

    // Read again with every code on another row: the chosen value stays and
    // its name follows it to the new row.
    const int shift = 12345;
    const int movedTo = [&] {
        for (int r = 0; r < kRows; ++r)
            if (codeAt(r, shift) == code)
                return r;
        return -1;
    }();
    QVERIFY(movedTo >= 0 && movedTo != row);
    openList(shift, kRows);
    QCOMPARE(m_combo->value(), QVariant(code));
    QCOMPARE(m_list->currentRow(), movedTo);
    QCOMPARE(m_combo->text(), nameAt(movedTo));
    m_combo->setValue(codeAt(row, shift));
    QCOMPARE(m_list->currentRow(), row);
    QCOMPARE(m_combo->text(), nameAt(row));

    // An empty list finds nothing; the full list again finds the row.
    openList(0, 0);
    QCOMPARE(m_combo->text(), QString());
    m_combo->setValue(code);
    QCOMPARE(m_combo->text(), QString());
    openList(0, kRows);
    QCOMPARE(m_list->currentRow(), row);
    QCOMPARE(m_combo->text(), nameAt(row));
}

void TestLookupByCode::missingCodes_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("code");
    QTest::newRow("above every code") << kRows << kRows + 1;
    QTest::newRow("zero") << kRows << 0;
    QTest::newRow("negative") << kRows << -7919;
    QTest::newRow("the last row's code, once the list is shorter") << kRows - 1 << codeAt(kRows - 1, 0);
}

void TestLookupByCode::missingCodes()
{
    QFETCH(int, count);
    QFETCH(int, code);
    openList(0, kRows);
    m_combo->setValue(codeAt(0, 0));
    openList(0, count);
    m_combo->setValue(code);
    QCOMPARE(m_combo->text(), QString());
    QCOMPARE(m_list->locate(m_list->field(QStringLiteral("SKOD")), code), -1);
}

TERVALIN_GUI_TEST_MAIN(TestLookupByCode)
#include "test_lookup_by_code.moc"
