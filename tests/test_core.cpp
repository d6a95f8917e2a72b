// Plain rules that need no window and no database.

#include "core/BarcodeSync.h"
#include "core/DatabaseFailures.h"
#include "core/Errors.h"
#include "core/Formats.h"
#include "core/KeyRules.h"
#include "core/ListAttempts.h"
#include "core/ScanBurst.h"
#include "core/TurkishText.h"
#include "report/ReportDefinition.h"

#include <QtTest>

using namespace tervalin;

// Qt Test pairs each slot with the one of the same name ending in _data: that one fills a table,
// then the test runs once for each row and fetches the columns by name. A column's type has to be
// the same in addColumn, in the row and in QFETCH. The expected values are written out by hand, so
// a changed rule shows up as a failing row with a name that says which case broke.
class TestCore : public QObject
{
    Q_OBJECT
private slots:
    void errorBoxPeriod_data();
    void errorBoxPeriod();
    void amounts_data();
    void amounts();
    void exactAmounts_data();
    void exactAmounts();
    void dates_data();
    void dates();
    void rowColours_data();
    void rowColours();
    void barcodeSync_data();
    void barcodeSync();
    void typeAhead_data();
    void typeAhead();
    void keyboardDecisions_data();
    void keyboardDecisions();
    void scannerBursts_data();
    void scannerBursts();
    void databaseBoxes_data();
    void databaseBoxes();
    void everyDatabaseBoxIsInTheTroubleshootingTable();
    void failedProductLists_data();
    void failedProductLists();
};

// The last character decides: one that sorts after the period (code 0x2E) gets a period added, any
// other leaves the message alone. The slash, 0x2F, is just above and gets one; the comma, 0x2C, is
// below and does not. A period is not above itself, so it is not doubled, and an empty message has
// no last character to look at.
void TestCore::errorBoxPeriod_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty stays empty") << ""
                                       << "";
    QTest::newRow("a letter gets a period") << "Bağlantı yok"
                                            << "Bağlantı yok.";
    QTest::newRow("a period stays single") << "Bitti."
                                           << "Bitti.";
    QTest::newRow("a digit sorts after the period") << "code 5"
                                                    << "code 5.";
    QTest::newRow("a comma sorts before it") << "a,"
                                             << "a,";
    QTest::newRow("a closing bracket sorts before it") << "(x)"
                                                       << "(x)";
    QTest::newRow("a slash sorts after it") << "dir/"
                                            << "dir/.";
    QTest::newRow("an exclamation mark sorts before it") << "Dur!"
                                                         << "Dur!";
    QTest::newRow("a Turkish letter sorts after it") << "Girilemedi ş"
                                                     << "Girilemedi ş.";
    QTest::newRow("a line break sorts before it") << "text\n"
                                                  << "text\n";
}

void TestCore::errorBoxPeriod()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(errorBoxText(message), shown);
}

// The two texts differ only outside Turkish: the amount follows the locale throughout, while the
// rate takes its grouping from the locale but has a comma before the decimals. In en_US 1234.5 is
// therefore "1,234.50" as an amount and "1,234,50" as a rate.
void TestCore::amounts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("rate");
    QTest::newRow("tr grouping") << "tr_TR" << 1234.5 << "1.234,50"
                                 << "1.234,50";
    QTest::newRow("tr twelve") << "tr_TR" << 12.0 << "12,00"
                               << "12,00";
    QTest::newRow("tr zero") << "tr_TR" << 0.0 << "0,00"
                             << "0,00";
    QTest::newRow("tr million") << "tr_TR" << 1234567.891 << "1.234.567,89"
                                << "1.234.567,89";
    QTest::newRow("tr negative") << "tr_TR" << -9.65 << "-9,65"
                                 << "-9,65";
    // 0.125 is exact in binary, so this is a true half. Rounding half to even would give 0,12.
    QTest::newRow("tr rounds half away") << "tr_TR" << 0.125 << "0,13"
                                         << "0,13";
    QTest::newRow("en grouping") << "en_US" << 1234.5 << "1,234.50"
                                 << "1,234,50";
    QTest::newRow("en rate eight") << "en_US" << 8.0 << "8.00"
                                   << "8,00";
    // The nearest double to 0.015 is slightly smaller than 0.015, so rounding its exact binary
    // value would give 0,01. The expected 0,02 needs the value rounded as the decimal it was meant
    // to be.
    QTest::newRow("a double a hair below the half") << "tr_TR" << 0.015 << "0,02"
                                                    << "0,02";
    // The sign is dropped once the rounded digits are all zero; "-0,00" must not appear.
    QTest::newRow("a double rounding to zero, negative") << "tr_TR" << -0.001 << "0,00"
                                                         << "0,00";
}

