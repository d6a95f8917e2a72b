#pragma once

namespace tervalin::db {

// What prepareClientLibrary() does for the system the program runs on (one
// file per system, chosen by the build): the embedded engine's shared mode
// and a lock folder the user may write.
void prepareSystemClientLibrary();

// Holds for the length of one call into the database client library, on the
// thread that makes it: errno starts clear, and the signals the program
// handles are held back from the thread until the call is over (they reach
// the program through another thread, or right after the call).
// Firebird 4's client reads its configuration folders (a process's first
// attach) with a readdir() that it repeats while errno says EINTR, and
// readdir() leaves errno as it was at a folder's end: an EINTR left by an
// earlier interrupted wait of the thread, or by a signal during the call,
// made it read that end for ever.
class LibraryCallScope
{
public:
    LibraryCallScope();
    ~LibraryCallScope();
    LibraryCallScope(const LibraryCallScope&) = delete;
    LibraryCallScope& operator=(const LibraryCallScope&) = delete;

private:
    // The thread's signal mask before, as the system keeps it.
    alignas(16) unsigned char m_saved[128];
};

} // namespace tervalin::db
