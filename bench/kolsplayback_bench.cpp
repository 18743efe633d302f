// One 1080p H.264 recording (libx264 on testsrc2, a key frame every 25 pictures) that the fake
// recording server's archive port serves to one playback stream of the remote archive: forward play
// at normal speed (16) from the first picture to the last, then backward steps from the last to the
// first, each stepped as fast as the stream has a picture; CPU time of this process per shown
// picture (reading, decoding, the window of pictures), next to "ffmpeg -i rec.h264 -f null -"
// decoding the same file in the same run.
//
//   kolsplayback_bench [--frames=N, default 250]
//
// Needs ffmpeg with libx264 (to make the recording and as the anchor) and /usr/bin/python3 (the fake).

#include "fakeapp.h"
#include "fakecmdline.h"
#include "fakekolsserver.h"
#include "fakelog.h"
#include "fakeobjectmanager.h"
#include "fakevideochannel.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifframe.h"
#include "nettesting.h"
#include "devices/qdevicemanager.h"
#include "qkolsarchive.h"
#include "qkolsarchiveconnection1.h"
#include "qkolsarchivestreamvideo.h"
#include "qmediabackendlibav.h"
#include "qmediacodecfactory.h"
#include "qmediaframeallocator.h"
#include "qnetworksocketfactory.h"
#include "texts/qtimestamp.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

int g_frames = 250;

constexpr qint64 recordingStart = 132000000000000000;
constexpr qint64 frameStep = 400000; // 40 ms in recorder ticks

qint64 frameTime(int n) { return QTimestamp::fromWindowsTime(recordingStart + n * frameStep); }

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

class Objects : public IfObjectManager
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfObjectManager, IfUnknownInterface>(this, iid, out);
    }
    bool object(const QString& name, const QGuid& iid, void** out) override
    {
        if (channel && name == channelName)
            return channel->queryInterface(iid, out);
        return fallback.object(name, iid, out);
    }
    using IfObjectManager::object;
    QString channelName;
    QIfPtr<FakeVideoChannel> channel;
    FakeObjectManager fallback;
};

struct Figures
{
    double forwardCpu = 0;
    double backwardCpu = 0;
    double ffmpegCpu = 0;
    int forward = 0;
    int backward = 0;
    bool ok = false;
};

