// The client library's setup where nothing is known of its installed layout:
// it runs with its own defaults.
#include "ClientLibrary.h"

#include <cerrno>

namespace tervalin::db {

void prepareSystemClientLibrary() {}

LibraryCallScope::LibraryCallScope() : m_saved{}
{
    errno = 0;
}

LibraryCallScope::~LibraryCallScope() = default;

} // namespace tervalin::db
