#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

// The plain system operations our figures are measured against, shared by every benchmark program so a
// ratio always means the same thing.
namespace bench {

// The whole file, for setting up inputs; ends the program when it cannot be read.
QByteArray fileBytes(const QString &path);

// Reads path into one buffer of its size mapped fresh from the system, as `cat` into memory would: the first
// touch of every page is part of the cost (malloc could hand back pages a previous run already touched).
// True when the whole file was read.
bool readIntoFreshBuffer(const QString &path);

// Replaces path the plain durable way: a new file beside it, written, fsync'ed and renamed over it.
bool replaceDurably(const QString &path, const QByteArray &bytes);

// Runs arguments[0] (looked up on PATH) with the rest as its arguments, its output thrown away, as a shell
// would; gives the wait status, -1 when it could not be started.
int runQuietly(const QByteArrayList &arguments);

// Writes back what is dirty and drops the page cache, so the next reads come from the disk. False where this
// process may not (it needs root).
bool dropPageCache();

// Google Benchmark's usual main body.
int runBenchmarks(int argc, char **argv);

} // namespace bench
