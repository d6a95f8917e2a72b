#pragma once

#include <QString>

// The 2-D code on a medicine box (a GS1 DataMatrix) reaches the barcode field
// as its element string, typed by the scanner like a keyboard, for example
//   ]d2 01 08699514010026 21 ABC123 <GS> 17 270131 10 LOT42
// (spaces added): an optional symbology identifier, then elements, each an
// application identifier (AI) and its data. AI 01 carries the product's
// GTIN-14; a GTIN-14 beginning with 0 is the box's 13-digit barcode.
//
// Elements whose AI starts with 00-04, 11-20, 31-36 or 41 have a fixed
// length; every other element runs to a group separator (GS, 0x1D) or to the
// end. A scanner may leave out the separators: then AI 01 is still found when
// it comes before any element of variable length, as it does on every box.
// Letter case does not matter (Caps Lock inverts what a scanner types), nor do
// blanks at either end.
namespace tervalin::gs1 {

inline constexpr QChar kGroupSeparator = QChar(0x1D);
// How many characters the barcode field keeps of any other text.
inline constexpr int kBarcodeLength = 13;
// How many characters the field takes of an element string.
inline constexpr int kMaxElementString = 256;

// The GTIN-14 of a complete element string: empty when the text is not one
// (no AI 01 in front, fewer than 14 digits, a wrong check digit, a character
// that no element string holds).
QString gtin(const QString& text);

// Whether text typed so far is an element string or the start of one: it is
// not blank, begins with AI 01 or a symbology identifier, and nothing in it
// rules an element string out.
bool mayBecomeElementString(const QString& typed);

// The barcode field's length limit while it holds `text`: room for an element
// string while one is being typed, 13 characters otherwise. Text that is
// already longer is never cut by the limit.
int fieldLimit(const QString& text);

// What the barcode field holds when it is left with `text`: an element
// string's GTIN, as its 13-digit barcode when it begins with 0; any other
// text cut to 13 characters.
QString barcodeOnLeaving(const QString& text);

// Whether a GTIN's last digit is its GS1 check digit.
bool checkDigitValid(const QString& digits);

} // namespace tervalin::gs1
