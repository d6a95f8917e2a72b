#pragma once

#include <QString>

#include <string_view>

namespace tervalin::db {

// The Firebird character set numbers of the Unicode sets that the client
// library may report for a column.
enum CharsetId : unsigned { CsUnicodeFss = 3, CsUtf8 = 4 };

// Text of a column in the connection's character set, as Unicode. UTF-8
// columns are decoded directly; every other set (WIN1254, and NONE/OCTETS,
// which carry the same bytes on a Turkish workstation) goes through a
// 256-entry table made by iconv once.
QString decodeText(std::string_view bytes, unsigned charsetId);

// A message of the client library, as its status formatter writes it: the
// library's own texts (ASCII), the system's (the workstation's UTF-8, such as
// a network error in Turkish) and what the server sends, a trigger's
// exception or a statement's value, in the connection's character set
// (WIN1254). Each line is read as UTF-8 when it is valid UTF-8, else as
// WIN1254.
QString decodeMessage(std::string_view bytes);

// WIN1254 alone, for the table and its tests.
QString decodeWin1254(std::string_view bytes);
// One WIN1254 byte as a Unicode character.
char16_t win1254Char(unsigned char byte);
// Whether text can travel in the connection character set of that Firebird
// name ("WIN1254", "UTF8", "ISO8859_9"...). A character the set cannot carry
// would make the server refuse the statement; such text can match no stored
// value. NONE, OCTETS, no name and names the system does not know are taken
// as carrying anything: the server decides.
bool canCarry(const QString& text, const QString& charsetName);
// Whether a column of this character set holds one byte per character.
inline bool isSingleByte(unsigned charsetId)
{
    return charsetId != CsUtf8 && charsetId != CsUnicodeFss;
}

} // namespace tervalin::db
