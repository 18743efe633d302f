// The real program as a video-wall monitor on the colour desk: its video-wall command server
// switched on in its settings, a controller on loopback (the command protocol's socket, as a remote
// window's) sets a 2x2 layout of the four cameras and reads the window's state back; commands to
// another object are refused, and the server's warning names its port.
//
// The controller here is the test's own socket, not a second program: a controller program reaches
// its monitors only on a central-server connection.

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

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>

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
        registerTestMessages(&io);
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
        QDeadlineTimer deadline(msec);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            io_.run_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    void spin(int msec)
    {
        QDeadlineTimer deadline(msec);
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

} // namespace

TEST(HuxVideoWallRoad, AControllerSetsTheMonitorsLayoutOverItsCommandServer)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    const int wallPort = freePort();
    {
        const QString group = QStringLiteral("object_network_videoWallServer__hux");
        QSettings server(desk.settingsPath() + "/core/global/local/" + group + ".ini", QSettings::IniFormat);
        server.setValue(group + "/enabled", true);
        server.setValue(group + "/port", wallPort);
        server.setValue(group + "/interface", "127.0.0.1");
    }
    HuxRun hux(desk.program(), desk.folder());
    ASSERT_FALSE(hux.display().isEmpty());
    WindowManagerProcess openbox(hux.display());
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    ASSERT_TRUE(hux.waitFor(
        QStringLiteral("Warning: the video wall server accepts commands without a login on port %1").arg(wallPort)))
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
    EXPECT_EQ(controller.send(QStringLiteral("object.hardware..hux"), other.get()), int(IfCmdBase::PermissionDenied));
    auto unknown = controller.make<IfGuiGetWindowState>();
    unknown->req().monitor = 5;
    EXPECT_EQ(controller.send(QStringLiteral("object.api..hux"), unknown.get()), int(IfCmdBase::InvalidArgument));

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << hux.process().readAllStandardError().right(4000).toStdString();
}
