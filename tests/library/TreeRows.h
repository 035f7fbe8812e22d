#pragma once

#include "library/LibraryTree.h"

#include <QStringList>

// The tree in pre-order, one row per node: its relative path, with "/" after a folder. Compared with
// EXPECT_EQ, a wrong tree shows its whole shape.
QStringList describe(const library::LibraryTree &tree);
// The same rows, each followed by " " and the node's icon number.
QStringList describeIcons(const library::LibraryTree &tree);
