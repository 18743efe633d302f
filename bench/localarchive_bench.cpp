// Eight RTSP cameras recorded into the local archive by a running engine (hardware manager,
// "NetworkHttp", "NetworkRtsp", the camera plugin and the archive plugin over the loaded
// libstrongbox.so), all on the local GStreamer server's shared 1080p H.264 stream (/bench1080), each
// channel added by ArchiveAddChannel with 10 s of pre-alarm: CPU seconds per stream-minute and the
// peak of the pre-alarm queue's bytes (ArchiveGetChannel's allocatedMemory, polled), next to
// "ffmpeg -rtsp_transport tcp -i URL -c copy -f segment -segment_time 60 o%03d.mkv" recording the same
// streams in the same run. Mode 0 records everything; mode 2 only fills the pre-alarm queue, which
// shows the queue's bound against the stream's bit rate (taken from ffmpeg's files).
//
//   localarchive_bench [seconds per side, default 20] [path of tests/support/rtsptestserver.py]
//
// One more ffmpeg client keeps the server's shared encoder running throughout, so neither side pays
// for starting it, and the server's own CPU is not counted on either side.

#include "../tests/support/libavappmakers.h"
#include "archive/qarchivemessages.h"
#include "benchutil.h"
#include "hardware/qhardwaremessages.h"
#include "interfaces/ifarchivestorage.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifpluginmanager.h"
#include "app/qapp.h"
#include "qarchivestoragecontroller.h"
#include "tasks/qcmdwait.h"
#include "app/qcoreconnectionmanager.h"
#include "qcorepluginhardwaremanager.h"
#include "qcorepluginhardwarertsp.h"
#include "qcorepluginnetworkhttp.h"
#include "qcorepluginnetworkrtsp.h"
#include "qpluginarchive.h"
#include "rtspcamera/qrtspcameramessages.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace benchutil;

constexpr int Cameras = 8;
constexpr int PrealarmSeconds = 10;
const QString kHardware = QStringLiteral("object.hardware..hux");
const QString kStorage = QStringLiteral("object.archive.local.storage..hux");

qint64 folderBytes(const QString& folder)
{
    qint64 bytes = 0;
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        bytes += QFileInfo(files.next()).size();
    return bytes;
}

struct Run
{
    double cpu = 0;
    double streamMinutes = 0;
    qint64 peakQueueBytes = 0; // the largest of one camera's queue
    qint64 bytes = 0; // ffmpeg's files (the archive's are preallocated)
    int recording = 0; // cameras that reached the archive or a file
    int pictures = 0; // read back from the archive
};

