// The price database contract, against a real embedded database made from
// the project's SQL.

#include "TestSupport.h"
#include "UnitGenel.h"
#include "core/Errors.h"
#include "core/Statements.h"
#include "db/Query.h"

#include <QtTest>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tervalin;

// Runs lookups, lists and failure cases through db::Connection and db::Query and compares the
// results with rows known to be in the test data. Each test body makes its own Connection from the
// settings of the shared m_db, so a failed or closed attachment in one test does not carry into
// the next. Queries attach on their first open, and setSettings has to come before that. The
// expected codes, counts and prices here follow the rows loaded into that database, so a change to
// those rows has to be matched in these tests.
class TestDatabase : public QObject
{
    Q_OBJECT
private slots:
    void barcodeLookup_data();
    void barcodeLookup();
    void scanLookupBringsTheEquivalents_data();
    void scanLookupBringsTheEquivalents();
    void openFromLeavesOutEmptyRows();
    void oneQueryFollowsEveryBinding();
    void connectionKeepsALargePageCache();
    void barcodeIsNeverSql_data();
    void barcodeIsNeverSql();
    void productListOrderAndText();
    void equivalentsOrderAndNulls();
    void workedExamplePrices();
    void singleProductIsItsOwnGroup();
    void unknownProductGivesNoRows();
    void untransliterableBarcodeIsNoProduct();
    void missingDatabaseThenReattach();
    void missingColumnIsAnError();
    void serverTextsKeepTheirTurkishLetters();
    void unsupportedOnDiskVersionIsLeftAlone_data();
    void unsupportedOnDiskVersionIsLeftAlone();
    void silentServerGivesUp();

private:
    // Built once with the test object and shared by all tests. Tests that need a missing or
    // altered file work on another name derived from its path and leave this file alone.
    test::DatabaseCopy m_db;
};

// Code 0 stands for "no product". These rows also feed scanLookupBringsTheEquivalents, so a row
// added here runs in both tests.
void TestDatabase::barcodeLookup_data()
{
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<int>("code");
    QTest::newRow("first barcode") << "8699514010019" << 4;
    QTest::newRow("second barcode") << "8690514010036" << 2;
    QTest::newRow("only a second barcode") << "8699514010040" << 3;
    QTest::newRow("shared: lowest code wins") << "8699000000059" << 5;
    QTest::newRow("no product") << "8699999999999" << 0;
    // This is an empty string that is not null. The null string is tried in
    // oneQueryFollowsEveryBinding.
    QTest::newRow("empty") << "" << 0;
}

void TestDatabase::barcodeLookup()
{
    QFETCH(QString, barcode);
    QFETCH(int, code);
    db::Connection connection;
    connection.setSettings(m_db.settings());
    db::Query qgen(connection, QStringLiteral("QGEN"));
    QCOMPARE(FindProductByBarcode(qgen, barcode), code);
    // The query stays open on the lookup's own statement even when no product was found and the
    // answer is 0.
    QVERIFY(qgen.isOpen());
    QCOMPARE(qgen.sql(), statements::barcodeLookup());
}

void TestDatabase::scanLookupBringsTheEquivalents_data()
{
    // This call adds the columns "barcode" and "code" as well as the rows, so they must not be
    // added again here.
    barcodeLookup_data();
    QTest::newRow("a group of five, empty differences among them") << "8699000000073" << 7;
    QTest::newRow("not a barcode: the character set cannot carry it") << "86995\U0001F600" << 0;
}

