#include "ui/window/DisplayCheck.h"

#include "support/Printers.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

struct DisplayCase {
    const char *name;
    std::vector<std::pair<const char *, const char *>> variables;
    bool lacksDisplay;
};

class Display : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(Display, IsMissingOnlyWhereTheWindowCouldNotBeShown)
{
    QProcessEnvironment environment;
    for (const auto &[name, value] : GetParam().variables)
        environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    EXPECT_EQ(ui::lacksDisplay(environment), GetParam().lacksDisplay);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, Display,
    ::testing::Values(DisplayCase{"Nothing", {}, true}, DisplayCase{"X11", {{"DISPLAY", ":0"}}, false},
                      DisplayCase{"Wayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, false},
                      DisplayCase{"EmptyDisplay", {{"DISPLAY", ""}}, true},
                      DisplayCase{"XcbAsked", {{"QT_QPA_PLATFORM", "xcb"}}, true},
                      DisplayCase{"WaylandThenXcb", {{"QT_QPA_PLATFORM", "wayland;xcb"}}, true},
                      DisplayCase{"Offscreen", {{"QT_QPA_PLATFORM", "offscreen"}}, false},
                      DisplayCase{"OffscreenWithOptions", {{"QT_QPA_PLATFORM", "offscreen:configfile=/x.json"}}, false},
                      DisplayCase{"XcbThenVnc", {{"QT_QPA_PLATFORM", "xcb;vnc"}}, false}),
    testsupport::RowName());

// Started from a console without a display, the real program says why in one line and fails, instead of
// Qt's abort about platform plugins.
TEST(NoDisplay, TheProgramSaysSoInOneLineAndEndsWithOne)
{
    QTemporaryDir runtime;
    QProcess process;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUILLMERE_EXECUTABLE), {});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(process.readAllStandardError(),
              QByteArray("Quillmere needs a graphical display (DISPLAY or WAYLAND_DISPLAY is not set)\n"));
    EXPECT_EQ(process.readAllStandardOutput(), QByteArray());
}

} // namespace
