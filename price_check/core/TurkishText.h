#pragma once

#include <QString>

namespace tervalin::turkish {

// Upper case by Turkish rules: i and İ, ı and I are the pairs.
QChar upper(QChar c);
QString upper(const QString& s);

} // namespace tervalin::turkish