// The scan's one statement finds the product the barcode lookup finds and
// brings exactly the rows that the equivalents statement reads for it.
void TestDatabase::scanLookupBringsTheEquivalents()
{
    QFETCH(QString, barcode);
    QFETCH(int, code);
    db::Connection connection;
    connection.setSettings(m_db.settings());
    db::Query qgen(connection, QStringLiteral("QGEN"));
    QCOMPARE(FindProductWithEquivalents(qgen, barcode), code);
    if (code == 0) {
        // With no product there are two valid end states: the query was not opened, or it is open
        // without rows.
        QVERIFY(!qgen.isOpen() || qgen.recordCount() == 0);
        return;
    }
    QCOMPARE(FindProductByBarcode(qgen, barcode), code);
    QCOMPARE(FindProductWithEquivalents(qgen, barcode), code); // the same query, each statement in turn
    db::Query taken(connection, QStringLiteral("QLOAD"));
    taken.setSql(statements::equivalents());
    // The scan's result carries one leading column that the equivalents statement does not have.
    // Taking from column 1 on drops it, and what remains must match that statement column by
    // column.
    taken.openFrom(qgen, 1);
    db::Query read(connection, QStringLiteral("Q"));
    read.setSql(statements::equivalents());
    read.setFirstParam(qint32(code));
    read.open();
    QVERIFY(taken.isOpen());
    QCOMPARE(taken.currentRow(), 0);
    QCOMPARE(taken.recordCount(), read.recordCount());
    QCOMPARE(taken.columnCount(), read.columnCount());
    for (int c = 0; c < read.columnCount(); ++c) {
        QCOMPARE(taken.column(c).name, read.column(c).name);
        for (int r = 0; r < read.recordCount(); ++r) {
            // Nullness is compared apart from the value, so an empty column that turned into a
            // plain zero or empty text is caught.
            QCOMPARE(taken.isNull(r, c), read.isNull(r, c));
            QCOMPARE(taken.value(r, c), read.value(r, c));
        }
    }
    // The product that was scanned is itself one of the rows of its group.
    QVERIFY(taken.locate(taken.field(QStringLiteral("SKOD")), code) >= 0);
}

// A left join that found nothing gives a row of nulls: not an equivalent.
void TestDatabase::openFromLeavesOutEmptyRows()
{
    db::Connection connection;
    connection.setSettings(m_db.settings());
    db::Query source(connection, QStringLiteral("Q"));
    // The casts in the first SELECT give A and T their types, which a bare NULL does not have. K
    // is filled in every row, so only a check that ignores K can find a row empty.
    source.setSql(QStringLiteral(
        "SELECT 1 AS K, CAST(NULL AS INTEGER) AS A, CAST(NULL AS VARCHAR(5)) AS T FROM RDB$DATABASE\n"
        "UNION ALL SELECT 2, 7, 'x' FROM RDB$DATABASE\n"
        "UNION ALL SELECT 3, NULL, 'y' FROM RDB$DATABASE\n"
        "UNION ALL SELECT 4, NULL, NULL FROM RDB$DATABASE"));
    source.open();
    QCOMPARE(source.recordCount(), 4);
    db::Query taken(connection, QStringLiteral("T"));
    taken.openFrom(source, 1);
    // Without K the rows are (null, null), (7, x), (null, y) and (null, null). The first and last
    // are left out; the third stays because one filled column is enough.
    QCOMPARE(taken.recordCount(), 2);
    QCOMPARE(taken.columnCount(), 2);
    QCOMPARE(taken.column(0).name, QStringLiteral("A"));
    QCOMPARE(taken.asInteger(0, 0), 7);
    QCOMPARE(taken.asString(0, 1), QStringLiteral("x"));
    QVERIFY(taken.isNull(1, 0));
    QCOMPARE(taken.asString(1, 1), QStringLiteral("y"));
    // The source has three columns, 0 to 2, so starting at 3 takes none. The query already holds
    // rows from the first openFrom, and these must be replaced.
    taken.openFrom(source, 3); // nothing but the key: every row is empty
    QVERIFY(taken.isOpen());
    QCOMPARE(taken.recordCount(), 0);
}

