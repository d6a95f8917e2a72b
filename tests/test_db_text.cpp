// The data layer's plain text rules: named parameters and character sets.
// Linked with the data layer only; no database is opened.

#include "db/Charset.h"
#include "db/NamedParams.h"

#include <QtTest>

using namespace tervalin;

class TestDbText : public QObject
{
    Q_OBJECT
private slots:
    void namedParameters_data();
    void namedParameters();
    void win1254();
    void charsetCarries_data();
    void charsetCarries();
};

void TestDbText::namedParameters_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("positional");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("one name twice") << "WHERE (B1 = :BARKOD) OR (B2 = :barkod)"
                                    << "WHERE (B1 = ?) OR (B2 = ?)" << QStringList{"BARKOD", "BARKOD"};
    QTest::newRow("literal and comment untouched")
        << "SELECT ':X' FROM T WHERE A = :A -- :NOT\n/* :NO */"
        << "SELECT ':X' FROM T WHERE A = ? -- :NOT\n/* :NO */" << QStringList{"A"};
    QTest::newRow("quoted identifier with doubled quote")
        << R"(SELECT "a"":b" FROM T WHERE C=:C_1$)"
        << R"(SELECT "a"":b" FROM T WHERE C=?)" << QStringList{"C_1$"};
    QTest::newRow("procedure argument") << "SELECT * FROM P(:SKOD)\nORDER BY F"
                                        << "SELECT * FROM P(?)\nORDER BY F" << QStringList{"SKOD"};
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
    const char bytes[] = "\xDD\xFD\xDE\xFE\xD0\xF0\xDC\xFC\xD6\xF6\xC7\xE7 A\x80";
    QCOMPARE(db::decodeWin1254(bytes), QStringLiteral("İıŞşĞğÜüÖöÇç A€"));
    QCOMPARE(db::decodeText("\xC4\xB0", db::CsUtf8), QStringLiteral("İ"));
}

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

QTEST_GUILESS_MAIN(TestDbText)
#include "test_db_text.moc"
