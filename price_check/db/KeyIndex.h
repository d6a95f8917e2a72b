#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tervalin::db {

// Finds the first row holding an integer key in constant time, whatever the
// number of rows: an open-addressing hash table of row numbers over the keys
// it was built from. It keeps no copy of the keys (the caller passes them to
// each look-up), so it costs 6 bytes a row: a product list of 1 000 000 rows
// stays within its memory goal of twice its text.
class KeyIndex
{
public:
    // Indexes rows 0..keys.size()-1; rows whose null flag is set are left out.
    // Of rows sharing a key, the first is kept.
    void build(std::span<const std::int64_t> keys, std::span<const char> nulls);
    void clear();
    bool empty() const { return m_slots.empty(); }

    // The first row whose key is `key`, -1 when none; `keys` are the ones
    // given to build().
    int find(std::span<const std::int64_t> keys, std::int64_t key) const;

    std::size_t bytes() const { return m_slots.capacity() * sizeof(std::uint32_t); }

private:
    std::size_t slotOf(std::int64_t key) const;

    // Row number + 1 in each slot; 0 is an empty slot.
    std::vector<std::uint32_t> m_slots;
};

} // namespace tervalin::db
