#pragma once

#include "library/LibraryTree.h"

#include <QString>

// Keeping a built tree in line with the disk one folder at a time, for changes other programs make while the
// window shows the tree: the folder is listed again and only the difference is applied, so the rest of the
// tree (and whatever a view keeps about it) stays as it is.
namespace library {

// The children folder holds now, as the whole scan shows them: the same skip rules, order and icons, one
// level deep (folders come without children). A folder that cannot be listed gives an empty tree.
LibraryTree listFolder(const QString &folder);

// Told about each step followFolder takes, before and after it changes the tree, so that an item model can
// announce the step to its views. Between the two calls of a step the tree must not be read.
class FolderFollower {
public:
    virtual ~FolderFollower() = default;
    // count children of parent from row on are about to go, with their subtrees.
    virtual void aboutToRemove(NodeIndex parent, std::int32_t row, std::int32_t count) = 0;
    // The nodes that were at first .. first + removed - 1 are gone; the nodes after them moved down by removed.
    virtual void removed(NodeIndex parent, NodeIndex first, NodeIndex removed) = 0;
    virtual void aboutToInsert(NodeIndex parent, std::int32_t row, std::int32_t count) = 0;
    // Nodes first .. first + added - 1 are new; the nodes that were at first and after moved up by added.
    virtual void inserted(NodeIndex parent, NodeIndex first, NodeIndex added) = 0;
    virtual void iconChanged(NodeIndex node) = 0;
};

// Brings the children of folder (a folder node of tree, or NoNode for the top level) in line with the folder
// at path on disk: children no longer there go with their subtrees; new ones are inserted in their sorted
// place, a new folder with its whole subtree scanned; a name that changed kind goes and comes back; the icons
// of the rest are brought up to date. Children that stayed keep their subtrees untouched. Steps are taken
// in as few runs of neighbouring rows as the difference allows.
void followFolder(LibraryTree &tree, NodeIndex folder, const QString &path, FolderFollower &follower);

} // namespace library
