#pragma once

#include <QString>
#include <QStringList>

namespace tervalin::db {

// DSQL knows only positional "?" markers. A statement written with ":NAME"
// markers is turned into one with "?" and the list of names, one per position;
// the same name may stand more than once. Quoted literals, quoted identifiers
// and comments are copied unchanged.
struct PositionalSql
{
    QString sql;
    QStringList names; // upper case, one per "?"
};

PositionalSql toPositional(const QString& sql);

} // namespace tervalin::db
