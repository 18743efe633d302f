// Recording through the storage: 64 unthrottled streams into a growing location, timed from the
// first frame to the end of Close (every frame on disk). The folder comes from SB_BENCH_DIR (the
// script beside this file points it at the build folder's disk); fio and dd run there as anchors.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <strongbox/sbhost.h>

#include "files.h"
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
    void SetFieldA(int32_t) noexcept override {}
    void SetTime(int64_t v) noexcept override { time = v; }
    void SetType(int32_t, int32_t t) noexcept override { type = t; }
    void SetMarker(int32_t) noexcept override {}
    void SetFlags(int32_t) noexcept override {}
    void SetFieldB(int32_t) noexcept override {}
    void SetFieldC(int32_t) noexcept override {}
    void SetMetaItems(const uint8_t*, int32_t) noexcept override {}
    const uint8_t* MetaItems() noexcept override { return nullptr; }
    int32_t MetaItemsSize() noexcept override { return 0; }
    int64_t Time() noexcept override { return time; }
    int32_t FieldA() noexcept override { return 0; }
    int32_t Codec() noexcept override { return 5; }
    int32_t FrameType() noexcept override { return type; }
    int32_t Width() noexcept override { return 1920; }
    int32_t Height() noexcept override { return 1080; }
    int32_t Marker() noexcept override { return 0; }
    int32_t Flags() noexcept override { return 0; }
    int32_t FieldB() noexcept override { return 0; }
    int32_t FieldC() noexcept override { return 0; }
    int32_t CopyFrom(IFrameMeta*) noexcept override { return 0; }
    int64_t time = 0;
    int32_t type = 1;
};

class Frame final : public IFrame {
public:
    HRESULT QueryInterface(const GUID&, void**) noexcept override { return E_NOINTERFACE; }
    uint32_t AddRef() noexcept override { return uint32_t(++refs); }
    uint32_t Release() noexcept override
    {
        int32_t n = --refs;
        if (n == 0)
            delete this;
        return uint32_t(n);
    }
    uint8_t* Data() noexcept override { return data.data(); }
    int32_t Size() noexcept override { return int32_t(data.size()); }
    int32_t Capacity() noexcept override { return int32_t(data.size()); }
    IFrameRaw* Raw() noexcept override { return nullptr; }
    IFrameMeta* Meta() noexcept override { return &meta; }
    std::atomic<int32_t> refs{1};
    std::vector<uint8_t> data = std::vector<uint8_t>(FrameBytes, 0x5A);
    BenchMeta meta;
};

class Allocator final : public IFrameAllocator {
public:
    HRESULT QueryInterface(const GUID&, void**) noexcept override { return E_NOINTERFACE; }
    uint32_t AddRef() noexcept override { return 1; }
    uint32_t Release() noexcept override { return 1; }
    IFrame* Allocate(int32_t) noexcept override { return new Frame(); }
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

} // namespace

BENCHMARK(BM_GrowingStreams)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK_MAIN();
