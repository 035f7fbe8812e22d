#include "notes/TextMirror.h"

#include <algorithm>
#include <cstring>

namespace notes {
namespace {

// A grown buffer keeps this much room beyond the text, at least: typing then grows it rarely, while a
// large note does not double its memory for a few keys.
constexpr std::size_t LeastGrowthBytes = std::size_t(64) * 1024;
constexpr std::size_t GrowthDivisor = 16;

} // namespace

void TextMirror::reset(std::size_t capacity)
{
    m_bytes = std::make_unique_for_overwrite<char[]>(capacity);
    m_capacity = capacity;
    m_gapStart = 0;
    m_gapEnd = capacity;
}

bool TextMirror::insert(std::size_t position, const char *text, std::size_t size)
{
    if (position > this->size())
        return false;
    if (size == 0)
        return true;
    makeRoom(size);
    moveGapTo(position);
    std::memcpy(m_bytes.get() + m_gapStart, text, size);
    m_gapStart += size;
    return true;
}

bool TextMirror::erase(std::size_t position, std::size_t size)
{
    if (position > this->size() || size > this->size() - position)
        return false;
    moveGapTo(position);
    m_gapEnd += size;
    return true;
}

void TextMirror::moveGapTo(std::size_t position)
{
    char *bytes = m_bytes.get();
    if (position < m_gapStart) {
        const std::size_t moved = m_gapStart - position;
        std::memmove(bytes + m_gapEnd - moved, bytes + position, moved);
        m_gapEnd -= moved;
    } else if (position > m_gapStart) {
        const std::size_t moved = position - m_gapStart;
        std::memmove(bytes + m_gapStart, bytes + m_gapEnd, moved);
        m_gapEnd += moved;
    }
    m_gapStart = position;
}

void TextMirror::makeRoom(std::size_t size)
{
    if (gapSize() >= size)
        return;
    const std::size_t text = this->size();
    const std::size_t capacity = text + size + std::max(LeastGrowthBytes, text / GrowthDivisor);
    std::unique_ptr<char[]> grown = std::make_unique_for_overwrite<char[]>(capacity);
    const std::size_t after = m_capacity - m_gapEnd;
    if (m_bytes) {
        std::memcpy(grown.get(), m_bytes.get(), m_gapStart);
        std::memcpy(grown.get() + capacity - after, m_bytes.get() + m_gapEnd, after);
    }
    m_bytes = std::move(grown);
    m_gapEnd = capacity - after;
    m_capacity = capacity;
}

} // namespace notes