// One query opened again and again, as the window's queries are: each open
// sends the value bound last, whatever its type and length before.
void TestDatabase::oneQueryFollowsEveryBinding()
{
    db::Connection connection;
    connection.setSettings(m_db.settings());
    db::Query qgen(connection, QStringLiteral("QGEN"));
    // Hits and misses alternate and the lengths change. The second barcode is the first without
    // its last digit: if that digit stayed behind in the buffer, product 4 would be found again
    // instead of 0.
    const struct
    {
        QString barcode;
        int code;
    } scans[] = {
        {QStringLiteral("8699514010019"), 4}, {QStringLiteral("869951401001"), 0},
        {QStringLiteral("8699"), 0},          {QString(), 0},
        {QStringLiteral("8690514010036"), 2}, {QStringLiteral("8699000000059"), 5},
    };
    for (const auto& scan : scans)
        QCOMPARE(FindProductByBarcode(qgen, scan.barcode), scan.code);

    db::Query byCode(connection, QStringLiteral("Q"));
    byCode.setSql(QStringLiteral("SELECT STOKADI FROM STOK WHERE SKOD = :SKOD"));
    // The integer column SKOD is bound in turn from an int, a text, a null, a 64-bit integer and a
    // text again. The null gives no rows because in SQL a comparison with NULL is never true.
    const QVariant values[] = {4, QStringLiteral("2"), QVariant(), qlonglong(5), QStringLiteral("4")};
    const int rows[] = {1, 1, 0, 1, 1};
    QString names[5];
    for (int i = 0; i < 5; ++i) {
        byCode.close();
        byCode.setParam(QStringLiteral("SKOD"), values[i]);
        byCode.open();
        QCOMPARE(byCode.recordCount(), rows[i]);
        // Row 0 may be read only when there is one; the null binding leaves its name empty.
        if (rows[i])
            names[i] = byCode.asString(0, 0);
    }
    // Code 4 bound as text must find the same product as code 4 bound as a number. The differing
    // names below show that no earlier binding was sent again.
    QCOMPARE(names[4], names[0]);
    QVERIFY(names[1] != names[0] && names[3] != names[0]);
}

// The embedded engine runs in its shared mode, whose own cache of 256 pages a
// connection made reading a large product list go back to the disk.
void TestDatabase::connectionKeepsALargePageCache()
{
    db::Connection connection;
    connection.setSettings(m_db.settings());
    db::Query q(connection, QStringLiteral("Q"));
    // MON$DATABASE is Firebird's own one-row table about the attached database. MON$PAGE_BUFFERS
    // counts pages, not bytes, so the cache's size in memory also depends on the page size.
    q.setSql(QStringLiteral("SELECT MON$PAGE_BUFFERS AS N FROM MON$DATABASE"));
    q.open();
    QCOMPARE(q.asInteger(QStringLiteral("N")), 2048);
}

// The last two rows would find products if the lookup used LIKE: "_" stands for any one character,
// so "869951401001_" would match 8699514010019, the barcode of product 4. With a plain comparison
// they match nothing.
void TestDatabase::barcodeIsNeverSql_data()
{
    QTest::addColumn<QString>("barcode");
    QTest::newRow("quote") << "' OR 1=1 --";
    QTest::newRow("semicolon") << "1; DROP";
    QTest::newRow("comment") << "/* x */";
    QTest::newRow("like wildcards") << "8699%";
    QTest::newRow("underscore") << "869951401001_";
}

void TestDatabase::barcodeIsNeverSql()
{
    QFETCH(QString, barcode);
    db::Connection connection;
    connection.setSettings(m_db.settings());
    db::Query qgen(connection, QStringLiteral("QGEN"));
    QCOMPARE(FindProductByBarcode(qgen, barcode), 0);
    // A lookup that returns 0 could still have changed the table, so the rows are counted too: all
    // 11 products must remain.
    db::Query count(connection, QStringLiteral("Q"));
    count.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM STOK"));
    count.open();
    QCOMPARE(count.asInteger(QStringLiteral("N")), 11);
}