// Amounts as the database keeps them (units × 10^scale), rounded half away
// from zero without a binary double in between.
void TestCore::exactAmounts_data()
{
    // The value is units × 10^scale, so a negative scale counts decimals: 1005 with scale -3 is
    // 1.005, which rounds to 1,01. As a double, 1.005 lies just under the half and could come out
    // as 1,00.
    QTest::addColumn<qlonglong>("units");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("amount");
    QTest::newRow("0.005") << 5LL << -3 << "0,01";
    QTest::newRow("0.015") << 15LL << -3 << "0,02";
    QTest::newRow("1.005") << 1005LL << -3 << "1,01";
    QTest::newRow("2.675") << 2675LL << -3 << "2,68";
    QTest::newRow("-0.001 shows no minus") << -1LL << -3 << "0,00";
    QTest::newRow("-0.005 rounds away") << -5LL << -3 << "-0,01";
    QTest::newRow("1234.565") << 1234565LL << -3 << "1.234,57";
    QTest::newRow("152.30 at two decimals") << 15230LL << -2 << "152,30";
    QTest::newRow("an integer") << 1234LL << 0 << "1.234,00";
    QTest::newRow("-9.65") << -965LL << -2 << "-9,65";
    // Eighteen nines are beyond 2^53, up to which a double holds every integer. A detour through
    // double would round this to 10^18 units and show 10.000.000.000.000.000,00.
    QTest::newRow("largest NUMERIC(18,2)") << 999999999999999999LL << -2 << "9.999.999.999.999.999,99";
    // More decimals than are shown: 123456789 × 10^-10 is 0.0123456789, so eight of them have to
    // be rounded away.
    QTest::newRow("many decimals") << 123456789LL << -10 << "0,01";
}

void TestCore::exactAmounts()
{
    QFETCH(qlonglong, units);
    QFETCH(int, scale);
    QFETCH(QString, amount);
    const formats::Decimal value{units, scale};
    QCOMPARE(formats::amount(value, QLocale(QStringLiteral("tr_TR"))), amount);
    // One expected column serves both functions because Turkish already writes a comma before the
    // decimals.
    QCOMPARE(formats::rate(value, QLocale(QStringLiteral("tr_TR"))), amount);
}

// Takes the path for doubles, where exactAmounts takes the one for Decimal. Both have to round
// alike, so a change to the rounding rule belongs in both tables.
void TestCore::amounts()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(QString, amount);
    QFETCH(QString, rate);
    QCOMPARE(formats::amount(value, QLocale(locale)), amount);
    QCOMPARE(formats::rate(value, QLocale(locale)), rate);
}

// The order of the parts, the separators and the padding come from the locale: 1 January 2000 is
// 1.01.2000 in Turkish and 01.01.2000 in German. The value is a QVariant because a field can hold
// a date, a date with a time, or null.
void TestCore::dates_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a date") << "tr_TR" << QVariant(QDate(2026, 3, 5)) << "5.03.2026";
    QTest::newRow("null prints nothing") << "tr_TR" << QVariant() << "";
    // A time of 00:00:00 counts as no time, so a moment exactly at midnight prints like a plain
    // date.
    QTest::newRow("midnight has no time")
        << "tr_TR" << QVariant(QDateTime(QDate(2026, 3, 5), QTime(0, 0))) << "5.03.2026";
    QTest::newRow("a time is appended")
        << "tr_TR" << QVariant(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9))) << "5.03.2026 14:07:09";
    // English writes a two-digit year in its short form: the year is whole.
    QTest::newRow("English, a year 2000 date") << "en_US" << QVariant(QDate(2000, 1, 1)) << "1/1/2000";
    QTest::newRow("English, a year 1999 date") << "en_US" << QVariant(QDate(1999, 12, 31)) << "12/31/1999";
    QTest::newRow("English date-time")
        << "en_US" << QVariant(QDateTime(QDate(2026, 3, 5), QTime(0, 0))) << "3/5/2026";
    QTest::newRow("Turkish, a year 2000 date") << "tr_TR" << QVariant(QDate(2000, 1, 1)) << "1.01.2000";
    QTest::newRow("German") << "de_DE" << QVariant(QDate(2000, 1, 1)) << "01.01.2000";
    QTest::newRow("C") << "C" << QVariant(QDate(2000, 1, 1)) << "1 Jan 2000";
}

