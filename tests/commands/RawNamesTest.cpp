#include "commands/CommandFakes.h"
#include "support/DeepFolder.h"

#include "base/FileNames.h"
#include "base/ParentFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace commandtest;
using namespace Qt::StringLiterals;

namespace {

// Files whose names need not be UTF-8: relative holds escaped bytes (base/FileNames.h).
void writeRaw(const LibraryFixture &library, const QString &relative, const QByteArray &bytes)
{
    const int fd = ::open(base::encodeFileName(library.path(relative)).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << relative.toStdString();
    EXPECT_EQ(::write(fd, bytes.constData(), std::size_t(bytes.size())), bytes.size());
    ::close(fd);
}

// The bytes of the file at path, or "(missing)"; works at any depth.
QByteArray readRaw(const QString &path)
{
    const base::ParentFolder at = base::openParentFolder(base::encodeFileName(path));
    const int fd = at.folder.valid() ? ::openat(at.folder.get(), at.name.constData(), O_RDONLY) : -1;
    if (fd < 0)
        return "(missing)";
    QByteArray bytes(4096, '\0');
    const ssize_t got = ::read(fd, bytes.data(), std::size_t(bytes.size()));
    ::close(fd);
    bytes.resize(got > 0 ? got : 0);
    return bytes;
}

const QString AskRenameNote = u"ask 请输入新目录名称 | 目录名称： | "_s;

// "bad\xff.txt" and "bad\xef\xbf\xbd.txt" both show as "bad�.txt": each command acts on the one clicked.
TEST(NotUtf8Twins, RenameAndDeleteActOnTheClickedOne)
{
    CommandHarness h;
    h.library.make({"Work/"});
    const QString raw = u"Work/bad\xDCFF.txt"_s;
    const QString replacement = u"Work/bad\uFFFD.txt"_s;
    writeRaw(h.library, raw, "raw");
    writeRaw(h.library, replacement, "replacement");

    h.dialogs.script({ok(u"bad\xDCFF 2"_s)}, {true});
    ui::renameNote(h.context(raw));
    ui::deleteNote(h.context(replacement));

    expectEvents({AskRenameNote + u"bad\xDCFF"_s, "refresh", "message 修改成功", u"box bad\xDCFF 2.txt"_s,
                  u"select Work/bad\xDCFF 2.txt"_s, "box 查询...", "confirm 确认要删除该文件吗？", "refresh"},
                 h.log);
    EXPECT_EQ(readRaw(h.library.path(u"Work/bad\xDCFF 2.txt"_s)), "raw");
    EXPECT_EQ(readRaw(h.library.path(raw)), "(missing)");
    EXPECT_EQ(readRaw(h.library.path(replacement)), "(missing)");
    EXPECT_EQ(readRaw(h.library.path(u"_bak/20240307删除_bad\uFFFD.txt"_s)), "replacement");
}

TEST(NotUtf8Names, MessagesShowTheReplacementCharacter)
{
    CommandHarness h;
    h.dialogs.script({ok("x")}, {});
    ui::newNote(h.context(u"Gone\xDCFE"_s));
    expectEvents(h.expand({u"ask 请输入新建TXT名称 | TXT名称： | "_s,
                           u"error Cannot create file \"{root}Gone\uFFFD/x.txt\". No such file or directory"_s}),
                 h.log);
}

TEST(NotUtf8Names, HandOffsGetTheRawPath)
{
    CommandHarness h;
    const QString note = u"Work/bad\xDCFF.txt"_s;
    ui::openInTextEditor(h.context(note));
    EXPECT_EQ(h.log, QStringList{"openInTextEditor " + h.library.path(note)});
}

struct LinkCase {
    const char *name;
    Command command;
    QString current;
    QString link; // a link to a missing entry outside the library
    QString answer;
    QString taken;
};

void PrintTo(const LinkCase &row, std::ostream *out)
{
    *out << row.name;
}

class DanglingLinkTarget : public testing::TestWithParam<LinkCase> {};

// A name taken by a link that leads nowhere is taken: nothing is created through it, nothing replaces it.
TEST_P(DanglingLinkTarget, IsATakenName)
{
    const LinkCase &row = GetParam();
    CommandHarness h;
    QTemporaryDir elsewhere;
    h.library.make({"Work/plan.txt", "Work/Sub/"});
    const QString target = elsewhere.path() + "/pwn.txt";
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(h.library.path(row.link)).constData()),
              0);
    h.dialogs.script({ok(row.answer)}, {});
    row.command(h.context(row.current));
    ASSERT_EQ(h.log.size(), 2) << h.log.join(u'\n').toStdString();
    EXPECT_EQ(h.log[1], "message " + row.taken);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(QFileInfo(h.library.path(row.link)).symLinkTarget(), target);
    EXPECT_EQ(h.library.bytes("Work/plan.txt"), "Work/plan.txt");
    EXPECT_TRUE(QFileInfo(h.library.path("Work/Sub")).isDir());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DanglingLinkTarget,
    testing::Values(
        LinkCase{"new_note", ui::newNote, "Work", "Work/evil.txt", "evil", "创建TXT失败,该TXT已存在"},
        LinkCase{"new_subfolder", ui::newSubfolder, "Work", "Work/evil", "evil", "创建失败,该子目录已存在"},
        LinkCase{"new_top_level_folder", ui::newTopLevelFolder, "", "evil", "evil", "创建失败,该目录已存在"},
        LinkCase{"rename_note", ui::renameNote, "Work/plan.txt", "Work/evil.txt", "evil", "修改失败,该文件名已经存在"},
        LinkCase{"rename_folder", ui::renameFolder, "Work/Sub", "Work/evil", "evil", "该目录名称已经存在"}),
    [](const auto &test) { return std::string(test.param.name); });

