#include "library/FullTextSearch.h"
#include "library/LibraryScan.h"
#include "notes/NoteReader.h"
#include "notes/Utf8.h"
#include "support/Printers.h"

#include "support/LibraryFixture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

using namespace library;

namespace {

using testsupport::PrintTo;

const QByteArray Mark = "\xEF\xBB\xBF";

// A row as "path:line:column: before[match]after", so a wrong search shows everything it found.
QString describe(const NoteMatches &note, const LineMatch &line)
{
    QString excerpt = line.excerpt;
    excerpt.insert(line.excerptMatch + line.excerptMatchLength, u']');
    excerpt.insert(line.excerptMatch, u'[');
    return QStringLiteral("%1:%2:%3: %4").arg(note.relativePath).arg(line.line).arg(line.column).arg(excerpt);
}

struct Found {
    QStringList rows;
    std::vector<SearchBatch> batches;
    SearchCounts counts;
    bool completed = false;
};

Found search(const QString &root, const QString &query, const SearchLimits &limits = {})
{
    Found found;
    const std::atomic<bool> cancelled{false};
    found.completed = searchLibrary(
        root, LiteralQuery(query), cancelled,
        [&](SearchBatch &&batch) {
            for (const NoteMatches &note : batch.notes)
                for (const LineMatch &line : note.lines)
                    found.rows << describe(note, line);
            found.counts = batch.counts;
            found.batches.push_back(std::move(batch));
        },
        limits);
    return found;
}

struct LibraryRow {
    const char *name;
    std::vector<std::pair<QString, QByteArray>> notes;
    QString query;
    QStringList rows;
    std::int64_t matchingNotes;
    std::int64_t unreadable;
};

class SearchLibraryTable : public ::testing::TestWithParam<LibraryRow> {};

TEST_P(SearchLibraryTable, FindsTheLinesThatHoldTheQuery)
{
    const LibraryRow &row = GetParam();
    LibraryFixture lib;
    for (const auto &[path, bytes] : row.notes)
        lib.file(path, bytes);
    const Found found = search(lib.root(), row.query);
    EXPECT_TRUE(found.completed);
    EXPECT_EQ(found.rows, row.rows);
    EXPECT_EQ(found.counts.matchingLines, row.rows.size());
    EXPECT_EQ(found.counts.matchingNotes, row.matchingNotes);
    EXPECT_EQ(found.counts.unreadableNotes, row.unreadable);
    EXPECT_TRUE(found.counts.complete);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, SearchLibraryTable,
    ::testing::Values(
        LibraryRow{"latin_letters_in_any_case",
                   {{"a.txt", Mark + "Hello World\r\nsay HELLO twice: hello\r\nhelo\r\n"}},
                   "hElLo",
                   {"a.txt:1:0: [Hello] World", "a.txt:2:4: say [HELLO] twice: hello"},
                   1,
                   0},
        LibraryRow{"cjk_as_typed",
                   {{"会议.txt", Mark + "周一 会议记录\r\n会 议记录\r\n记录会议记录"}},
                   "会议记录",
                   {"会议.txt:1:7: 周一 [会议记录]", "会议.txt:3:6: 记录[会议记录]"},
                   1,
                   0},
        LibraryRow{"other_letters_keep_their_case",
                   {{"a.txt", Mark + "Ärger\närger\nÉté été\n"}},
                   "ärger",
                   {"a.txt:2:0: [ärger]"},
                   1,
                   0},
        LibraryRow{"match_right_after_the_mark",
                   {{"a.txt", Mark + "target first"}, {"b.txt", "target without a mark"}},
                   "target",
                   {"a.txt:1:0: [target] first", "b.txt:1:0: [target] without a mark"},
                   2,
                   0},
        LibraryRow{"the_mark_is_not_text", {{"a.txt", Mark + "target"}}, QStringLiteral("\uFEFFtarget"), {}, 0, 0},
        LibraryRow{"a_second_mark_is_text",
                   {{"a.txt", Mark + Mark + "target"}},
                   QStringLiteral("\uFEFFtarget"),
                   {QStringLiteral("a.txt:1:0: [\uFEFFtarget]")},
                   1,
                   0},
        LibraryRow{
            "lf_breaks", {{"a.txt", Mark + "one\ntwo\nthe target\n"}}, "target", {"a.txt:3:4: the [target]"}, 1, 0},
        LibraryRow{"cr_lf_breaks",
                   {{"a.txt", Mark + "one\r\ntwo\r\nthe target\r\n"}},
                   "target",
                   {"a.txt:3:4: the [target]"},
                   1,
                   0},
        LibraryRow{
            "cr_breaks", {{"a.txt", Mark + "one\rtwo\rthe target\r"}}, "target", {"a.txt:3:4: the [target]"}, 1, 0},
        LibraryRow{"line_separator_breaks",
                   {{"a.txt", Mark + "one\xE2\x80\xA8two\xE2\x80\xA8the target"}},
                   "target",
                   {"a.txt:3:4: the [target]"},
                   1,
                   0},
        LibraryRow{
            "empty_lines_count", {{"a.txt", Mark + "\r\n\r\n\r\ntarget"}}, "target", {"a.txt:4:0: [target]"}, 1, 0},
        LibraryRow{"last_line_without_a_break",
                   {{"a.txt", Mark + "first\r\nlast target"}},
                   "target",
                   {"a.txt:2:5: last [target]"},
                   1,
                   0},
        LibraryRow{"a_note_that_fails_to_read_is_counted_not_shown",
                   {{"bad.txt", Mark + "target \xFF\xFE"}, {"good.txt", Mark + "target"}},
                   "target",
                   {"good.txt:1:0: [target]"},
                   1,
                   1},
        LibraryRow{"gb18030_note_gives_columns_in_its_decoded_text",
                   {{"旧.txt", "\xBB\xE1\xD2\xE9\r\n\xD6\xD0\xCE\xC4 Target\r\n"}},
                   "target",
                   {"旧.txt:2:7: 中文 [Target]"},
                   1,
                   0},
        LibraryRow{"gb18030_note_matches_a_chinese_query",
                   {{"旧.txt", "\xD6\xD0\xCE\xC4\xBB\xE1\xD2\xE9\r\n\xBB\xE1\xD2\xE9"}},
                   "会议",
                   {"旧.txt:1:6: 中文[会议]", "旧.txt:2:0: [会议]"},
                   1,
                   0},
        LibraryRow{"skipped_folders_and_files",
                   {{"_bak/a.txt", "target"},
                    {"Old_bak/a.txt", "target"},
                    {"page_files/a.txt", "target"},
                    {".git/a.txt", "target"},
                    {".a.txt", "target"},
                    {"B.TXT", "target"},
                    {"c.md", "target"},
                    {"Work/Sub_bak/a.txt", "target"},
                    {"Old_BAK/a.txt", "target"},
                    {"Work/a.txt", "target"}},
                   "target",
                   {"Old_BAK/a.txt:1:0: [target]", "Work/a.txt:1:0: [target]"},
                   2,
                   0},
        LibraryRow{"nothing_matches", {{"a.txt", Mark + "no such word here"}}, "absent", {}, 0, 0},
        LibraryRow{"a_query_longer_than_the_note", {{"a.txt", Mark + "tar"}}, "target", {}, 0, 0},
        LibraryRow{"the_empty_query_finds_nothing", {{"a.txt", Mark + "anything"}}, "", {}, 0, 0},
        LibraryRow{"a_match_never_spans_a_break", {{"a.txt", Mark + "tar\r\nget"}}, "tar get", {}, 0, 0}),
    testsupport::RowName());

TEST(SearchLibrary, UnreadableNotesAreCounted)
{
    LibraryFixture lib;
    lib.file("a.txt", "target");
    lib.link("dangling.txt", "nowhere.txt");
    lib.folder("folder.txt");
    const Found found = search(lib.root(), "target");
    EXPECT_EQ(found.rows, QStringList({"a.txt:1:0: [target]"}));
    EXPECT_EQ(found.counts.notesSearched, 2);
    EXPECT_EQ(found.counts.unreadableNotes, 1);
}

TEST(SearchLibrary, NotesStreamInTheTreesPreOrder)
{
    LibraryFixture lib;
    for (const char *path : {"b.txt", "A/c.txt", "A/B/d.txt", "a.txt", "C.txt", "A/B/D/e.txt", "a0.txt"})
        lib.file(path, Mark + "target");
    QStringList treeOrder;
    const LibraryTree tree = buildLibraryTree(lib.root());
    for (NodeIndex node = 0; node < tree.size(); ++node)
        if (tree.kind(node) == NodeKind::Note)
            treeOrder << tree.relativePath(node) + ":1:0: [target]";

    const Found found = search(lib.root(), "target");
    EXPECT_EQ(found.rows, treeOrder);
    EXPECT_EQ(found.rows, QStringList({"A/B/D/e.txt:1:0: [target]", "A/B/d.txt:1:0: [target]", "A/c.txt:1:0: [target]",
                                       "a.txt:1:0: [target]", "a0.txt:1:0: [target]", "b.txt:1:0: [target]",
                                       "C.txt:1:0: [target]"}));
}

TEST(SearchLibrary, TheFirstMatchIsHandedOverAtOnce)
{
    LibraryFixture lib;
    lib.file("a.txt", "target");
    lib.file("b.txt", "nothing");
    lib.file("c.txt", "target");
    SearchLimits limits;
    limits.batchIntervalMs = 3600 * 1000;
    const Found found = search(lib.root(), "target", limits);
    ASSERT_EQ(found.batches.size(), 2u);
    ASSERT_EQ(found.batches[0].notes.size(), 1u);
    EXPECT_EQ(found.batches[0].notes[0].relativePath, "a.txt");
    EXPECT_FALSE(found.batches[0].counts.complete);
    ASSERT_EQ(found.batches[1].notes.size(), 1u);
    EXPECT_EQ(found.batches[1].notes[0].relativePath, "c.txt");
    EXPECT_TRUE(found.batches[1].counts.complete);
    EXPECT_EQ(found.batches[1].counts.notesSearched, 3);
}

TEST(SearchLibrary, RowsBeyondTheLimitAreCountedNotKept)
{
    LibraryFixture lib;
    lib.file("a.txt", "target 1\ntarget 2\n");
    lib.file("b.txt", "target 3\n");
    SearchLimits limits;
    limits.shownLines = 2;
    const Found found = search(lib.root(), "target", limits);
    EXPECT_EQ(found.rows, QStringList({"a.txt:1:0: [target] 1", "a.txt:2:0: [target] 2"}));
    EXPECT_EQ(found.counts.matchingLines, 3);
    EXPECT_EQ(found.counts.matchingNotes, 2);
    EXPECT_EQ(found.counts.shownLines, 2);
}

TEST(SearchLibrary, StopsBetweenNotesOnceCancelled)
{
    LibraryFixture lib;
    for (const char *path : {"a.txt", "b.txt", "c.txt"})
        lib.file(path, "target");
    std::atomic<bool> cancelled{false};
    QStringList delivered;
    const bool completed = searchLibrary(lib.root(), LiteralQuery(u"target"), cancelled, [&](SearchBatch &&batch) {
        for (const NoteMatches &note : batch.notes)
            delivered << note.relativePath;
        cancelled = true;
    });
    EXPECT_FALSE(completed);
    EXPECT_EQ(delivered, QStringList({"a.txt"}));
}

TEST(SearchLibrary, AMissingLibraryFindsNothing)
{
    LibraryFixture lib;
    const Found found = search(lib.path("missing/"), "target");
    EXPECT_TRUE(found.completed);
    EXPECT_TRUE(found.rows.isEmpty());
    EXPECT_EQ(found.counts.notesSearched, 0);
}

} // namespace