void TestCore::dates()
{
    QFETCH(QString, locale);
    QFETCH(QVariant, value);
    QFETCH(QString, shown);
    QCOMPARE(formats::date(value, QLocale(locale)), shown);
}

void TestCore::rowColours_data()
{
    QTest::addColumn<double>("difference");
    QTest::addColumn<QRgb>("colour");
    // Zero belongs to the blue side, so the test for red has to be strictly greater than zero. The
    // next row takes the smallest step in money, 0.01, and is already red.
    QTest::newRow("zero is blue") << 0.0 << qRgb(0, 0, 255);
    QTest::newRow("one kuruş is red") << 0.01 << qRgb(255, 0, 0);
    QTest::newRow("negative is blue") << -9.65 << qRgb(0, 0, 255);
    QTest::newRow("large is red") << 42.07 << qRgb(255, 0, 0);
}

// The grid and the printed list colour their rows by this one rule.
void TestCore::rowColours()
{
    QFETCH(double, difference);
    QFETCH(QRgb, colour);
    const report::RowColourRule rule = report::equivalentsRowColour();
    // The rule names the field it reads as well as the colours. With another name here the colours
    // could still be right for a number while the rows were coloured by the wrong field.
    QCOMPARE(rule.field, QStringLiteral("FARKFIYAT"));
    QCOMPARE(rule.colourFor(difference), colour);
}

// A text that equals either barcode stays. Any other text gives way to the first barcode or, if
// that is empty, to the second; with neither there is nothing to replace it with and it stays.
void TestCore::barcodeSync_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("b1");
    QTest::addColumn<QString>("b2");
    QTest::addColumn<QString>("result");
    QTest::newRow("empty field takes the first barcode") << ""
                                                         << "111"
                                                         << "222"
                                                         << "111";
    // An empty field looks at the first barcode only. The second is not used in its place here,
    // although it does replace a wrong text such as "999" when the first is empty.
    QTest::newRow("empty field stays empty without a first barcode") << ""
                                                                     << ""
                                                                     << "222"
                                                                     << "";
    QTest::newRow("another product's barcode is replaced") << "999"
                                                           << "111"
                                                           << "222"
                                                           << "111";
    QTest::newRow("the first barcode stays") << "111"
                                             << "111"
                                             << "222"
                                             << "111";
    QTest::newRow("the second barcode stays") << "222"
                                              << "111"
                                              << "222"
                                              << "222";
    QTest::newRow("only a second barcode replaces") << "999"
                                                    << ""
                                                    << "222"
                                                    << "222";
    QTest::newRow("only the second barcode typed stays") << "222"
                                                         << ""
                                                         << "222"
                                                         << "222";
    QTest::newRow("no barcodes leave the text") << "999"
                                                << ""
                                                << ""
                                                << "999";
    // "abc" and "ABC" are different barcodes, so the typed one is replaced and not kept.
    QTest::newRow("comparison is case-sensitive") << "abc"
                                                  << "ABC"
                                                  << ""
                                                  << "ABC";
}

void TestCore::barcodeSync()
{
    QFETCH(QString, typed);
    QFETCH(QString, b1);
    QFETCH(QString, b2);
    QFETCH(QString, result);
    QCOMPARE(syncedBarcode(typed, b1, b2), result);
}

