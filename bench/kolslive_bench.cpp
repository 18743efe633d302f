// Sixteen MPEG-4 704x576 streams at 25 pictures a second from the fake recording server into
// channel objects, each on its own live stream (login, video request, frame records turned into
// engine frames and handed to the channel): CPU seconds per stream-minute of this process, next to
// "ffmpeg -f m4v -i tcp://127.0.0.1:<raw port> -c copy -f null -" reading the same pictures served
// bare by the fake, sixteen at once, in the same run.
//
//   kolslive_bench [--seconds=N, default 20]
//
// Needs ffmpeg (to make the stream and as the anchor) and /usr/bin/python3 (the fake server).

#include "fakeapp.h"
#include "fakecmdline.h"
#include "fakekolsserver.h"
#include "fakelog.h"
#include "fakevideochannel.h"
#include "interfaces/ifframe.h"
#include "nettesting.h"
#include "qkolsvideodirectstream.h"
#include "qmediaframeallocator.h"
#include "qnetworksocketfactory.h"
#include "channels/qvideochannelobserver.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int Streams = 16;
constexpr int Fps = 25;
int g_seconds = 20;

// The recorder's packed format code of a size in 16-pixel units.
quint32 formatCode(int codec, int cx, int cy)
{
    const int b3 = cx / 16, b2 = cy / 16, b1 = codec;
    return quint32(b3) << 24 | quint32(b2) << 16 | quint32(b1) << 8 | quint32((b3 + b2 + b1) % 256);
}

double cpuSeconds(int who)
{
    rusage u {};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Figures
{
    double ours = 0;
    double ffmpeg = 0;
    int framesSeen = 0;
    bool ok = false;
};

Figures run(const QString& file)
{
    Figures figures;
    FakeKolsServer fake;
    if (!fake.start())
        return figures;
    QNetTestLoop loop;
    fake.setSpin([&] { loop.io.run_for(std::chrono::milliseconds(2)); });
    fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0);
    FakeApp app;
    FakeCmdLine options;
    FakeLog log;
    QMediaFrameAllocator allocator;
    app.setCmdLine(&options);
    app.setLog(&log);
    app.setFrameAllocator(&allocator);
    QNetworkSocketFactory factory { &log, nullptr, &loop.scheduler, loop.io };
    QKolsServerAddress server;
    server.address = QStringLiteral("127.0.0.1");
    server.port = fake.port();
    server.login = QStringLiteral("operator");
    server.password = QStringLiteral("secret");

    std::vector<QIfPtr<FakeVideoChannel>> channels;
    std::vector<std::unique_ptr<QVideoChannelObserver1>> observers;
    std::vector<std::unique_ptr<QKolsVideoDirectStream>> streams;
    for (int n = 0; n < Streams; ++n) {
        channels.push_back(FakeVideoChannel::create());
        // Frames are counted and dropped at once, as a display that keeps none would.
        channels.back()->setSendHook([&figures](int, IfFrame*) { ++figures.framesSeen; });
        observers.push_back(std::make_unique<QVideoChannelObserver1>(&loop.scheduler, &app, 3));
        observers.back()->connect(channels.back()->service());
        streams.push_back(std::make_unique<QKolsVideoDirectStream>(
            &app, &loop.scheduler, &factory, &server, n, observers.back().get(), 0));
        streams.back()->activate();
    }
    // The socket of each stream: the one that asked for video.
    QVector<int> sockets;
    fake.waitFor([&] {
        sockets.clear();
        for (const auto& f : fake.frames(kols::SendVideoKind))
            if (qFromLittleEndian<qint32>(f.data.constData()) == 1 && !sockets.contains(f.socket))
                sockets << f.socket;
        return sockets.size() == Streams;
    }, 30000);
    if (sockets.size() != Streams)
        return figures;

    const int count = Fps * g_seconds;
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    for (int socket : sockets)
        fake.command({ { "cmd", "frames" }, { "sock", socket }, { "file", file }, { "format", "m4v" },
            { "code", qint64(formatCode(IfFrame::VideoMPEG4, 704, 576)) }, { "interval_ms", 1000 / Fps }, { "count", count } });
    const bool all = fake.waitFor([&] { return figures.framesSeen >= Streams * count; }, (g_seconds + 60) * 1000);
    figures.ours = cpuSeconds(RUSAGE_SELF) - cpu0;
    streams.clear();
    for (auto& o : observers)
        o->disconnect();
    loop.spin(50);

    // The anchor: the same pictures, bare, copied by sixteen ffmpeg processes at once.
    fake.command({ { "cmd", "serve_raw" }, { "file", file }, { "fps", Fps }, { "count", count } });
    int rawPort = 0;
    fake.waitFor([&] {
        const auto ports = fake.events(QStringLiteral("raw_port"));
        if (!ports.isEmpty())
            rawPort = ports.last().value("port").toInt();
        return rawPort != 0;
    });
    const double child0 = cpuSeconds(RUSAGE_CHILDREN);
    std::vector<std::unique_ptr<QProcess>> ffmpegs;
    for (int n = 0; n < Streams; ++n) {
        ffmpegs.push_back(std::make_unique<QProcess>());
        ffmpegs.back()->start(QStringLiteral("ffmpeg"),
            { "-hide_banner", "-nostdin", "-loglevel", "error", "-f", "m4v", "-i",
                QStringLiteral("tcp://127.0.0.1:%1").arg(rawPort), "-c", "copy", "-f", "null", "-" });
    }
    bool finished = true;
    for (auto& p : ffmpegs)
        finished = p->waitForFinished((g_seconds + 60) * 1000) && p->exitCode() == 0 && finished;
    figures.ffmpeg = cpuSeconds(RUSAGE_CHILDREN) - child0;
    figures.ok = all && finished;
    if (!figures.ok) {
        std::fprintf(stderr, "frames seen %d of %d; ffmpeg %s\n", figures.framesSeen, Streams * count,
            finished ? "finished" : "failed");
        for (auto& p : ffmpegs)
            std::fprintf(stderr, "ffmpeg exit %d: %s\n", p->exitCode(), p->readAllStandardError().constData());
    }
    return figures;
}

void BM_KolsLiveStreams(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.m4v"));
    QProcess make;
    make.start(QStringLiteral("ffmpeg"),
        { "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
            QStringLiteral("testsrc2=size=704x576:rate=%1").arg(Fps), "-t", "10", "-c:v", "mpeg4", "-q:v", "4",
            "-f", "m4v", file });
    if (!make.waitForFinished(120000) || make.exitCode() != 0) {
        state.SkipWithError("ffmpeg could not make the stream");
        return;
    }
    Figures f;
    for (auto _ : state)
        f = run(file);
    if (!f.ok) {
        state.SkipWithError("a phase did not complete");
        return;
    }
    const double streamMinutes = Streams * g_seconds / 60.0;
    state.counters["ours_cpu_s_per_stream_min"] = f.ours / streamMinutes;
    state.counters["ffmpeg_cpu_s_per_stream_min"] = f.ffmpeg / streamMinutes;
    state.counters["frames"] = f.framesSeen;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (int k = 1; k < argc; ++k)
        if (std::strncmp(argv[k], "--seconds=", 10) == 0)
            g_seconds = std::max(1, std::atoi(argv[k] + 10));
    benchmark::RegisterBenchmark("KolsLiveStreams/16x704x576@25", BM_KolsLiveStreams)
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
