#pragma once

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Failures show texts as text and bytes as hexadecimal pairs ("EF BB BF 61"), the way the byte fixtures are
// written. Qt's types live in the global namespace, so GoogleTest finds these through the argument.
void PrintTo(const QString &text, std::ostream *out);
void PrintTo(const QByteArray &bytes, std::ostream *out);

namespace testsupport {

// A row's name made into a test name: anything but a letter or a digit becomes "_" ("open folder" ->
// "open_folder"), so a row can be named in words.
std::string testName(const std::string &name);

// Names the rows of a table after their `name` field. Pass to INSTANTIATE_TEST_SUITE_P.
struct RowName {
    template <typename Row>
    std::string operator()(const testing::TestParamInfo<Row> &info) const
    {
        return testName(std::string(info.param.name));
    }
};

// Prints a row of a table by its name, not its bytes. Rows live in a test's own namespace, so each test
// file brings this in with `using testsupport::PrintTo;` beside its rows.
template <typename Row>
requires requires(const Row &row)
{
    std::string(row.name);
}
void PrintTo(const Row &row, std::ostream *out)
{
    *out << row.name;
}

} // namespace testsupport
