#pragma once

#include <QByteArray>

#include <cstdint>

// inotify takes a path, which the kernel refuses past PATH_MAX (4,096 bytes). A file or folder reached
// through a descriptor is watched through the descriptor's own entry in /proc, which names exactly what it
// holds however long the path that led to it.
namespace base {

// Adds (or, for a file already watched, changes) a watch on what descriptor holds. The watch descriptor, or
// -1 with errno set.
int watchDescriptor(int inotify, int descriptor, std::uint32_t events);

// The same for the file or folder at path (links followed): by path where the kernel takes it, else through a
// descriptor opened by name in its folder.
int watchEntry(int inotify, const QByteArray &path, std::uint32_t events);

} // namespace base
