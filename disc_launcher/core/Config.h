#pragma once

#include "Maker.h"

#include <QString>

// Configuration texts of the launcher.
namespace pimbaro::config {

inline QString programTitle()
{
    return QStringLiteral("Sarkova Setup");
}
inline QString windowText()
{
    return QStringLiteral("Sarkova Dorvanel Programı-Pimbaro");
}
// The one argument of the database server setup: a word of eight letters.
inline QString databaseSetupArgument()
{
    return QStringLiteral("SARKOVDB");
}
// A hover sound file larger than this is refused with the file error: a
// hover sound lasts a moment, and the whole file is held in memory.
constexpr qint64 maxSoundFileSize = qint64(64) * 1024 * 1024;
inline QString webAddress()
{
    return sarkova::maker::webAddress();
}
// The scrolling contact line.
inline QString bannerLine()
{
    QString company = sarkova::maker::companyName();
    QString address = sarkova::maker::address();
    company.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    address.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return company + QStringLiteral("  -  ") + sarkova::maker::webAddress() + QStringLiteral("  -  ") +
           address + QStringLiteral("  -  Tel: ") + sarkova::maker::telephone() +
           QStringLiteral("  -  Fax: ") + sarkova::maker::fax();
}

} // namespace pimbaro::config
