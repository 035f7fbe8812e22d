#include "WindowFixture.h"
#include "support/DeepFolder.h"

#include "base/FileNames.h"

#include <QSplitter>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray Mark = "\xEF\xBB\xBF";

// Names as the file system holds them: relative may hold escaped bytes that are not UTF-8.
class FileNamesWindow : public WindowTest {
protected:
    QByteArray rawPath(const QString &relative) const { return base::encodeFileName(root() + relative); }
    void writeRaw(const QString &relative, const QByteArray &bytes)
    {
        const int fd = ::open(rawPath(relative).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << relative.toStdString();
        EXPECT_EQ(::write(fd, bytes.constData(), std::size_t(bytes.size())), bytes.size());
        ::close(fd);
    }
    bool exists(const QString &relative) const
    {
        struct stat info;
        return ::lstat(rawPath(relative).constData(), &info) == 0;
    }
    // The child at row of the node at parent: twins cannot be told apart by their shown names.
    void clickChild(const QString &parent, int row)
    {
        const QModelIndex folder = nodeAt(parent);
        ASSERT_TRUE(folder.isValid());
        tree()->expand(folder);
        const QModelIndex index = tree()->model()->index(row, 0, folder);
        ASSERT_TRUE(index.isValid());
        tree()->scrollTo(index);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(index).center());
    }
    // A row whose long name runs past the tree's right edge: clicked where its name begins, as a user would.
    void clickNameStart(const QString &relative)
    {
        const QModelIndex index = nodeAt(relative);
        ASSERT_TRUE(index.isValid()) << relative.toStdString();
        tree()->scrollTo(index);
        const QRect rect = tree()->visualRect(index);
        ASSERT_LT(rect.left() + 10, tree()->viewport()->width());
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 10, rect.center().y()));
    }
    QStringList shownChildren(const QString &parent) const
    {
        const QModelIndex folder = nodeAt(parent);
        QStringList names;
        for (int row = 0; row < tree()->model()->rowCount(folder); ++row)
            names << tree()->model()->index(row, 0, folder).data().toString();
        return names;
    }
};

// "bad\xff.txt" beside "bad\xef\xbf\xbd.txt": both rows read "bad�.txt", yet each click names its own file
// and a deletion takes only the clicked one.
TEST_F(FileNamesWindow, NotUtf8TwinsShowAlikeAndStayTwoNotes)
{
    makeFolder("Work");
    writeRaw(u"Work/bad\xDCFF.txt"_s, Mark + "raw");
    writeRaw(u"Work/bad\uFFFD.txt"_s, Mark + "replacement");
    openWindow();
    EXPECT_EQ(shownChildren("Work"), QStringList({u"bad\uFFFD.txt"_s, u"bad\uFFFD.txt"_s}));

    clickChild("Work", 1);
    EXPECT_EQ(m_form->currentPath(), root() + u"Work/bad\uFFFD.txt"_s);
    clickChild("Work", 0);
    EXPECT_EQ(m_form->currentPath(), root() + u"Work/bad\xDCFF.txt"_s);
    EXPECT_EQ(status(1), root() + u"Work/bad\uFFFD.txt"_s);

    m_dialogs->script({}, {true});
    item("N5")->trigger();
    EXPECT_FALSE(exists(u"Work/bad\xDCFF.txt"_s));
    EXPECT_TRUE(exists(u"Work/bad\uFFFD.txt"_s));
    EXPECT_EQ(readFile(u"_bak/20240307删除_bad\uFFFD.txt"_s), "<missing>"); // the twin's name, not this one's
    EXPECT_TRUE(exists(u"_bak/20240307删除_bad\xDCFF.txt"_s));
    EXPECT_EQ(shownChildren("Work"), QStringList{u"bad\uFFFD.txt"_s});
}

// A 255-byte name, the longest a note can have: created, renamed, backed up and deleted from the popup.
TEST_F(FileNamesWindow, NoteOfTheLongestNameGoesThroughEveryCommand)
{
    makeFolder("Work");
    openWindow();
    const QString stem = "ab" + QString(83, u'字'); // 2 + 249 bytes, and ".txt": 255
    const QString renamed = "cd" + QString(83, u'字');
    clickNode("Work");
    m_dialogs->script({testsupport::ok(stem)});
    item("XT1")->trigger();
    EXPECT_EQ(readFile("Work/" + stem + ".txt"), Mark);

    clickNode("Work/" + stem + ".txt");
    m_dialogs->script({testsupport::ok(renamed)});
    item("N2")->trigger();
    EXPECT_EQ(readFile("Work/" + renamed + ".txt"), Mark);

    clickNode("Work/" + renamed + ".txt");
    m_dialogs->script({}, {true});
    item("N5")->trigger();
    EXPECT_FALSE(exists("Work/" + renamed + ".txt"));
    EXPECT_EQ(readFile("_bak/20240307删除_cd" + QString(78, u'字') + ".txt"), Mark);
    for (const QString &shown : m_log)
        EXPECT_FALSE(shown.startsWith(u"error"_s)) << shown.toStdString();
}

