// The data layer's plain rules: named parameters, character sets and the
// arrays a result's columns are kept in. Linked with the data layer only; no
// database is opened.

#include "db/Charset.h"
#include "db/NamedParams.h"
#include "db/PodArray.h"
#include "db/Query.h"

#include <QtTest>

using namespace tervalin;

// Feeds fixed texts and bytes to the functions that rewrite named parameters, decode server text
// and judge whether a character set can hold a text, then exercises the arrays that hold column
// data. Most tests are tables: a _data function lists inputs with their expected results, and the
// function of the same name runs once for each row. The column tests build PodArray and Column
// values by hand, so they also fix the layout that code filling a result must keep to.
class TestDbText : public QObject
{
    Q_OBJECT
private slots:
    void namedParameters_data();
    void namedParameters();
    void win1254();
    void messages_data();
    void messages();
    void charsetCarries_data();
    void charsetCarries();
    void columnArrays_data();
    void columnArrays();
    void textOfRows();
};

void TestDbText::namedParameters_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("positional");
    QTest::addColumn<QStringList>("names");
    // The list gets one name for every "?", in order, so a name used twice is listed twice. The
    // lower-case spelling comes back in upper case, which lets both places take one value.
    QTest::newRow("one name twice") << "WHERE (B1 = :BARKOD) OR (B2 = :barkod)"
                                    << "WHERE (B1 = ?) OR (B2 = ?)" << QStringList{"BARKOD", "BARKOD"};
    QTest::newRow("literal and comment untouched")
        << "SELECT ':X' FROM T WHERE A = :A -- :NOT\n/* :NO */"
        << "SELECT ':X' FROM T WHERE A = ? -- :NOT\n/* :NO */" << QStringList{"A"};
    // Inside a quoted identifier a doubled quote stands for one quote and does not end it, so ":b"
    // is still part of the name. Digits, "_" and "$" belong to a parameter's name.
    QTest::newRow("quoted identifier with doubled quote")
        << R"(SELECT "a"":b" FROM T WHERE C=:C_1$)"
        << R"(SELECT "a"":b" FROM T WHERE C=?)" << QStringList{"C_1$"};
    QTest::newRow("procedure argument") << "SELECT * FROM P(:SKOD)\nORDER BY F"
                                        << "SELECT * FROM P(?)\nORDER BY F" << QStringList{"SKOD"};
    // A colon with no name right after it is kept as it is and adds no parameter.
    QTest::newRow("a lone colon") << "SELECT 1 : 2"
                                  << "SELECT 1 : 2" << QStringList{};
}

void TestDbText::namedParameters()
{
    QFETCH(QString, sql);
    QFETCH(QString, positional);
    QFETCH(QStringList, names);
    const db::PositionalSql p = db::toPositional(sql);
    QCOMPARE(p.sql, positional);
    QCOMPARE(p.names, names);
}

void TestDbText::win1254()
{
    // The blank before the A is needed: a hex escape takes all the hex digits that follow it, and
    // A is one.
    const char bytes[] = "\xDD\xFD\xDE\xFE\xD0\xF0\xDC\xFC\xD6\xF6\xC7\xE7 A\x80";
    // Latin-1 has other letters at the bytes of İ, ı, Ş, ş, Ğ and ğ, so decoding with the wrong
    // table cannot pass.
    QCOMPARE(db::decodeWin1254(bytes), QStringLiteral("İıŞşĞğÜüÖöÇç A€"));
    QCOMPARE(db::decodeText("\xC4\xB0", db::CsUtf8), QStringLiteral("İ"));
}

void TestDbText::messages_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("the library's own, ASCII") << QByteArray("Error reading data from the connection.")
                                              << QStringLiteral("Error reading data from the connection.");
    QTest::newRow("a trigger's exception, WIN1254")
        << QByteArray("exception 1\nE_BAGLANTI\nba\xF0lant\xFD kesildi: \xDE\xFCkr\xFC")
        << QStringLiteral("exception 1\nE_BAGLANTI\nbağlantı kesildi: Şükrü");
    QTest::newRow("the system's, UTF-8")
        << QByteArray("connect errno = 111\nBa\xC4\x9Flant\xC4\xB1 reddedildi")
        << QStringLiteral("connect errno = 111\nBağlantı reddedildi");
    // The first line is WIN1254 and the second UTF-8, so the choice has to be made line by line;
    // one choice for the whole message would spoil one of them. The literal is split after \xE7
    // because the following "a" would be read as part of the escape.
    QTest::newRow("both, a line each")
        << QByteArray("conversion error from string \"\xE7"
                      "ay\xFD\"\nA\xC4\x9F eri\xC5\x9Filemez")
        << QStringLiteral("conversion error from string \"çayı\"\nAğ erişilemez");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestDbText::messages()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(db::decodeMessage(std::string_view(bytes.constData(), size_t(bytes.size()))), text);
}

