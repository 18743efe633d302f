#include "xvfbserver.h"

#include <QtCore/QProcessEnvironment>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <dlfcn.h>
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#endif
#endif
#include <unistd.h>

#include <cstring>
#include <memory>

// The web engine leaves threads running at exit whose dynamic TLS lists point into unloaded
// libraries; the leak checker's scan of those lists crashes. Thread-local roots are not scanned
// (the environment's options still apply on top of this).
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }

namespace {
bool g_listing = false;
}

// Listing the tests starts nothing of ours; the build runs it without the leak suppressions.
extern "C" int __lsan_is_turned_off() { return g_listing ? 1 : 0; }

// The web engine draws with OpenGL: the tests run on an X server of their own (Xvfb, Mesa) rather
// than the offscreen platform. Listing the tests (the build does so) starts nothing.
int main(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    g_listing = listing;
    std::unique_ptr<XvfbServer> xvfb;
    std::unique_ptr<QApplication> app;
    if (!listing) {
        xvfb = std::make_unique<XvfbServer>();
        if (xvfb->display().isEmpty()) {
            fprintf(stderr, "Xvfb could not be started\n");
            return 1;
        }
        const QProcessEnvironment env = xvfb->environment();
        for (const QString& key : { QStringLiteral("DISPLAY"), QStringLiteral("DBUS_SESSION_BUS_ADDRESS") })
            qputenv(key.toLatin1().constData(), env.value(key).toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        qunsetenv("QT_XCB_GL_INTEGRATION");
        // Chromium refuses its sandbox to root; the program keeps it, only these tests (run as
        // root) go without.
        if (geteuid() == 0)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        // Mesa's libraries are unloaded at exit, before the leak checker runs, which then cannot
        // name what they keep; kept loaded, their allocations carry their names (suppressed).
        for (const char* library : { "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so" })
            dlopen(library, RTLD_NOW | RTLD_NODELETE);
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        app = std::make_unique<QApplication>(argc, argv);
    }
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    app.reset();
    xvfb.reset();
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    // The leak check runs here, once everything of ours is gone, rather than at the exit: Qt's D-Bus
    // thread ends while the global objects are destroyed, and its thread data is then held only by
    // that thread's thread-local storage, which this program does not scan (above).
    __lsan_do_leak_check();
#endif
#endif
    return result;
}
