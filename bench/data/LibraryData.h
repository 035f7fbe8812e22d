#pragma once

#include <QString>

// A big library for the benchmarks that scan or show the whole tree: about 100,000 notes in about 2,000
// folders nested up to four deep, with attachment folders (some empty, some not), "_bak" and "_files" folders
// and hidden entries among them, names mixing ASCII and CJK. Its layout depends on nothing but the generator,
// so every run and every benchmark program sees the same library.
namespace bench {

// The library folder ("…/library/Data/", with its trailing "/") in benchDataFolder(), generated on first use
// and reused later; a half-written one (no completion marker) is written again.
QString benchLibraryRoot();

// The same kind of library ten times as big: about 1,000,000 notes in about 9,300 folders nested up to five
// deep ("library-huge/Data/"). Writing it takes minutes and a few GB of inodes, so the benchmarks that use it
// run only when hugeLibraryWanted(): QUILLMERE_BENCH_HUGE_LIBRARY=1.
QString hugeLibraryRoot();
bool hugeLibraryWanted();

} // namespace bench
