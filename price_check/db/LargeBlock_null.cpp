/*
 * Leaves a large block's paging to the system by accepting the advice and doing nothing.
 */
#include "LargeBlock.h"

namespace tervalin::db {

void adviseLargeBlock(void*, std::size_t) noexcept {}

} // namespace tervalin::db