void TestDatabase::productListOrderAndText()
{
    db::Connection connection;
    connection.setSettings(m_db.settings());
    db::Query qstok(connection, QStringLiteral("QSTOK"));
    qstok.setSql(statements::productList());
    qstok.open();
    QCOMPARE(qstok.recordCount(), 11);
    QCOMPARE(qstok.currentRow(), 0);
    QCOMPARE(qstok.asString(QStringLiteral("STOKADI")), QStringLiteral("ATOLİPRA 20 MG 30 FİLM TABLET"));
    // WIN1254 both ways: the Turkish letters come back as they were stored.
    QStringList names;
    for (int r = 0; r < qstok.recordCount(); ++r)
        names << qstok.asString(r, qstok.field(QStringLiteral("STOKADI")));
    QVERIFY(names.contains(QStringLiteral("ĞÜLİN 100 MG 20 TABLET")));
    QVERIFY(names.contains(QStringLiteral("IŞIK 100 MG 20 TABLET")));
    QVERIFY(names.contains(QStringLiteral("ÇAĞIL 100 MG 20 TABLET")));
    // locate gives a row index, negative when nothing matches, so it is checked before the index
    // is used. Product 10 has no first barcode: asString turns that null into empty text, and only
    // isNull tells the two apart.
    const int yalniz = qstok.locate(qstok.field(QStringLiteral("SKOD")), 10);
    QVERIFY(yalniz >= 0);
    QVERIFY(qstok.isNull(yalniz, qstok.field(QStringLiteral("BARKOD1"))));
    QCOMPARE(qstok.asString(yalniz, qstok.field(QStringLiteral("BARKOD1"))), QString());
}

void TestDatabase::equivalentsOrderAndNulls()
{
    db::Connection connection;
    connection.setSettings(m_db.settings());
    db::Query qload(connection, QStringLiteral("QLOAD"));
    qload.setSql(statements::equivalents());
    qload.setFirstParam(qint32(7));
    qload.open();
    // The difference is held as a QVariant so that an expected row can say "null", which a double
    // could not tell from 0.
    struct Row
    {
        int skod;
        QVariant fark;
        double prk;
    };
    // By difference, then retail price; the engine puts an empty difference first.
    const std::vector<Row> expected{
        {8, QVariant(), 0.0}, {7, -9.65, 100.0}, {5, 0.0, 100.0}, {9, 0.0, 200.0}, {6, 0.01, 100.0}};
    // Products 5 and 9 share the difference 0, so the price decides: 100 comes before 200. Product
    // 8, whose difference is null, comes before even the negative -9.65.
    QCOMPARE(qload.recordCount(), int(expected.size()));
    const int skod = qload.field(QStringLiteral("SKOD"));
    const int fark = qload.field(QStringLiteral("FARKFIYAT"));
    const int prk = qload.field(QStringLiteral("PRKFIYAT"));
    const int zam = qload.field(QStringLiteral("ZAMTAR"));
    for (int r = 0; r < qload.recordCount(); ++r) {
        QCOMPARE(qload.asInteger(r, skod), expected[size_t(r)].skod);
        // Needed beside the next check: for product 8 both sides of the asDouble comparison read
        // 0, so that check alone would accept a real zero in place of the null.
        QCOMPARE(qload.isNull(r, fark), expected[size_t(r)].fark.isNull());
        QCOMPARE(qload.asDouble(r, fark), expected[size_t(r)].fark.toDouble());
        QCOMPARE(qload.asDouble(r, prk), expected[size_t(r)].prk);
    }
    // Empty columns: a number reads 0, a date is null, text is empty.
    QCOMPARE(qload.asDouble(0, prk), 0.0);
    QVERIFY(qload.value(1, zam).isNull());
    QCOMPARE(qload.value(2, zam).toDate(), QDate(2025, 3, 7));
    QCOMPARE(qload.asString(4, qload.field(QStringLiteral("BARKOD1"))), QString());
}

