#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace notes {

// A copy of a note's text (LF breaks, as the editor keeps it) that follows the editor edit by edit, so a write
// can take the whole text without reading the editor. The text is kept in a gap buffer: an edit moves the gap
// to where it happens, so keys typed in one place cost only their own bytes. Room the gap has never used is
// never touched, so reserving for a large note costs no memory until it is filled.
class TextMirror {
public:
    // Empties the text; room for capacity bytes before the buffer has to grow.
    void reset(std::size_t capacity);
    // Inserts size bytes of text at position; false, changing nothing, when position is past the end.
    bool insert(std::size_t position, const char *text, std::size_t size);
    // Removes size bytes from position; false, changing nothing, when they run past the end.
    bool erase(std::size_t position, std::size_t size);

    std::size_t size() const { return m_capacity - gapSize(); }
    // The text in two runs: before the gap, then after it.
    std::string_view front() const { return {m_bytes.get(), m_gapStart}; }
    std::string_view back() const { return {m_bytes.get() + m_gapEnd, m_capacity - m_gapEnd}; }

private:
    std::size_t gapSize() const { return m_gapEnd - m_gapStart; }
    void moveGapTo(std::size_t position);
    void makeRoom(std::size_t size);

    std::unique_ptr<char[]> m_bytes;
    std::size_t m_capacity = 0;
    std::size_t m_gapStart = 0;
    std::size_t m_gapEnd = 0;
};

} // namespace notes
