// Threads of this system's own that ran to their end and whose objects are never deleted, in a
// program whose network access manager has started Qt's bearer thread. The private part and the data
// of each are made in Qt's QThread constructor, where the fast unwinder's stack stops, so a line of
// scripts/lsan.supp naming that constructor (or Qt Core) would hide them with Qt's own: they must still
// be reported, with this source on the stack of the thread objects.

#include "deliberateleak.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>

#include <cstdio>

namespace {

// Started, ended and waited for; only the object is kept, and then dropped.
__attribute__((noinline)) void leakAThread()
{
    auto* thread = new QThread;
    thread->start();
    thread->quit();
    if (!thread->wait(QDeadlineTimer(60000)))
        std::printf("the thread did not end\n");
    lsan_control::sink = thread;
    lsan_control::sink = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QNetworkAccessManager network;
    QTimer::singleShot(0, &app, [&app] {
        for (int i = 0; i < 4; ++i)
            leakAThread();
        lsan_control::clobberStack();
        app.quit();
    });
    return app.exec();
}
