#include "LargeBlock.h"

#include <cstdint>

#include <sys/mman.h>

namespace tervalin::db {

void adviseLargeBlock(void* data, std::size_t bytes) noexcept
{
#ifdef MADV_HUGEPAGE
    // Only the whole 2 MB stretches inside the block: the advice is given to
    // pages, and a huge page must start at a multiple of its size.
    constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t from = (start + huge - 1) & ~(huge - 1);
    const std::uintptr_t to = (start + bytes) & ~(huge - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace tervalin::db
