#pragma once

#include <QString>

namespace bench {

// A copy of the benchmark library (benchLibraryRoot) whose notes are ten times larger: each note's lines
// written ten times over, every other file as it is. Generated on first use under benchDataFolder().
QString benchLargeNotesLibraryRoot();

} // namespace bench
