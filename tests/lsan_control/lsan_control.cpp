// A deliberate leak in this system's own code, made from Qt's event loop (so Qt Core stands on its
// stack, as on most of this system's) in a program that has FFmpeg, and with it SRT, loaded as the
// test programs do. Under the project's leak suppressions it must still be reported: a suppression
// that matched any stack through a library would hide it.

extern "C" {
#include <libavformat/avformat.h>
}

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void* volatile sink = nullptr;

__attribute__((noinline)) void leakOnce()
{
    char* block = static_cast<char*>(std::malloc(64));
    std::memset(block, 1, 64);
    sink = block;
    sink = nullptr; // the only pointer to the block is gone
}

// Overwrites the stack below the caller, where a copy of the pointer may still stand.
__attribute__((noinline)) void clobberStack()
{
    volatile char pad[16384];
    for (int i = 0; i < int(sizeof pad); ++i)
        pad[i] = 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Keeps the FFmpeg libraries needed, so that their dependencies are loaded as in the tests.
    std::printf("libavformat %u\n", avformat_version());
    QTimer::singleShot(0, &app, [&app] {
        for (int i = 0; i < 16; ++i)
            leakOnce();
        clobberStack();
        app.quit();
    });
    return app.exec();
}