void TestDatabase::workedExamplePrices()
{
    db::Connection connection;
    connection.setSettings(m_db.settings());
    db::Query qload(connection, QStringLiteral("QLOAD"));
    qload.setSql(statements::equivalents());
    qload.setFirstParam(qint32(4));
    qload.open();
    const QStringList names{
        QStringLiteral("ATOLİPRA 20 MG 30 FİLM TABLET"), QStringLiteral("KOLVASTA 20 MG 90 FİLM TABLET"),
        QStringLiteral("LİPRANOL 20 MG 30 FİLM TABLET"), QStringLiteral("TORVANEX 20 MG 30 FİLM TABLET")};
    // In each row fark is isk minus ode: 111.80 - 107.03 = 4.77 and 149.10 - 107.03 = 42.07. In
    // the three rows of 30 tablets ode is the smaller of isk and 107.03, so 105.82 stays as it is
    // and leaves a difference of 0. The 90-tablet row keeps its own 291.88.
    const double isk[] = {105.82, 291.88, 111.80, 149.10};
    const double ode[] = {105.82, 291.88, 107.03, 107.03};
    const double fark[] = {0.00, 0.00, 4.77, 42.07};
    QCOMPARE(qload.recordCount(), 4);
    for (int r = 0; r < 4; ++r) {
        QCOMPARE(qload.asString(r, qload.field(QStringLiteral("STOKADI"))), names[r]);
        QCOMPARE(qload.asDouble(r, qload.field(QStringLiteral("ISKFIYAT"))), isk[r]);
        QCOMPARE(qload.asDouble(r, qload.field(QStringLiteral("ODEFIYAT"))), ode[r]);
        // QCOMPARE allows doubles a small relative error, which shrinks to nothing at 0. The two
        // differences of 0.00 therefore have to come back as exactly zero.
        QCOMPARE(qload.asDouble(r, qload.field(QStringLiteral("FARKFIYAT"))), fark[r]);
        QCOMPARE(qload.asDouble(r, qload.field(QStringLiteral("KAMUISK"))), 28.0);
    }
}

void TestDatabase::singleProductIsItsOwnGroup()
{
    db::Connection connection;
    connection.setSettings(m_db.settings());
    db::Query qload(connection, QStringLiteral("QLOAD"));
    qload.setSql(statements::equivalents());
    // One query serves both codes: it is closed, given the new parameter and opened again, while
    // its SQL stays set.
    for (int code : {10, 11}) {
        qload.close();
        qload.setFirstParam(qint32(code));
        qload.open();
        QCOMPARE(qload.recordCount(), 1);
        QCOMPARE(qload.asInteger(QStringLiteral("SKOD")), code);
        QCOMPARE(qload.asDouble(QStringLiteral("FARKFIYAT")), 0.0);
        // asDouble reads a null as 0 too, so this check is what proves that a product alone in its
        // group has a real difference of zero.
        QVERIFY(!qload.isNull(0, qload.field(QStringLiteral("FARKFIYAT"))));
    }
}

void TestDatabase::unknownProductGivesNoRows()
{
    db::Connection connection;
    connection.setSettings(m_db.settings());
    db::Query qload(connection, QStringLiteral("QLOAD"));
    qload.setSql(statements::equivalents());
    qload.setFirstParam(qint32(999));
    qload.open();
    // A result without rows is still an open query. Record numbers count from 1, so 0 means there
    // is no current record.
    QVERIFY(qload.isOpen());
    QCOMPARE(qload.recordCount(), 0);
    QCOMPARE(qload.recNo(), 0);
    QVERIFY(qload.eof());
}

// The lookup has to answer 0 here and not let a DbError out; an exception would end the test as a
// failure.
void TestDatabase::untransliterableBarcodeIsNoProduct()
{
    db::Connection connection;
    connection.setSettings(m_db.settings());
    db::Query qgen(connection, QStringLiteral("QGEN"));
    // WIN1254 cannot carry these: no stored barcode holds them.
    QCOMPARE(FindProductByBarcode(qgen, QStringLiteral("86995\U0001F600")), 0);
    QCOMPARE(FindProductByBarcode(qgen, QStringLiteral("Ą12")), 0);
    // The connection still serves the next statement.
    QCOMPARE(FindProductByBarcode(qgen, QStringLiteral("8699514010019")), 4);
}

