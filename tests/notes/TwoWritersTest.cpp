#include "NoteFixture.h"

#include "notes/AtomicReplace.h"
#include "notes/StagedNote.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>

// Two writes of the same note under way at once, as two copies of the program, or our writer and a sync
// tool's, run them: neither writes into the other's file, and no success is reported for a text that is not
// in the note.
namespace notes::test {
namespace {

const QByteArray Mark("\xEF\xBB\xBF");

struct Writer {
    QByteArray text;
    std::optional<StagedNote> note;
    std::optional<GuardedWrite> outcome;
};

struct Interleaving {
    const char *name;
    const char *steps; // "oA" opens writer A, "wA" hands it its text, "cA" commits it; likewise for B
};

struct GuardCase {
    const char *name;
    bool guarded; // both writers expect the note as it was first read; else each replaces whatever is there
};

void PrintTo(const Interleaving &row, std::ostream *out)
{
    *out << row.name;
}

void PrintTo(const GuardCase &row, std::ostream *out)
{
    *out << row.name;
}

class TwoWriters : public ::testing::TestWithParam<std::tuple<Interleaving, GuardCase>> {
protected:
    NoteFolder m_folder;
};

TEST_P(TwoWriters, EachCommitsItsOwnTextAndNoSuccessIsALie)
{
    const auto &[interleaving, guard] = GetParam();
    const QString path = m_folder.writeFile("note.txt", Mark + "old");
    const FileIdentity seen = FileIdentity::of(path);
    std::array<Writer, 2> writers;
    writers[0].text = QByteArray("the text of A\n").repeated(300);
    writers[1].text = QByteArray("B wrote this\n").repeated(200);
    std::string committed; // the writers in the order they committed

    std::istringstream steps(interleaving.steps);
    for (std::string step; steps >> step;) {
        Writer &writer = writers[step[1] - 'A'];
        if (step[0] == 'o') {
            writer.note.emplace(path, LineBreak::Unix);
        } else if (step[0] == 'w') {
            ASSERT_TRUE(writer.note->append(writer.text.constData(), std::size_t(writer.text.size())));
        } else {
            writer.outcome = writer.note->commit(guard.guarded ? &seen : nullptr);
            committed += step[1];
            if (writer.outcome->written) {
                EXPECT_TRUE(sameBytes(Mark + writer.text, readBytes(path))) << step << " reported a success";
            }
        }
    }

    const Writer &first = writers[committed[0] - 'A'];
    const Writer &second = writers[committed[1] - 'A'];
    EXPECT_EQ(first.outcome->written.errorOr({}), QString());
    if (guard.guarded) {
        EXPECT_EQ(second.outcome->change, OutsideChange::Changed) << "it expected the note the first replaced";
        EXPECT_TRUE(sameBytes(Mark + first.text, readBytes(path)));
    } else {
        EXPECT_EQ(second.outcome->written.errorOr({}), QString());
        EXPECT_TRUE(sameBytes(Mark + second.text, readBytes(path)));
    }
    for (Writer &writer : writers)
        writer.note.reset();
    EXPECT_EQ(m_folder.entries(), QStringList{"note.txt"}) << "no temporary file left";
}

const Interleaving interleavings[] = {
    {"one_after_the_other", "oA wA cA oB wB cB"},
    {"both_open_first_commits_first", "oA oB wA wB cA cB"},
    {"both_open_last_commits_first", "oA oB wA wB cB cA"},
    {"second_opens_after_first_wrote", "oA wA oB cA wB cB"},
    {"second_opens_and_commits_inside_first", "oA wA oB wB cB cA"},
};

const GuardCase guardCases[] = {{"unguarded", false}, {"guarded", true}};

INSTANTIATE_TEST_SUITE_P(Table, TwoWriters,
                         ::testing::Combine(::testing::ValuesIn(interleavings), ::testing::ValuesIn(guardCases)),
                         [](const auto &row) {
                             return std::string(std::get<0>(row.param).name) + "_" + std::get<1>(row.param).name;
                         });

// The second writer's whole commit lands between the first's comparison and its replace: the first must not
// overwrite it.
TEST(TwoWriters, ASecondCommitBetweenTheCheckAndTheReplaceStaysAndTheFirstReportsTheChange)
{
    const NoteFolder folder;
    const QString path = folder.writeFile("note.txt", Mark + "old");
    const FileIdentity seen = FileIdentity::of(path);
    GuardedWrite firstOutcome;
    GuardedWrite secondOutcome;
    {
        StagedNote first(path, LineBreak::Unix);
        ASSERT_TRUE(first.append("first", 5));
        StagedNote second(path, LineBreak::Unix);
        ASSERT_TRUE(second.append("second", 6));
        const AtMoment between(AtomicReplace::Moment::AfterCheck, [&] { secondOutcome = second.commit(&seen); });

        firstOutcome = first.commit(&seen);
    }

    EXPECT_EQ(secondOutcome.written.errorOr({}), QString());
    EXPECT_EQ(firstOutcome.change, OutsideChange::Changed);
    EXPECT_EQ(readBytes(path), Mark + "second");
    EXPECT_EQ(folder.entries(), QStringList{"note.txt"}) << "no temporary file left";
}

// Right after the first writer's exchange its old note waits, unlocked, under the first's temporary name. A
// second write starting then must not take it for a leftover and claim that name: the first would see a
// stranger come out of the exchange and swap it into the note.
TEST(TwoWriters, ASecondWriteStartingRightAfterTheExchangeLeavesTheFirstsOldNoteAlone)
{
    const NoteFolder folder;
    const QString path = folder.writeFile("note.txt", Mark + "old");
    const FileIdentity seen = FileIdentity::of(path);
    std::optional<StagedNote> second;
    GuardedWrite firstOutcome;
    {
        StagedNote first(path, LineBreak::Unix);
        ASSERT_TRUE(first.append("first", 5));
        const AtMoment afterReplace(AtomicReplace::Moment::AfterReplace,
                                    [&] { second.emplace(path, LineBreak::Unix); });

        firstOutcome = first.commit(&seen);
    }

    ASSERT_EQ(firstOutcome.written.errorOr({}), QString());
    EXPECT_EQ(readBytes(path), Mark + "first");
    ASSERT_TRUE(second.has_value());
    ASSERT_TRUE(second->append("second", 6));
    EXPECT_EQ(second->commit(&*firstOutcome.written).written.errorOr({}), QString());
    EXPECT_EQ(readBytes(path), Mark + "second");
    second.reset();
    EXPECT_EQ(folder.entries(), QStringList{"note.txt"}) << "no temporary file left";
}

} // namespace
} // namespace notes::test
