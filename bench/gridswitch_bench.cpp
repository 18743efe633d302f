// A window's grid layout view switching 20 times between two 2x2 layouts of solid-colour cameras
// (GStreamer's RTSP test server, /colour/RRGGBB/0, 320x240 H.264 at 25 fps over TCP) under Xvfb: the
// real engine (hardware manager, RTSP camera plugin) and the real GUI root (window state, layout
// catalogue, video display factory), the view made as a window's content and switched through its
// window state. Per switch: the time from the window state's switch until the new display has drawn a
// picture in all four cells (a tick drawn after every area was handed one). Next to it, in the same
// run, 20 rounds of four "ffmpeg -rtsp_transport tcp -i URL -frames:v 1 -f null -" started at once on
// the four streams of the layout switched to: the time until the last of the four has ended.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" gridswitch_bench [switches, default 20] [seconds held, default 1]
//
// Layout A shows red, green, blue and yellow, layout B cyan, magenta, white and grey: every switch
// leaves four cameras and takes four others. Each layout is held for the given time before the next
// switch, as an operator would look at it.

#include "benchutil.h"
#include "../tests/support/libavappmakers.h"
#include "../tests/support/rtsptestserverprocess.h"
#include "hardware/qhardwaremessages.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifpluginmanager.h"
#include "app/qapp.h"
#include "tasks/qcmdwait.h"
#include "app/connection/qconnectionmanager.h"
#include "qcorepluginhardwaremanager.h"
#include "qcorepluginhardwarertsp.h"
#include "qcorepluginnetworkhttp.h"
#include "qcorepluginnetworkrtsp.h"
#include "layouts/qdvrgridlayoutmanager.h"
#include "layouts/qgridlayoutsettings.h"
#include "layouts/qgridlayoutview.h"
#include "app/qhux.h"
#include "objects/qiomanager.h"
#include "video/qvideodisplay.h"
#include "windows/qwindowmanager.h"
#include "rtspcamera/qrtspcameramessages.h"
#include "interfaces/viewmanagerinterface.h"
#include "interfaces/windowmanagerinterface.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace benchutil;

const char* const kColours[] = { "ff0000", "00ff00", "0000ff", "ffff00", "00ffff", "ff00ff", "ffffff", "808080" };
constexpr int Cameras = 8;
constexpr int Cells = 4;
const QString kHardware = QStringLiteral("object.hardware..hux");
const QString kWindow = QStringLiteral("window.n0");

// Runs the event loop for a while (the view's repaints and queued switches come through it).
void spin(int msec)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < msec) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
}

class Engine
{
public:
    explicit Engine(const QString& dir)
        : m_app(new QApp(dir,
              { QStringLiteral("hux"), QStringLiteral("-settings_path"), dir + "/settings",
                  QStringLiteral("-log_path"), dir + "/logs" },
              QStringLiteral("hux"), false, false, hux_test::libavAppMakers()))
    {
        m_app->pluginManager()->addObject(new QCorePluginHardwareManager(QStringLiteral("hux"), Cameras, true));
        m_app->pluginManager()->addObject(new QCorePluginNetworkHttp());
        m_app->pluginManager()->addObject(new QCorePluginNetworkRtsp());
        m_app->pluginManager()->addObject(new QCorePluginHardwareRtsp());
        m_app->init();
    }
    ~Engine() { m_app->exit(); }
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
};

struct Figures
{
    std::vector<double> msec; // per switch or round; negative: not reached in time
    double load = 0;
};

