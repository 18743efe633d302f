// The real program as a video-wall monitor on the colour desk: its video-wall command server
// switched on in its settings, a controller on loopback (the command protocol's socket, as a remote
// window's) sets a 2x2 layout of the four cameras and reads the window's state back; commands to
// another object are refused, a made-up layout id and an empty window size too, a huge size is cut
// to the screen, and the server's warning names its port.
// Then a controller program logged in to the fake central server, whose "VideoWall" group names
// that monitor: its API sets a camera's view, then a 2x2 layout of its catalogue (the desk's
// recording server in the central list gives it one) on the remote window "window.n1", which the
// monitor shows; the remote window's state follows the monitor's (a 500 ms poll, the test option);
// the controller disconnected from the central server by its user, the remote window polls no more.

#include "huxcentraldesk.h"
#include "huxcolourdesk.h"

#include "fakeapp.h"
#include "fakelog.h"
#include "general/qcmdservermessages.h"
#include "gui/qguimessages.h"
#include "objects/qiomanager.h"
#include "qcmdsocket.h"
#include "qnetpeeruser.h"
#include "qnetworkscheduler.h"
#include "qnetworksocketfactory.h"
#include "testmessages.h"
#include "testtime.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>

#include <QtCore/QJsonArray>
#include <QtNetwork/QTcpSocket>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;

namespace {

class Controller : public IfCmdSocketObserver
{
public:
    Controller()
    {
        app.setLog(&log);
        app.setIoManager(&io);
        registerSupportTestMessages(&io);
        registerCmdServerMessages(&io);
        registerRemoteGuiMessages(&io);
        io.init(&app);
    }
    ~Controller()
    {
        if (socket)
            socket->abort();
        spin(50);
        socket.reset();
        scheduler.clear();
        guard.reset();
        io_.restart();
        io_.poll();
        io.exit();
    }
    void commandReceived(quint32, const QString&, IfCmd* cmd) override { cmd->setResult(false); }
    void dataReceived(quint32, quint32, const char*, quint32) override { }
    void messageReceived(quint32, const QString&, IfMsg*) override { }
    void stateChanged(quint32, int) override { }

    bool waitFor(const std::function<bool()>& condition, int msec = 20000)
    {
        QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            io_.run_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    void spin(int msec)
    {
        QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
        while (!deadline.hasExpired())
            io_.run_for(std::chrono::milliseconds(5));
    }
    bool open(int port)
    {
        QIfPtr<IfCmdSocket> made;
        if (!sockets.create(1, this, made.out(), false))
            return false;
        socket = QIfPtr<QCmdSocket>(static_cast<QCmdSocket*>(made.get()));
        QPeerUser peer;
        QPeerUser::make(identity.get(), &peer);
        socket->setPeerUser(peer);
        socket->connectToHost("127.0.0.1", quint16(port));
        return waitFor([&] { return socket->state() == IfMsgSocket::Connected; });
    }
    template <class I> QIfPtr<I> make()
    {
        QIfPtr<I> cmd;
        io.create(cmd.out());
        return cmd;
    }
    int send(const QString& object, IfCmd* cmd)
    {
        socket->send(object, cmd);
        if (!waitFor([&] { return cmd->isFinished(); }))
            return -1;
        return cmd->state();
    }

    FakeApp app;
    FakeLog log;
    QIoManager io;
    boost::asio::io_context io_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard { io_.get_executor() };
    QNetworkScheduler scheduler { io_ };
    QNetworkSocketFactory sockets { &log, &io, &scheduler, io_ };
    QIfPtr<QNetPeerUser> identity { new QNetPeerUser(QStringLiteral("controller")) };
    QIfPtr<QCmdSocket> socket;
};

void switchOnWallServer(const ColourDesk& desk, int wallPort);

} // namespace

TEST(HuxVideoWallRoad, AControllerSetsTheMonitorsLayoutOverItsCommandServer)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    const int wallPort = freePort();
    switchOnWallServer(desk, wallPort);
    HuxRun hux(desk.program(), desk.folder());
    ASSERT_FALSE(hux.display().isEmpty());
    WindowManagerProcess openbox(hux.display());
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    ASSERT_TRUE(hux.waitFor(
        QStringLiteral("Warning: the video wall server accepts commands without a login on port %1")
            .arg(wallPort)))
        << hux.runTexts().join("\n").toStdString();

