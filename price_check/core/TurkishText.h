#pragma once

#include <QString>

#include <vector>

namespace tervalin::turkish {

// Upper case by Turkish rules: i and İ, ı and I are the pairs.
QChar upper(QChar c);
QString upper(const QString& s);

// Type-ahead over a list of names: the first name, from the top, that begins
// with the prefix, ignoring case by Turkish rules; -1 when none does.
// foldedNames are the names passed through upper().
int findPrefix(const std::vector<QString>& foldedNames, const QString& prefix);

} // namespace tervalin::turkish