Figures run(const QString& file)
{
    Figures figures;
    FakeKolsServer fake;
    if (!fake.start())
        return figures;
    QNetTestLoop loop;
    fake.setSpin([&] { loop.io.run_for(std::chrono::milliseconds(1)); });
    fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0);
    fake.command({ { "cmd", "recording" }, { "camera", 0 }, { "file", file }, { "format", "h264" },
        { "code", qint64(formatCode(IfFrame::VideoH264, 1920, 1080)) }, { "time", recordingStart },
        { "step", frameStep } });
    // The fake cuts a large file for a while: seeks before it is done would find no recording.
    if (!fake.waitFor([&] {
            for (const QJsonObject& e : fake.events(QStringLiteral("ok")))
                if (e.value(QStringLiteral("cmd")).toString() == QLatin1String("recording"))
                    return e.value(QStringLiteral("frames")).toInt() == g_frames;
            return false;
        }, 120000))
        return figures;

    FakeApp app;
    FakeCmdLine options;
    FakeLog log;
    QMediaFrameAllocator allocator;
    QMediaCodecFactory codecs { nullptr, nullptr, nullptr, nullptr, &allocator };
    codecs.addBackend(new QMediaBackendLibAV(&options));
    codecs.init();
    Objects objects;
    app.setCmdLine(&options);
    app.setLog(&log);
    app.setFrameAllocator(&allocator);
    app.setObjects(&objects);
    app.setCodecs(&codecs);
    objects.fallback.setCreateOnLookup(true);
    QDeviceManager devices { &loop.scheduler, &objects, nullptr };
    IfDeviceInfo* created = nullptr;
    if (!devices.device(QStringLiteral("kols.1"), &created))
        return figures;
    QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(created);
    objects.channel = FakeVideoChannel::create();
    objects.channel->setKeepRawFrames(false);
    objects.channelName = device->channelObject(QStringLiteral("video"), 0, 0);
    QNetworkSocketFactory factory { &log, nullptr, &loop.scheduler, loop.io };
    QKolsServerAddress server;
    server.address = QStringLiteral("127.0.0.1");
    server.port = fake.port();
    server.login = QStringLiteral("operator");
    server.password = QStringLiteral("secret");
    QKolsArchiveEnv env;
    env.random = [] { return 0u; };
    {
        QKolsArchive set(&app, &loop.scheduler, &factory, server, device.get(), 0x1, 0, 0, env);
        QKolsArchiveConnection1* connection = set.connection(0, 0);
        auto* stream = connection ? dynamic_cast<QKolsArchiveStreamVideo*>(connection->stream()) : nullptr;
        if (!stream || !stream->hasDecoder())
            return figures;
        objects.channel->setRawActive(0, true);
        if (!fake.waitFor([&] { return connection->isLoggedIn(); }, 30000))
            return figures;
        stream->seek(frameTime(0));
        if (!fake.waitFor([&] { return stream->nextPosition() != 0; }, 30000))
            return figures;
        // Steps until the stream reports the end of the recording in the play direction.
        const auto playOut = [&](int* shown) {
            fake.waitFor([&] {
                while (stream->next())
                    ++*shown;
                return stream->nextPosition() < 0;
            }, 600000);
        };
        const double cpu0 = cpuSeconds(RUSAGE_SELF);
        playOut(&figures.forward);
        const double cpu1 = cpuSeconds(RUSAGE_SELF);
        stream->setPlayMode(1, 16);
        playOut(&figures.backward);
        const double cpu2 = cpuSeconds(RUSAGE_SELF);
        figures.forwardCpu = cpu1 - cpu0;
        figures.backwardCpu = cpu2 - cpu1;
        objects.channel->setRawActive(0, false);
    }
    loop.spin(50);
    codecs.exit();

    const double child0 = cpuSeconds(RUSAGE_CHILDREN);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), { "-hide_banner", "-nostdin", "-loglevel", "error", "-i", file, "-f", "null", "-" });
    const bool decoded = ffmpeg.waitForFinished(600000) && ffmpeg.exitCode() == 0;
    figures.ffmpegCpu = cpuSeconds(RUSAGE_CHILDREN) - child0;
    // The seek showed picture 0; forward shows the rest, backward all but the last.
    figures.ok = decoded && figures.forward == g_frames - 1 && figures.backward == g_frames - 1;
    if (!figures.ok)
        std::fprintf(stderr, "forward %d, backward %d of %d; ffmpeg %s\n", figures.forward, figures.backward,
            g_frames - 1, decoded ? "decoded" : "failed");
    return figures;
}

void BM_KolsPlayback1080p(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rec.h264"));
    QProcess make;
    make.start(QStringLiteral("ffmpeg"),
        { "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25",
            "-frames:v", QString::number(g_frames), "-c:v", "libx264", "-x264-params",
            "keyint=25:min-keyint=25:scenecut=0:bframes=0:repeat-headers=1", "-pix_fmt", "yuv420p", "-f", "h264", file });
    if (!make.waitForFinished(600000) || make.exitCode() != 0) {
        state.SkipWithError("ffmpeg could not make the recording");
        return;
    }
    Figures f;
    for (auto _ : state)
        f = run(file);
    if (!f.ok) {
        state.SkipWithError("a phase did not complete");
        return;
    }
    state.counters["fwd_ms_per_frame"] = 1000 * f.forwardCpu / f.forward;
    state.counters["back_ms_per_frame"] = 1000 * f.backwardCpu / f.backward;
    state.counters["ffmpeg_ms_per_frame"] = 1000 * f.ffmpegCpu / g_frames;
    state.counters["fwd_per_ffmpeg"] = (f.forwardCpu / f.forward) / (f.ffmpegCpu / g_frames);
    state.counters["back_per_fwd"] = (f.backwardCpu / f.backward) / (f.forwardCpu / f.forward);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (int k = 1; k < argc; ++k)
        if (std::strncmp(argv[k], "--frames=", 9) == 0)
            g_frames = std::max(30, std::atoi(argv[k] + 9));
    benchmark::RegisterBenchmark("KolsPlayback/1920x1080/h264", BM_KolsPlayback1080p)
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
