// Decoding of a 1080p H.264 and a 1080p H.265 stream through the codec factory's asynchronous decoder
// into the engine's frame allocator, timed next to "ffmpeg -threads 1 -i FILE -f null -" on the same
// file in the same run (the passes alternate, so both see the same machine state). Both decode on one
// thread. While our passes run, every heap allocation of 1 KiB or more is counted: in steady state
// (after a warm-up pass) pictures and packets should all come from the allocator's pools.
//
// Usage: mediadecode_bench [passes (default 5)] [frames (default 250)]
// Needs the ffmpeg program with libx264 and libx265 to make the streams.

#include "core_media/qmediacodecfactory.h"
#include "core_media/qmediaframeallocator.h"
#include "core_media_libav/qmediabackendlibav.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifmediaobjectasync.h"
#include "ifnotify.h"
#include "interfaces/iftask.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// ---- Heap accounting: the glibc entry points, counted while g_counting is set. ----

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {
constexpr size_t BufferSize = 1024;
std::atomic<bool> g_counting { false };
std::atomic<long long> g_buffers { 0 };
std::atomic<long long> g_bufferBytes { 0 };
std::atomic<long long> g_allocations { 0 };
// The sizes of the first counted blocks, to tell packet copies from pictures.
constexpr int SizeSlots = 65536;
size_t g_sizes[SizeSlots];
std::atomic<int> g_sizeCount { 0 };

inline void note(size_t size)
{
    if (!g_counting.load(std::memory_order_relaxed))
        return;
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (size >= BufferSize) {
        g_buffers.fetch_add(1, std::memory_order_relaxed);
        g_bufferBytes.fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
        const int slot = g_sizeCount.fetch_add(1, std::memory_order_relaxed);
        if (slot < SizeSlots)
            g_sizes[slot] = size;
    }
}
} // namespace

extern "C" {
void* malloc(size_t size)
{
    note(size);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    note(count * size);
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size)
{
    note(size);
    return __libc_realloc(p, size);
}
void* memalign(size_t alignment, size_t size)
{
    note(size);
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size)
{
    note(size);
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size)
{
    note(size);
    void* p = __libc_memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
}

namespace {

// The CPU pool: one worker thread, as the comparison is single-threaded. A fixed ring keeps the
// queue itself off the heap.
class BenchPool final : public IfTaskQueue
{
public:
    BenchPool()
        : m_ring(256)
        , m_thread([this] { work(); })
    {
    }
    ~BenchPool() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_condition.notify_all();
        m_thread.join();
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfTaskQueue, IfUnknownInterface>(this, iid, out);
    }
    bool isConcurrent() const override { return true; }
    bool invoke(IfTask* task) override { return queue(task); }
    bool queue(IfTask* task) override
    {
        if (!task)
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count == m_ring.size())
            return false;
        task->addRef();
        m_ring[(m_head + m_count++) % m_ring.size()] = task;
        m_condition.notify_one();
        return true;
    }

private:
    void work()
    {
        for (;;) {
            IfTask* task = nullptr;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_condition.wait(lock, [this] { return m_stop || m_count > 0; });
                if (m_count == 0)
                    return;
                task = m_ring[m_head];
                m_head = (m_head + 1) % m_ring.size();
                --m_count;
            }
            task->run();
            task->release();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::vector<IfTask*> m_ring;
    size_t m_head = 0;
    size_t m_count = 0;
    bool m_stop = false;
    std::thread m_thread;
};

// Counts the decoder's results (one per frame pushed, a picture or none) so that the feeder can
// keep a bounded number of frames in flight and wait for the last one.
class BenchResults final : public QRefCounted<IfCallback>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfCallback, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool call(void*, IfUnknownObject* sender, int) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_results;
        if (sender)
            ++m_pictures;
        m_condition.notify_all();
        return true;
    }
    // Waits until at most inFlight of the pushed frames have no result yet.
    bool waitFor(long long pushed, long long inFlight)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_condition.wait_for(
            lock, std::chrono::seconds(60), [&] { return pushed - m_results <= inFlight; });
    }
    long long pictures() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pictures;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    long long m_results = 0;
    long long m_pictures = 0;
};

struct Packet
{
    QByteArray data;
    bool key = false;
};

QList<Packet> readPackets(const QString& path)
{
    QList<Packet> packets;
    AVFormatContext* format = nullptr;
    const QByteArray name = path.toLocal8Bit();
    if (avformat_open_input(&format, name.constData(), nullptr, nullptr) < 0)
        return packets;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        AVPacket* packet = av_packet_alloc();
        while (av_read_frame(format, packet) >= 0) {
            packets.append({ QByteArray(reinterpret_cast<const char*>(packet->data), packet->size),
                bool(packet->flags & AV_PKT_FLAG_KEY) });
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&format);
    return packets;
}