double reachedMedian(std::vector<double> v)
{
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Whether the display has handed a picture to every one of its four areas.
bool allHanded(QVideoDisplay* display)
{
    const QVector<int> frames = display ? display->framesPerArea() : QVector<int>();
    return frames.size() == Cells && std::all_of(frames.begin(), frames.end(), [](int n) { return n > 0; });
}

Figures runOurs(QHux* hux, const QString layouts[2], int switches, int holdMsec)
{
    Figures figures;
    WindowStateInterface* state = hux->windows()->windowState(kWindow);
    state->setView(layouts[0]);
    QContextData context;
    context.insert(QStringLiteral("window"), kWindow);
    std::unique_ptr<QGridLayoutView> view(qobject_cast<QGridLayoutView*>(
        hux->views()->createView(nullptr, QStringLiteral("WindowMainView"), nullptr, nullptr, context)));
    if (!view) {
        fprintf(stderr, "no grid layout view\n");
        return figures;
    }
    view->setWindowFlag(Qt::FramelessWindowHint);
    view->resize(1280, 720);
    view->move(0, 0);
    view->show();
    // The first layout shows pictures before the first switch.
    QElapsedTimer wait;
    wait.start();
    while (!allHanded(view->display()) && wait.elapsed() < 60000)
        spin(20);
    if (!allHanded(view->display()))
        fprintf(stderr, "the first layout shows no pictures; switching anyway\n");
    spin(holdMsec);

    const double load0 = loadAverage();
    for (int i = 0; i < switches; ++i) {
        const QString& next = layouts[(i + 1) % 2];
        QElapsedTimer timer;
        timer.start();
        state->setView(next);
        double drawn = -1;
        int ticksAtHanded = -1;
        while (timer.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            QVideoDisplay* display = view->display();
            // The switch reaches the view queued; from then on its display is the new layout's.
            if (!display || view->currentId() != next)
                continue;
            if (ticksAtHanded < 0 && allHanded(display))
                ticksAtHanded = display->framesDrawn();
            // The tick after the last area got its picture has drawn it.
            if (ticksAtHanded >= 0 && display->framesDrawn() > ticksAtHanded) {
                drawn = double(timer.nsecsElapsed()) / 1e6;
                break;
            }
            QThread::usleep(200);
        }
        figures.msec.push_back(drawn);
        spin(holdMsec);
    }
    figures.load = (load0 + loadAverage()) / 2;
    view.reset();
    spin(200);
    return figures;
}

Figures runFfmpeg(quint16 port, int switches, int holdMsec)
{
    Figures figures;
    const double load0 = loadAverage();
    for (int i = 0; i < switches; ++i) {
        const int first = ((i + 1) % 2) * Cells;
        std::vector<std::unique_ptr<QProcess>> clients;
        QElapsedTimer timer;
        timer.start();
        for (int c = 0; c < Cells; ++c) {
            auto process = std::make_unique<QProcess>();
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process->setStandardOutputFile(QProcess::nullDevice());
            process->start(QStringLiteral("ffmpeg"),
                { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                    QStringLiteral("-nostdin"), QStringLiteral("-rtsp_transport"), QStringLiteral("tcp"),
                    QStringLiteral("-i"),
                    QStringLiteral("rtsp://127.0.0.1:%1/colour/%2/0").arg(port).arg(QLatin1String(kColours[first + c])),
                    QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("null"),
                    QStringLiteral("-") });
            clients.push_back(std::move(process));
        }
        bool ok = true;
        for (auto& process : clients) {
            const qint64 left = qMax<qint64>(1, 30000 - timer.elapsed());
            ok = process->waitForFinished(int(left)) && process->exitStatus() == QProcess::NormalExit
                && process->exitCode() == 0 && ok;
        }
        figures.msec.push_back(ok ? double(timer.nsecsElapsed()) / 1e6 : -1);
        for (auto& process : clients) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        spin(holdMsec);
    }
    figures.load = (load0 + loadAverage()) / 2;
    return figures;
}

void report(const char* who, const Figures& f)
{
    std::vector<double> reached;
    for (double x : f.msec)
        if (x >= 0)
            reached.push_back(x);
    std::sort(reached.begin(), reached.end());
    printf("%-52s load %5.1f: %zu of %zu reached; median %7.1f ms", who, f.load, reached.size(), f.msec.size(),
        reachedMedian(f.msec));
    if (!reached.empty())
        printf(", min %7.1f ms, max %7.1f ms", reached.front(), reached.back());
    printf("\n  per switch:");
    for (double x : f.msec)
        printf(" %.0f", x);
    printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    // As the program: the display's renderer draws on its own thread with a context shared with the view's.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    const int switches = argc > 1 ? qMax(2, atoi(argv[1])) : 20;
    const int holdMsec = argc > 2 ? qMax(0, int(atof(argv[2]) * 1000)) : 1000;

    QStringList options;
    for (const char* colour : kColours)
        options << QStringLiteral("--colour=") + QLatin1String(colour);
    RtspTestServer server(options);
    if (!server.start()) {
        fprintf(stderr, "the RTSP test server did not start: %s\n", server.output().constData());
        return 1;
    }

    QTemporaryDir dir;
    Figures ours;
    {
        Engine engine(dir.path());
        auto hux = std::make_unique<QHux>(&application, engine.app(),
            QStringList { QStringLiteral("hux"), QStringLiteral("-settings_path"), dir.path() + "/settings",
                QStringLiteral("-log_path"), dir.path() + "/logs" },
            dir.path());
        if (!hux->connectionManager()->connect(QStringLiteral("local"), QStringLiteral("Local"))) {
            fprintf(stderr, "the GUI did not connect\n");
            return 1;
        }
        hux->windowManager()->setCurrent(kWindow);
        QStringList channels;
        for (const char* colour : kColours) {
            const QString channel = engine.addCamera(server.port(), QStringLiteral("/colour/%1/0").arg(QLatin1String(colour)));
            if (channel.isEmpty()) {
                fprintf(stderr, "camera %s was not added\n", colour);
                return 1;
            }
            channels << channel;
        }
        const QString layouts[2] = { QStringLiteral("layout.grid2x2c4.benchA"), QStringLiteral("layout.grid2x2c4.benchB") };
        for (int l = 0; l < 2; ++l) {
            QGridLayoutSettings* settings = hux->layouts()->layoutSettingsObject(layouts[l]);
            if (!settings || settings->areaCount() != Cells) {
                fprintf(stderr, "no 2x2 layout %s\n", qPrintable(layouts[l]));
                return 1;
            }
            for (int area = 0; area < Cells; ++area)
                settings->setView(area, channels[l * Cells + area]);
        }
        ours = runOurs(hux.get(), layouts, switches, holdMsec);
        hux->connectionManager()->disconnect();
        hux.reset();
    }
    const Figures theirs = runFfmpeg(server.port(), switches, holdMsec);
    server.stop();

    printf("%d switches between two 2x2 layouts of 320x240 H.264 25 fps RTSP cameras over TCP, each held %d ms, "
           "%ld cores\n",
        switches, holdMsec, sysconf(_SC_NPROCESSORS_ONLN));
    report("ours (grid layout view, first drawn in all 4 cells)", ours);
    report("ffmpeg -frames:v 1, four at once (last one ended)", theirs);
    return reachedMedian(ours.msec) >= 0 && reachedMedian(theirs.msec) >= 0 ? 0 : 1;
}
