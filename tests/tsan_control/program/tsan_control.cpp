// A deliberate data race between a QThread's run and the main thread, on a plain int that nothing
// orders. Under ThreadSanitizer with the project's suppressions this must be reported: every
// QThread::run is called from inside Qt Core, so a suppression that matches Qt Core anywhere on a
// stack would hide the races of every thread this system starts with QThread.

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <cstdio>

namespace {

int shared = 0;

class Writer : public QThread
{
protected:
    void run() override { shared = 1; }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Writer writer;
    writer.start();
    shared = 2; // races with the write in run: nothing orders the two
    writer.wait();
    std::printf("shared=%d\n", shared);
    return 0;
}
