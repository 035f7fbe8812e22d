#pragma once

#include <QString>

#include <cstdint>

namespace ui {

// Where a full-text result leads: a line of a note and the match on it.
struct FullTextMatch {
    QString relativePath;    // "Work/plan.txt"
    std::int64_t line = 0;   // from 1
    std::int64_t column = 0; // bytes from the line's start, in the editor's UTF-8 text
    int length = 0;          // bytes
};

} // namespace ui
