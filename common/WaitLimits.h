#pragma once

#include <chrono>

// Every limit on a wait of the programs, in one place, each with why. A
// pharmacist at the counter never waits on the price server, the keyring,
// the mail program or the print system for longer than these; closing the
// window or a termination signal takes effect within a second at any time.
namespace waits {

using std::chrono::milliseconds;
using std::chrono::seconds;

// --- Price database ---------------------------------------------------------

// A statement, a fetch or any other call to a server without an answer (the
// setting StatementTimeout, this when it is missing or not a positive
// number): long enough for a slow server's largest group, short enough that a
// pharmacist does not think the program hung.
inline constexpr int kStatementSeconds = 10;
// An attach to a server: the TCP connect, the authentication and the opening
// of the database, which a server that has just started may take seconds for.
inline constexpr int kAttachSeconds = 15;
// The client library's own connect timeout, a little earlier than the attach
// limit, so that its text ("Connection timed out") usually says why.
inline constexpr int kLibraryAttachSeconds = 13;
// The product list's attach gets a moment more than the window's: the
// library's own timeout ends it first, with its text.
inline constexpr seconds kListAttachExtra{1};
// How often the product list's read is checked for progress.
inline constexpr milliseconds kListWatch{250};
// A server that turned the product list's attachment away is asked again at
// most this often (a showing or a scan asks); its refusal is said once.
inline constexpr seconds kRefusedListAgain{60};
// After this the window says that it waits ("Fiyat veritabanının yanıtı
// bekleniyor…") and Esc gives up; shorter waits would flicker.
inline constexpr milliseconds kShowWaiting{500};
// An aborted call's time to come back before its thread is left to it: the
// library closes the socket, which ends the call at once on a live system.
inline constexpr milliseconds kAbortGrace{400};
// Releasing an aborted link's handles on the connection's thread.
inline constexpr milliseconds kReleaseAborted{200};
// A call that was handing its result over just as it was given up.
inline constexpr seconds kHandingOver{5};
// Commit and detach at exit: the program ends even on a dead server.
inline constexpr milliseconds kClosing{500};
// The client library's shutdown at exit, after which the process ends
// without it.
inline constexpr milliseconds kLibraryShutdown{400};

// --- The desktop ------------------------------------------------------------

// The keyring's answer; none means no stored password (the settings' one).
inline constexpr milliseconds kKeyring{5000};
// A mail command that fails within this time gives the error box; later it
// is the pharmacist's mail program that is open.
inline constexpr milliseconds kMailFailsAtOnce{10000};
// Reaching the print system (CUPS) for a printer's state.
inline constexpr milliseconds kPrintSystem{10000};

} // namespace waits
