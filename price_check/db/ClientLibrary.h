#pragma once

#include <cerrno>

namespace tervalin::db {

// What prepareClientLibrary() does for the system the program runs on (one
// file per system, chosen by the build): the embedded engine's shared mode
// and a lock folder the user may write.
void prepareSystemClientLibrary();

// Opens one call into the database client library, on the thread that makes
// it: errno starts clear. Firebird 4's client reads its configuration folders
// (a process's first attach) with a readdir() that it repeats while errno
// says EINTR, and readdir() leaves errno as it was at a folder's end: an
// EINTR left by an earlier interrupted wait of the thread made it read that
// end for ever. (The signals that end the program never interrupt a call:
// every thread holds them back, and one thread of their own takes them,
// platform/Termination.h.)
struct LibraryCallScope
{
    LibraryCallScope() { errno = 0; }
};

} // namespace tervalin::db
