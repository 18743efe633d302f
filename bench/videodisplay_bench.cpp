// Sixteen RTSP cameras on the local GStreamer server's shared 1080p25 H.264 stream (/bench1080) shown
// in one 4x4 video display of 1920x1080 (tiles of 480x270) under Xvfb: the real engine (hardware
// manager, RTSP camera plugin, decoding video channels), the display on its video thread with the
// background and camera layers, drawing with the renderer into a QOpenGLWidget (and, as a third side,
// into a plain widget painting the images the renderer hands it, as the main view does where OpenGL
// draws in system memory). CPU per stream and
// dropped pictures per tile over the measured period, next to 16 "ffplay -rtsp_transport tcp -an"
// windows of 480x270 on the same stream in the same run (their CPU read from /proc, their drops from
// the "fd=" of ffplay's status line).
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" videodisplay_bench [measured seconds per side, default 60]
//       [path of tests/support/rtsptestserver.py]
//
// Each side first waits until every tile (window) shows pictures, then measures. A dropped picture of
// ours is one the camera's stream decoded that never reached its tile's texture: not handed to the
// layers (the frame queue keeps live video live by dropping a backlog), or replaced by a newer one
// before the next tick drew it; ffplay's are the late pictures it drops. One ffmpeg client keeps the
// server's shared encoder running throughout, and the server's own CPU is not counted.

#include "benchutil.h"
#include "../tests/support/libavappmakers.h"
#include "interfaces/cmdlineinterface.h"
#include "fakehux.h"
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
#include "tasks/qcmdwait.h"
#include "threadstacks.h"
#include "app/qcoreconnectionmanager.h"
#include "qcorepluginhardwaremanager.h"
#include "qcorepluginhardwarertsp.h"
#include "qcorepluginnetworkhttp.h"
#include "qcorepluginnetworkrtsp.h"
#include "tasks/qcoretaskscheduler.h"
#include "services/qcurrentitem.h"
#include "objects/qiomanager.h"
#include "video/qvideodisplay.h"
#include "video/qvideodisplayfactory.h"
#include "video/layers/qvideolayerbackground.h"
#include "video/layers/qvideolayercamera.h"
#include "video/renderer/qvideorenderergl.h"
#include "rtspcamera/qrtspcameramessages.h"
#include "videotestlayout.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QOpenGLTextureBlitter>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QOpenGLWidget>
#include <QtWidgets/QWidget>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace benchutil;

constexpr int Columns = 4;
constexpr int Tiles = Columns * Columns;
const QSize kTile(480, 270);
const QString kHardware = QStringLiteral("object.hardware..hux");

// CPU seconds of every thread of this process by thread name, numbered names (Mesa's "llvmpipe-3")
// counted under their stem.
std::map<QByteArray, double> threadCpuSeconds()
{
    std::map<QByteArray, double> byName;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        QByteArray name = comm.readAll().trimmed();
        while (!name.isEmpty() && (std::isdigit(uchar(name.back())) || name.back() == '-' || name.back() == ':'))
            name.chop(1);
        const double cpu = cpuSecondsOf(getpid(), tid.toLongLong());
        if (cpu >= 0)
            byName[name] += cpu;
    }
    return byName;
}

// Counts the decoded pictures a stream hands out (on the decoder's thread), without asking a size of
// it: the display alone decides what the stream decodes to.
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
            if (frame->meta() && frame->meta()->codec() == IfFrame::RawVideo)
                m_pictures.fetch_add(1, std::memory_order_relaxed);
            frame->release();
        }
        return true;
    }
    int pictures() const { return m_pictures.load(std::memory_order_relaxed); }

private:
    std::atomic<int> m_pictures { 0 };
};

class Options : public CmdLineInterface
{
public:
    QHash<QString, QVariant> parameters() const override { return {}; }
    QVariant value(const QString&, const QVariant& defaultValue) const override { return defaultValue; }
};

class BenchHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    CmdLineInterface* cmdLine() override { return &options; }
    CurrentItemInterface* current() override { return &currentItem; }
    VideoDisplayFactoryInterface* video() override { return &factory; }
    IfApp* coreApp = nullptr;
    Options options;
    QCurrentItem currentItem { nullptr, nullptr };
    QVideoDisplayFactory factory;
};

// The grid layout view's part: shows what the display's renderer presented.
class Host : public QOpenGLWidget
{
public:
    ~Host() override
    {
        makeCurrent();
        blitter.destroy();
        doneCurrent();
    }
    QVideoRendererGl* renderer = nullptr;
    QOpenGLTextureBlitter blitter;
    int shown = 0;

protected:
    void initializeGL() override { blitter.create(); }
    void paintGL() override
    {
        if (renderer && renderer->drawPresented(&blitter))
            ++shown;
    }
};

