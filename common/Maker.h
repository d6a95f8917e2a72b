#pragma once

#include <QString>

// The maker's details, shown by both programs. Invented values: one place for
// all of them.
namespace sarkova::maker {

inline QString companyName()
{
    return QStringLiteral("Sarkova Yazılım Danışmanlık\r\nSanayi ve Ticaret Ltd. Şti.");
}
inline QString address()
{
    return QStringLiteral("Kordonboyu Mah. Gül Sok. No: 12\r\n35220 Alsancak / İzmir");
}
inline QString telephone()
{
    return QStringLiteral("(0232) 555 01 40");
}
inline QString fax()
{
    return QStringLiteral("(0232) 555 01 41");
}
// A host name, written without a scheme.
inline QString webAddress()
{
    return QStringLiteral("www.sarkova.example");
}
inline QString email()
{
    return QStringLiteral("destek@sarkova.example");
}

} // namespace sarkova::maker
