// Sixteen ONVIF cameras connected at once against the fake ONVIF camera (with GStreamer's RTSP
// server in its process): the time from connecting to each camera's first decoded picture and the
// network thread's CPU per connection, next to 16 parallel
// "ffmpeg -rtsp_transport tcp -i URL -frames:v 1 -f null -" on the same stream in the same run.
//
//   onvifcamera_bench [seconds to wait for the pictures, default 30]
//
// Every camera object is its own connection to the fake (device service, media service, RTSP
// session); the fake makes one encoder per RTSP client, for ffmpeg's clients too.

#include "benchutil.h"
#include "fakesettings.h"
#include "interfaces/ifframe.h"
#include "ifnotify.h"
#include "onvifengine.h"
#include "qhardwarevideochannelhelper.h"
#include "qonvifcamera.h"
#include "qonvifmediachannels.h"
#include "qonvifrtspstreammanager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

using namespace onviftest;

namespace {

using namespace benchutil;

constexpr int Cameras = 16;

qint64 threadCpuNs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Counts decoded pictures of one stream (called on the decoder's thread).
class PictureCounter final : public QRefCounted<IfCallback>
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
        IfFrame* frame = nullptr;
        if (sender && sender->queryInterface(IfFrame::IID, reinterpret_cast<void**>(&frame)) && frame) {
            if (frame->meta() && frame->meta()->cx() > 0)
                m_pictures.fetch_add(1, std::memory_order_relaxed);
            frame->release();
        }
        return true;
    }
    int pictures() const { return m_pictures.load(std::memory_order_relaxed); }

private:
    std::atomic<int> m_pictures { 0 };
};

QJsonObject cameraModel(int rtspPort)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    return QJsonObject { { "action", "device" },
        { "clock", QJsonObject { { "utc", now.toString(Qt::ISODate) }, { "tz", "UTC0" }, { "dst", "false" } } },
        { "info", QJsonObject { { "manufacturer", "Acme" }, { "model", "Acme" }, { "firmware", "1.2" } } },
        { "capabilities",
            QJsonObject { { "device", "http://127.0.0.1:{http}/onvif/device_service" },
                { "media", "http://127.0.0.1:{http}/onvif/media_service" }, { "imaging", "" }, { "events", "" },
                { "ptz", "" }, { "deviceio", "" } } },
        { "protocols", QJsonArray { QJsonArray { "RTSP", true, rtspPort } } },
        { "interfaces", QJsonObject { { "token", "eth0" } } }, { "video_sources", QJsonArray { "VS1" } },
        { "profiles",
            QJsonArray { QJsonObject {
                { "token", "P1" }, { "video_source", "VS1" }, { "encoder", "E1" }, { "uri", "/h264" } } } },
        { "events", false } };
}

struct Camera
{
    QIfPtr<FakeSettings> settings;
    QOnvifCamera* onvif = nullptr;
    QIfPtr<IfVideoChannel> channel;
    IfVideoStream* stream = nullptr;
    QIfPtr<PictureCounter> counter { new PictureCounter };
    double firstMs = -1;
};

