#pragma once

#include "LargeBlock.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace tervalin::db {

// A growing array of plain values kept in one block from the C allocator.
// Growing and trimming go through realloc(): a large block (a column of a
// long list, in pages of its own from the system) is moved by the system
// rather than copied, a trim gives its tail back in place, and pages never
// written are never taken. A std::vector copies every value at each doubling
// and again when trimmed. A large block is backed by huge pages where the
// system allows (LargeBlock.h).
template <typename T> class PodArray
{
    static_assert(std::is_trivially_copyable_v<T>, "the values are moved as bytes");

public:
    PodArray() = default;
    PodArray(const PodArray& other) { append(other.data(), other.size()); }
    PodArray(PodArray&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
          m_capacity(std::exchange(other.m_capacity, 0))
    {
    }
    PodArray& operator=(PodArray other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
        return *this;
    }
    ~PodArray() { std::free(m_data); }

    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_size; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }
    T& operator[](std::size_t i) { return m_data[i]; }
    const T& operator[](std::size_t i) const { return m_data[i]; }
    T& back() { return m_data[m_size - 1]; }

    void push_back(T value)
    {
        if (m_size == m_capacity)
            grow(m_size + 1);
        m_data[m_size++] = value;
    }
    void append(const T* values, std::size_t count)
    {
        if (count == 0)
            return;
        if (m_capacity - m_size < count)
            grow(m_size + count);
        std::memcpy(m_data + m_size, values, count * sizeof(T));
        m_size += count;
    }
    void reserve(std::size_t count)
    {
        if (count > m_capacity)
            reallocate(count);
    }
    void shrink_to_fit()
    {
        if (m_capacity > m_size)
            reallocate(m_size);
    }
    void clear() { m_size = 0; }

private:
    void grow(std::size_t needed) { reallocate(std::max({needed, m_capacity * 2, std::size_t(16)})); }
    void reallocate(std::size_t count)
    {
        if (count == 0) {
            std::free(m_data);
            m_data = nullptr;
            m_capacity = 0;
            return;
        }
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_alloc();
        void* moved = std::realloc(m_data, count * sizeof(T));
        if (!moved)
            throw std::bad_alloc();
        if (count > m_capacity && count * sizeof(T) >= kLargeBlockBytes)
            adviseLargeBlock(moved, count * sizeof(T));
        m_data = static_cast<T*>(moved);
        m_capacity = count;
    }

    T* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

} // namespace tervalin::db
