#pragma once

#include <QFont>
#include <QStringList>

namespace sarkova {

// The programs' usual fonts: "MS Sans Serif" where it exists, otherwise a sans
// with Arial's metrics at the same pixel size, so captions fit as designed.
inline QFont windowFont(int pixelSize = 11, bool bold = false, bool underline = false)
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setFamilies(
        {QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setUnderline(underline);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

} // namespace sarkova