void TestDatabase::missingDatabaseThenReattach()
{
    const QString missing = m_db.path() + QStringLiteral(".missing");
    db::ConnectionSettings settings = m_db.settings();
    settings.databaseName = missing;
    db::Connection connection;
    connection.setSettings(settings);
    try {
        connection.open();
        QFAIL("attach to a missing file must fail");
    } catch (const DbError& e) {
        // The last line is the system's own reason, in the workstation's language.
        QCOMPARE(e.message(), QStringLiteral("I/O error during \"open\" operation for file \"%1\"\n"
                                             "-Error while trying to open file\n"
                                             "-%2")
                                  .arg(missing, QString::fromLocal8Bit(std::strerror(ENOENT))));
    }
    QVERIFY(!connection.connected());
    // Every later statement attaches first, with the same settings.
    db::Query qgen(connection, QStringLiteral("QGEN"));
    // The file is still missing, so the attach that the query starts by itself fails in the same
    // way and reaches the caller as a DbError.
    QVERIFY_THROWS_EXCEPTION(DbError, FindProductByBarcode(qgen, QStringLiteral("8699514010019")));
    QVERIFY(QFile::copy(m_db.path(), missing));
    // Neither setSettings nor open is called again: the same connection and query recover by
    // themselves once the file is there.
    QCOMPARE(FindProductByBarcode(qgen, QStringLiteral("8699514010019")), 4);
    QVERIFY(connection.connected());
    // The connection is closed first so that the engine has let go of the file before it is
    // removed.
    connection.close();
    QFile::remove(missing);
}

void TestDatabase::serverTextsKeepTheirTurkishLetters()
{
    // What the engine says of a statement's value comes in the connection's
    // character set (WIN1254), the library's own words around it in ASCII.
    // Firebird 3 quotes the value as it came; Firebird 4 writes each byte of
    // it beyond ASCII as an escape ("#xc4").
    db::Connection connection;
    connection.setSettings(m_db.settings());
    db::Query q(connection, QStringLiteral("QGEN"));
    // The cast fails on the server, which puts the offending value into its error text. That makes
    // the message carry letters beyond ASCII.
    q.setSql(QStringLiteral("SELECT CAST(:METIN AS INTEGER) FROM RDB$DATABASE"));
    q.setParam(QStringLiteral("METIN"), QStringLiteral("bağlantı ŞÜKRÜ"));
    try {
        q.open();
        QFAIL("the text is no number");
    } catch (const DbError& e) {
        const QString m = e.message();
        // A replacement character would mean that the message's bytes were decoded with the wrong
        // character set and letters were lost.
        QVERIFY2(!m.contains(QChar(QChar::ReplacementCharacter)), qPrintable(m));
        QVERIFY2(m.contains(QStringLiteral("\"bağlantı ŞÜKRÜ\"")) ||
                     m.contains(QStringLiteral("\"ba#xc4#x9flant")),
                 qPrintable(m));
    }
}

void TestDatabase::missingColumnIsAnError()
{
    db::Connection connection;
    connection.setSettings(m_db.settings());
    db::Query q(connection, QStringLiteral("QLOAD"));
    q.setSql(statements::equivalents());
    q.setFirstParam(qint32(4));
    q.open();
    // Asking for the index of an unknown column is allowed and gives -1, while reading a value by
    // that name throws. The query itself opened without error.
    QCOMPARE(q.fieldIndex(QStringLiteral("FIYATX")), -1);
    QVERIFY_THROWS_EXCEPTION(DbError, q.asDouble(QStringLiteral("FIYATX")));
}

// A database file of an on-disk version this engine cannot open (one made by
// an older Firebird, or by a newer one: Firebird 4's files on Debian 12's
// Firebird 3) is refused with the engine's own reason, and not one byte of
// it changes: the attach must not stamp its settings into the file.
void TestDatabase::unsupportedOnDiskVersionIsLeftAlone_data()
{
    // Added to the file's major on-disk version, so the two rows give a version one below and one
    // above what the engine wrote.
    QTest::addColumn<int>("majorChange");
    QTest::newRow("an older Firebird's file") << -1;
    QTest::newRow("a newer Firebird's file") << +1;
}