// The main view's part where OpenGL draws in system memory: paints the presented image.
class ImageHost : public QWidget
{
public:
    QVideoRendererGl* renderer = nullptr;
    int shown = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QImage picture = renderer ? renderer->presentedImage() : QImage();
        if (picture.isNull())
            return;
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), picture);
        ++shown;
    }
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
        m_app->pluginManager()->addObject(new QCorePluginHardwareManager(QStringLiteral("hux"), Tiles, true));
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
    QApp* app() const { return m_app.get(); }

    // A camera on the path; the object name of its video channel, empty on failure.
    QString addCamera(quint16 port, const QString& path)
    {
        auto add = make<IfRtspAddCamera>();
        QRtspCameraConfig& c = add->req().config;
        c.address = QStringLiteral("127.0.0.1");
        c.stream1.uri = path;
        c.stream1.port = port;
        c.stream1.transport = 1;
        c.enabled = true;
        if (!send(add.get()))
            return {};
        auto list = make<IfHardwareChannelList>();
        if (!send(list.get()))
            return {};
        int number = -1;
        for (const QHardwareChannelConnection& h : list->res().channelList)
            if (h.channelType == QLatin1String("video") && h.hardwareId == add->res().hardwareId)
                number = h.deviceChannel;
        IfDeviceInfo* device = nullptr;
        if (number < 0 || !m_app->devices()->device(QStringLiteral("hux"), &device) || !device)
            return {};
        const QIfPtr<IfDeviceInfo> held = QIfPtr<IfDeviceInfo>::adopt(device);
        return device->channelObject(QStringLiteral("video"), number, -1);
    }
    IfVideoStream* stream(const QString& channel)
    {
        IfVideoChannel* raw = nullptr;
        if (!m_app->objects()->object(channel, &raw) || !raw)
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
    bool send(IfCmdBase* command)
    {
        IfObjectProxy* raw = nullptr;
        if (!command || !m_app->objects()->object(kHardware, &raw) || !raw)
            return false;
        const QIfPtr<IfObjectProxy> proxy = QIfPtr<IfObjectProxy>::adopt(raw);
        proxy->send(command);
        QCmdWait::execute(command, nullptr, 20000, true);
        return command->state() == IfCmdBase::Success;
    }

    std::unique_ptr<QApp> m_app;
    std::vector<QIfPtr<IfVideoChannel>> m_channels;
};

// Runs the event loop for a while (the host's repaints come through it).
void spin(int msec)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < msec) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

struct Side
{
    bool ok = false;
    double seconds = 0;
    double cpu = 0;
    double load = 0;
    std::vector<int> pictures; // shown per tile (ours: drawn into the tile's texture)
    std::vector<int> drops;
    // Ours: pictures handed to the layers a second, over all tiles.
    double handed = -1;
    // Ours: the display's ticks drawn and the pictures the host widget showed, a second.
    double ticks = -1;
    double presented = -1;
    // Ours: CPU seconds by thread name over the measured period.
    std::map<QByteArray, double> threads;
};