// Created or renamed onto a name that a link leading nowhere holds: taken, and nothing appears where the link
// points.
TEST_F(FileNamesWindow, DanglingLinkIsATakenName)
{
    QTemporaryDir elsewhere;
    writeFile("Work/plan.txt", Mark + "plan");
    const QString target = elsewhere.path() + "/pwn.txt";
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), rawPath("Work/evil.txt").constData()), 0);
    openWindow();

    clickNode("Work");
    m_dialogs->script({testsupport::ok("evil")});
    item("XT1")->trigger();
    clickNode("Work/plan.txt");
    m_dialogs->script({testsupport::ok("evil")});
    item("N2")->trigger();
    EXPECT_EQ(m_log, QStringList({"ask 请输入新建TXT名称 | TXT名称： | ", "message 创建TXT失败,该TXT已存在",
                                  "ask 请输入新目录名称 | 目录名称： | plan", "message 修改失败,该文件名已经存在"}));
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(readFile("Work/plan.txt"), Mark + "plan");
}

// Folders d0 ... d29, each with two links to the next, and a link to /sys: the window opens, and every folder
// shows once.
TEST_F(FileNamesWindow, LinkWebAndSystemFolderOpenTheWindow)
{
    for (int i = 0; i < 30; ++i) {
        makeFolder(u"d%1"_s.arg(i));
        for (const char *link : {"a", "b"}) {
            if (i + 1 < 30) {
                ASSERT_EQ(::symlink(QByteArray("../d" + QByteArray::number(i + 1)).constData(),
                                    rawPath(u"d%1/%2"_s.arg(i).arg(QLatin1String(link))).constData()),
                          0);
            }
        }
    }
    ASSERT_EQ(::symlink("/sys", rawPath("sys").constData()), 0);
    openWindow();
    EXPECT_EQ(shownChildren("d0"), QStringList({"a", "b"}));
    EXPECT_EQ(tree()->model()->rowCount(nodeAt("d0/a")), 0);
    EXPECT_EQ(shownChildren("d29"), QStringList());
    EXPECT_TRUE(nodeAt("sys").isValid());
}

// A folder deeper than PATH_MAX: a sub-folder made, renamed and removed from the popup; the file manager,
// which would be handed the whole path, is not called, and the error box says why.
TEST_F(FileNamesWindow, FolderDeeperThanPathMax)
{
    makeFolder("");
    const DeepFolder chain(root(), 18);
    const QString deep = chain.relative();
    openWindow();
    // The user drags the splitter to make room for the tree's eighteen levels of indentation.
    QSplitter *splitter = m_form->findChild<QSplitter *>();
    ASSERT_NE(splitter, nullptr);
    m_form->resize(1200, m_form->height());
    splitter->setSizes({700, 500});
    clickNameStart(deep);
    ASSERT_EQ(m_form->currentPath(), root() + deep);
    m_dialogs->script({testsupport::ok("Sub"), testsupport::ok("Sub2")}, {true});
    item("N10")->trigger();
    clickNameStart(deep + "/Sub");
    item("N1")->trigger();
    clickNameStart(deep + "/Sub2");
    item("N6")->trigger();
    clickNameStart(deep);
    item("N18")->trigger();
    // The log holds the hand-offs too: the file manager is never called.
    EXPECT_EQ(m_log, QStringList({"ask 请输入新建子目录名称 | 子目录名称： | ", "message 创建子目录成功",
                                  "ask 修改目录名称 | 目录名称： | Sub", "confirm 确认要删除该目录吗？",
                                  "message 删除目录成功",
                                  "error Cannot open file \"" + root() + deep
                                      + "\". File name too long: other "
                                        "programs cannot open a path longer than 4095 bytes"}));
    EXPECT_FALSE(nodeAt(deep + "/Sub2").isValid());
}

} // namespace
