// Recording through the storage: 64 unthrottled streams into a growing and into a preallocated
// location, timed from the first frame to the end of Close (every frame on disk); 256 streams paced
// at 4 Mbit/s with the process's CPU time; reading a recording back through the merging readers,
// and seeks at random times. The folder comes from SB_BENCH_DIR (the script beside this file
// points it at the build folder's disk); fio and dd run there as anchors, on the same files.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <strongbox/sbhost.h>

#include "files.h"
#include "location/carchlocation.h"
#include "media/sblayout.h"
#include "storage/cimplarchivestorage.h"

using namespace strongbox;

namespace {

constexpr int32_t Streams = 64;
constexpr int32_t FrameBytes = 20000; // a 4 Mbit/s stream at 25 frames per second
// SB_BENCH_MB sets the amount per iteration (1024 MiB by default).
int64_t totalBytes()
{
    const char* env = std::getenv("SB_BENCH_MB");
    int64_t mb = env && *env ? std::atoll(env) : 1024;
    return (mb > 0 ? mb : 1024) << 20;
}

class BenchMeta final : public IFrameMeta {
public:
    HRESULT QueryInterface(const GUID&, void**) noexcept override { return E_NOINTERFACE; }
    uint32_t AddRef() noexcept override { return 1; }
    uint32_t Release() noexcept override { return 1; }
    void SetWidth(int32_t) noexcept override {}
    void SetHeight(int32_t) noexcept override {}
    void SetFieldA(int32_t v) noexcept override { fieldA = v; }
    void SetTime(int64_t v) noexcept override { time = v; }
    void SetType(int32_t, int32_t t) noexcept override { type = t; }
    void SetMarker(int32_t v) noexcept override { marker = v ? 1 : 0; }
    void SetFlags(int32_t v) noexcept override { flags = v & 0xFF; }
    void SetFieldB(int32_t) noexcept override {}
    void SetFieldC(int32_t) noexcept override {}
    void SetMetaItems(const uint8_t*, int32_t) noexcept override {}
    const uint8_t* MetaItems() noexcept override { return nullptr; }
    int32_t MetaItemsSize() noexcept override { return 0; }
    int64_t Time() noexcept override { return time; }
    int32_t FieldA() noexcept override { return fieldA; }
    int32_t Codec() noexcept override { return 5; }
    int32_t FrameType() noexcept override { return type; }
    int32_t Width() noexcept override { return 1920; }
    int32_t Height() noexcept override { return 1080; }
    int32_t Marker() noexcept override { return marker; }
    int32_t Flags() noexcept override { return flags; }
    int32_t FieldB() noexcept override { return 0; }
    int32_t FieldC() noexcept override { return 0; }
    int32_t CopyFrom(IFrameMeta*) noexcept override { return 0; }
    int64_t time = 0;
    int32_t type = 1;
    // Kept as the host keeps them: the writers' closing records are known by their flags.
    int32_t fieldA = 0, marker = 0, flags = 0;
};

// The bench's own frames are filled; a frame the library asks for has the size asked for and, as
// from a host's pool, is not cleared first.
class Frame final : public IFrame {
public:
    explicit Frame(int32_t n = FrameBytes, bool fill = true) : data(new uint8_t[size_t(n)]), size(n)
    {
        if (fill)
            std::fill(data.get(), data.get() + n, uint8_t(0x5A));
    }
    HRESULT QueryInterface(const GUID&, void**) noexcept override { return E_NOINTERFACE; }
    uint32_t AddRef() noexcept override { return uint32_t(++refs); }
    uint32_t Release() noexcept override
    {
        int32_t n = --refs;
        if (n == 0)
            delete this;
        return uint32_t(n);
    }
    uint8_t* Data() noexcept override { return data.get(); }
    int32_t Size() noexcept override { return size; }
    int32_t Capacity() noexcept override { return size; }
    IFrameRaw* Raw() noexcept override { return nullptr; }
    IFrameMeta* Meta() noexcept override { return &meta; }
    std::atomic<int32_t> refs{1};
    std::unique_ptr<uint8_t[]> data;
    int32_t size;
    BenchMeta meta;
};

class Allocator final : public IFrameAllocator {
public:
    HRESULT QueryInterface(const GUID&, void**) noexcept override { return E_NOINTERFACE; }
    uint32_t AddRef() noexcept override { return 1; }
    uint32_t Release() noexcept override { return 1; }
    IFrame* Allocate(int32_t size) noexcept override { return size > 0 ? new (std::nothrow) Frame(size, false) : nullptr; }
    IFrame* Copy(IFrame*) noexcept override { return nullptr; }
    int32_t FramesInUse() noexcept override { return 0; }
    int32_t IdleFrames() noexcept override { return 0; }
    int64_t PoolBytes() noexcept override { return 0; }
    int32_t Purge() noexcept override { return 0; }
};

std::string benchFolder()
{
    const char* env = std::getenv("SB_BENCH_DIR");
    std::string base = env && *env ? env : "";
    static std::string f = base.empty() ? archiveos::uniqueFolder("sbwrite_") : base + "/sbwrite";
    archiveos::createFolder(f);
    return f;
}

void BM_GrowingStreams(benchmark::State& state)
{
    const std::string root = benchFolder();
    const std::string loc = root + "/loc", path = root + "/p0";
    Allocator allocator;
    int64_t refused = 0;
    for (auto _ : state) {
        archiveos::deleteFolderTree(loc);
        archiveos::deleteFolderTree(path);
        archiveos::createFolder(loc);
        archiveos::createFolder(path);
        archiveos::replaceFile(loc + "/archive.vini", "\"" + path + "\",0,0\r\n");
        archiveos::replaceFile(loc + "/location.ini", "[LOCATION]\r\nMARGIN1=100\r\nMARGIN2=200\r\n");
        CImplArchiveStorage storage(nullptr, &allocator);
        if (storage.Open(loc.c_str(), 0, 1, 0, nullptr, nullptr, 0) != 0) {
            state.SkipWithError("open failed");
            return;
        }
        std::vector<IArchiveWriter*> writers;
        for (int c = 0; c < Streams; ++c)
            writers.push_back(storage.Channel(c)->Writer());
        auto start = std::chrono::steady_clock::now();
        const int64_t rounds = totalBytes() / FrameBytes / Streams;
        for (int64_t i = 0; i < rounds; ++i)
            for (int c = 0; c < Streams; ++c) {
                auto* f = new Frame();
                f->meta.time = 133000000000000000LL + i * 400000;
                f->meta.type = i % 25 ? 2 : 1;
                // Unthrottled: a refused frame is counted and not offered again (after a refusal the
                // writer's gate waits for the next key picture).
                if (writers[size_t(c)]->Write(f) == 0)
                    ++refused;
                f->Release();
            }
        storage.Close();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // Bytes that reached the archive: the frames offered less the refused ones.
    const int64_t offered = state.iterations() * (totalBytes() / FrameBytes / Streams) * Streams;
    state.SetBytesProcessed((offered - refused) * FrameBytes);
    state.counters["refused_frames"] = double(refused);
}


// Offers `rounds` frames to each writer, unthrottled; the number refused.
int64_t offer(std::vector<IArchiveWriter*>& writers, int64_t rounds, int64_t firstTime)
{
    int64_t refused = 0;
    for (int64_t i = 0; i < rounds; ++i)
        for (IArchiveWriter* w : writers) {
            auto* f = new Frame();
            f->meta.time = firstTime + i * 400000;
            f->meta.type = i % 25 ? 2 : 1;
            if (w->Write(f) == 0)
                ++refused;
            f->Release();
        }
    return refused;
}

// A preallocated location: free files of 32 MiB, allocated on disk (posix_fallocate), for the
// amount offered and a file a stream (and 8) to spare. Made once; each iteration recycles them.
void makePreallocated(const std::string& loc, const std::string& path, int64_t bytes)
{
    Allocator allocator;
    archiveos::createFolder(loc);
    archiveos::createFolder(path);
    archiveos::createFolder(path + "/data");
    archiveos::createFolder(path + "/data/00001");
    archiveos::replaceFile(loc + "/archive.vini", "\"" + path + "\",0,0\r\n");
    archiveos::replaceFile(loc + "/location.ini", "[LOCATION]\r\nPREALLOCATED=1\r\n");
    CArchLocation location(&allocator);
    if (location.Open(loc, false, false, false, nullptr) != 0 || location.IndexDb().Open(0, 0) != 1)
        return;
    const int64_t files = bytes / (int64_t(32) << 20) + Streams + 8;
    std::vector<IArchive::FILE_STRUCT> rows;
    for (int64_t i = 0; i < files; ++i) {
        IArchive::FILE_STRUCT r{i + 1, 1, ChannelFree, 0, 0};
        std::string name = location.FileName(r);
        int fd = ::open(name.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (fd < 0)
            break;
        bool ok = ::posix_fallocate(fd, 0, int64_t(32) << 20) == 0;
        ::close(fd);
        if (!ok)
            break;
        rows.push_back(r);
    }
    location.IndexDb().AddFiles(rows.data(), int32_t(rows.size()), nullptr);
    location.IndexDb().Close();
    location.Close();
}

void BM_PreallocatedStreams(benchmark::State& state)
{
    const std::string root = benchFolder();
    const std::string loc = root + "/ploc", path = root + "/pp0";
    archiveos::deleteFolderTree(loc);
    archiveos::deleteFolderTree(path);
    makePreallocated(loc, path, totalBytes());
    Allocator allocator;
    int64_t refused = 0, iteration = 0;
    for (auto _ : state) {
        CImplArchiveStorage storage(nullptr, &allocator);
        // With the check, as a host opens: the index made above has no path identities yet.
        if (storage.Open(loc.c_str(), 0, 1, 0, nullptr, nullptr, 0) != 0) {
            state.SkipWithError("open failed");
            return;
        }
        std::vector<IArchiveWriter*> writers;
        for (int c = 0; c < Streams; ++c)
            writers.push_back(storage.Channel(c)->Writer());
        auto start = std::chrono::steady_clock::now();
        const int64_t rounds = totalBytes() / FrameBytes / Streams;
        // Each iteration later in archive time, so that it recycles the previous one's files.
        refused += offer(writers, rounds, 133000000000000000LL + (iteration++) * rounds * 400000 * 2);
        storage.Close();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const int64_t offered = state.iterations() * (totalBytes() / FrameBytes / Streams) * Streams;
    state.SetBytesProcessed((offered - refused) * FrameBytes);
    state.counters["refused_frames"] = double(refused);
    if (!std::getenv("SB_BENCH_KEEP")) {
        archiveos::deleteFolderTree(loc);
        archiveos::deleteFolderTree(path);
    }
}

double cpuSeconds()
{
    struct rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// 256 streams of 4 Mbit/s (20 000-byte frames, 25 a second) paced in real time for
// SB_BENCH_PACED_S seconds (10 by default): refused frames and CPU seconds per stream-hour.
void BM_Paced256Streams(benchmark::State& state)
{
    const int streams = 256;
    const char* env = std::getenv("SB_BENCH_PACED_S");
    const int seconds = env && *env ? std::max(1, std::atoi(env)) : 10;
    const std::string root = benchFolder();
    const std::string loc = root + "/sloc", path = root + "/sp0";
    Allocator allocator;
    int64_t refused = 0;
    double cpu = 0;
    for (auto _ : state) {
        archiveos::deleteFolderTree(loc);
        archiveos::deleteFolderTree(path);
        archiveos::createFolder(loc);
        archiveos::createFolder(path);
        archiveos::replaceFile(loc + "/archive.vini", "\"" + path + "\",0,0\r\n");
        archiveos::replaceFile(loc + "/location.ini", "[LOCATION]\r\nMARGIN1=100\r\nMARGIN2=200\r\n");
        CImplArchiveStorage storage(nullptr, &allocator);
        if (storage.Open(loc.c_str(), 0, 1, 0, nullptr, nullptr, 0) != 0) {
            state.SkipWithError("open failed");
            return;
        }
        std::vector<IArchiveWriter*> writers;
        for (int c = 0; c < streams; ++c)
            writers.push_back(storage.Channel(c)->Writer());
        const double cpu0 = cpuSeconds();
        auto start = std::chrono::steady_clock::now();
        for (int64_t i = 0; i < int64_t(seconds) * 25; ++i) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(40 * i));
            for (IArchiveWriter* w : writers) {
                auto* f = new Frame();
                f->meta.time = 133000000000000000LL + i * 400000;
                f->meta.type = i % 25 ? 2 : 1;
                if (w->Write(f) == 0)
                    ++refused;
                f->Release();
            }
        }
        storage.Close();
        cpu += cpuSeconds() - cpu0;
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        archiveos::deleteFolderTree(loc);
        archiveos::deleteFolderTree(path);
    }
    state.counters["refused_frames"] = double(refused);
    const double streamHours = double(state.iterations()) * streams * seconds / 3600.0;
    state.counters["cpu_s_per_stream_hour"] = streamHours > 0 ? cpu / streamHours : 0;
}

// A recording of 16 streams (SB_BENCH_MB in all) made once in the bench folder, for reading.
constexpr int ReadStreams = 16;
constexpr int64_t ReadStart = 133000000000000000LL;
int64_t readRounds() { return totalBytes() / FrameBytes / ReadStreams; }

const std::string& readRecording()
{
    static std::string loc;
    if (!loc.empty())
        return loc;
    const std::string root = benchFolder();
    loc = root + "/rloc";
    const std::string path = root + "/rp0";
    archiveos::deleteFolderTree(loc);
    archiveos::deleteFolderTree(path);
    archiveos::createFolder(loc);
    archiveos::createFolder(path);
    archiveos::replaceFile(loc + "/archive.vini", "\"" + path + "\",0,0\r\n");
    archiveos::replaceFile(loc + "/location.ini", "[LOCATION]\r\nMARGIN1=100\r\nMARGIN2=200\r\n");
    Allocator allocator;
    CImplArchiveStorage storage(nullptr, &allocator);
    if (storage.Open(loc.c_str(), 0, 1, 0, nullptr, nullptr, 0) == 0) {
        std::vector<IArchiveWriter*> writers;
        for (int c = 0; c < ReadStreams; ++c)
            writers.push_back(storage.Channel(c)->Writer());
        // A refused key picture is offered again a moment later (the writer thread catches up);
        // the pictures refused after it wait for the next key, as in a real overflow.
        for (int64_t i = 0; i < readRounds(); ++i) {
            for (IArchiveWriter* w : writers) {
                for (int tries = 0; tries < 1000; ++tries) {
                    auto* f = new Frame();
                    f->meta.time = ReadStart + i * 400000;
                    f->meta.type = i % 25 ? 2 : 1;
                    int32_t ok = w->Write(f);
                    f->Release();
                    if (ok || i % 25)
                        break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
        }
        storage.Close();
    }
    // Played back as an archive is, at rest: the reader reads ahead only in files left alone for
    // a couple of seconds (a file just written may still be being written).
    std::this_thread::sleep_for(std::chrono::seconds(3));
    return loc;
}

// The recording's media files, each read whole (warm: into the page cache, as buffered dd reads
// them) or dropped from the page cache (cold: as dd with iflag=direct reads them). The writer
// writes with O_DIRECT, so a recording just made is cold.
void cacheRecording(bool warm)
{
    std::vector<std::string> files;
    archiveos::listFiles(benchFolder() + "/rp0/*.vsd", files);
    std::vector<char> buffer(1 << 20);
    for (const std::string& name : files) {
        int fd = ::open(name.c_str(), O_RDONLY);
        if (fd < 0)
            continue;
        if (warm)
            while (::read(fd, buffer.data(), buffer.size()) > 0) {
            }
        else
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// Every channel read from its start through a merging reader, frame by frame; the recording in
// the page cache first (state.range(0) == 1) or out of it.
void BM_MergedReadFrame(benchmark::State& state)
{
    const std::string& loc = readRecording();
    Allocator allocator;
    int64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        cacheRecording(state.range(0) == 1);
        state.ResumeTiming();
        CImplArchiveStorage storage(nullptr, &allocator);
        if (storage.Open(loc.c_str(), 1, 0, 0, nullptr, nullptr, 0) != 0) {
            state.SkipWithError("open failed");
            return;
        }
        for (int c = 0; c < ReadStreams; ++c) {
            IArchiveReader* r = nullptr;
            if (storage.Channel(c)->CreateReader(&r, 1) != 0 || !r)
                continue;
            if (r->Seek(ReadStart)) {
                IFrame* f = nullptr;
                while (r->ReadFrame(&f)) {
                    bytes += f->Size();
                    f->Release();
                }
            }
            r->Release();
        }
        storage.Close();
    }
    state.SetBytesProcessed(bytes);
}

// A seek to a random time of a random channel and the first frame read there, 1000 times: p50
// and p99 in microseconds.
void BM_SeekLatency(benchmark::State& state)
{
    const std::string& loc = readRecording();
    Allocator allocator;
    std::mt19937_64 random(7);
    std::vector<double> us;
    for (auto _ : state) {
        CImplArchiveStorage storage(nullptr, &allocator);
        if (storage.Open(loc.c_str(), 1, 0, 0, nullptr, nullptr, 0) != 0) {
            state.SkipWithError("open failed");
            return;
        }
        std::vector<IArchiveReader*> readers(ReadStreams, nullptr);
        for (int c = 0; c < ReadStreams; ++c)
            storage.Channel(c)->CreateReader(&readers[size_t(c)], 1);
        const int64_t span = readRounds() * 400000;
        for (int i = 0; i < 1000; ++i) {
            IArchiveReader* r = readers[size_t(random() % ReadStreams)];
            int64_t t = ReadStart + int64_t(random() % uint64_t(span));
            auto a = std::chrono::steady_clock::now();
            IFrame* f = nullptr;
            if (r && r->Seek(t) && r->ReadFrame(&f))
                f->Release();
            us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - a).count());
        }
        for (IArchiveReader* r : readers)
            if (r)
                r->Release();
        storage.Close();
    }
    std::sort(us.begin(), us.end());
    if (!us.empty()) {
        state.counters["p50_us"] = us[us.size() / 2];
        state.counters["p99_us"] = us[us.size() * 99 / 100];
    }
}

} // namespace

BENCHMARK(BM_GrowingStreams)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_PreallocatedStreams)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_Paced256Streams)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_MergedReadFrame)->ArgName("warm")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SeekLatency)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
