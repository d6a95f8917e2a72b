// The 2-D code of a medicine box, as a scanner types it into the barcode
// field: its element string, the GTIN in it and what the field keeps.

#include "core/Gs1.h"

#include <QtTest>

using namespace tervalin;

namespace {
// Kept as a QString so the rows can join it with + to literals and codes.
const QString GS = QString(gs1::kGroupSeparator);
} // namespace

// Qt Test runs each `_data()` method first and then the method of the same name once per row, so a
// new case needs a new row only. The tests share no state. They look at one field from three
// sides: what it keeps when left, how long it may grow while typed into, and the check digit rule
// that decides whether 14 digits count as a GTIN.
class TestGs1 : public QObject
{
    Q_OBJECT
private slots:
    void elementStrings_data();
    void elementStrings();
    void typing_data();
    void typing();
    void checkDigits_data();
    void checkDigits();
};

void TestGs1::elementStrings_data()
{
    // The order of the columns is the order in which each row feeds its values with <<. QFETCH
    // finds them again by name and type.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("gtin");    // empty: not an element string
    QTest::addColumn<QString>("barcode"); // what the field keeps on leaving

    // A leading zero turns the 13-digit code into a 14-digit GTIN with the same check digit. The
    // way back drops that zero: 08699514010029 is kept as 8699514010029.
    const QString box = "8699514010029";
    const QString gtin = "0" + box;
    // Without a separator nothing shows where the serial number ends and 17 begins. The GTIN must
    // still be found, because it comes first and has a fixed length of 14 digits.
    QTest::newRow("01-21-17-10 without GS")
        << "01" + gtin + "21ABC123DEF45617270131" + "10LOT42" << gtin << box;
    QTest::newRow("01-21-17-10 with GS")
        << "01" + gtin + "21ABC123DEF456" + GS + "17270131" + "10LOT42" << gtin << box;
    QTest::newRow("01-17-10-21 without GS")
        << "01" + gtin + "17270131" + "10LOT42" + "21ABC123" << gtin << box;
    QTest::newRow("01-17-10-21 with GS")
        << "01" + gtin + "17270131" + "10LOT42" + GS + "21ABC123" << gtin << box;
    QTest::newRow("DataMatrix identifier")
        << "]d201" + gtin + "21ABC123" + GS + "17270131" + "10LOT42" << gtin << box;
    QTest::newRow("GS1-128 identifier") << "]C101" + gtin + "17270131" + "10LOT42" << gtin << box;
    QTest::newRow("QR Code identifier") << "]Q301" + gtin + "21X" << gtin << box;
    // The letters' case must make no difference, neither in the identifier nor in the serial and
    // lot numbers.
    QTest::newRow("Caps Lock on: identifier and letters inverted")
        << "]D201" + gtin + "21abc123def456" + GS + "17270131" + "10lot42" << gtin << box;
    QTest::newRow("trailing spaces") << "01" + gtin + "21ABC123   " << gtin << box;
    QTest::newRow("separator in front and at the end") << GS + "01" + gtin + "10LOT42" + GS << gtin << box;
    QTest::newRow("AI 01 alone") << "01" + gtin << gtin << box;
    QTest::newRow("AI 01 after a serial number, with identifier and GS")
        << "]d221ABC123" + GS + "01" + gtin + "17270131" << gtin << box;
    QTest::newRow("Turkish letters in a serial number") << "01" + gtin + "21İŞĞ" << gtin << box;

    // This GTIN begins with 1, so there is no zero to drop: all 14 digits stay, one more than the
    // usual limit of 13.
    QTest::newRow("GTIN-14 of a case: looked up whole") << "01" + QString("18699514010026") + "21ABC"
                                                        << "18699514010026"
                                                        << "18699514010026";
    // Only one zero goes: 00123456789012 becomes 0123456789012, which still has 13 digits.
    QTest::newRow("GTIN-14 of a 12-digit code") << "01" + QString("00123456789012") + "10A"
                                                << "00123456789012"
                                                << "0123456789012";

    // Anything else is typed text: cut to 13 characters.
    QTest::newRow("plain barcode") << box << "" << box;
    // After 01 only 11 digits follow, too few for a GTIN, so the text stays a plain barcode.
    QTest::newRow("13-digit barcode beginning with 01") << "0123456789012"
                                                        << ""
                                                        << "0123456789012";
    QTest::newRow("wrong check digit") << "01" + QString("08699514010026") + "21ABC123"
                                       << ""
                                       << "0108699514010";
    QTest::newRow("AI 01 with 13 digits") << "01" + QString("0869951401002") << ""
                                          << "0108699514010";
    QTest::newRow("AI 01 with a letter") << "010869951401X02621ABC"
                                         << ""
                                         << "010869951401X";
    // The separator counts as a character in the cut: 11 digits, the separator and the 2 make 13.
    QTest::newRow("AI 01 cut short by GS") << "01086995140" + GS + "21ABC1234"
                                           << ""
                                           << "01086995140" + GS + "2";
    QTest::newRow("identifier without AI 01") << "]d221ABC123" + GS + "17270131"
                                              << ""
                                              << "]d221ABC123" + GS + "1";
    QTest::newRow("a code that holds no element string") << "]d101" + gtin << ""
                                                         << "]d10108699514";
    // A blank after the GTIN spoils the element string, while blanks at the very end are accepted
    // above.
    QTest::newRow("blank inside") << "01" + gtin + " 21ABC"
                                  << ""
                                  << "0108699514010";
    QTest::newRow("text") << "ATOLİPRA"
                          << ""
                          << "ATOLİPRA";
    QTest::newRow("blank") << "   "
                           << ""
                           << "   ";
}