void TestCore::typeAhead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("upper");
    // QString::toUpper() ignores the locale and turns i into a plain I, which would give ILAÇ.
    // This row fails if the Turkish mapping is swapped for it.
    QTest::newRow("dotted i and İ are a pair") << "ilaç"
                                               << "İLAÇ";
    QTest::newRow("dotless ı and I are a pair") << "ışık"
                                                << "IŞIK";
    QTest::newRow("capitals stay") << "İIŞĞÜÖÇ"
                                   << "İIŞĞÜÖÇ";
    QTest::newRow("other letters") << "şğüöç abc 500 mg"
                                   << "ŞĞÜÖÇ ABC 500 MG";
}

void TestCore::typeAhead()
{
    QFETCH(QString, text);
    QFETCH(QString, upper);
    QCOMPARE(turkish::upper(text), upper);
}

// `move` says whether a key may take the focus to another control, `close` whether Esc may close
// the window. They are separate answers: the grid keeps its keys for itself but still lets Esc
// close.
void TestCore::keyboardDecisions_data()
{
    using K = keys::ControlKind;
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("listOpen");
    QTest::addColumn<unsigned>("modifiers");
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("close");
    const unsigned alt = keys::Alt, none = 0, shift = keys::Shift, altCtrl = keys::Alt | keys::Ctrl;
    QTest::newRow("no control moves and closes") << int(K::None) << false << none << true << true;
    QTest::newRow("no control, Alt too") << int(K::None) << false << alt << true << true;
    QTest::newRow("other moves") << int(K::Other) << false << none << true << true;
    QTest::newRow("other with Alt moves") << int(K::Other) << false << alt << true << true;
    QTest::newRow("grid keeps its keys but closes") << int(K::DataGrid) << false << none << false << true;
    QTest::newRow("grid with Shift") << int(K::DataGrid) << false << shift << false << true;
    // The four drop-down kinds share one set of rules, so each gets the same five rows. The kind's
    // number goes into the row names to tell them apart in the output.
    for (K kind : {K::ComboBox, K::LookupCombo, K::DataLookupCombo, K::DateEdit}) {
        const QByteArray n = QByteArray::number(int(kind));
        QTest::addRow("drop-down %s closed moves", n.constData())
            << int(kind) << false << none << true << true;
        QTest::addRow("drop-down %s closed, Alt only stays", n.constData())
            << int(kind) << false << alt << false << true;
        // Alt holds the focus only when it is the sole modifier. Testing just the Alt bit would be
        // wrong here, since Alt+Ctrl contains it and still moves.
        QTest::addRow("drop-down %s closed, Alt+Ctrl moves", n.constData())
            << int(kind) << false << altCtrl << true << true;
        QTest::addRow("drop-down %s closed, Shift moves", n.constData())
            << int(kind) << false << shift << true << true;
        // While the list is open the keys belong to it: Esc has to close the list and not the
        // window behind it.
        QTest::addRow("drop-down %s open keeps every key", n.constData())
            << int(kind) << true << none << false << false;
    }
}

void TestCore::keyboardDecisions()
{
    QFETCH(int, kind);
    QFETCH(bool, listOpen);
    QFETCH(unsigned, modifiers);
    QFETCH(bool, move);
    QFETCH(bool, close);
    const keys::Focused focused{keys::ControlKind(kind), listOpen};
    QCOMPARE(keys::canMoveFocus(focused, modifiers), move);
    // Esc is judged by the focused control alone, so the modifiers play no part in the expected
    // `close`.
    QCOMPARE(keys::canCloseWithEsc(focused), close);
}

