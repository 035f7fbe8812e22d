#pragma once

#include "library/LibraryTree.h"

#include <QStringView>

namespace library {

// The first node in pre-order whose name contains text, compared UTF-16 code unit by code unit (case
// matters, no wildcards); NoNode when none does or text is empty.
NodeIndex findFirstNode(const LibraryTree &tree, QStringView text);

// The node at a relative path such as "Work/2020/plan.txt" (names compared exactly); NoNode when the tree
// holds no such node, as for a note added since the tree was built.
NodeIndex findNodeAt(const LibraryTree &tree, QStringView relativePath);

} // namespace library
