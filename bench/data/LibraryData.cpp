#include "bench/data/LibraryData.h"

#include "bench/data/BenchData.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <random>
#include <string>

namespace bench {
namespace {

constexpr int FoldersPerFolder = 6;

// How deep the folders nest and how many notes each holds.
struct Shape {
    int depth;
    int notesPerFolder;
};
constexpr Shape Usual{4, 64};        // 6 + 36 + 216 + 1,296 folders on four levels, about 99,500 notes in all
constexpr Shape Huge{5, 107};        // 7,776 more folders on a fifth level, about 998,000 notes in all
constexpr int AttachmentEvery = 220; // about 450 attachment folders, every other one empty
constexpr int PageFilesEvery = 30;   // a "_files" folder in one folder of 30

constexpr std::array<const char *, 8> NoteWords{"plan", "会议记录", "Draft", "待办", "report", "笔记 ", "Idea", "日志"};
constexpr std::array<const char *, 6> FolderWords{"项目", "Archive", "客户", "work", "资料", "Travel"};

class Writer {
public:
    Writer(QString root, Shape shape)
        : m_root(std::move(root))
        , m_shape(shape)
    {}

    void writeLibrary()
    {
        writeFolder(m_root, 1);
        writeNotes(m_root + "_bak/", 500); // the backup folder, skipped by the scan
        writeFile(m_root + ".sync-state", "hidden");
    }

private:
    void writeFolder(const QString &folder, int depth)
    {
        QDir().mkpath(folder);
        writeNotes(folder, m_shape.notesPerFolder);
        if (++m_folders % PageFilesEvery == 0)
            writeNotes(folder + "Saved page_files/", 5);
        if (depth > m_shape.depth)
            return;
        for (int i = 0; i < FoldersPerFolder; ++i) {
            const QString name =
                QString::fromUtf8(FolderWords[m_random() % FolderWords.size()]) + u' ' + QString::number(i + 1);
            writeFolder(folder + name + u'/', depth + 1);
        }
    }

    void writeNotes(const QString &folder, int count)
    {
        QDir().mkpath(folder);
        for (int i = 0; i < count; ++i) {
            const QString stem = QString::fromUtf8(NoteWords[m_random() % NoteWords.size()])
                                 + QString::number(m_random() % 100000).rightJustified(5, u'0') + u'-'
                                 + QString::number(i);
            writeFile(folder + stem + ".txt", "\xEF\xBB\xBF" + stem.toStdString() + "\r\n");
            if (++m_notes % AttachmentEvery == 0)
                writeAttachments(folder + stem + "_Attachments/");
        }
    }

    void writeAttachments(const QString &folder)
    {
        QDir().mkpath(folder);
        if (m_notes % (2 * AttachmentEvery) == 0)
            writeFile(folder + "scan.png", "png");
    }

    static void writeFile(const QString &path, const std::string &bytes)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool written = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        if (fd < 0 || ::close(fd) != 0 || !written)
            qFatal("Cannot write %s", qPrintable(path)); // a library with holes measures something else
    }

    QString m_root;
    Shape m_shape;
    std::minstd_rand m_random{20240229}; // the engine's sequence is fixed by the standard
    int m_folders = 0;
    int m_notes = 0;
};

} // namespace

QString benchLibraryRoot()
{
    return generatedLibrary(QStringLiteral("library"), [](const QString &root) { Writer(root, Usual).writeLibrary(); });
}

QString hugeLibraryRoot()
{
    return generatedLibrary(QStringLiteral("library-huge"),
                            [](const QString &root) { Writer(root, Huge).writeLibrary(); });
}

bool hugeLibraryWanted()
{
    return qEnvironmentVariableIntValue("QUILLMERE_BENCH_HUGE_LIBRARY") != 0;
}

} // namespace bench