void TestCore::scannerBursts_data()
{
    // Keystrokes, one token each: cT a character at key time T (the clock
    // shows T too), z a character without a time, eT Enter or Tab at T, o any
    // other key, wT the clock reaching T with no key. Verdicts, one letter a
    // token: H held, F the held ones go on and this one is held, S a scan,
    // R everything goes on; for w, X when the held characters have waited
    // long enough (they then go on), - when they wait on.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("verdicts");
    // Writes out `count` evenly spaced characters: every(1000, 4, 13) gives c1000, c1004 and so on
    // up to c1048. The Enter in the row then comes at 1052, the same gap after the last one.
    auto every = [](int first, int gap, int count) {
        QStringList t;
        for (int i = 0; i < count; ++i)
            t << QStringLiteral("c%1").arg(first + i * gap);
        return t.join(u' ');
    };
    QTest::newRow("13 digits 4 ms apart, then Enter: a scan") << every(1000, 4, 13) + " e1052"
                                                              << "HHHHHHHHHHHHHS";
    QTest::newRow("2-D code of 46 characters 2 ms apart")
        << every(1000, 2, 46) + " e1092" << QString(46, u'H') + u'S';
    // With the next row this brackets the limit on the gap: 80 ms still counts as one burst, 90 ms
    // no longer does.
    QTest::newRow("a slow scanner on a busy computer, 80 ms apart") << every(1000, 80, 8) + " e1640"
                                                                    << "HHHHHHHHS";
    // Each character comes too late to join the one before, so that one is let go and the new one
    // is held in its place. Enter finds a single held character, no barcode, and everything goes
    // on.
    QTest::newRow("90 ms apart is a person: each goes on by itself") << every(1000, 90, 4) + " e1360"
                                                                     << "HFFFR";
    QTest::newRow("five characters and Enter are too short for a barcode") << every(1000, 4, 5) + " e1020"
                                                                           << "HHHHHR";
    // The Enter is judged by its gap as well: the last character came at 1020, and 100 ms later is
    // too late to belong to it.
    QTest::newRow("Enter 100 ms after the code ends nothing") << every(1000, 4, 6) + " e1120"
                                                              << "HHHHHHR";
    // The wait ends exactly 150 ms after the character: at 1149 it is still held, at 1150 it goes
    // on.
    QTest::newRow("a person's letter waits a blink, then goes on") << "c1000 w1050 w1149 w1150"
                                                                   << "H--X";
    // 25 ms apart, the first two are held together. The third comes 175 ms after the second, so
    // both go on and it starts a new burst.
    QTest::newRow("a person's quick pair, then the next letter later") << "c1000 c1025 c1200"
                                                                       << "HHF";
    QTest::newRow("another key lets the held ones go first") << "c1000 c1004 o"
                                                             << "HHR";
    QTest::newRow("Enter with nothing held is the control's") << "e1000"
                                                              << "R";
    // A key time of 0 means that there is none. Such keys are passed on at once, and the Enter
    // after them has nothing held to end.
    QTest::newRow("keys without a time (made by a program) are never held") << "z z z e0"
                                                                            << "RRRR";
    // 990 after 1000 is a gap of -10, which must not pass for a very short one. The held character
    // goes on, 990 starts afresh, and 994 joins it 4 ms later.
    QTest::newRow("key times going back start a new burst") << "c1000 c990 c994"
                                                            << "HFH";
}

void TestCore::scannerBursts()
{
    // This variable has the same name as the namespace, yet keys::ScanBurst below still finds the
    // namespace, because a name in front of :: is looked up among namespaces and types only.
    QFETCH(QString, keys);
    QFETCH(QString, verdicts);
    std::int64_t now = 0;
    // The clock is handed in and reads `now`, so the test moves time by assignment and never
    // sleeps. `now` has to outlive the burst, which keeps calling back to it.
    keys::ScanBurst burst([&now] { return now; });
    using V = keys::ScanBurst::Verdict;
    auto letter = [](V v) {
        switch (v) {
        case V::Hold:
            return u'H';
        case V::ReleaseFirst:
            return u'F';
        case V::Scan:
            return u'S';
        case V::Release:
            return u'R';
        }
        // Reached only by a verdict that the switch does not know. No expected string contains a
        // question mark, so it shows up as a mismatch.
        return u'?';
    };
    QString got;
    for (const QString& token : keys.split(u' ')) {
        // The tokens z and o carry no number; the empty rest converts to 0, and their branches do
        // not use it.
        const std::int64_t t = token.mid(1).toLongLong();
        switch (token.at(0).unicode()) {
        case u'c':
            now = t;
            got += letter(burst.character(t));
            break;
        case u'z':
            got += letter(burst.character(0));
            break;
        case u'e':
            // An Enter without a time comes as 0 and must not turn the clock back.
            now = std::max(now, t);
            got += letter(burst.end(t));
            break;
        case u'o':
            got += letter(burst.other());
            break;
        case u'w':
            now = t;
            if (burst.expired()) {
                got += u'X';
                // Plays the part of the code that passes the held characters on once the wait is
                // over: the burst has to be emptied then, or they would still count as held.
                burst.clear();
            } else {
                got += u'-';
            }
            break;
        }
    }
    QCOMPARE(got, verdicts);
}