Side runOurs(quint16 port, int seconds, bool images)
{
    Side side;
    QTemporaryDir dir;
    Engine engine(dir.path());
    BenchHux hux;
    hux.coreApp = engine.app();

    TestLayout layout;
    layout.size = QSize(Columns, Columns);
    std::vector<IfVideoStream*> streams;
    std::vector<QIfPtr<PictureCounter>> counters;
    for (int i = 0; i < Tiles; ++i) {
        const QString channel = engine.addCamera(port, QStringLiteral("/bench1080"));
        IfVideoStream* s = channel.isEmpty() ? nullptr : engine.stream(channel);
        if (!s) {
            fprintf(stderr, "camera %d was not added\n", i);
            return side;
        }
        layout.cells.append({ QRect(i % Columns, i / Columns, 1, 1), channel, 0, {} });
        streams.push_back(s);
        counters.push_back(QIfPtr<PictureCounter>(new PictureCounter));
        s->rawNotifier()->connect(counters.back().get(), nullptr);
    }

    QCoreTaskScheduler thread;
    thread.start();
    Host host;
    ImageHost imageHost;
    QWidget& shownIn = images ? static_cast<QWidget&>(imageHost) : host;
    shownIn.setWindowFlag(Qt::FramelessWindowHint);
    shownIn.resize(kTile.width() * Columns, kTile.height() * Columns);
    shownIn.move(0, 0);
    shownIn.show();
    QElapsedTimer wait;
    wait.start();
    while (!images && !host.context() && wait.elapsed() < 20000)
        spin(20);
    if (!images && !host.context()) {
        fprintf(stderr, "no OpenGL context\n");
        return side;
    }
    auto* renderer = new QVideoRendererGl(images ? nullptr : host.context(), &shownIn);
    const auto presentedCount = [&] { return images ? imageHost.shown : host.shown; };
    {
        QVideoDisplay display(&hux, &thread, renderer, nullptr, &shownIn, QContextData());
        display.setLayout(&layout);
        display.addLayer(new QVideoLayerBackground(&hux, &shownIn, &display));
        auto* camera = new QVideoLayerCamera(&hux, &shownIn, &display);
        display.addLayer(camera);
        const auto drawnPerArea = [&] {
            std::vector<int> drawn;
            for (int i = 0; i < Tiles; ++i)
                drawn.push_back(camera->uploadCount(i));
            return drawn;
        };
        display.setSize(shownIn.size(), 1);
        host.renderer = images ? nullptr : renderer;
        imageHost.renderer = images ? renderer : nullptr;
        display.start();

        // Every tile shows pictures first.
        auto allShow = [&] {
            const QVector<int> shown = display.framesPerArea();
            return shown.size() == Tiles && std::all_of(shown.begin(), shown.end(), [](int n) { return n > 0; });
        };
        wait.restart();
        while (!allShow() && wait.elapsed() < 60000)
            spin(50);
        if (!allShow())
            fprintf(stderr, "not every tile shows pictures; measuring anyway\n");
        spin(2000);

        const QVector<int> shown0 = display.framesPerArea();
        const std::vector<int> uploaded0 = drawnPerArea();
        const qint64 drawn0 = display.framesDrawn();
        const int presented0 = presentedCount();
        std::vector<int> decoded0;
        for (const auto& c : counters)
            decoded0.push_back(c->pictures());
        const double cpu0 = cpuSecondsOf(getpid());
        const std::map<QByteArray, double> threads0 = threadCpuSeconds();
        const double load0 = loadAverage();
        QElapsedTimer timer;
        timer.start();
        spin(seconds * 1000);
        side.seconds = double(timer.elapsed()) / 1000.0;
        side.cpu = cpuSecondsOf(getpid()) - cpu0;
        side.load = (load0 + loadAverage()) / 2;
        for (const auto& t : threadCpuSeconds()) {
            const auto before = threads0.find(t.first);
            side.threads[t.first] = t.second - (before == threads0.end() ? 0.0 : before->second);
        }
        side.ticks = double(display.framesDrawn() - drawn0) / side.seconds;
        side.presented = double(presentedCount() - presented0) / side.seconds;
        const QVector<int> shown1 = display.framesPerArea();
        const std::vector<int> uploaded1 = drawnPerArea();
        int handedAll = 0;
        for (int i = 0; i < Tiles; ++i) {
            handedAll += shown1.value(i) - shown0.value(i);
            const int drawn = uploaded1[size_t(i)] - uploaded0[size_t(i)];
            const int decoded = counters[size_t(i)]->pictures() - decoded0[size_t(i)];
            side.pictures.push_back(drawn);
            side.drops.push_back(qMax(0, decoded - drawn));
        }
        side.handed = double(handedAll) / side.seconds;
        side.ok = true;
        host.renderer = nullptr;
        imageHost.renderer = nullptr;
    }
    for (int i = 0; i < Tiles; ++i)
        streams[size_t(i)]->rawNotifier()->disconnect(counters[size_t(i)].get(), nullptr);
    thread.stop();
    return side;
}

// ffplay's status line ("... fd=   3 aq= ..."), rewritten in place with carriage returns.
struct Player
{
    std::unique_ptr<QProcess> process;
    QByteArray pending;
    int fd = -1;
    void read()
    {
        pending += process->readAll();
        pending.replace('\r', '\n');
        static const QRegularExpression status(QStringLiteral("fd=\\s*(\\d+)"));
        const int end = pending.lastIndexOf('\n');
        if (end < 0)
            return;
        for (const QByteArray& line : pending.left(end).split('\n')) {
            const QRegularExpressionMatch m = status.match(QString::fromLatin1(line));
            if (m.hasMatch())
                fd = m.captured(1).toInt();
        }
        pending.remove(0, end + 1);
    }
};

