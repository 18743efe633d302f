// A host program that loads the archive library by name and records through its storage, for tests
// that need a second process holding an archive or a recording process to kill. Commands:
//   <lib> hold <folder> <readOnly> <check>   opens the storage, prints "open <status>" and "ready",
//                                           then waits to be killed
//   <lib> record <folder> <channels> <frames> <asyncMode> [<paceUs> [<word>...]]
//                                           opens for writing with the check, prints "open <status>"
//                                           and "ready", then writes <frames> frames per channel
//                                           (25 per second of archive time, a key picture every
//                                           25th; the payload starts with the channel and the
//                                           sequence number), waits until the storage has written
//                                           them all ("unwritten <frames>" and exit 6 when it has
//                                           not within 5 minutes), closes and prints "close <status>";
//                                           words: "progress": each progress report of the open's
//                                           repair prints "progress <count>"; "sent": "sent <i>"
//                                           once frame i of every channel was handed over;
//                                           "quiet": after the last frame prints "quiet" and waits
//                                           to be killed, the storage left open; "first=<c>": the
//                                           channels start at number c; "gap=<s>": the frames are
//                                           <s> seconds apart, each a key picture, the last one at
//                                           the local now (with 60 or more, one file per frame)
// kols.ini beside the program gives REC_ASYNC_MODE; the caller writes it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <thread>
#include <unistd.h>

#include <strongbox/strongbox.h>

#include "clock.h"
#include "fakestrongboxhost.h"

namespace {

// How long a recording may take to reach its files after its last frame was handed over.
constexpr int UnwrittenWaitMs = 300000;

IArchiveStorage* createStorage(const char* lib, IFrameAllocator* allocator)
{
    void* handle = dlopen(lib, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    auto entry = reinterpret_cast<IDllBase* (*)()>(dlsym(handle, "GetDllIfBase"));
    if (!entry)
        return nullptr;
    IDllBase* base = entry();
    base->Initialize();
    auto* factory = static_cast<IArchiveFactory*>(base->GetInterface(strongbox::IID_IArchiveFactory));
    return factory ? static_cast<IArchiveStorage*>(factory->Create(IArchiveFactory::ArchiveStorage, allocator))
                   : nullptr;
}

void say(const char* format, int value)
{
    std::printf(format, value);
    std::fflush(stdout);
}

class PrintedProgress final : public IProgressCallback {
public:
    HRESULT QueryInterface(const GUID&, void** out) noexcept override
    {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() noexcept override { return 1; }
    uint32_t Release() noexcept override { return 1; }
    int32_t Progress(int32_t, int64_t current, int64_t, int64_t) noexcept override
    {
        say("progress %d\n", int(current));
        return 1;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    FakeSbFrameAllocator allocator;
    FakeSbLog log;
    IArchiveStorage* storage = createStorage(argv[1], &allocator);
    if (!storage)
        return 3;
    std::string cmd = argv[2];
    const char* folder = argv[3];
    if (cmd == "hold" && argc > 5) {
        say("open %d\n", storage->Open(folder, std::atoi(argv[4]), std::atoi(argv[5]), 0, nullptr, &log, 0));
        say("ready\n", 0);
        for (;;)
            pause();
    }
    if (cmd == "record" && argc > 6) {
        int channels = std::atoi(argv[4]);
        int frames = std::atoi(argv[5]);
        int pace = argc > 7 ? std::atoi(argv[7]) : 0;
        PrintedProgress printed;
        bool progress = false, sent = false, quiet = false;
        int first = 0;
        int64_t gap = 0;
        for (int a = 8; a < argc; ++a) {
            progress = progress || std::strcmp(argv[a], "progress") == 0;
            sent = sent || std::strcmp(argv[a], "sent") == 0;
            quiet = quiet || std::strcmp(argv[a], "quiet") == 0;
            if (std::strncmp(argv[a], "first=", 6) == 0)
                first = std::atoi(argv[a] + 6);
            if (std::strncmp(argv[a], "gap=", 4) == 0)
                gap = std::atoi(argv[a] + 4);
        }
        int status = storage->Open(folder, 0, 1, 0, progress ? &printed : nullptr, &log, 0);
        say("open %d\n", status);
        if (status != 0)
            return 4;
        say("ready\n", 0);
        // Archive time starts at the local now, so that the manager's retention leaves it alone.
        const int64_t step = gap > 0 ? gap * 10000000 : 400000;
        const int64_t start = archiveos::clock().nowLocalFileTime() / 10000000 * 10000000
            - (gap > 0 ? int64_t(frames - 1) * step : 0);
        for (int i = 0; i < frames; ++i) {
            for (int c = first; c < first + channels; ++c) {
                IArchiveWriter* w = storage->Channel(c)->Writer();
                auto* f = static_cast<FakeSbFrame*>(allocator.Allocate(1000 + (i % 7) * 100));
                f->meta.frameType = i % 25 == 0 || gap > 0 ? strongbox::FrameKey : strongbox::FramePredicted;
                f->meta.time = start + int64_t(i) * step;
                f->meta.width = 1920;
                f->meta.height = 1088;
                f->meta.codec = 5;
                for (size_t k = 0; k < f->data.size(); ++k)
                    f->data[k] = uint8_t(k * 13 + i);
                std::memcpy(f->data.data(), &c, 4);
                std::memcpy(f->data.data() + 4, &i, 4);
                // A refused frame is lost (the writer then waits for a key picture): say so and stop,
                // so that a test sees a gap it did not cause as what it is.
                if (w->Write(f) == 0) {
                    std::printf("refused %d %d\n", c, i);
                    std::fflush(stdout);
                    return 5;
                }
                f->Release();
            }
            if (sent)
                say("sent %d\n", i);
            if (pace > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(pace));
        }
        if (quiet) {
            say("quiet\n", 0);
            for (;;)
                pause();
        }
        // The close writes what is still queued for a bounded time only and drops the rest: on a
        // loaded machine the writer thread may be far behind. A recording is whole once the writer
        // thread has released every frame handed over; one that is not within the wait says so.
        for (int waited = 0; allocator.FramesInUse() > 0; waited += 10) {
            if (waited >= UnwrittenWaitMs) {
                say("unwritten %d\n", allocator.FramesInUse());
                return 6;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        say("close %d\n", storage->Close());
        storage->Release();
        return 0;
    }
    return 2;
}
