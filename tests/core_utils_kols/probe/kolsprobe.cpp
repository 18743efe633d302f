// Loads the storage library the way the engine does (from the program's folder) and says whether a
// working library was found: "builder" when the library makes builders, "loaded" when it loaded
// without a factory, "failed" otherwise, followed by the log lines.

#include "fakelog.h"
#include "qkolsarchivestoragefactory.h"
#include "qmediaframeallocator.h"

#include <QtCore/QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QMediaFrameAllocator allocator;
    FakeLog log;
    const char* result = "failed";
    {
        QKolsArchiveStorageFactory factory(&allocator, &log);
        if (factory.load()) {
            IfArchiveStorageBuilder* builder = factory.createBuilder();
            result = builder ? "builder" : "loaded";
            if (builder)
                builder->destroy();
        }
    }
    std::printf("%s\n", result);
    for (const FakeLog::Line& line : log.lines())
        std::printf("%s|%s\n", qPrintable(line.source), qPrintable(line.text));
    return 0;
}
