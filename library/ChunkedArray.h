#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

namespace library {

// A growing array of plain values kept in fixed chunks of 2^ChunkBits elements. Growing never moves what is
// already stored, so a big tree is written once instead of being copied at every doubling, and a chunk's
// memory is touched only as it fills. Runs added with appendRun never straddle two chunks, so each can be
// viewed as one piece.
template <typename T, int ChunkBits>
class ChunkedArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    static constexpr std::size_t ChunkSize = std::size_t(1) << ChunkBits;

    ChunkedArray() = default;
    ChunkedArray(const ChunkedArray &other) { *this = other; }
    ChunkedArray &operator=(const ChunkedArray &other)
    {
        if (this == &other)
            return *this;
        m_chunks.clear();
        m_size = 0;
        for (std::size_t chunk = 0; chunk * ChunkSize < other.m_size; ++chunk) {
            addChunk();
            const std::size_t used = std::min(ChunkSize, other.m_size - chunk * ChunkSize);
            std::copy_n(other.m_chunks[chunk].get(), used, m_chunks[chunk].get());
        }
        m_size = other.m_size;
        return *this;
    }
    ChunkedArray(ChunkedArray &&other) noexcept = default;
    ChunkedArray &operator=(ChunkedArray &&other) noexcept = default;

    // One past the last element, gaps left by appendRun included.
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::size_t capacity() const { return m_chunks.size() * ChunkSize; }
    // Bytes of the chunk table itself.
    std::size_t tableBytes() const { return m_chunks.capacity() * sizeof(m_chunks[0]); }

    T &operator[](std::size_t index) { return m_chunks[index >> ChunkBits][index & (ChunkSize - 1)]; }
    const T &operator[](std::size_t index) const { return m_chunks[index >> ChunkBits][index & (ChunkSize - 1)]; }

    // Named as std::vector's, so code over the tree reads the same over either.
    void push_back(const T &value) // NOLINT(readability-identifier-naming)
    {
        if (m_size == capacity())
            addChunk();
        (*this)[m_size++] = value;
    }

    // Appends count (at most ChunkSize) values side by side, starting a new chunk when the current one lacks
    // room. Returns the index of the first.
    std::size_t appendRun(const T *values, std::size_t count)
    {
        if (count == 0)
            return m_size;
        const std::size_t roomInChunk = ChunkSize - (m_size & (ChunkSize - 1));
        if (roomInChunk < count)
            m_size += roomInChunk; // the rest of this chunk stays unused
        reserve(m_size + count);
        const std::size_t first = m_size;
        std::copy_n(values, count, &(*this)[first]);
        m_size += count;
        return first;
    }

    void reserve(std::size_t count)
    {
        while (capacity() < count)
            addChunk();
    }

    // Drops the elements from count on; keeps the chunks.
    void truncate(std::size_t count) { m_size = std::min(m_size, count); }

    // Keeps the chunks for the next filling.
    void clear() { m_size = 0; }

private:
    void addChunk() { m_chunks.push_back(std::make_unique_for_overwrite<T[]>(ChunkSize)); }

    std::vector<std::unique_ptr<T[]>> m_chunks;
    std::size_t m_size = 0;
};

} // namespace library
