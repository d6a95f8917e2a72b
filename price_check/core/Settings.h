#pragma once

#include "core/ConnectionSettings.h"

#include "TervalinSettings.h"

#include <QString>

class QSettings;

namespace tervalin {

// The program's settings; their keys are shared with the disc's setup window
// (common/TervalinSettings.h).
namespace settings {

// Where the price database is when no setting says otherwise:
// KORV_TERVALIN.FDB in the application's data folder.
QString defaultDatabaseName();

// The connection settings without the password.
ConnectionSettings readConnectionSettings(QSettings& store);

} // namespace settings
} // namespace tervalin