namespace {

// The reader hands a note over in pieces of this many bytes of the file (the mark included).
constexpr qsizetype Piece = static_cast<qsizetype>(notes::ReadChunkSize);

// bytes, then lines of "a" up to offset (the last one cut short where it must), then tail.
QByteArray at(const QByteArray &bytes, qsizetype offset, const QByteArray &tail)
{
    QByteArray note = bytes;
    while (note.size() < offset)
        note += (note.size() % 100 == 99 ? '\n' : 'a');
    return note + tail;
}

struct CountRow {
    const char *name;
    QByteArray fileName;
    QByteArray bytes;
    const char *query;
    std::int64_t grepCount; // what grep -c -F gives for the note
    std::int64_t unreadable;
};

void PrintTo(const CountRow &row, std::ostream *out)
{
    *out << row.name;
}

class CountsAsGrep : public ::testing::TestWithParam<CountRow> {};

TEST_P(CountsAsGrep, CountsTheMatchingLinesAsGrepDoes)
{
    const CountRow &row = GetParam();
    LibraryFixture lib;
    QFile note(QFile::decodeName(QFile::encodeName(lib.root()) + row.fileName));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    ASSERT_EQ(note.write(row.bytes), row.bytes.size());
    note.close();

    const Found found = search(lib.root(), QString::fromUtf8(row.query));
    EXPECT_EQ(found.counts.matchingLines, row.grepCount);
    EXPECT_EQ(found.counts.shownLines, row.grepCount);
    EXPECT_EQ(found.counts.matchingNotes, row.grepCount > 0 ? 1 : 0);
    EXPECT_EQ(found.counts.unreadableNotes, row.unreadable);
    EXPECT_EQ(found.counts.notesSearched, 1);
}

// Notes whose figures were checked against grep -c -F (for a GB18030 note, on its text decoded by iconv, as
// the editor shows it decoded).
INSTANTIATE_TEST_SUITE_P(
    TrickyNotes, CountsAsGrep,
    ::testing::Values(
        CountRow{"match_cut_by_the_read_piece", "a.txt", at(Mark, Piece - 3, "target\r\nx target"), "target", 2, 0},
        CountRow{"match_ending_the_read_piece", "a.txt", at(Mark, Piece - 6, "target\r\ntarget"), "target", 2, 0},
        CountRow{"match_starting_the_next_piece", "a.txt", at(Mark, Piece, "target\r\n"), "target", 1, 0},
        CountRow{"cr_lf_cut_by_the_read_piece", "a.txt", at(Mark, Piece - 7, "target\r\ntarget"), "target", 2, 0},
        CountRow{"cjk_character_cut_by_the_read_piece", "a.txt", at(Mark, Piece - 2, "会议记录\r\n会议"), "会议", 2, 0},
        CountRow{"several_matches_on_one_line", "a.txt", Mark + "target target\r\ntarget", "target", 2, 0},
        CountRow{"match_at_the_very_end_without_a_break", "a.txt", Mark + "one\r\ntwo target", "target", 1, 0},
        CountRow{"the_note_is_the_match", "a.txt", "target", "target", 1, 0},
        CountRow{"matches_in_a_note_of_empty_lines", "a.txt", Mark + "\r\n\r\ntarget\r\n\r\n", "target", 1, 0},
        CountRow{"gb18030_note_as_the_editor_takes_it", "a.txt", "\xD6\xD0\xCE\xC4 target\r\n", "target", 1, 0},
        CountRow{"gb18030_character_cut_by_the_read_piece", "a.txt",
                 at(QByteArray(), Piece - 1, "\xBB\xE1\xD2\xE9 x\r\n\xBB\xE1\xD2\xE9"), "会议", 2, 0},
        CountRow{"gb18030_after_a_first_piece_that_is_utf8", "a.txt",
                 at("target\n", Piece + 10, "\n\xD6\xD0\xCE\xC4 target\n"), "target", 2, 0},
        CountRow{"gb18030_note_whose_name_is_not_utf8", "\xFF\xFE old.txt", "\xD6\xD0\xCE\xC4 target\r\n", "target", 1,
                 0},
        CountRow{"neither_utf8_nor_gb18030", "a.txt", "target \xFF\r\n", "target", 0, 1},
        CountRow{"gb18030_holding_a_control_character", "a.txt", "target \xD6\xD0\x01\r\n", "target", 0, 1},
        CountRow{"utf8_mark_then_gb18030", "a.txt", Mark + "target \xD6\xD0\r\n", "target", 0, 1},
        CountRow{"name_that_is_not_utf8", "\xFF\xFE note.txt", Mark + "target\r\n", "target", 1, 0}),
    [](const ::testing::TestParamInfo<CountRow> &row) { return row.param.name; });

// More notes than the readers hold at once, each with more rows than the limit leaves: the rows still come
// in the tree's order, and exactly as many as the limit, whichever note was read first.
TEST(SearchLibrary, ManyNotesKeepTheirOrderAndTheRowLimit)
{
    LibraryFixture lib;
    constexpr int Notes = 1500;
    QStringList expected;
    for (int i = 0; i < Notes; ++i) {
        const QString name = QStringLiteral("%1/%2.txt").arg(i / 100, 2, 10, QChar(u'0')).arg(i, 4, 10, QChar(u'0'));
        lib.file(name, Mark + "target\r\ntarget\r\n");
        expected << name + ":1:0: [target]" << name + ":2:0: [target]";
    }
    SearchLimits limits;
    limits.shownLines = 2001;
    limits.batchIntervalMs = 0;
    const Found found = search(lib.root(), "target", limits);
    EXPECT_EQ(found.rows, expected.mid(0, 2001));
    EXPECT_EQ(found.counts.matchingLines, 2 * Notes);
    EXPECT_EQ(found.counts.matchingNotes, Notes);
    EXPECT_EQ(found.counts.shownLines, 2001);
}

// Each folder's descriptor stays open until its notes are read. A library of one note per folder must not
// run the search out of descriptors (here a limit of 400, below the usual 1,024), which would count its
// notes unreadable and could starve the writer of the note being typed into.
TEST(SearchLibrary, ALibraryOfManyFoldersDoesNotRunOutOfDescriptors)
{
    LibraryFixture lib;
    constexpr int Folders = 3000;
    for (int i = 0; i < Folders; ++i)
        lib.file(QStringLiteral("f%1/n.txt").arg(i, 4, 10, QChar(u'0')), Mark + "target\n");
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit lowered = before;
    lowered.rlim_cur = 400;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);

    const Found found = search(lib.root(), "target");

    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
    EXPECT_EQ(found.counts.unreadableNotes, 0);
    EXPECT_EQ(found.counts.matchingNotes, Folders);
}

} // namespace