// The stream's last decoded picture has a size: a picture was decoded for its raw consumers.
bool decoded(IfVideoStream* stream)
{
    int cx = 0, cy = 0, codec = 0, fps = 0;
    qint64 bps = 0;
    stream->info(&cx, &cy, &codec, &fps, &bps);
    return cx > 0 && cy > 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int seconds = argc > 1 ? qMax(5, atoi(argv[1])) : 30;
    FakeOnvifCamera fake;
    if (!fake.start(true)) {
        fprintf(stderr, "the fake ONVIF camera did not start\n");
        return 1;
    }
    fake.control(cameraModel(fake.rtspPort()));
    Engine engine;
    if (!engine.start(Cameras)) {
        fprintf(stderr, "the engine did not start\n");
        return 1;
    }

    std::vector<Camera> cameras(Cameras);
    engine.run([&] {
        for (int i = 0; i < Cameras; ++i) {
            Camera& c = cameras[size_t(i)];
            c.settings = QIfPtr<FakeSettings>(new FakeSettings(QStringLiteral("OnvifDeviceManager")));
            c.onvif = new QOnvifCamera(QStringLiteral("onvif.%1").arg(i + 1), engine.app(), engine.manager(),
                c.settings.get(), engine.scheduler(), engine.context());
            QOnvifCameraData data;
            data.address = QStringLiteral("127.0.0.1");
            data.xaddrs = QStringList { fake.url() };
            data.login = QStringLiteral("admin");
            data.password = QStringLiteral("secret");
            c.onvif->setCameraData(data);
        }
    });

    const qint64 cpu0 = engine.get<qint64>([] { return threadCpuNs(); });
    QElapsedTimer timer;
    timer.start();
    engine.run([&] {
        for (Camera& c : cameras)
            c.onvif->connectDevice();
    });
    int done = 0;
    while (done < Cameras && timer.elapsed() < seconds * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        for (Camera& c : cameras) {
            if (!c.stream) {
                const QString object = engine.get<QString>([&] {
                    QHardwareVideoChannelHelper* helper = c.onvif->mediaChannels()->videoHelper(0);
                    return helper ? helper->channelObject() : QString();
                });
                IfVideoChannel* raw = nullptr;
                if (object.isEmpty() || !engine.app()->objects()->object(object, &raw) || !raw)
                    continue;
                c.channel = QIfPtr<IfVideoChannel>::adopt(raw);
                c.stream = raw->stream(0);
                if (c.stream) {
                    c.stream->rawNotifier()->connect(c.counter.get(), nullptr);
                    c.stream->rawActivate(c.counter.get(), 320, 240);
                }
            } else if (c.firstMs < 0 && (c.counter->pictures() > 0 || decoded(c.stream))) {
                c.firstMs = double(timer.elapsed());
                ++done;
            }
        }
        QThread::msleep(2);
    }
    const qint64 cpu1 = engine.get<qint64>([] { return threadCpuNs(); });
    const int started = engine.get<int>([&] {
        int n = 0;
        for (Camera& c : cameras) {
            QOnvifRtspStreamManager* s = c.onvif->mediaChannels()->streamManager(0);
            n += s && s->isStreamStarted(0) ? 1 : 0;
        }
        return n;
    });
    if (started < Cameras)
        printf("only %d of %d cameras started their stream in time\n", started, Cameras);
    for (Camera& c : cameras)
        if (c.stream) {
            c.stream->rawRelease(c.counter.get());
            c.stream->rawNotifier()->disconnect(c.counter.get(), nullptr);
        }
    engine.run([&] {
        for (Camera& c : cameras)
            delete c.onvif;
    });
    for (Camera& c : cameras)
        c.channel.reset();
    engine.stop();

    // ffmpeg: 16 at once on the same stream, each until its first decoded picture.
    const QString url = QStringLiteral("rtsp://127.0.0.1:%1/h264").arg(fake.rtspPort());
    std::vector<std::unique_ptr<QProcess>> clients;
    std::vector<double> ffmpegMs(Cameras, -1);
    QElapsedTimer ffmpegTimer;
    ffmpegTimer.start();
    for (int i = 0; i < Cameras; ++i) {
        clients.push_back(std::make_unique<QProcess>());
        clients.back()->start(QStringLiteral("ffmpeg"),
            { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                QStringLiteral("-rtsp_transport"), QStringLiteral("tcp"), QStringLiteral("-i"), url,
                QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("null"),
                QStringLiteral("-") });
    }
    int running = Cameras;
    while (running > 0 && ffmpegTimer.elapsed() < seconds * 1000) {
        running = 0;
        for (int i = 0; i < Cameras; ++i) {
            QProcess& p = *clients[size_t(i)];
            if (p.state() != QProcess::NotRunning) {
                p.waitForFinished(1);
                ++running;
            } else if (ffmpegMs[size_t(i)] < 0) {
                ffmpegMs[size_t(i)] = p.exitCode() == 0 ? double(ffmpegTimer.elapsed()) : 1e9;
            }
        }
    }
    for (auto& p : clients)
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }

    std::vector<double> ours;
    for (const Camera& c : cameras)
        ours.push_back(c.firstMs < 0 ? 1e9 : c.firstMs);
    const double cpuMs = double(cpu1 - cpu0) / 1e6;
    int withStream = 0;
    for (const Camera& c : cameras)
        withStream += c.stream ? 1 : 0;
    if (withStream < Cameras)
        printf("only %d of %d cameras published a video channel in time\n", withStream, Cameras);
    printf("%d ONVIF cameras (320x240 H.264 over TCP from the fake camera), connected at once\n", Cameras);
    printf("engine: first decoded picture median %.0f ms, last %.0f ms; network thread %.1f ms CPU per connection\n",
        median(ours), *std::max_element(ours.begin(), ours.end()), cpuMs / Cameras);
    printf("ffmpeg -frames:v 1 -f null - (16 at once): first picture (its exit) median %.0f ms, slowest %.0f ms\n",
        median(ffmpegMs), *std::max_element(ffmpegMs.begin(), ffmpegMs.end()));
    printf("our last first picture / ffmpeg's slowest: %.2f\n",
        *std::max_element(ours.begin(), ours.end()) / *std::max_element(ffmpegMs.begin(), ffmpegMs.end()));
    return 0;
}
