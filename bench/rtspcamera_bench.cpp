// Eight RTSP cameras in a running engine, each added by RtspAddCamera on the local GStreamer server's
// shared 1080p H.264 stream (/bench1080) into a decoding video channel with one raw subscriber at
// full size: CPU seconds per stream-minute and the time from the command to the first decoded
// picture, next to "ffmpeg -rtsp_transport tcp -i URL -f null -" decoding the same streams in the
// same run.
//
//   rtspcamera_bench [seconds per side, default 20] [path of tests/support/rtsptestserver.py]
//
// One more ffmpeg client keeps the server's shared encoder running throughout, so neither side pays
// for starting it, and the server's own CPU is not counted on either side.

#include "benchutil.h"
#include "../tests/support/libavappmakers.h"
#include "hardware/qhardwaremessages.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifframe.h"
#include "ifnotify.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/ifvideostream.h"
#include "app/qapp.h"
#include "app/qappmakers.h"
#include "tasks/qcmdwait.h"
#include "app/qcoreconnectionmanager.h"
#include "qcorepluginhardwaremanager.h"
#include "qcorepluginhardwarertsp.h"
#include "qcorepluginnetworkhttp.h"
#include "qcorepluginnetworkrtsp.h"
#include "objects/qiomanager.h"
#include "qmediabackendlibav.h"
#include "qmediacodecfactory.h"
#include "qmediaframeallocator.h"
#include "rtspcamera/qrtspcameramessages.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace benchutil;

constexpr int Cameras = 8;
const QString kHardware = QStringLiteral("object.hardware..hux");