// Cause and `retried` are separate answers, both taken from the code. Three rows share the cause
// Unreachable, but only the first is retried, so one cannot be derived from the other.
void TestCore::databaseBoxes_data()
{
    using failures::Cause;
    namespace c = failures::codes;
    QTest::addColumn<long>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("cause"); // -1: the message stays as it is
    QTest::addColumn<bool>("retried");
    // The parameters fix the column types: a row's values must match its columns exactly, so codes
    // are converted to long and messages decoded from UTF-8 here, not in each row.
    const auto row = [](const char* name, long code, const char* message, int cause, bool retried) {
        QTest::newRow(name) << code << QString::fromUtf8(message) << cause << retried;
    };
    row("server not listening", c::kNetworkError, "Unable to complete network request to host \"127.0.0.1\".",
        int(Cause::Unreachable), true);
    row("connect failed", c::kNetConnect, "Failed to establish a connection.", int(Cause::Unreachable),
        false);
    row("refused by the remote interface", c::kConnectReject, "connection rejected by remote interface",
        int(Cause::Unreachable), false);
    row("read from a restarted server", c::kNetRead, "Error reading data from the connection.",
        int(Cause::Lost), true);
    row("write to a restarted server", c::kNetWrite, "Error writing data to the connection.",
        int(Cause::Lost), true);
    row("connection shutdown", c::kAttachmentShutdown, "connection shutdown", int(Cause::Lost), true);
    row("connection lost to database", c::kLostDbConnection, "Connection lost to database", int(Cause::Lost),
        true);
    row("password refused", c::kLogin, "Your user name and password are not defined.", int(Cause::Login),
        false);
    row("missing file", c::kIoError, "I/O error during \"open\" operation for file \"/srv/yok.fdb\"",
        int(Cause::NoDatabase), false);
    row("the other release's file", c::kWrongOnDiskVersion,
        "unsupported on-disk structure for file /srv/f.fdb; found 12.0, support 13.0",
        int(Cause::OtherRelease), false);
    // The text speaks of a refused connection, but the cause goes by the code alone, so it stays a
    // reported error and is not taken for a network failure.
    row("a trigger's exception in Turkish", 335544517L, "exception 1\n-E_RED\n-bağlantı reddedildi",
        int(Cause::Reported), false);
    row("the program's own failure", 0L, "QLOAD: Field 'X' not found", -1, false);
    // Same code as the restarted server above, but the message already opens with a Turkish
    // sentence, and a second one must not be put before it. It still counts as a lost connection.
    row("already led by the no-answer sentence", c::kNetRead,
        "Fiyat veritabanı zamanında yanıt vermedi. Sunucu bilgisayarını ve ağ bağlantısını denetleyip "
        "yeniden "
        "okutun.\nError reading data from the connection.",
        -1, true);
}

// Every box of the price database leads with a Turkish sentence of what
// happened and what to do; the library's text follows, unchanged.
void TestCore::databaseBoxes()
{
    QFETCH(long, code);
    QFETCH(QString, message);
    QFETCH(int, cause);
    QFETCH(bool, retried);
    QCOMPARE(failures::connectionGone(code), retried);
    const QString box = failures::boxText(message, code);
    // -1 is not a Cause and must not be cast to one, so these rows end here, with the text
    // compared whole.
    if (cause < 0) {
        QCOMPARE(box, message);
        return;
    }
    QCOMPARE(failures::causeOf(code), failures::Cause(cause));
    // For a refused password the box is therefore the sentence for Cause::Login, a line break,
    // then the library's text as it came.
    QCOMPARE(box, failures::sentence(failures::Cause(cause)) + u'\n' + message);
}