void TestGs1::elementStrings()
{
    QFETCH(QString, text);
    QFETCH(QString, gtin);
    QFETCH(QString, barcode);
    QCOMPARE(gs1::gtin(text), gtin);
    QCOMPARE(gs1::barcodeOnLeaving(text), barcode);
    // A scanner types an element string one character at a time: the field
    // must take every step of it whole.
    if (!gtin.isEmpty()) {
        // Each beginning of 13 or more characters must leave room for at least one more, or the
        // next character from the scanner would be lost. Shorter beginnings are below the ordinary
        // limit anyway.
        for (qsizetype n = 1; n <= text.size(); ++n) {
            const QString typed = text.left(n);
            if (!typed.trimmed().isEmpty() && typed.size() >= gs1::kBarcodeLength)
                QVERIFY2(gs1::fieldLimit(typed) > typed.size(), qPrintable(typed));
        }
    }
}

void TestGs1::typing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("mayBecome");
    QTest::addColumn<int>("limit");

    QTest::newRow("empty field") << "" << false << 13;
    QTest::newRow("plain barcode") << "8699514010029" << false << 13;
    // While it is being typed this may still grow into AI 01 with a GTIN, since three digits are
    // missing. The limit is therefore 256, although the same text counts as a plain barcode on
    // leaving.
    QTest::newRow("13 digits beginning with 01") << "0123456789012" << true << 256;
    QTest::newRow("first digit of AI 01") << "0" << true << 256;
    QTest::newRow("start of an identifier") << "]d" << true << 256;
    QTest::newRow("start of an identifier, Caps Lock on") << "]D" << true << 256;
    QTest::newRow("another identifier") << "]E0869951401" << false << 13;
    // Text that can no longer become an element string gets the larger of 13 and its own length as
    // its limit. These 16 characters end in 6 where the check digit must be 9, so nothing is cut
    // and nothing can be added.
    QTest::newRow("wrong check digit stops the growth") << "0108699514010026" << false << 16;
    QTest::newRow("a letter in the GTIN") << "010869951401X" << false << 13;
    QTest::newRow("expiry date with a letter") << "010869951401002917X" << false << 19;
    QTest::newRow("a longer text is not cut") << "ATOLİPRA 20 MG 30" << false << 17;
}

void TestGs1::typing()
{
    QFETCH(QString, typed);
    QFETCH(bool, mayBecome);
    QFETCH(int, limit);
    QCOMPARE(gs1::mayBecomeElementString(typed), mayBecome);
    QCOMPARE(gs1::fieldLimit(typed), limit);
}

void TestGs1::checkDigits_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<bool>("valid");
    // Weights 1 and 3 alternate, with 3 next to the check digit. The first twelve digits sum to
    // 81, and 9 brings that to 90, a multiple of ten.
    QTest::newRow("EAN-13") << "8699514010029" << true;
    QTest::newRow("EAN-13, last digit off by one") << "8699514010026" << false;
    // The leading 1 has weight 3 and raises the sum from 81 to 84, so the check digit becomes 6. A
    // leading 0 adds nothing, which is why the next row keeps the 9.
    QTest::newRow("GTIN-14") << "18699514010026" << true;
    QTest::newRow("GTIN-14 with the EAN-13's check digit") << "08699514010029" << true;
    QTest::newRow("zeros") << "00000000000000" << true;
    QTest::newRow("not digits") << "869951401002X" << false;
}

void TestGs1::checkDigits()
{
    QFETCH(QString, digits);
    QFETCH(bool, valid);
    QCOMPARE(gs1::checkDigitValid(digits), valid);
}

// The functions under test work on strings alone, so no application object is created.
QTEST_APPLESS_MAIN(TestGs1)
#include "test_gs1.moc"