bool runFfmpeg(const QStringList& arguments, QString* errors)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList { "-hide_banner", "-nostdin", "-y" } + arguments);
    if (!process.waitForStarted(10000) || !process.waitForFinished(600000))
        return false;
    if (errors)
        *errors = QString::fromLocal8Bit(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

double cpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct OurPass
{
    double wall = 0;
    double cpu = 0;
    long long pictures = 0;
    long long buffers = 0;
    long long bufferBytes = 0;
    long long allocations = 0;
    // Blocks whose size is a packet's plus FFmpeg's input padding: copies of the coded data.
    long long packetCopies = 0;
};

// One pass over the stream: each packet into an allocator frame, through the decoder, at most
// InFlight frames queued, until the last result is in.
OurPass decodePass(IfMediaObjectAsync* decoder, BenchResults* results, IfFrameAllocator* allocator,
    const QList<Packet>& packets, int codec, long long* pushed, qint64* time, bool count)
{
    constexpr long long InFlight = 4;
    const long long picturesBefore = results->pictures();
    g_buffers = 0;
    g_bufferBytes = 0;
    g_allocations = 0;
    g_sizeCount = 0;
    g_counting = count;
    QElapsedTimer timer;
    const double cpu = cpuSeconds();
    timer.start();
    for (const Packet& packet : packets) {
        results->waitFor(*pushed, InFlight - 1);
        IfFrame* frame = nullptr;
        if (!allocator->allocate(std::max(1, int(packet.data.size())), &frame))
            break;
        std::memcpy(frame->data(), packet.data.constData(), size_t(packet.data.size()));
        frame->setSize(int(packet.data.size()));
        IfFrameMeta* meta = frame->meta();
        meta->setCodec(codec);
        meta->setCx(1920);
        meta->setCy(1080);
        meta->setTime(*time);
        meta->setFrameType(packet.key ? IfFrameMeta::KeyFrame : 0);
        *time += 40;
        decoder->push(frame);
        frame->release();
        ++*pushed;
    }
    results->waitFor(*pushed, 0);
    OurPass pass;
    pass.wall = double(timer.nsecsElapsed()) / 1e9;
    pass.cpu = cpuSeconds() - cpu;
    g_counting = false;
    pass.pictures = results->pictures() - picturesBefore;
    pass.buffers = g_buffers;
    pass.bufferBytes = g_bufferBytes;
    pass.allocations = g_allocations;
    std::vector<size_t> padded;
    for (const Packet& packet : packets)
        padded.push_back(size_t(packet.data.size()) + AV_INPUT_BUFFER_PADDING_SIZE);
    std::sort(padded.begin(), padded.end());
    const int recorded = std::min(g_sizeCount.load(), SizeSlots);
    for (int i = 0; i < recorded; ++i)
        pass.packetCopies += std::binary_search(padded.begin(), padded.end(), g_sizes[i]) ? 1 : 0;
    return pass;
}

struct FfmpegPass
{
    double wall = 0;
    double rtime = 0;
    double utime = 0;
};

FfmpegPass ffmpegPass(const QString& file)
{
    FfmpegPass pass;
    QString errors;
    QElapsedTimer timer;
    timer.start();
    if (!runFfmpeg({ "-benchmark", "-threads", "1", "-i", file, "-f", "null", "-" }, &errors))
        return pass;
    pass.wall = double(timer.nsecsElapsed()) / 1e9;
    const QRegularExpressionMatch m
        = QRegularExpression(QStringLiteral("bench: utime=([0-9.]+)s stime=[0-9.]+s rtime=([0-9.]+)s"))
              .match(errors);
    if (m.hasMatch()) {
        pass.utime = m.captured(1).toDouble();
        pass.rtime = m.captured(2).toDouble();
    }
    return pass;
}

template <class T, class F> double median(std::vector<T> items, F value)
{
    std::vector<double> v;
    for (const T& item : items)
        v.push_back(value(item));
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

bool bench(const char* title, const QString& file, int codec, int passes)
{
    const QList<Packet> packets = readPackets(file);
    if (packets.isEmpty()) {
        std::printf("%s: no packets in %s\n", title, qPrintable(file));
        return false;
    }
    QMediaFrameAllocator allocator;
    BenchPool pool;
    QMediaCodecFactory factory(nullptr, nullptr, nullptr, &pool, &allocator);
    factory.addBackend(new QMediaBackendLibAV(nullptr));
    factory.init();
    QIfPtr<BenchResults> results(new BenchResults);
    IfMediaObjectAsync* decoder = nullptr;
    bool ok = factory.createDecoder(&decoder, results.get(), nullptr) && decoder;
    std::vector<OurPass> ours;
    std::vector<FfmpegPass> theirs;
    qint64 allocatedAfterWarmUp = 0;
    if (ok) {
        long long pushed = 0;
        qint64 time = 0;
        const OurPass warmUp
            = decodePass(decoder, results.get(), &allocator, packets, codec, &pushed, &time, false);
        ok = warmUp.pictures > 0;
        allocatedAfterWarmUp = allocator.allocatedBytes();
        for (int i = 0; ok && i < passes; ++i) {
            ours.push_back(
                decodePass(decoder, results.get(), &allocator, packets, codec, &pushed, &time, true));
            theirs.push_back(ffmpegPass(file));
            ok = ours.back().pictures > 0 && theirs.back().wall > 0;
        }
        decoder->reset();
        decoder->release();
    }
    const qint64 allocatedAtEnd = allocator.allocatedBytes();
    factory.exit();
    if (!ok) {
        std::printf("%s: decoding failed\n", title);
        return false;
    }

    const double ourWall = median(ours, [](const OurPass& p) { return p.wall; });
    const double ourCpu = median(ours, [](const OurPass& p) { return p.cpu; });
    const double ffWall = median(theirs, [](const FfmpegPass& p) { return p.wall; });
    const double ffRtime = median(theirs, [](const FfmpegPass& p) { return p.rtime; });
    const double ffUtime = median(theirs, [](const FfmpegPass& p) { return p.utime; });
    long long buffers = 0;
    long long bufferBytes = 0;
    long long allocations = 0;
    long long packetCopies = 0;
    for (const OurPass& p : ours) {
        packetCopies += p.packetCopies;
        buffers += p.buffers;
        bufferBytes += p.bufferBytes;
        allocations += p.allocations;
    }
    const double frames = double(packets.size());
    std::printf("%s 1920x1080, %d frames (%lld pictures per pass), median of %d passes\n", title,
        packets.size(), ours.front().pictures, passes);
    std::printf("  ours   QAsyncDecoder: %7.3f s wall (%6.1f fps), %7.3f s CPU (process)\n", ourWall,
        frames / ourWall, ourCpu);
    std::printf("  ffmpeg -threads 1  : %7.3f s wall (%6.1f fps) incl. start-up; main loop rtime %7.3f s "
                "(%6.1f fps), utime %7.3f s\n",
        ffWall, frames / ffWall, ffRtime, ffRtime > 0 ? frames / ffRtime : 0.0, ffUtime);
    std::printf("  overhead: %+6.1f %% against ffmpeg's wall time, %+6.1f %% against its main loop\n",
        (ourWall / ffWall - 1) * 100, ffRtime > 0 ? (ourWall / ffRtime - 1) * 100 : 0.0);
    std::printf("  steady state (%d passes after one warm-up): %lld heap blocks of >= %zu bytes (%lld bytes, "
                "%.2f per frame; %lld of them the size of a padded packet), %lld heap allocations in all "
                "(%.2f per frame); pools %lld bytes after "
                "warm-up, %lld at the end\n",
        passes, buffers, BufferSize, bufferBytes, double(buffers) / (frames * passes), packetCopies,
        allocations, double(allocations) / (frames * passes), static_cast<long long>(allocatedAfterWarmUp),
        static_cast<long long>(allocatedAtEnd));
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 250;
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        std::printf("ffmpeg not found\n");
        return 1;
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // A camera-like stream: moving test pattern with sensor noise, no B-frames, a key frame every 2 s.
    const QStringList source { "-f", "lavfi", "-i",
        QStringLiteral("testsrc2=size=1920x1080:rate=25,noise=alls=6:allf=t"), "-frames:v",
        QString::number(frames), "-pix_fmt", "yuv420p" };
    const QString h264 = dir.filePath(QStringLiteral("bench1080p.h264"));
    const QString h265 = dir.filePath(QStringLiteral("bench1080p.hevc"));
    QString errors;
    if (!runFfmpeg(source
                + QStringList { "-c:v", "libx264", "-preset", "fast", "-b:v", "6M", "-bf", "0", "-g", "50",
                    "-f", "h264", h264 },
            &errors)
        || !runFfmpeg(source
                + QStringList { "-c:v", "libx265", "-preset", "fast", "-b:v", "4M", "-x265-params",
                    "bframes=0:keyint=50:min-keyint=50:open-gop=0:repeat-headers=1:log-level=error", "-f",
                    "hevc", h265 },
            &errors)) {
        std::printf("making the streams failed: %s\n", qPrintable(errors));
        return 1;
    }
    bool ok = bench("H.264", h264, IfFrame::VideoH264, passes);
    ok = bench("H.265", h265, IfFrame::VideoH265, passes) && ok;
    return ok ? 0 : 1;
}