    Controller controller;
    ASSERT_TRUE(controller.open(wallPort));
    auto set = controller.make<IfGuiSetLayoutEx>();
    ASSERT_TRUE(set);
    set->req().monitor = 0;
    set->req().layout.id = QStringLiteral("layout.grid2x2c4.hux.remoteWindow");
    for (int i = 0; i < 4; ++i)
        set->req().layout.views << ColourDesk::cameraView(i);
    EXPECT_EQ(controller.send(QStringLiteral("object.api..hux"), set.get()), int(IfCmdBase::Success));

    const QVector<QPoint> cells = huxcolourdesk::quadrantCentres(huxcolourdesk::newuser::kGrid);
    QVector<QPair<QPoint, QRgb>> colours;
    for (int i = 0; i < 4; ++i)
        colours.append({ cells[i], huxcolourdesk::cameras()[size_t(i)].colour });
    QImage shot;
    EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, colours, 60000, &shot))
        << huxcolourdesk::newuser::describe(shot) << (shot.save(desk.folder() + "/wall.png"), "");

    // The state a remote window polls, and the tab.
    auto state = controller.make<IfGuiGetWindowState>();
    state->req().monitor = 0;
    EXPECT_EQ(controller.send(QStringLiteral("object.api..hux"), state.get()), int(IfCmdBase::Success));
    EXPECT_FALSE(state->res().minimized);
    auto tab = controller.make<IfGuiGetCurrentTab>();
    tab->req().monitor = 0;
    EXPECT_EQ(controller.send(QStringLiteral("object.api..hux"), tab.get()), int(IfCmdBase::Success));
    EXPECT_EQ(tab->res().tabNumber, 0);
    // Another object, or another window, is not served.
    auto other = controller.make<IfGuiGetWindowState>();
    EXPECT_EQ(controller.send(QStringLiteral("object.hardware..hux"), other.get()),
        int(IfCmdBase::PermissionDenied));
    auto unknown = controller.make<IfGuiGetWindowState>();
    unknown->req().monitor = 5;
    EXPECT_EQ(
        controller.send(QStringLiteral("object.api..hux"), unknown.get()), int(IfCmdBase::InvalidArgument));

    // No login, so no trust: a made-up layout id makes no layout, an empty size is refused, and a
    // huge one is cut to the screen, the program answering on.
    auto madeUp = controller.make<IfGuiSetLayoutEx>();
    madeUp->req().layout.id = QStringLiteral("layout.grid2x2c4.flood1");
    EXPECT_EQ(controller.send(QStringLiteral("object.api..hux"), madeUp.get()), int(IfCmdBase::InvalidArgument));
    struct Size
    {
        int width, height, status;
    };
    for (const Size& size : { Size { 0, 600, IfCmdBase::InvalidArgument }, Size { -1, -1, IfCmdBase::InvalidArgument },
             Size { 100000, 100000, IfCmdBase::Success } }) {
        SCOPED_TRACE(size.width);
        auto resize = controller.make<IfGuiResizeWindow>();
        resize->req() = { 0, size.width, size.height };
        EXPECT_EQ(controller.send(QStringLiteral("object.api..hux"), resize.get()), size.status);
    }
    QImage afterResize;
    EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, { { cells[0], huxcolourdesk::cameras()[0].colour } }, 60000,
        &afterResize))
        << huxcolourdesk::newuser::describe(afterResize);
    auto alive = controller.make<IfGuiGetWindowState>();
    alive->req().monitor = 0;
    EXPECT_EQ(controller.send(QStringLiteral("object.api..hux"), alive.get()), int(IfCmdBase::Success));

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}

