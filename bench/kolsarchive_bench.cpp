// Recording and playback through the engine's storage adapters next to the storage library's own
// interfaces called directly, both on the same loaded libstrongbox.so, the same growing location
// and the same stream: 16 channels of an ffmpeg-made 1080p H.264 clip at 4 Mbit/s, unthrottled
// (the producer waits while 3000 frames are in flight rather than overflow the library's queues).
// Written: timed from the first frame to the end of close (every frame on disk); read: every
// channel from its start to its end. MB/s and CPU seconds per GB (user + system of the process).
// KOLS_BENCH_DIR names the folder (the script beside this file points it at the build folder's
// disk, where dd runs as the anchor); KOLS_BENCH_MB the amount per iteration (1024 MiB).

#include "interfaces/ifframe.h"
#include "qkolsarchivestoragefactory.h"
#include "qmediaframeallocator.h"
#include "texts/qtimestamp.h"

#include <strongbox/sbarchive.h>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLibrary>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int Channels = 16;
constexpr int InFlight = 3000;

struct AccessUnit
{
    QByteArray bytes;
    bool key = false;
};

int64_t totalBytes()
{
    const char* env = std::getenv("KOLS_BENCH_MB");
    const int64_t mb = env && *env ? std::atoll(env) : 1024;
    return (mb > 0 ? mb : 1024) << 20;
}

QString benchFolder()
{
    static QTemporaryDir fallback;
    const QByteArray env = qgetenv("KOLS_BENCH_DIR");
    const QString dir = env.isEmpty() ? fallback.path() : QFile::decodeName(env) + QStringLiteral("/kolsarchive");
    QDir().mkpath(dir);
    return dir;
}

// Ten seconds of 1080p test pattern, 25 frames per second, a key picture every second; split
// into access units at the delimiters ffmpeg inserts.
const std::vector<AccessUnit>& clip()
{
    static std::vector<AccessUnit> units = [] {
        std::vector<AccessUnit> out;
        const QString file = benchFolder() + QStringLiteral("/clip.h264");
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
            { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=size=1920x1080:rate=25"),
                QStringLiteral("-t"), QStringLiteral("10"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                QStringLiteral("-preset"), QStringLiteral("veryfast"), QStringLiteral("-b:v"), QStringLiteral("4M"),
                QStringLiteral("-maxrate"), QStringLiteral("4M"), QStringLiteral("-bufsize"), QStringLiteral("4M"),
                QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-bsf:v"),
                QStringLiteral("h264_metadata=aud=insert"), QStringLiteral("-f"), QStringLiteral("h264"), file });
        ffmpeg.waitForFinished(300000);
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        const QByteArray data = f.readAll();
        int begin = -1;
        for (int i = 0; i + 3 < data.size(); ++i) {
            if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
                continue;
            const int start = i > 0 && data[i - 1] == 0 ? i - 1 : i;
            const int type = data[i + 3] & 0x1F;
            if (type == 9) {
                if (begin >= 0)
                    out.back().bytes = data.mid(begin, start - begin);
                out.push_back({});
                begin = start;
            } else if (type == 5 && !out.empty()) {
                out.back().key = true;
            }
            i += 3;
        }
        if (begin >= 0)
            out.back().bytes = data.mid(begin);
        return out;
    }();
    return units;
}

int64_t clipBytes()
{
    int64_t sum = 0;
    for (const AccessUnit& u : clip())
        sum += u.bytes.size();
    return sum;
}

double cpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A growing location of one data path, made afresh.
void freshLocation(const QString& root)
{
    QDir(root + QStringLiteral("/loc")).removeRecursively();
    QDir(root + QStringLiteral("/p0")).removeRecursively();
    QDir().mkpath(root + QStringLiteral("/loc"));
    QDir().mkpath(root + QStringLiteral("/p0"));
    QFile vini(root + QStringLiteral("/loc/archive.vini"));
    vini.open(QIODevice::WriteOnly);
    vini.write("\"" + QFile::encodeName(root + QStringLiteral("/p0")) + "\",0,0\r\n");
    QFile ini(root + QStringLiteral("/loc/location.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write("[LOCATION]\r\nMARGIN1=100\r\nMARGIN2=200\r\n");
}

// Archive time well in the past of now, so that nothing is taken for the future.
qint64 startMs() { return QDateTime::currentMSecsSinceEpoch() / 1000 * 1000 - 3 * 3600 * 1000; }

int64_t rounds() { return std::max<int64_t>(1, totalBytes() / (Channels * clipBytes() / int64_t(clip().size()))); }

// The library's side of the direct calls: plain host frames counting those alive.
std::atomic<int> g_alive { 0 };

class HostMeta final : public IFrameMeta
{
public:
    HRESULT QueryInterface(const GUID&, void**) noexcept override { return E_NOINTERFACE; }
    uint32_t AddRef() noexcept override { return 1; }
    uint32_t Release() noexcept override { return 1; }
    void SetWidth(int32_t) noexcept override {}
    void SetHeight(int32_t) noexcept override {}
    void SetFieldA(int32_t) noexcept override {}
    void SetTime(int64_t v) noexcept override { time = v; }
    void SetType(int32_t c, int32_t t) noexcept override
    {
        codec = c;
        type = t;
    }
    void SetMarker(int32_t) noexcept override {}
    void SetFlags(int32_t) noexcept override {}
    void SetFieldB(int32_t) noexcept override {}
    void SetFieldC(int32_t) noexcept override {}
    void SetMetaItems(const uint8_t*, int32_t) noexcept override {}
    const uint8_t* MetaItems() noexcept override { return nullptr; }
    int32_t MetaItemsSize() noexcept override { return 0; }
    int64_t Time() noexcept override { return time; }
    int32_t FieldA() noexcept override { return 0; }
    int32_t Codec() noexcept override { return codec; }
    int32_t FrameType() noexcept override { return type; }
    int32_t Width() noexcept override { return 1920; }
    int32_t Height() noexcept override { return 1080; }
    int32_t Marker() noexcept override { return 0; }
    int32_t Flags() noexcept override { return 0; }
    int32_t FieldB() noexcept override { return 0; }
    int32_t FieldC() noexcept override { return 0; }
    int32_t CopyFrom(IFrameMeta*) noexcept override { return 0; }
    int64_t time = 0;
    int32_t codec = 5;
    int32_t type = 1;
};

class HostFrame final : public IFrame
{
public:
    explicit HostFrame(int32_t size)
        : data(size_t(size > 0 ? size : 0))
    {
        ++g_alive;
    }
    ~HostFrame() { --g_alive; }
    HRESULT QueryInterface(const GUID&, void**) noexcept override { return E_NOINTERFACE; }
    uint32_t AddRef() noexcept override { return uint32_t(++refs); }
    uint32_t Release() noexcept override
    {
        const int32_t n = --refs;
        if (n == 0)
            delete this;
        return uint32_t(n);
    }
    uint8_t* Data() noexcept override { return data.data(); }
    int32_t Size() noexcept override { return int32_t(data.size()); }
    int32_t Capacity() noexcept override { return int32_t(data.size()); }
    IFrameRaw* Raw() noexcept override { return nullptr; }
    IFrameMeta* Meta() noexcept override { return &meta; }
    std::atomic<int32_t> refs { 1 };
    std::vector<uint8_t> data;
    HostMeta meta;
};

class HostAllocator final : public IFrameAllocator
{
public:
    HRESULT QueryInterface(const GUID&, void**) noexcept override { return E_NOINTERFACE; }
    uint32_t AddRef() noexcept override { return 1; }
    uint32_t Release() noexcept override { return 1; }
    IFrame* Allocate(int32_t size) noexcept override { return new HostFrame(size); }
    IFrame* Copy(IFrame*) noexcept override { return nullptr; }
    int32_t FramesInUse() noexcept override { return g_alive; }
    int32_t IdleFrames() noexcept override { return 0; }
    int64_t PoolBytes() noexcept override { return 0; }
    int32_t Purge() noexcept override { return 0; }
};

class QuietObserver final : public IfArchiveStorageObserver
{
public:
    bool progress(const QString&) override { return true; }
    void error(const QString& text) override { last = text; }
    QString last;
};

QString channelName(int c) { return QStringLiteral("video..arch..0..bench..%1").arg(c); }

struct Library
{
    QMediaFrameAllocator engine;
    QKolsArchiveStorageFactory factory { &engine, nullptr, QStringLiteral(STRONGBOX_DIR) };
    IArchiveFactory* direct = nullptr;
    HostAllocator host;

    Library()
    {
        if (!factory.load())
            return;
        // The same module the factory loaded and initialised.
        QLibrary library(QStringLiteral(STRONGBOX_DIR "/strongbox"));
        auto entry = reinterpret_cast<IDllBase* (*)()>(library.resolve("GetDllIfBase"));
        if (entry)
            direct = static_cast<IArchiveFactory*>(entry()->GetInterface(strongbox::IID_IArchiveFactory));
    }
};

Library& library()
{
    static Library l;
    return l;
}

struct Figures
{
    double seconds = 0;
    double cpu = 0;
    int64_t bytes = 0;
};

void report(benchmark::State& state, int64_t bytes, double cpu)
{
    state.SetBytesProcessed(bytes);
    state.counters["cpu_s_per_GB"] = bytes > 0 ? cpu / (double(bytes) / 1e9) : 0;
}

// Writes the clip into every channel through the adapters; returns the archive start time.
Figures writeThroughAdapters(const QString& root, qint64 start)
{
    Library& l = library();
    Figures fig;
    freshLocation(root);
    IfArchiveStorage* storage = l.factory.createStorage();
    QuietObserver observer;
    if (!storage || !storage->open(root + QStringLiteral("/loc"), false, &observer))
        return fig;
    std::vector<IfArchiveStorageWriter*> writers;
    for (int c = 0; c < Channels; ++c) {
        storage->addChannel(channelName(c), QString(), c);
        writers.push_back(storage->writer(channelName(c)));
    }
    const auto& units = clip();
    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    for (int64_t i = 0, n = rounds(); i < n; ++i) {
        const AccessUnit& u = units[size_t(i % int64_t(units.size()))];
        for (int c = 0; c < Channels; ++c) {
            while (l.engine.usedFrames() > InFlight)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            IfFrame* f = nullptr;
            l.engine.allocate(u.bytes.size(), &f);
            std::memcpy(f->data(), u.bytes.constData(), size_t(u.bytes.size()));
            f->meta()->setCodec(IfFrame::VideoH264);
            f->meta()->setFrameType(u.key ? 1 : 2);
            f->meta()->setTime(start + i * 40);
            f->meta()->setCx(1920);
            f->meta()->setCy(1080);
            if (writers[size_t(c)] && writers[size_t(c)]->write(f))
                fig.bytes += u.bytes.size();
            f->release();
        }
    }
    storage->close();
    fig.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    fig.cpu = cpuSeconds() - cpu0;
    storage->destroy();
    return fig;
}

Figures writeDirect(const QString& root, qint64 start)
{
    Library& l = library();
    Figures fig;
    freshLocation(root);
    auto* storage = l.direct ? static_cast<IArchiveStorage*>(l.direct->Create(IArchiveFactory::ArchiveStorage, &l.host))
                             : nullptr;
    const QByteArray loc = QFile::encodeName(root + QStringLiteral("/loc"));
    if (!storage || storage->Open(loc.constData(), 0, 1, 1, nullptr, nullptr, 0) != 0) {
        if (storage)
            storage->Release();
        return fig;
    }
    std::vector<IArchiveWriter*> writers;
    for (int c = 0; c < Channels; ++c)
        writers.push_back(storage->Channel(c)->Writer());
    const auto& units = clip();
    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    for (int64_t i = 0, n = rounds(); i < n; ++i) {
        const AccessUnit& u = units[size_t(i % int64_t(units.size()))];
        for (int c = 0; c < Channels; ++c) {
            while (g_alive > InFlight)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            auto* f = new HostFrame(u.bytes.size());
            std::memcpy(f->data.data(), u.bytes.constData(), size_t(u.bytes.size()));
            f->meta.SetType(5, u.key ? 1 : 2);
            f->meta.time = QTimestamp::toWindowsTime(start + i * 40);
            if (writers[size_t(c)] && writers[size_t(c)]->Write(f))
                fig.bytes += u.bytes.size();
            f->Release();
        }
    }
    storage->Close();
    fig.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    fig.cpu = cpuSeconds() - cpu0;
    storage->Release();
    return fig;
}

Figures readThroughAdapters(const QString& root, qint64 start)
{
    Library& l = library();
    Figures fig;
    IfArchiveStorage* storage = l.factory.createStorage();
    QuietObserver observer;
    if (!storage || !storage->open(root + QStringLiteral("/loc"), true, &observer))
        return fig;
    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    for (const QString& name : storage->channels()) {
        IfArchiveStorageReader* reader = storage->reader(name);
        if (!reader)
            continue;
        reader->seek(start, 1);
        IfFrame* f = nullptr;
        while (reader->read(&f)) {
            fig.bytes += f->size();
            f->release();
        }
        reader->destroy();
    }
    fig.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    fig.cpu = cpuSeconds() - cpu0;
    storage->close();
    storage->destroy();
    return fig;
}

Figures readDirect(const QString& root, qint64 start)
{
    Library& l = library();
    Figures fig;
    auto* storage = l.direct ? static_cast<IArchiveStorage*>(l.direct->Create(IArchiveFactory::ArchiveStorage, &l.host))
                             : nullptr;
    const QByteArray loc = QFile::encodeName(root + QStringLiteral("/loc"));
    if (!storage || storage->Open(loc.constData(), 1, 1, 1, nullptr, nullptr, 0) != 0) {
        if (storage)
            storage->Release();
        return fig;
    }
    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    for (int c = 0; c < Channels; ++c) {
        IArchiveReader* reader = nullptr;
        storage->Channel(c)->CreateReader(&reader, 1);
        if (!reader)
            continue;
        reader->SetDirection(1);
        reader->Seek(QTimestamp::toWindowsTime(start));
        IFrame* f = nullptr;
        while (reader->ReadFrame(&f) && f) {
            fig.bytes += f->Size();
            f->Release();
            f = nullptr;
        }
        reader->Release();
    }
    fig.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    fig.cpu = cpuSeconds() - cpu0;
    storage->Close();
    storage->Release();
    return fig;
}

template <bool Adapters>
void BM_Write(benchmark::State& state)
{
    if (clip().empty() || !library().direct) {
        state.SkipWithError("no clip or no library");
        return;
    }
    const QString root = benchFolder() + (Adapters ? QStringLiteral("/ours") : QStringLiteral("/direct"));
    int64_t bytes = 0;
    double cpu = 0;
    for (auto _ : state) {
        const Figures f = Adapters ? writeThroughAdapters(root, startMs()) : writeDirect(root, startMs());
        if (f.bytes == 0) {
            state.SkipWithError("open failed");
            return;
        }
        state.SetIterationTime(f.seconds);
        bytes += f.bytes;
        cpu += f.cpu;
    }
    report(state, bytes, cpu);
}

template <bool Adapters>
void BM_Read(benchmark::State& state)
{
    if (clip().empty() || !library().direct) {
        state.SkipWithError("no clip or no library");
        return;
    }
    // One recording made once through the adapters (with the channel table the adapters read),
    // read by both sides, warm.
    static const QString root = benchFolder() + QStringLiteral("/read");
    static const qint64 start = [] {
        const qint64 s = startMs();
        writeThroughAdapters(root, s);
        // Both sides then read from the page cache.
        readDirect(root, s);
        return s;
    }();
    int64_t bytes = 0;
    double cpu = 0;
    for (auto _ : state) {
        const Figures f = Adapters ? readThroughAdapters(root, start) : readDirect(root, start);
        if (f.bytes == 0) {
            state.SkipWithError("nothing read");
            return;
        }
        state.SetIterationTime(f.seconds);
        bytes += f.bytes;
        cpu += f.cpu;
    }
    report(state, bytes, cpu);
}

void BM_WriteThroughAdapters(benchmark::State& state) { BM_Write<true>(state); }
void BM_WriteDirect(benchmark::State& state) { BM_Write<false>(state); }
void BM_ReadThroughAdapters(benchmark::State& state) { BM_Read<true>(state); }
void BM_ReadDirect(benchmark::State& state) { BM_Read<false>(state); }

} // namespace

// Alternating, so that a change in the machine's load falls on both sides.
BENCHMARK(BM_WriteDirect)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_WriteThroughAdapters)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_ReadDirect)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_ReadThroughAdapters)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK_MAIN();
