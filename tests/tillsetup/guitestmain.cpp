#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

// The configuration window needs a widget application; the tests run on the offscreen platform unless the
// environment names another. Listing the tests (the build does so) makes none: Qt's offscreen
// platform does not free its screen, and the build runs without the leak suppressions.
int main(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QApplication> app;
    if (!listing)
        app = std::make_unique<QApplication>(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