namespace {

// The monitor program on the colour desk with its video-wall server on wallPort.
void switchOnWallServer(const ColourDesk& desk, int wallPort)
{
    const QString group = QStringLiteral("object_network_videoWallServer__hux");
    QSettings server(desk.settingsPath() + "/core/global/local/" + group + ".ini", QSettings::IniFormat);
    server.setValue(group + "/enabled", true);
    server.setValue(group + "/port", wallPort);
    server.setValue(group + "/interface", "127.0.0.1");
}

QString jqOf(const QByteArray& json, const QString& filter)
{
    QProcess p;
    p.start(QStringLiteral("jq"), { "-r", "-c", filter });
    p.waitForStarted(5000);
    p.write(json);
    p.closeWriteChannel();
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(HuxVideoWallRoad, AControllerProgramsRemoteWindowDrivesTheMonitor)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    if (QStandardPaths::findExecutable("curl").isEmpty() || QStandardPaths::findExecutable("jq").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "curl, jq";
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    const int wallPort = freePort();
    switchOnWallServer(desk, wallPort);
    HuxRun monitor(desk.program(), desk.folder());
    ASSERT_FALSE(monitor.display().isEmpty());
    WindowManagerProcess monitorDesk(monitor.display());
    ASSERT_TRUE(monitorDesk.waitReady()) << monitorDesk.report();
    ASSERT_TRUE(monitor.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(monitor.waitFor("> load")) << monitor.texts().join("\n").toStdString();
    ASSERT_TRUE(monitor.waitFor(
        QStringLiteral("Warning: the video wall server accepts commands without a login on port %1")
            .arg(wallPort)));

    // The controller: the central profile "srv", its HTTP API, and the monitor in its "VideoWall" group.
    FakeCentralServer central;
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));
    // The desk's recording server "Gate" in the central server's list: its cameras give the
    // controller's catalogue its generated layouts, one of them a 2x2 grid.
    desk.kols().configure(ColourDesk::kolsUser(), ColourDesk::kolsPassword(), 0,
        QJsonObject {
            { "protocolVersion", 5 }, { "subProtocol", 30 }, { "cameraMask", 15 }, { "archiveMask", 0 } });
    QDvrInfo gate;
    gate.dvrId = ColourDesk::kolsId();
    gate.name = QStringLiteral("Gate");
    gate.type = 1;
    gate.address = QStringLiteral("127.0.0.1");
    gate.port = desk.kols().port();
    gate.adminLogin = gate.userLogin = ColourDesk::kolsUser();
    gate.adminPassword = gate.userPassword = ColourDesk::kolsPassword();
    ASSERT_EQ(central.addServer(QStringLiteral("group.root"), gate), IfCmdBase::Success);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    HuxRun controller(QStringLiteral(HUX_BINARY), folder.path());
    huxcentraldesk::writeProfile(controller.settingsPath(), central);
    const int api = freePort();
    enableHttpApi(folder.path(), api);
    {
        QSettings wall(controller.settingsPath() + "/srv/VideoWall.ini", QSettings::IniFormat);
        wall.setValue("VideoWall/monitorCount", 1);
        wall.setValue("VideoWall/monitor0",
            QVariantMap {
                { "address", "127.0.0.1" }, { "port", wallPort }, { "monitor", 0 }, { "title", "Wall" } });
    }
    ASSERT_FALSE(controller.display().isEmpty());
    WindowManagerProcess controllerDesk(controller.display());
    ASSERT_TRUE(controllerDesk.waitReady()) << controllerDesk.report();
    ASSERT_TRUE(controller.start(
        { "-s", "1", "-debug.Hux.testConfig", "1", "-debug.videoWall.pollIntervalMs", "500" },
        huxdesktop::glEnvironment()));
    ASSERT_TRUE(controller.waitFor("> load")) << controller.texts().join("\n").toStdString();
    ASSERT_TRUE(huxcentraldesk::waitForLogins(central, 1));

    // The remote window is "window.n1" of the controller: a view set there reaches the monitor. A
    // camera's view goes by its name (a layout outside the controller's catalogue would go as a bare
    // identifier, without its cells): the monitor shows the blue camera, then the green one.
    const QPoint centre(1121, 564);
    for (int camera : { 2, 1 }) {
        const QJsonObject layout { { "id", ColourDesk::cameraView(camera) }, { "views", QJsonArray() },
            { "gridRects", QJsonArray() } };
        QByteArray answer;
        EXPECT_EQ(
            apiStatusOnceUp(QStringLiteral("127.0.0.1"), api, QStringLiteral("object.api"), "GuiSetLayoutEx",
                QJsonDocument(QJsonObject { { "monitor", 1 }, { "layout", layout } })
                    .toJson(QJsonDocument::Compact),
                &answer, hux_test::scaledDeadline(60000)),
            200)
            << answer.constData() << controller.runTexts().join("\n").toStdString();
        QImage shot;
        EXPECT_TRUE(huxcolourdesk::waitForColours(
            monitorDesk, { { centre, huxcolourdesk::cameras()[size_t(camera)].colour } }, 60000, &shot))
            << camera << " " << huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, centre))
            << (shot.save(desk.folder() + QStringLiteral("/wall%1.png").arg(camera)), "");
    }

    // A 2x2 layout of the controller's catalogue, its cells given the monitor's four cameras, set on
    // the remote window: the layout goes with its views, and the monitor shows the four colours.
    QByteArray layouts;
    QString grid;
    QDeadlineTimer listed = hux_test::scaledDeadline(90000);
    do {
        apiStatus(QStringLiteral("127.0.0.1"), api, QStringLiteral("object.api"), "GuiGetLayoutList",
            R"({"groupId":""})", &layouts);
        grid = jqOf(layouts, "[.layouts[].id | select(startswith(\"layout.grid2x2c4.\"))] | first // empty");
    } while (grid.isEmpty() && !listed.hasExpired() && (QThread::msleep(300), true));
    ASSERT_FALSE(grid.isEmpty()) << layouts.constData();
    QJsonArray fourViews;
    for (int i = 0; i < 4; ++i)
        fourViews.append(ColourDesk::cameraView(i));
    EXPECT_EQ(apiStatus(QStringLiteral("127.0.0.1"), api, QStringLiteral("object.api"), "GuiSetLayoutEx",
                  QJsonDocument(QJsonObject { { "monitor", 1 },
                                    { "layout",
                                        QJsonObject { { "id", grid }, { "views", fourViews },
                                            { "gridRects", QJsonArray() } } } })
                      .toJson(QJsonDocument::Compact),
                  nullptr),
        200);
    const QVector<QPoint> cells = huxcolourdesk::quadrantCentres(huxcolourdesk::newuser::kGrid);
    QVector<QPair<QPoint, QRgb>> colours;
    for (int i = 0; i < 4; ++i)
        colours.append({ cells[i], huxcolourdesk::cameras()[size_t(i)].colour });
    QImage wall;
    EXPECT_TRUE(huxcolourdesk::waitForColours(monitorDesk, colours, 60000, &wall))
        << grid.toStdString() << " " << huxcolourdesk::newuser::describe(wall)
        << (wall.save(desk.folder() + "/wall2x2.png"), "");

    // The monitor's window maximised through the monitor's own API: the remote window's state follows.
    EXPECT_EQ(apiStatus(QStringLiteral("127.0.0.1"), desk.httpPort(), QStringLiteral("object.api"),
                  "GuiSetWindowState",
                  R"({"monitor":0,"minimized":false,"maximized":true,"fullScreen":false})", nullptr),
        200);
    QByteArray state;
    QDeadlineTimer followed = hux_test::scaledDeadline(20000);
    do {
        apiStatus(QStringLiteral("127.0.0.1"), api, QStringLiteral("object.api"), "GuiGetWindowState",
            R"({"monitor":1})", &state);
    } while (jqOf(state, ".maximized") != "true" && !followed.hasExpired() && (QThread::msleep(200), true));
    EXPECT_EQ(jqOf(state, ".maximized"), "true") << state.constData();

    // The user disconnects the controller from the central server (the header's "Disconnect" and
    // the question's OK): the remote window goes with the connection, and the monitor is polled no
    // more. Its polls are counted in the monitor's log while the remote window lives, then after.
    const auto polls
        = [&] { return monitor.runTexts().filter(QStringLiteral("`GuiGetWindowState`")).size(); };
    const int before = polls();
    QDeadlineTimer polled = hux_test::scaledDeadline(60000);
    while (polls() < before + 3 && !polled.hasExpired())
        QThread::msleep(100);
    EXPECT_GE(polls(), before + 3) << monitor.runTexts().join("\n").toStdString();
    // The header's buttons right of the tab bar: dock, application menu, "Disconnect".
    const QPoint disconnect(1750, 25);
    const QPoint middle(960, 540); // where the question shows
    const int under = huxcolourdesk::hand::windowsOver(controller.display(), middle);
    // On a loaded machine the window may still be settling: the click is repeated until the
    // question is there.
    bool asked = false;
    for (int attempt = 0; attempt < 5 && !asked; ++attempt)
        asked = huxcolourdesk::hand::click(controller.display(), disconnect)
            && huxcolourdesk::hand::waitForPopupAt(controller.display(), middle, under, 10000);
    ASSERT_TRUE(asked) << (controllerDesk.screenshot().save(desk.folder() + "/question.png"), "");
    ASSERT_TRUE(huxdesktop::xdotool(controller.display(), { "key", "Return" }));
    QDeadlineTimer ended = hux_test::scaledDeadline(60000);
    while (controller.runTexts().filter(QStringLiteral("Disconnecting `")).isEmpty() && !ended.hasExpired())
        QThread::msleep(100);
    ASSERT_FALSE(controller.runTexts().filter(QStringLiteral("Disconnecting `")).isEmpty())
        << controller.runTexts().join("\n").toStdString();
    // What was on its way when the connection ended may still arrive; ten intervals bring nothing more.
    const int after = polls();
    QThread::msleep(5000);
    EXPECT_LE(polls(), after + 2) << after;

    controller.signal(SIGTERM);
    ASSERT_TRUE(controller.finish());
    monitor.signal(SIGTERM);
    ASSERT_TRUE(monitor.finish());
    EXPECT_EQ(monitor.process().exitCode(), 0);
}

