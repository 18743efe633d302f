// A deliberate leak in this system's own code, made from Qt's event loop (so Qt Core stands on its
// stack, as on most of this system's) in a program that has FFmpeg, and with it SRT, loaded as the
// test programs do. Under the project's leak suppressions it must still be reported: a suppression
// that matched any stack through a library would hide it.

#include "deliberateleak.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include <cstdio>

namespace {

// Called from the lambda of Qt's event loop below, so that this source stands on the leak's stack.
__attribute__((noinline)) void leakOnce() { lsan_control::leakBlock(); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Keeps the FFmpeg libraries needed, so that their dependencies are loaded as in the tests.
    std::printf("libavformat %u\n", avformat_version());
    QTimer::singleShot(0, &app, [&app] {
        for (int i = 0; i < 16; ++i)
            leakOnce();
        lsan_control::clobberStack();
        app.quit();
    });
    return app.exec();
}