TEST(PathLongerThanPathMax, EveryMaintenanceCommandWorks)
{
    CommandHarness h;
    const DeepFolder deep(h.library.root(), 18);
    const QString at = deep.relative();
    ASSERT_GT(base::encodeFileName(h.library.path(at)).size(), 4096);

    h.dialogs.script({ok("Sub"), ok("Sub2"), ok("n"), ok("m")}, {true, true});
    ui::newSubfolder(h.context(at));
    ui::renameFolder(h.context(at + "/Sub"));
    EXPECT_EQ(deep.entries(), QStringList{"Sub2"});
    ui::deleteFolder(h.context(at + "/Sub2"));
    ui::newNote(h.context(at));
    EXPECT_EQ(readRaw(h.library.path(at + "/n.txt")), "\xEF\xBB\xBF");
    ui::renameNote(h.context(at + "/n.txt"));
    EXPECT_EQ(deep.entries(), QStringList{"m.txt"});
    ui::deleteNote(h.context(at + "/m.txt"));

    for (const QString &event : h.log)
        EXPECT_FALSE(event.startsWith(u"error"_s)) << event.toStdString();
    EXPECT_TRUE(h.log.contains(u"message 创建子目录成功"_s));
    EXPECT_TRUE(h.log.contains(u"message 删除目录成功"_s));
    EXPECT_TRUE(h.log.contains(u"message 创建TXT成功"_s));
    EXPECT_TRUE(h.log.contains(u"message 修改成功"_s));
    EXPECT_EQ(deep.entries(), QStringList());
    EXPECT_EQ(h.library.bytes("_bak/20240307删除_m.txt"), "\xEF\xBB\xBF");
}

struct HandOffCase {
    const char *name;
    Command command;
    QString leaf; // below the deep folder; empty: the folder itself
};

void PrintTo(const HandOffCase &row, std::ostream *out)
{
    *out << row.name;
}

class HandOffPastPathMax : public testing::TestWithParam<HandOffCase> {};

// Another program gets the whole path, which the kernel refuses past PATH_MAX: the user is told, nothing is
// handed off.
TEST_P(HandOffPastPathMax, SaysWhyInTheErrorBox)
{
    CommandHarness h;
    const QString path = h.library.path(QString(4100, u'd') + GetParam().leaf);
    GetParam().command(h.context(path.mid(h.library.root().size())));
    EXPECT_EQ(h.log, QStringList{"error Cannot open file \"" + path
                                 + "\". File name too long: other programs cannot open a path longer than 4095 bytes"});
}

INSTANTIATE_TEST_SUITE_P(Commands, HandOffPastPathMax,
                         testing::Values(HandOffCase{"open_folder", ui::openFolder, ""},
                                         HandOffCase{"locate_note", ui::locateNote, "/n.txt"},
                                         HandOffCase{"text_editor", ui::openInTextEditor, "/n.txt"}),
                         [](const auto &test) { return std::string(test.param.name); });

TEST(HandOffAtPathMax, StillHandsOff)
{
    CommandHarness h;
    const QString path = h.library.path("n.txt");
    const QString longest = path.left(path.size() - 5) + QString(4095 - path.size(), u'd') + "n.txt";
    ASSERT_EQ(longest.size(), 4095);
    ui::openInTextEditor(h.context(longest.mid(h.library.root().size())));
    EXPECT_EQ(h.log, QStringList{"openInTextEditor " + longest});
}

} // namespace