class Engine
{
public:
    explicit Engine(const QString& dir)
        : m_app(new QApp(dir,
            { QStringLiteral("hux"), QStringLiteral("-settings_path"), dir + "/settings",
                QStringLiteral("-log_path"), dir + "/logs" },
            QStringLiteral("hux"), false, false, hux_test::libavAppMakers()))
    {
        m_app->pluginManager()->addObject(
            new QCorePluginHardwareManager(QStringLiteral("hux"), Cameras, true));
        m_app->pluginManager()->addObject(new QCorePluginNetworkHttp());
        m_app->pluginManager()->addObject(new QCorePluginNetworkRtsp());
        m_app->pluginManager()->addObject(new QCorePluginHardwareRtsp());
        m_archive = new QPluginArchive(QStringLiteral("hux"), QStringLiteral(STRONGBOX_DIR));
        m_app->pluginManager()->addObject(m_archive);
        m_app->init();
        m_app->coreConnectionManager()->connect(QStringLiteral("server1"), QString(), QString());
        QElapsedTimer wait;
        wait.start();
        while (!m_archive->controller() && wait.elapsed() < 20000)
            QThread::msleep(5);
    }
    ~Engine()
    {
        m_app->coreConnectionManager()->disconnect();
        m_app->exit();
    }
    bool ready() const { return m_archive->controller() != nullptr; }
    QPluginArchive* archive() const { return m_archive; }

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
    int send(const QString& name, IfCmdBase* command)
    {
        IfObjectProxy* raw = nullptr;
        if (!command || !m_app->objects()->object(name, &raw) || !raw)
            return -1;
        const QIfPtr<IfObjectProxy> proxy = QIfPtr<IfObjectProxy>::adopt(raw);
        proxy->send(command);
        QCmdWait::execute(command, nullptr, 60000, true);
        return command->state();
    }
    // The live channel object of a camera added on the URL's path.
    QString addCamera(quint16 port, const QString& path)
    {
        auto cmd = make<IfRtspAddCamera>();
        QRtspCameraConfig& c = cmd->req().config;
        c.address = QStringLiteral("127.0.0.1");
        c.stream1.uri = path;
        c.stream1.port = port;
        c.stream1.transport = 1;
        c.enabled = true;
        if (send(kHardware, cmd.get()) != IfCmdBase::Success)
            return QString();
        auto list = make<IfHardwareChannelList>();
        if (send(kHardware, list.get()) != IfCmdBase::Success)
            return QString();
        for (const QHardwareChannelConnection& channel : list->res().channelList) {
            if (channel.channelType != QLatin1String("video") || channel.hardwareId != cmd->res().hardwareId)
                continue;
            IfDeviceInfo* device = nullptr;
            if (!m_app->devices()->device(QStringLiteral("hux"), &device) || !device)
                return QString();
            const QString object = device->channelObject(QStringLiteral("video"), channel.deviceChannel, -1);
            device->release();
            return object;
        }
        return QString();
    }

private:
    std::unique_ptr<QApp> m_app;
    QPluginArchive* m_archive = nullptr;
};

Run runEngine(quint16 port, int seconds, int mode)
{
    Run run;
    QTemporaryDir dir;
    Engine engine(dir.path());
    if (!engine.ready())
        return run;
    std::vector<QString> ids;
    for (int i = 0; i < Cameras; ++i)
        ids.push_back(archiveChannelId(engine.addCamera(port, QStringLiteral("/bench1080"))));
    const QString data = dir.path() + QStringLiteral("/rec");
    QDir().mkpath(data);
    auto addPath = engine.make<IfArchiveAddPath>();
    addPath->req().path = data;
    engine.send(kStorage, addPath.get());
    auto size = engine.make<IfArchiveSetPathSize>();
    size->req().path = data;
    size->req().sizeMb = 64 + qint64(Cameras) * seconds; // 4 Mbit/s is half a megabyte a second
    engine.send(kStorage, size.get());

    std::vector<qint64> peak(Cameras, 0);
    const qint64 began = QDateTime::currentMSecsSinceEpoch();
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    for (const QString& id : ids) {
        auto add = engine.make<IfArchiveAddChannel>();
        add->req().info.id = id;
        add->req().info.recMode = mode;
        add->req().info.bufferSize = PrealarmSeconds;
        engine.send(kStorage, add.get());
    }
    while (timer.elapsed() < seconds * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        for (int i = 0; i < Cameras; ++i) {
            auto get = engine.make<IfArchiveGetChannel>();
            get->req().id = ids[size_t(i)];
            if (engine.send(kStorage, get.get()) == IfCmdBase::Success)
                peak[size_t(i)] = std::max<qint64>(peak[size_t(i)], get->res().info.allocatedMemory);
        }
        QThread::msleep(250);
    }
    run.cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    run.streamMinutes = Cameras * double(timer.elapsed()) / 60000.0;
    run.peakQueueBytes = *std::max_element(peak.begin(), peak.end());
    run.recording = int(std::count_if(peak.begin(), peak.end(), [](qint64 p) { return p > 0; }));

    // Reopened, the library has closed its files; every recorded picture is read back.
    auto open = engine.make<IfArchiveOpen>();
    open->req().masterPath = engine.archive()->controller()->path();
    engine.send(kStorage, open.get());
    IfArchiveStorage* storage = engine.archive()->storage();
    for (const QString& id : ids) {
        IfArchiveStorageReader* reader = storage ? storage->reader(id) : nullptr;
        if (!reader)
            continue;
        if (reader->seek(began - 60000, 1)) {
            IfFrame* frame = nullptr;
            while (reader->read(&frame) && frame) {
                if (frame->meta() && frame->meta()->codec() != IfFrame::VideoText)
                    ++run.pictures;
                frame->release();
                frame = nullptr;
            }
        }
        reader->destroy();
    }
    return run;
}

