/*
 * Reads the connection settings from the store's "Database" group and fills in a default for each
 * key that is missing.
 */
#include "Settings.h"

#include <QSettings>
#include <QStandardPaths>

namespace tervalin::settings {

QString defaultDatabaseName()
{
    // Only names the place: neither the folder nor the file is created or checked here.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/KORV_TERVALIN.FDB");
}

ConnectionSettings readConnectionSettings(QSettings& store)
{
    store.beginGroup(QLatin1String(kGroup));
    ConnectionSettings s;
    s.databaseName = store.value(QLatin1String(kName), defaultDatabaseName()).toString();
    s.userName = store.value(QLatin1String(kUserName), QStringLiteral("SYSDBA")).toString();
    s.characterSet = store.value(QLatin1String(kCharacterSet), QStringLiteral("WIN1254")).toString();
    s.sweepInterval = store.value(QLatin1String(kSweepInterval), 20000).toInt();
    s.forcedWrites = store.value(QLatin1String(kForcedWrites), 1).toInt();
    bool ok = false;
    const int timeout = store.value(QLatin1String(kStatementTimeout), waits::kStatementSeconds).toInt(&ok);
    // Text that is no number, zero and negative values fall back to the default: "abc" and -5 give
    // kStatementSeconds, while 30 stays 30.
    s.statementTimeoutSeconds = ok && timeout > 0 ? timeout : waits::kStatementSeconds;
    s.wireCompression = store.value(QLatin1String(kWireCompression), kDefaultWireCompression).toBool();
    store.endGroup();
    return s;
}

} // namespace tervalin::settings
