#pragma once

namespace tervalin::db {

// What prepareClientLibrary() does for the system the program runs on (one
// file per system, chosen by the build): the embedded engine's shared mode
// and a lock folder the user may write.
void prepareSystemClientLibrary();

} // namespace tervalin::db
