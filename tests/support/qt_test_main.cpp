#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

// Widget tests need one QApplication for the whole run, on a 1920 x 1080 screen. A private runtime folder
// keeps Qt quiet and keeps the single-instance lock of one test run away from any other.
int main(int argc, char **argv)
{
    QTemporaryDir runtimeDir;
    qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    // The offscreen platform's own screen is 800 x 600, smaller than the window; tests get a desktop's screen.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUILLMERE_TEST_SCREEN);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
