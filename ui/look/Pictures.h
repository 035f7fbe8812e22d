#pragma once

#include "library/LibraryTree.h"

#include <QIcon>

// The program's pictures, drawn as SVG so they stay sharp at every size and screen scale; the sizes the
// window shows come ready-drawn from the build (see PictureEngine.h). Each icon is built once and shared; the
// first call needs the application object.
namespace ui {

// The tool bar's pictures, in the order of their image indexes.
inline constexpr int ToolPictureCount = 7;

// The library tree's picture for a node: folder, note, or the attachment marker, which is the picture of the
// node's kind with a paperclip, so a folder with attachments still reads as a folder.
QIcon nodePicture(library::NodeIcon icon, library::NodeKind kind = library::NodeKind::Note);

// Tool bar picture 0..6: refresh, search, expand, collapse, update, copy, paste. A null icon for any other
// index.
QIcon toolPicture(int imageIndex);

// The window and task-bar icon.
QIcon programIcon();

} // namespace ui
