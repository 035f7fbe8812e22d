#pragma once

#include <QString>

#include <functional>

// Where the benchmark inputs live: $QUILLMERE_BENCH_DATA, or "bench-data" in the working folder. Inputs are
// generated once and reused by later runs.
namespace bench {

QString benchDataFolder();

// The library folder "<name>/Data/" in benchDataFolder(), with its trailing "/". write fills it on first use;
// a half-written one (no completion marker) is emptied and written again.
QString generatedLibrary(const QString &name, const std::function<void(const QString &root)> &write);

} // namespace bench
