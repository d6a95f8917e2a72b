#pragma once

#include "WaitLimits.h"

#include <QString>

namespace tervalin {

// Whether the link to a server is compressed unless the settings say
// otherwise. Measured with the product list of 100 000 products (docs/speed.md): the
// bytes fall to a fifth, but on a link 10 ms away the list took as long (its
// time is the round trips of its batches, not their size) and on the local
// one it took longer (the server's and the client's work of compressing).
// So it is off; a narrow link (a slow line to a branch) may turn it on.
inline constexpr bool kDefaultWireCompression = false;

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
    int statementTimeoutSeconds = waits::kStatementSeconds;
    // Whether the client asks a server to compress what travels on the link
    // (Firebird 3 and later; the server follows the client's wish).
    bool wireCompression = kDefaultWireCompression;
};

} // namespace tervalin