QStringList ffmpegArgs(const QString& url, int seconds, bool decode, const QStringList& decoder = {})
{
    QStringList a { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error") };
    a << decoder;
    a << QStringLiteral("-rtsp_transport") << QStringLiteral("tcp") << QStringLiteral("-i") << url;
    if (!decode)
        a << QStringLiteral("-c") << QStringLiteral("copy");
    a << QStringLiteral("-t") << QString::number(seconds) << QStringLiteral("-f") << QStringLiteral("null")
      << QStringLiteral("-progress") << QStringLiteral("pipe:1") << QStringLiteral("-stats_period")
      << QStringLiteral("0.05") << QStringLiteral("-");
    return a;
}

QAppMakers makers() { return hux_test::libavAppMakers(); }

// The raw subscriber of one camera: counts decoded pictures (called on the decoder's thread).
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

struct EngineRun
{
    double cpu = 0;
    double streamMinutes = 0;
    int pictures = 0;
    std::vector<double> firstMs;
};

class Engine
{
public:
    explicit Engine(const QString& dir)
        : m_app(new QApp(dir,
              { QStringLiteral("hux"), QStringLiteral("-settings_path"), dir + "/settings",
                  QStringLiteral("-log_path"), dir + "/logs" },
              QStringLiteral("hux"), false, false, makers()))
    {
        m_app->pluginManager()->addObject(new QCorePluginHardwareManager(QStringLiteral("hux"), Cameras, true));
        m_app->pluginManager()->addObject(new QCorePluginNetworkHttp());
        m_app->pluginManager()->addObject(new QCorePluginNetworkRtsp());
        m_app->pluginManager()->addObject(new QCorePluginHardwareRtsp());
        m_app->init();
        m_app->coreConnectionManager()->connect(QStringLiteral("server1"), QString(), QString());
    }
    ~Engine()
    {
        m_app->coreConnectionManager()->disconnect();
        m_app->exit();
    }

    // The command to add a camera on the URL's path; its answer comes later, from the network thread.
    QIfPtr<IfRtspAddCamera> sendAdd(quint16 port, const QString& path)
    {
        auto cmd = make<IfRtspAddCamera>();
        QRtspCameraConfig& c = cmd->req().config;
        c.address = QStringLiteral("127.0.0.1");
        c.stream1.uri = path;
        c.stream1.port = port;
        c.stream1.transport = 1;
        c.enabled = true;
        if (!post(kHardware, cmd.get()))
            return {};
        return cmd;
    }
    // The decoding video channel's stream 0 of the added camera; null while it is not there.
    IfVideoStream* stream(const QString& hardwareId)
    {
        auto list = make<IfHardwareChannelList>();
        if (!post(kHardware, list.get()))
            return nullptr;
        QCmdWait::execute(list.get(), nullptr, 20000, true);
        int channel = -1;
        for (const QHardwareChannelConnection& c : list->res().channelList)
            if (c.channelType == QLatin1String("video") && c.hardwareId == hardwareId)
                channel = c.deviceChannel;
        IfDeviceInfo* device = nullptr;
        if (channel < 0 || !m_app->devices()->device(QStringLiteral("hux"), &device) || !device)
            return nullptr;
        const QString object = device->channelObject(QStringLiteral("video"), channel, -1);
        device->release();
        IfVideoChannel* raw = nullptr;
        if (!m_app->objects()->object(object, &raw) || !raw)
            return nullptr;
        m_channels.push_back(QIfPtr<IfVideoChannel>::adopt(raw));
        return raw->stream(0);
    }

private:
    template <class If> QIfPtr<If> make()
    {
        IfMsgBase* raw = nullptr;
        m_app->ioManager()->create(If::IID, &raw);
        If* typed = nullptr;
        if (raw)
            raw->queryInterface(If::IID, reinterpret_cast<void**>(&typed));
        const QIfPtr<IfMsgBase> held = QIfPtr<IfMsgBase>::adopt(raw);
        return QIfPtr<If>::adopt(typed);
    }
    bool post(const QString& name, IfCmdBase* command)
    {
        IfObjectProxy* raw = nullptr;
        if (!command || !m_app->objects()->object(name, &raw) || !raw)
            return false;
        const QIfPtr<IfObjectProxy> proxy = QIfPtr<IfObjectProxy>::adopt(raw);
        proxy->send(command);
        return true;
    }

    std::unique_ptr<QApp> m_app;
    std::vector<QIfPtr<IfVideoChannel>> m_channels;
};

EngineRun runEngine(quint16 port, int seconds)
{
    EngineRun run;
    QTemporaryDir dir;
    Engine engine(dir.path());
    std::vector<QIfPtr<PictureCounter>> counters;
    std::vector<IfVideoStream*> streams(Cameras, nullptr);
    run.firstMs.assign(Cameras, -1);

    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    std::vector<QIfPtr<IfRtspAddCamera>> adds;
    for (int i = 0; i < Cameras; ++i)
        adds.push_back(engine.sendAdd(port, QStringLiteral("/bench1080")));
    for (int i = 0; i < Cameras; ++i) {
        QCmdWait::execute(adds[size_t(i)].get(), nullptr, 20000, true);
        streams[size_t(i)] = engine.stream(adds[size_t(i)]->res().hardwareId);
        counters.push_back(QIfPtr<PictureCounter>(new PictureCounter));
        if (IfVideoStream* s = streams[size_t(i)]) {
            s->rawNotifier()->connect(counters.back().get(), nullptr);
            s->rawActivate(counters.back().get(), 1920, 1080);
        }
    }
    while (timer.elapsed() < seconds * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        for (int i = 0; i < Cameras; ++i)
            if (run.firstMs[size_t(i)] < 0 && counters[size_t(i)]->pictures() > 0)
                run.firstMs[size_t(i)] = double(timer.elapsed());
        QThread::msleep(5);
    }
    run.cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    run.streamMinutes = Cameras * double(timer.elapsed()) / 60000.0;
    for (int i = 0; i < Cameras; ++i) {
        run.pictures += counters[size_t(i)]->pictures();
        if (IfVideoStream* s = streams[size_t(i)]) {
            s->rawRelease(counters[size_t(i)].get());
            s->rawNotifier()->disconnect(counters[size_t(i)].get(), nullptr);
        }
    }
    return run;
}

struct FfmpegRun
{
    double cpu = 0;
    double streamMinutes = 0;
    int pictures = 0;
    std::vector<double> firstMs;
};

FfmpegRun runFfmpeg(const QString& url, int seconds, const QStringList& decoder)
{
    FfmpegRun run;
    std::vector<std::unique_ptr<QProcess>> clients;
    std::vector<int> frames(Cameras, 0);
    std::vector<qint64> endedMs(Cameras, -1);
    run.firstMs.assign(Cameras, -1);
    const double child0 = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Cameras; ++i) {
        clients.push_back(std::make_unique<QProcess>());
        clients.back()->start(QStringLiteral("ffmpeg"), ffmpegArgs(url, seconds, true, decoder));
    }
    bool running = true;
    while (running && timer.elapsed() < (seconds + 30) * 1000) {
        running = false;
        for (int i = 0; i < Cameras; ++i) {
            QProcess& p = *clients[size_t(i)];
            p.waitForReadyRead(1);
            while (p.canReadLine()) {
                const QByteArray line = p.readLine().trimmed();
                if (!line.startsWith("frame="))
                    continue;
                frames[size_t(i)] = line.mid(6).toInt();
                if (run.firstMs[size_t(i)] < 0 && frames[size_t(i)] > 0)
                    run.firstMs[size_t(i)] = double(timer.elapsed());
            }
            if (p.state() == QProcess::NotRunning && endedMs[size_t(i)] < 0)
                endedMs[size_t(i)] = timer.elapsed();
            running = running || p.state() != QProcess::NotRunning;
        }
    }
    for (int i = 0; i < Cameras; ++i) {
        clients[size_t(i)]->waitForFinished(30000);
        run.streamMinutes += double(endedMs[size_t(i)] < 0 ? timer.elapsed() : endedMs[size_t(i)]) / 60000.0;
    }
    run.cpu = cpuSeconds(RUSAGE_CHILDREN) - child0;
    for (const int f : frames)
        run.pictures += f;
    return run;
}

