// Recording speed of one media file recorder (4 MB SD buffers, overlapped unbuffered writes of
// 1080p-sized frames) next to dd writing the same amount with O_DIRECT in the same folder.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include <strongbox/sbhost.h>

#include "files.h"
#include "media/carchio.h"
#include "media/carchmediawriter.h"

using namespace strongbox;

namespace {

constexpr int64_t TotalBytes = 256LL << 20;
constexpr int32_t FrameBytes = 150000; // a 1080p H.264 key picture of moderate quality

std::string folder()
{
    static std::string f = archiveos::uniqueFolder("sbbench_");
    return f;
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

class BenchFrame final : public IFrame {
public:
    HRESULT QueryInterface(const GUID&, void**) noexcept override { return E_NOINTERFACE; }
    uint32_t AddRef() noexcept override { return 1; }
    uint32_t Release() noexcept override { return 1; }
    uint8_t* Data() noexcept override { return data.data(); }
    int32_t Size() noexcept override { return int32_t(data.size()); }
    int32_t Capacity() noexcept override { return int32_t(data.size()); }
    IFrameRaw* Raw() noexcept override { return nullptr; }
    IFrameMeta* Meta() noexcept override { return &meta; }
    std::vector<uint8_t> data = std::vector<uint8_t>(FrameBytes, 0x5A);
    BenchMeta meta;
};

// Records TotalBytes into a new file and closes it; the error text on failure.
std::string recordOnce(const std::string& path, BenchFrame& f)
{
    CArchIoPort port(1000);
    CArchMediaFileRecorder rec(1, &port, 1);
    rec.SD().SetBufferKb(4096);
    std::string err;
    if (!rec.Open(133000000000000000LL, path, false, err))
        return err.empty() ? std::string("open failed") : err;
    uint32_t key;
    int32_t status;
    int64_t written = 0;
    for (int i = 0; written < TotalBytes; ++i) {
        f.meta.time = 133000000000000000LL + int64_t(i) * 400000;
        f.meta.type = i % 25 ? 2 : 1;
        rec.WriteMediaFrame(&f);
        written += FrameBytes;
        // The media writer thread takes completions as they come; at most a few writes wait.
        while (rec.WritesInFlight() > 2)
            port.WaitOne(key, status);
    }
    rec.Close();
    while (rec.State() != 0)
        port.WaitOne(key, status);
    return std::string();
}

void BM_Recorder(benchmark::State& state)
{
    std::string path = folder() + "/m001.bench.vsd";
    BenchFrame f;
    for (auto _ : state) {
        // Timed like dd: from the start until the file is written and closed, without the unlink.
        auto start = std::chrono::steady_clock::now();
        std::string err = recordOnce(path, f);
        if (!err.empty()) {
            state.SkipWithError(err.c_str());
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        ::unlink(path.c_str());
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes);
}

std::string ddCommand(const std::string& path)
{
    return "dd if=/dev/zero of='" + path + "' bs=4M count=" + std::to_string(TotalBytes >> 22) +
           " oflag=direct status=none";
}

void BM_DdDirect(benchmark::State& state)
{
    std::string path = folder() + "/dd.bench";
    std::string cmd = ddCommand(path);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("dd failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        ::unlink(path.c_str());
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes);
}

// dd and the recorder back to back in each iteration (in turns first), so that both meet the same
// load on a shared disk; the counters give both rates and ours as a share of dd's.
void BM_PairedWithDd(benchmark::State& state)
{
    std::string ours = folder() + "/m001.paired.vsd", theirs = folder() + "/dd.paired";
    std::string cmd = ddCommand(theirs);
    BenchFrame f;
    double oursSeconds = 0, ddSeconds = 0;
    bool ddFirst = true;
    for (auto _ : state) {
        double seconds[2] = {0, 0}; // dd, ours
        for (int k = 0; k < 2; ++k) {
            bool dd = (k == 0) == ddFirst; // the order alternates between iterations
            auto a = std::chrono::steady_clock::now();
            std::string err = dd ? (std::system(cmd.c_str()) == 0 ? std::string() : std::string("dd failed"))
                                 : recordOnce(ours, f);
            if (!err.empty()) {
                state.SkipWithError(err.c_str());
                return;
            }
            seconds[dd ? 0 : 1] = std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
        }
        ddFirst = !ddFirst;
        ddSeconds += seconds[0];
        oursSeconds += seconds[1];
        state.SetIterationTime(seconds[0] + seconds[1]);
        ::unlink(ours.c_str());
        ::unlink(theirs.c_str());
    }
    const double mb = double(state.iterations()) * double(TotalBytes) / 1e6;
    state.counters["ours_MBps"] = mb / oursSeconds;
    state.counters["dd_MBps"] = mb / ddSeconds;
    state.counters["ours_of_dd"] = ddSeconds / oursSeconds;
}

} // namespace

BENCHMARK(BM_PairedWithDd)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);
BENCHMARK(BM_Recorder)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_DdDirect)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_MAIN();