void TestCore::everyDatabaseBoxIsInTheTroubleshootingTable()
{
    QFile readme(QStringLiteral(PROJECT_SOURCE_DIR "/README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype begin = text.indexOf(QStringLiteral("<!-- boxes:begin -->"));
    const qsizetype end = text.indexOf(QStringLiteral("<!-- boxes:end -->"));
    // indexOf() gives -1 for a missing marker. Without this check a lost marker would give the
    // wrong slice of the text and misleading failures further down.
    QVERIFY(begin >= 0 && end > begin);
    const QString table = text.mid(begin, end - begin);
    QSet<QString> sentences;
    for (const failures::CauseText& c : failures::allCauses()) {
        // Two causes with one sentence could not be told apart by the user or have a table row
        // each.
        QVERIFY2(!sentences.contains(c.sentence), qPrintable(c.sentence));
        sentences.insert(c.sentence);
        // What happened, then what to do: two sentences, the second a remedy.
        QVERIFY2(c.sentence.count(u'.') >= 2 && c.sentence.endsWith(u'.'), qPrintable(c.sentence));
        // The backticks are part of the search, so the table has to quote the sentence whole, to
        // its last character. Whoever changes a sentence in the code has to change README.md with
        // it.
        QVERIFY2(table.contains(u'`' + c.sentence + u'`'),
                 qPrintable(QStringLiteral("not in README's troubleshooting table: ") + c.sentence));
    }
}

void TestCore::failedProductLists_data()
{
    // Events, one token each: sT a showing or scan at T ms asks whether to
    // read the list (answer y or n); fT:text a failure of any other kind, rT:text
    // a refused attach (answer t when the box comes, q when it is not told);
    // oT the list came in.
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("answers");
    // The same text at 0 and at 2 is told both times and holds nothing back: only refused attaches
    // are kept quiet and made to wait.
    QTest::newRow("a failure is told and read again at once") << "f0:a s1 f2:a s3"
                                                              << "tyty";
    // The minute runs from the latest refusal: the one at 0 blocks until 60000, the one at 60001
    // until 120001. The second has the same text, so it is not told, but it starts the wait again.
    QTest::newRow("a refusal is said once, asked again once a minute")
        << "r0:a s1 s59999 s60000 r60001:a s60002 s120001"
        << "tnnyqny";
    // It is the text that decides whether a refusal is news: b differs from a, so it is told
    // although a minute-long wait is already in use.
    QTest::newRow("another refusal is told") << "r0:a s60000 r60001:b"
                                             << "tyt";
    // Success forgets the last refusal, so the same text two milliseconds later is news again.
    QTest::newRow("a refusal after the list came in is told again") << "r0:a s60000 o60001 r60002:a"
                                                                    << "tyt";
    // The wait belongs to refusals. A failure of another kind ends it, and the list may be read 1
    // ms later.
    QTest::newRow("another failure after a refusal is told, then read at once")
        << "r0:a s60000 f60001:x s60002"
        << "tyty";
}

void TestCore::failedProductLists()
{
    QFETCH(QString, events);
    QFETCH(QString, answers);
    ListAttempts attempts;
    QString got;
    for (const QString& token : events.split(u' ')) {
        // The token is cut at spaces and colons, so the texts in the table can contain neither.
        // For s and o there is no text, and only the time is taken.
        const QStringList parts = token.mid(1).split(u':');
        const ListAttempts::Time t = parts[0].toLongLong();
        switch (token.at(0).unicode()) {
        case u's':
            got += attempts.mayStart(t) ? u'y' : u'n';
            break;
        case u'f':
        case u'r':
            // Both kinds of failure go through the same call; the last argument alone marks a
            // refused attach.
            got += attempts.failed(t, parts.value(1), token.at(0) == u'r') ? u't' : u'q';
            break;
        case u'o':
            // Adds no letter, so a row with an o token has one answer fewer than it has events.
            attempts.succeeded();
            break;
        }
    }
    QCOMPARE(got, answers);
}

// Starts a QCoreApplication only, with no display. Tests that need widgets or pixmaps cannot be
// added to this class.
QTEST_GUILESS_MAIN(TestCore)
#include "test_core.moc"