void TestDatabase::unsupportedOnDiskVersionIsLeftAlone()
{
    QFETCH(int, majorChange);
    const QString file = m_db.path() + QStringLiteral(".other-version");
    // QFile::copy does not overwrite, so a file left by an earlier run has to go first.
    QFile::remove(file);
    QVERIFY(QFile::copy(m_db.path(), file));
    // The copy must be writable for the header to be changed, whatever permissions the source has.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    QByteArray bytes;
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The header page: the on-disk version is the 16-bit word after the
        // page size, with the Firebird flag in its top bit.
        QVERIFY(f.seek(18));
        QByteArray word = f.read(2);
        // The word is stored low byte first. The casts to quint8 keep a byte above 0x7f from
        // turning negative. Bytes 0c 80, for example, give 0x800c: the flag and major version 12,
        // which a change of +1 writes back as 0d 80.
        const int ods = quint8(word[0]) | quint8(word[1]) << 8;
        // Finding the flag confirms that this really is the version word before it is altered.
        QCOMPARE(ods & 0x8000, 0x8000);
        const int major = (ods & 0x7fff) + majorChange;
        word[0] = char(major & 0xff);
        word[1] = char(0x80 | (major >> 8));
        // Reading the word moved the position past it, so seek back before writing.
        QVERIFY(f.seek(18));
        QCOMPARE(f.write(word), 2);
        // Closing writes the change out. The bytes kept for the later comparison are then read
        // from the file as the engine will find it.
        f.close();
        QVERIFY(f.open(QIODevice::ReadOnly));
        bytes = f.readAll();
        QCOMPARE(bytes.mid(18, 2), word);
    }
    // Taken after the last write and before the attach, so a later time can come only from the
    // attach.
    const QDateTime modified = QFileInfo(file).lastModified();

    db::ConnectionSettings settings = m_db.settings();
    settings.databaseName = file;
    db::Connection connection;
    connection.setSettings(settings);
    try {
        connection.open();
        QFAIL("an on-disk version the engine does not know must not open");
    } catch (const DbError& e) {
        // Only the start is compared, because the version numbers that follow "found" depend on
        // the installed engine.
        QVERIFY2(e.message().startsWith(
                     QStringLiteral("unsupported on-disk structure for file %1; found ").arg(file)),
                 qPrintable(e.message()));
    }
    QVERIFY(!connection.connected());
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll() == bytes);
    QCOMPARE(QFileInfo(file).lastModified(), modified);
    f.close();
    QFile::remove(file);
}

// A server that takes the connection and never answers: the attach gives up
// with the library's error instead of freezing the window for good.
void TestDatabase::silentServerGivesUp()
{
    // The port in the address stays 0, so bind lets the kernel pick a free one, and getsockname
    // then writes the chosen port back into the same structure.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(listener >= 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    QCOMPARE(::listen(listener, 4), 0); // the kernel accepts; nobody ever reads or answers
    socklen_t length = sizeof address;
    QCOMPARE(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

    db::ConnectionSettings settings = m_db.settings();
    // The name has the form host/port:path. ntohs is needed because the socket address holds the
    // port in network byte order. The path need not exist, since nobody reads the request.
    settings.databaseName = QStringLiteral("127.0.0.1/%1:/srv/price.fdb").arg(ntohs(address.sin_port));
    settings.password = QStringLiteral("irrelevant");
    db::Connection connection;
    connection.setSettings(settings);
    // This call returns only because the attach has a time limit; without one the test would hang
    // here. The test takes as long as that limit.
    QVERIFY_THROWS_EXCEPTION(DbError, connection.open());
    QVERIFY(!connection.connected());
    ::close(listener);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDatabase)
#include "test_database.moc"