// Stream-minutes are the minutes each client ran: the engine's fixed run, each ffmpeg from its start
// to its exit (its "-t" counts output time, and it runs past it by its probing).
void report(const char* who, double cpu, double streamMinutes, int pictures, const std::vector<double>& first)
{
    printf("%-34s %7.3f CPU s per stream-minute, %6d pictures, first picture median %5.0f ms, worst %5.0f ms\n",
        who, cpu / streamMinutes, pictures, median(first), *std::max_element(first.begin(), first.end()));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int seconds = argc > 1 ? qMax(5, atoi(argv[1])) : 20;
    const QString script = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                    : QFileInfo(QStringLiteral(__FILE__)).absolutePath()
            + QStringLiteral("/../tests/support/rtsptestserver.py");
    const quint16 port = freePort();
    const QString url = QStringLiteral("rtsp://127.0.0.1:%1/bench1080").arg(port);

    QProcess server;
    server.start(
        QStringLiteral("/usr/bin/python3"), { script, QString::number(port), QStringLiteral("--bench") });
    QElapsedTimer wait;
    wait.start();
    while (!portOpen(port) && wait.elapsed() < 20000)
        QThread::msleep(20);
    if (!portOpen(port)) {
        fprintf(stderr, "the RTSP test server did not start\n");
        return 1;
    }
    QProcess keeper;
    keeper.start(QStringLiteral("ffmpeg"), ffmpegArgs(url, 4 * seconds + 120, false));
    keeper.waitForReadyRead(20000);

    const EngineRun ours = runEngine(port, seconds);
    const FfmpegRun theirs = runFfmpeg(url, seconds, {});
    // ffmpeg's default decodes with several threads a stream; the same with one, for comparison.
    const FfmpegRun single = runFfmpeg(url, seconds, { QStringLiteral("-threads"), QStringLiteral("1") });

    keeper.kill();
    keeper.waitForFinished(10000);
    server.kill();
    server.waitForFinished(10000);

    printf("%d cameras on 1920x1080 H.264 at 25 fps over TCP, decoded, %d s each side\n", Cameras, seconds);
    report("engine (RtspAddCamera, raw 1080p)", ours.cpu, ours.streamMinutes, ours.pictures, ours.firstMs);
    report("ffmpeg -f null -", theirs.cpu, theirs.streamMinutes, theirs.pictures, theirs.firstMs);
    report("ffmpeg -threads 1 ... -f null -", single.cpu, single.streamMinutes, single.pictures, single.firstMs);
    return 0;
}
