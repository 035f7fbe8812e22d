#include "ui/look/Pictures.h"

#include "ui/look/PictureEngine.h"

#include <QCoreApplication>

#include <array>

namespace ui {
namespace {

// Every picture has one slot: the node pictures first (in NodeIcon order, the attachment marker on a note;
// then the marker on a folder), then the tool bar's (in image index order), then the program icon.
// The names are those of the SVG files in resources/ (and of the sizes the build draws in advance, see
// CMakeLists.txt).
constexpr std::array<const char *, 12> PictureNames = {
    "node-folder",  "node-note",   "node-note-attachment", "node-folder-attachment",
    "tool-refresh", "tool-search", "tool-expand",          "tool-collapse",
    "tool-update",  "tool-copy",   "tool-paste",           "program-icon",
};
constexpr int NodeIconCount = 3;
constexpr int FolderAttachmentSlot = 3;
constexpr int FirstToolSlot = 4;
constexpr int ProgramIconSlot = FirstToolSlot + ToolPictureCount;
static_assert(ProgramIconSlot + 1 == static_cast<int>(PictureNames.size()));

std::array<QIcon, PictureNames.size()> &cache()
{
    static std::array<QIcon, PictureNames.size()> icons;
    return icons;
}

// The icons hold rendered pixmaps and an engine from the SVG plugin; they are dropped with the application
// object rather than in static destruction, when the plugin and the pixmap machinery may already be gone.
void clearCache()
{
    cache().fill(QIcon());
}

QIcon picture(int slot)
{
    static bool cleanupRegistered = false;
    if (!cleanupRegistered) {
        qAddPostRoutine([] {
            clearCache();
            cleanupRegistered = false;
        });
        cleanupRegistered = true;
    }
    QIcon &icon = cache()[static_cast<std::size_t>(slot)];
    if (icon.isNull())
        icon = QIcon(new PictureEngine(QString::fromLatin1(PictureNames[static_cast<std::size_t>(slot)])));
    return icon;
}

} // namespace

QIcon nodePicture(library::NodeIcon icon, library::NodeKind kind)
{
    const int slot = static_cast<int>(icon);
    if (slot >= NodeIconCount)
        return QIcon();
    if (icon == library::NodeIcon::Attachment && kind == library::NodeKind::Folder)
        return picture(FolderAttachmentSlot);
    return picture(slot);
}

QIcon toolPicture(int imageIndex)
{
    if (imageIndex < 0 || imageIndex >= ToolPictureCount)
        return QIcon();
    return picture(FirstToolSlot + imageIndex);
}

QIcon programIcon()
{
    return picture(ProgramIconSlot);
}

} // namespace ui