Run runFfmpeg(const QString& url, int seconds)
{
    Run run;
    QTemporaryDir dir;
    std::vector<std::unique_ptr<QProcess>> clients;
    std::vector<qint64> endedMs(Cameras, -1);
    const double child0 = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Cameras; ++i) {
        const QString folder = dir.path() + QStringLiteral("/cam%1").arg(i);
        QDir().mkpath(folder);
        clients.push_back(std::make_unique<QProcess>());
        clients.back()->start(QStringLiteral("ffmpeg"),
            { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                QStringLiteral("-rtsp_transport"), QStringLiteral("tcp"), QStringLiteral("-i"), url,
                QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-t"), QString::number(seconds),
                QStringLiteral("-f"), QStringLiteral("segment"), QStringLiteral("-segment_time"),
                QStringLiteral("60"), folder + QStringLiteral("/o%03d.mkv") });
    }
    bool running = true;
    while (running && timer.elapsed() < (seconds + 30) * 1000) {
        running = false;
        for (int i = 0; i < Cameras; ++i) {
            QProcess& p = *clients[size_t(i)];
            p.waitForFinished(5);
            if (p.state() == QProcess::NotRunning && endedMs[size_t(i)] < 0)
                endedMs[size_t(i)] = timer.elapsed();
            running = running || p.state() != QProcess::NotRunning;
        }
    }
    for (int i = 0; i < Cameras; ++i) {
        clients[size_t(i)]->waitForFinished(30000);
        run.streamMinutes += double(endedMs[size_t(i)] < 0 ? timer.elapsed() : endedMs[size_t(i)]) / 60000.0;
        if (folderBytes(dir.path() + QStringLiteral("/cam%1").arg(i)) > 0)
            ++run.recording;
    }
    run.cpu = cpuSeconds(RUSAGE_CHILDREN) - child0;
    run.bytes = folderBytes(dir.path());
    return run;
}

void report(const char* who, const Run& run)
{
    printf("%-44s %7.3f CPU s per stream-minute, %d of %d recording, %6d pictures in the archive, "
           "peak queue %9lld bytes\n",
        who, run.cpu / run.streamMinutes, run.recording, Cameras, run.pictures,
        static_cast<long long>(run.peakQueueBytes));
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
    keeper.start(QStringLiteral("ffmpeg"),
        { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-rtsp_transport"), QStringLiteral("tcp"), QStringLiteral("-i"), url,
            QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("null"),
            QStringLiteral("-") });
    keeper.waitForReadyRead(5000);

    const Run ours = runEngine(port, seconds, 0);
    const Run theirs = runFfmpeg(url, seconds);
    const Run queued = runEngine(port, seconds, 2);

    keeper.kill();
    keeper.waitForFinished(10000);
    server.kill();
    server.waitForFinished(10000);

    // The stream's bytes a second, from ffmpeg's files; one group of pictures is one second here.
    const double rate = double(theirs.bytes) / (Cameras * double(seconds));
    const double bound = 1.2 * (rate * PrealarmSeconds + rate);
    printf("%d cameras on 1920x1080 H.264 at 25 fps over TCP, recorded, %d s each side\n", Cameras, seconds);
    report("engine, mode 0, 10 s pre-alarm", ours);
    report("ffmpeg -c copy -f segment -segment_time 60", theirs);
    report("engine, mode 2 (pre-alarm queue only)", queued);
    printf("ffmpeg wrote %.1f MB: bit rate %.0f bytes/s a camera; queue bound 1.2 x (rate x 10 s + one "
           "GOP) = %.0f bytes\n",
        double(theirs.bytes) / 1e6, rate, bound);
    return 0;
}
