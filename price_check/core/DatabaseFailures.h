#pragma once

#include <QString>

#include <vector>

namespace tervalin::failures {

// The client library's error codes (the first ISC status number of a failed
// call) that the program tells apart.
namespace codes {
inline constexpr long kNetworkError = 335544721;       // "Unable to complete network request to host"
inline constexpr long kNetConnect = 335544722;         // failed to establish a connection
inline constexpr long kNetConnectListen = 335544723;   // the same, while listening
inline constexpr long kConnectReject = 335544421;      // "connection rejected by remote interface"
inline constexpr long kNetRead = 335544726;            // "Error reading data from the connection."
inline constexpr long kNetWrite = 335544727;           // "Error writing data to the connection."
inline constexpr long kConnectionLost = 335544648;     // "Connection lost to pipe server"
inline constexpr long kLostDbConnection = 335544741;   // "Connection lost to database"
inline constexpr long kAttachmentShutdown = 335544856; // "connection shutdown"
inline constexpr long kLogin = 335544472;              // "Your user name and password are not defined..."
inline constexpr long kIoError = 335544344;            // "I/O error during "open" operation for file..."
inline constexpr long kWrongOnDiskVersion = 335544379; // "unsupported on-disk structure for file..."
inline constexpr long kBadOnDiskVersion = 335544394;   // "bad ODS version"
} // namespace codes

// Why a request to the price database failed, as the pharmacist is told.
enum class Cause {
    NoAnswer,     // a server or its link did not answer in time
    Unreachable,  // no server listens there, or the network does not reach it
    Lost,         // the attached server went away (restarted, link cut)
    Login,        // user name or password refused
    NoDatabase,   // the database file is not there
    OtherRelease, // the file was made by another Firebird version
    Reported,     // anything else the server or the library said
};

struct CauseText
{
    Cause cause;
    // What happened and what the pharmacist can do; the library's text follows
    // on the next lines of the box.
    QString sentence;
};

// Every cause with its sentence: the boxes the price database can give.
const std::vector<CauseText>& allCauses();
const QString& sentence(Cause cause);

Cause causeOf(long code);
// Whether a failed attach to a server ended by the client library's own
// connect timeout: the server took the connection and never answered it (a
// stopped server, one that hangs). The library then says only "connection
// rejected by remote interface".
bool noAnswerAtAttach(long code);
// A link that was there and is gone (the server restarted, the cable was
// pulled and put back): a read-only request is worth once more on a new attach.
bool connectionGone(long code);

// The text of the box for a failure of the client library: the cause's
// sentence first, then the library's own text. A message that already leads
// with a sentence of the program's, or a failure of the program's own (code
// 0), is left as it is.
QString boxText(const QString& message, long code);

} // namespace tervalin::failures
