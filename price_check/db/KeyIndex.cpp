#include "KeyIndex.h"

namespace tervalin::db {

std::size_t KeyIndex::slotOf(std::int64_t key) const
{
    // Product codes are mostly dense runs; a multiplicative mix spreads them,
    // and the high half of a 64-bit product maps the mix onto any table size.
    const std::uint64_t mixed = std::uint64_t(key) * 0x9E3779B97F4A7C15ull;
    return std::size_t(((mixed >> 32) * std::uint64_t(m_slots.size())) >> 32);
}

void KeyIndex::build(std::span<const std::int64_t> keys, std::span<const char> nulls)
{
    clear();
    if (keys.empty())
        return;
    // Two thirds full at most: a few probes for a hit or a miss.
    m_slots.assign(keys.size() + keys.size() / 2 + 1, 0);
    const std::size_t size = m_slots.size();
    for (std::size_t row = 0; row < keys.size(); ++row) {
        if (nulls[row])
            continue;
        std::size_t s = slotOf(keys[row]);
        while (m_slots[s] != 0 && keys[m_slots[s] - 1] != keys[row])
            s = s + 1 == size ? 0 : s + 1;
        if (m_slots[s] == 0)
            m_slots[s] = std::uint32_t(row + 1);
    }
}

void KeyIndex::clear()
{
    m_slots.clear();
    m_slots.shrink_to_fit();
}

int KeyIndex::find(std::span<const std::int64_t> keys, std::int64_t key) const
{
    if (m_slots.empty())
        return -1;
    const std::size_t size = m_slots.size();
    for (std::size_t s = slotOf(key);; s = s + 1 == size ? 0 : s + 1) {
        const std::uint32_t entry = m_slots[s];
        if (entry == 0)
            return -1;
        if (keys[entry - 1] == key)
            return int(entry - 1);
    }
}

} // namespace tervalin::db
