// The client library's setup where nothing is known of its installed layout:
// it runs with its own defaults.
#include "ClientLibrary.h"

namespace tervalin::db {

void prepareSystemClientLibrary() {}

} // namespace tervalin::db
