#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HUX_TEST_LSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define HUX_TEST_LSAN 1
#endif
#ifdef HUX_TEST_LSAN
#include <sanitizer/lsan_interface.h>
#endif

// The GUI frame needs a widget application; the tests run on the offscreen platform unless the
// environment names another. Qt's offscreen platform never frees the screen it makes while the
// application is made: what that construction allocates is left out of the leak check, so that the
// check at exit finds nothing and has no stack to look up (which took half a second a test program).
// Listing the tests (the build does so) makes no application.
int main(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QApplication> app;
    if (!listing) {
#ifdef HUX_TEST_LSAN
        __lsan_disable();
#endif
        app = std::make_unique<QApplication>(argc, argv);
#ifdef HUX_TEST_LSAN
        __lsan_enable();
#endif
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