Side runFfplay(const QString& url, int seconds)
{
    Side side;
    std::vector<Player> players(Tiles);
    for (int i = 0; i < Tiles; ++i) {
        Player& p = players[size_t(i)];
        p.process = std::make_unique<QProcess>();
        p.process->setProcessChannelMode(QProcess::MergedChannels);
        p.process->start(QStringLiteral("ffplay"),
            { QStringLiteral("-hide_banner"), QStringLiteral("-rtsp_transport"), QStringLiteral("tcp"),
                QStringLiteral("-an"), QStringLiteral("-x"), QString::number(kTile.width()), QStringLiteral("-y"),
                QString::number(kTile.height()), QStringLiteral("-left"),
                QString::number((i % Columns) * kTile.width()), QStringLiteral("-top"),
                QString::number((i / Columns) * kTile.height()), QStringLiteral("-noborder"), url });
    }
    auto readAll = [&] {
        for (Player& p : players)
            p.read();
    };
    auto allPlay = [&] {
        return std::all_of(players.begin(), players.end(), [](const Player& p) { return p.fd >= 0; });
    };
    QElapsedTimer wait;
    wait.start();
    while (!allPlay() && wait.elapsed() < 60000) {
        spin(50);
        readAll();
    }
    if (!allPlay())
        fprintf(stderr, "not every ffplay shows its status; measuring anyway\n");
    spin(2000);
    readAll();

    std::vector<int> fd0;
    double cpu0 = 0;
    for (Player& p : players) {
        fd0.push_back(qMax(0, p.fd));
        cpu0 += qMax(0.0, cpuSecondsOf(p.process->processId()));
    }
    const double load0 = loadAverage();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < seconds * 1000) {
        spin(100);
        readAll();
    }
    side.seconds = double(timer.elapsed()) / 1000.0;
    double cpu1 = 0;
    for (Player& p : players)
        cpu1 += qMax(0.0, cpuSecondsOf(p.process->processId()));
    side.cpu = cpu1 - cpu0;
    side.load = (load0 + loadAverage()) / 2;
    readAll();
    for (int i = 0; i < Tiles; ++i) {
        side.drops.push_back(qMax(0, players[size_t(i)].fd) - fd0[size_t(i)]);
        side.pictures.push_back(-1);
    }
    for (Player& p : players) {
        p.process->terminate();
        if (!p.process->waitForFinished(5000))
            p.process->kill();
        p.process->waitForFinished(5000);
    }
    side.ok = true;
    return side;
}

void report(const char* who, const Side& s)
{
    if (!s.ok) {
        printf("%s: no figures\n", who);
        return;
    }
    int drops = 0, worst = 0, shown = 0;
    for (int i = 0; i < Tiles; ++i) {
        drops += s.drops[size_t(i)];
        worst = qMax(worst, s.drops[size_t(i)]);
        shown += s.pictures[size_t(i)];
    }
    printf("%-42s %6.1f s, load %5.1f: CPU %6.3f s a stream-second (%5.1f%% of a core a stream), drops per tile "
           "%5.2f (worst %d)",
        who, s.seconds, s.load, s.cpu / (Tiles * s.seconds), 100.0 * s.cpu / (Tiles * s.seconds),
        double(drops) / Tiles, worst);
    if (s.pictures[0] >= 0)
        printf(", pictures drawn per tile %5.1f a second", double(shown) / Tiles / s.seconds);
    if (s.handed >= 0)
        printf(" (%5.1f handed to the layers a second over all tiles)", s.handed);
    if (s.ticks >= 0)
        printf(", %5.1f ticks drawn and %5.1f pictures shown by the widget a second", s.ticks, s.presented);
    printf("\n  drops:");
    for (const int d : s.drops)
        printf(" %d", d);
    printf("\n");
    if (!s.threads.empty()) {
        std::vector<std::pair<double, QByteArray>> busiest;
        for (const auto& t : s.threads)
            busiest.push_back({ t.second, t.first });
        std::sort(busiest.rbegin(), busiest.rend());
        printf("  CPU seconds by thread name:");
        for (size_t i = 0; i < busiest.size() && i < 10; ++i)
            printf(" %s %.1f;", busiest[i].second.constData(), busiest[i].first);
        printf("\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    const int seconds = argc > 1 ? qMax(5, atoi(argv[1])) : 60;
    const QString script = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(RTSP_SERVER_SCRIPT);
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
            QStringLiteral("-rtsp_transport"), QStringLiteral("tcp"), QStringLiteral("-i"), url, QStringLiteral("-c"),
            QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-") });
    spin(3000);

    const Side ours = runOurs(port, seconds, false);
    const Side theirs = runFfplay(url, seconds);
    const Side oursImages = runOurs(port, seconds, true);

    keeper.kill();
    keeper.waitForFinished(10000);
    server.kill();
    server.waitForFinished(10000);

    printf("%d tiles of 480x270 on one 1920x1080 H.264 stream at 25 fps over TCP, %d s measured each side, "
           "%ld cores\n",
        Tiles, seconds, sysconf(_SC_NPROCESSORS_ONLN));
    report("ours (one 4x4 display, background + camera)", ours);
    report("ffplay -rtsp_transport tcp -an (16 windows)", theirs);
    report("ours, images painted by a plain widget", oursImages);
    return ours.ok && theirs.ok && oursImages.ok ? 0 : 1;
}