// The answer is false only when a known character set lacks a character of the text. With UTF8,
// NONE, no name or an unknown name the text is let through.
void TestDbText::charsetCarries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<bool>("carried");
    QTest::newRow("digits, WIN1254") << "8699514010026"
                                     << "WIN1254" << true;
    QTest::newRow("Turkish letters and euro, WIN1254") << "İıŞşĞğÜüÖöÇç€"
                                                       << "WIN1254" << true;
    QTest::newRow("Polish letter, WIN1254") << "Ą12"
                                            << "WIN1254" << false;
    // Character set names are matched without regard to case; otherwise this would count as an
    // unknown set and give true.
    QTest::newRow("name in lower case") << "Ą12"
                                        << "win1254" << false;
    QTest::newRow("Polish letter, ISO8859_2") << "Ą12"
                                              << "ISO8859_2" << true;
    QTest::newRow("dotless i, ISO8859_1") << "ı"
                                          << "ISO8859_1" << false;
    QTest::newRow("anything, UTF8") << "Ą12→"
                                    << "UTF8" << true;
    QTest::newRow("anything, NONE") << "Ą12"
                                    << "NONE" << true;
    QTest::newRow("no character set") << "Ą12"
                                      << "" << true;
    QTest::newRow("unknown set: the server decides") << "Ą12"
                                                     << "NO_SUCH_SET" << true;
}

void TestDbText::charsetCarries()
{
    QFETCH(QString, text);
    QFETCH(QString, charset);
    QFETCH(bool, carried);
    QCOMPARE(db::canCarry(text, charset), carried);
}

void TestDbText::columnArrays_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("empty") << 0;
    QTest::newRow("one") << 1;
    // 16 and 17 stand on either side of the first growth, where an error in the capacity would
    // show. The byte array gets two entries a row, so it grows at other row counts.
    QTest::newRow("the first block full") << 16;
    QTest::newRow("one past it") << 17;
    QTest::newRow("a large list") << 300000;
}

// Values survive every growth, a trim, copies and moves; a copy is its own.
void TestDbText::columnArrays()
{
    QFETCH(int, rows);
    // Each row has a value of its own, so a lost or shifted element is noticed. The row is widened
    // before multiplying because the large list passes the 32-bit range: row 299999 gives
    // 2375692078.
    const auto value = [](int row) { return std::int64_t(row) * 7919 - 3; };
    db::PodArray<std::int64_t> ints;
    db::PodArray<char> bytes;
    for (int r = 0; r < rows; ++r) {
        ints.push_back(value(r));
        const char pair[2] = {char('a' + r % 26), char('A' + r % 26)};
        bytes.append(pair, 2);
    }
    // Appending nothing from a null pointer must be allowed and change nothing, also while the
    // array is still empty.
    bytes.append(nullptr, 0);
    // The sizes are compared first, which keeps the indexes in the loop within both arrays.
    const auto holds = [&](const db::PodArray<std::int64_t>& a, const db::PodArray<char>& b) {
        if (a.size() != size_t(rows) || b.size() != size_t(rows) * 2)
            return false;
        for (int r = 0; r < rows; ++r) {
            if (a[size_t(r)] != value(r) || b[size_t(r) * 2] != char('a' + r % 26) ||
                b[size_t(r) * 2 + 1] != char('A' + r % 26))
                return false;
        }
        return true;
    };
    QVERIFY(holds(ints, bytes));
    ints.shrink_to_fit();
    bytes.shrink_to_fit();
    // The trim must leave no spare room at all: the capacity equals the number of rows, and is 0
    // for the empty case.
    QCOMPARE(ints.capacity(), size_t(rows));
    QVERIFY(holds(ints, bytes));

    db::PodArray<std::int64_t> copy = ints;
    // An empty array has no element 0 to write. The change and the growth below must not show in
    // the copy, which would happen if both shared one buffer.
    if (rows > 0)
        ints[0] = -1;
    ints.push_back(1); // the original grows past its trimmed size
    QVERIFY(holds(copy, bytes));
    db::PodArray<std::int64_t> moved = std::move(copy);
    // Moving hands the buffer over and has to leave the source empty, not still pointing at memory
    // that now belongs to the other array.
    QVERIFY(copy.empty());
    copy.push_back(5); // a moved-from array is usable again
    QCOMPARE(copy[0], std::int64_t(5));
    QVERIFY(holds(moved, bytes));
    moved = moved; // NOLINT: assigning an array to itself keeps it
    QVERIFY(holds(moved, bytes));
}

// A text column's rows, an empty first row and an empty column included.
void TestDbText::textOfRows()
{
    db::Column c;
    c.type = db::FieldType::Text;
    // Rows lie one after another in textBytes, and textEnds holds the offset where each ends; a
    // row starts where the one before it ended. In UTF-8 the ends here are 0, 9, 9 and 11, as İ
    // and Ü take two bytes each.
    for (const std::string_view row : {"", "ASPİRİN", "", "Ü"}) {
        c.textBytes.append(row.data(), row.size());
        c.textEnds.push_back(std::uint32_t(c.textBytes.size()));
    }
    // The first row has no earlier end to start from, so it has to start at 0.
    QCOMPARE(c.text(0), std::string_view());
    QCOMPARE(c.text(1), std::string_view("ASPİRİN"));
    QCOMPARE(c.text(2), std::string_view());
    QCOMPARE(c.text(3), std::string_view("Ü"));
    // One row with no bytes ever added: text must give an empty view even though the byte array
    // was never filled.
    db::Column empty;
    empty.textEnds.push_back(0);
    QCOMPARE(empty.text(0), std::string_view());
}

// Needs neither a display nor a database, so it can run on a machine that has no Firebird server.
QTEST_GUILESS_MAIN(TestDbText)
#include "test_db_text.moc"
