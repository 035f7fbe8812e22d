#include "ui/look/Pictures.h"

#include <QCoreApplication>

#include <array>

namespace ui {
namespace {

// Every picture has one slot: the node pictures first (in NodeIcon order, the attachment marker on a note;
// then the marker on a folder), then the tool bar's (in image index order), then the program icon.
constexpr std::array<const char *, 12> PictureFiles = {
    ":/resources/node-folder.svg",   ":/resources/node-note.svg",     ":/resources/node-note-attachment.svg",
    ":/resources/node-folder-attachment.svg",
    ":/resources/tool-refresh.svg",  ":/resources/tool-search.svg",   ":/resources/tool-expand.svg",
    ":/resources/tool-collapse.svg", ":/resources/tool-update.svg",   ":/resources/tool-copy.svg",
    ":/resources/tool-paste.svg",    ":/resources/program-icon.svg",
};
constexpr int NodeIconCount = 3;
constexpr int FolderAttachmentSlot = 3;
constexpr int FirstToolSlot = 4;
constexpr int ProgramIconSlot = FirstToolSlot + ToolPictureCount;
static_assert(ProgramIconSlot + 1 == static_cast<int>(PictureFiles.size()));

std::array<QIcon, PictureFiles.size()> &cache()
{
    static std::array<QIcon, PictureFiles.size()> icons;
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
        icon = QIcon(QString::fromLatin1(PictureFiles[static_cast<std::size_t>(slot)]));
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