// Controllers that send a command and go quiet lose their places after the idle time, while one
// that polls keeps its own however long; a full server closes a new controller at once; the polls'
// successes leave no line each. The test has the program take three clients and close them after
// 3000 ms of silence, scaled as the waits are: a poll waits for its answer up to a scaled bound, and a
// silence shorter than that would close the polling controller on a slow build or machine.
TEST(HuxVideoWallRoad, QuietControllersLoseTheirPlacesAndAPollingOneKeepsIt)
{
    const int idleMsec = hux_test::scaledMsec(3000);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    const int wallPort = freePort();
    ASSERT_GT(wallPort, 0);
    {
        const QString group = QStringLiteral("object_network_videoWallServer__hux");
        QSettings server(hux.settingsPath() + "/core/global/local/" + group + ".ini", QSettings::IniFormat);
        server.setValue(group + "/enabled", true);
        server.setValue(group + "/port", wallPort);
        server.setValue(group + "/interface", "127.0.0.1");
    }
    ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1", "-debug.videoWall.maxClients", "3",
        "-debug.videoWall.idleMs", QString::number(idleMsec) }));
    ASSERT_TRUE(hux.waitFor(
        QStringLiteral("Warning: the video wall server accepts commands without a login on port %1").arg(wallPort),
        60000))
        << hux.runTexts().join("\n").toStdString();
    const QString api = QStringLiteral("object.api..hux");
    Controller quiet1;
    Controller quiet2;
    Controller polling;
    for (Controller* c : { &quiet1, &quiet2, &polling }) {
        ASSERT_TRUE(c->open(wallPort));
        auto list = c->make<IfGuiGetCameraList>();
        EXPECT_EQ(c->send(api, list.get()), int(IfCmdBase::Success));
    }
    int polls = 0;
    const auto poll = [&] {
        auto list = polling.make<IfGuiGetCameraList>();
        EXPECT_EQ(polling.send(api, list.get()), int(IfCmdBase::Success));
        ++polls;
    };
    {
        // A fourth is closed at once. The polling controller polls while the test waits for that, so
        // a close that a loaded machine makes slow is no silence of its own.
        QTcpSocket refused;
        refused.connectToHost(QStringLiteral("127.0.0.1"), quint16(wallPort));
        QDeadlineTimer closed = hux_test::scaledDeadline(10000);
        while (refused.state() != QAbstractSocket::UnconnectedState && !closed.hasExpired()) {
            refused.waitForDisconnected(200);
            if (refused.state() != QAbstractSocket::UnconnectedState)
                poll();
        }
        EXPECT_EQ(refused.state(), QAbstractSocket::UnconnectedState);
    }
    EXPECT_TRUE(polling.waitFor(
        [&] {
            poll();
            quiet1.spin(1);
            quiet2.spin(1);
            return quiet1.socket->state() != IfMsgSocket::Connected && quiet2.socket->state() != IfMsgSocket::Connected;
        },
        60000));
    EXPECT_EQ(polling.socket->state(), IfMsgSocket::Connected)
        << polls << " polls\n" << hux.runTexts().filter(QStringLiteral("VideoWall")).join('\n').toStdString();
    Controller next;
    ASSERT_TRUE(next.open(wallPort));
    auto list = next.make<IfGuiGetCameraList>();
    EXPECT_EQ(next.send(api, list.get()), int(IfCmdBase::Success));
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
    // One line for each connection's first list, none for the polls after it.
    const QStringList lines
        = hux.runTexts().filter(QStringLiteral("`GuiGetCameraList`")).filter(QStringLiteral("completed successfully"));
    EXPECT_EQ(lines.size(), 4) << polls << " polls\n" << lines.join('\n').toStdString();
    EXPECT_GE(hux.runTexts().filter(QStringLiteral("Closing a client that sent nothing for %1 ms").arg(idleMsec)).size(), 2);
}
