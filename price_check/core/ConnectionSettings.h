#pragma once

#include <QString>

namespace tervalin {

// What the attach call receives. The password is only ever handed to the
// client library; nothing here prints it.
struct ConnectionSettings
{
    QString databaseName;
    QString userName;
    QString password;
    QString characterSet;
    int sweepInterval = 20000;
    int forcedWrites = 1;
    // How long a statement, a fetch or any other call to a server may go
    // without an answer before the program gives up on it.
    int statementTimeoutSeconds = 10;
};

} // namespace tervalin
