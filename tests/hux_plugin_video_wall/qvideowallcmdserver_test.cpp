// The video-wall command server over real sockets: its settings' defaults (off until switched on,
// port 54321), the warning line, clients that send without a login, and what it delivers: only
// gui_messages commands to "object.api..hux", stamped with the user "videoWall".

#include "qvideowallcmdserver.h"

#include "cmdengines.h"
#include "gui/qguimessages.h"
#include "interfaces/ifuserex.h"
#include "qbinio.h"
#include "qcmd.h"
#include "qcmdsocket.h"
#include "qnetpeeruser.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace cmdtest;

namespace {

// The API object's provider: which commands arrived and under which user.
class ApiProvider
{
public:
    ApiProvider(IfTaskQueue* queue, FakeObjectManager* objects, const QString& name)
        : m_observer(queue)
    {
        objects->add(name);
        Q_VERIFY(m_observer.registerHandler(this, &ApiProvider::onActivate));
        Q_VERIFY(m_observer.registerHandler(this, &ApiProvider::onPing));
        Q_VERIFY(m_observer.registerHandler(this, &ApiProvider::onCameras));
        Q_VERIFY(m_observer.registerHandler(this, &ApiProvider::onLayout));
        Q_VERIFY(m_observer.connectEx(objects, name));
    }
    QStringList users() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_users;
    }
    int pings() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pings;
    }
    // The commands handled, each as its name and whether it came marked as a poll.
    QStringList marks() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_marks;
    }

private:
    void onActivate(int, IfGuiActivateWindow* cmd)
    {
        QIfPtr<IfUserEx> user = QIfPtr<IfUnknownObject>(cmd->user()).query<IfUserEx>();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_users << (user ? user->login() : QStringLiteral("<none>"));
            m_marks << QStringLiteral("activate%1").arg(cmd->isRepeated() ? " repeated" : "");
        }
        cmd->setResult(user && user->hasAccess(QStringLiteral("hux")) && !user->hasAccess(QStringLiteral("dvr.1")));
    }
    // The cameras of the local device and of a recording server, those the user has the video right to.
    void onCameras(int, IfGuiGetCameraList* cmd)
    {
        QIfPtr<IfUserEx> user = QIfPtr<IfUnknownObject>(cmd->user()).query<IfUserEx>();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_marks << QStringLiteral("cameras%1").arg(cmd->isRepeated() ? " repeated" : "");
        }
        for (const char* device : { "hux", "dvr.1" })
            for (int channel = 0; channel < 2; ++channel)
                if (user && user->hasRightByIndex(QString::fromLatin1(device), 0, channel))
                    cmd->res().cameraList.append({ QStringLiteral("%1/%2").arg(device).arg(channel), QString() });
        cmd->setResult(true);
    }
    void onLayout(int, IfGuiSetLayoutEx* cmd)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_marks << QStringLiteral("layout %1").arg(cmd->req().layout.views.size());
        }
        cmd->setResult(true);
    }
    void onPing(int, IfTestPing* cmd)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_pings;
        }
        cmd->setResult(true);
    }
    mutable std::mutex m_mutex;
    QStringList m_users;
    QStringList m_marks;
    int m_pings = 0;
    QObjectProxyObserver m_observer;
};

// An extended layout as a controller's bytes give it, whatever they hold.
class RawLayoutEx : public QCmd<QGuiSetLayoutExReq, QGuiSetLayoutRes, IfGuiSetLayoutEx>
{
public:
    RawLayoutEx(IfApp* app, const QByteArray& bytes)
        : QCmd(app)
        , m_bytes(bytes)
    {
    }
    qint64 requestSize() const override { return m_bytes.size(); }
    bool writeRequest(QBinIoWriter& writer) const override
    {
        return writer.writeRaw(m_bytes.constData(), m_bytes.size());
    }

private:
    const QByteArray m_bytes;
};

QByteArray le32(qint32 value)
{
    const quint32 v = quint32(value);
    const char bytes[] = { char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF) };
    return QByteArray(bytes, 4);
}

QByteArray text(const QString& s)
{
    return le32(s.size()) + QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

class Client : public IfCmdSocketObserver
{
public:
    void commandReceived(quint32, const QString&, IfCmd* cmd) override { cmd->setResult(false); }
    void dataReceived(quint32, quint32, const char*, quint32) override { }
    void messageReceived(quint32, const QString&, IfMsg*) override { }
    void stateChanged(quint32, int s) override { states.append(s); }
    QIfPtr<QCmdSocket> socket;
    QVector<int> states;
};

const char Group[] = "object_network_videoWallServer__hux";

class VideoWallCmdServerTest : public ::testing::Test
{
protected:
    VideoWallCmdServerTest()
    {
        IfDeviceInfo* made = nullptr;
        engine.devices.device(QStringLiteral("hux"), &made);
        // The objects the device publishes: the API plugin adds "object.api" to the real one.
        made->loadSchema(QStringLiteral("<device><config object=\"object.api\"/>"
                                        "<config object=\"object.network.videoWallServer\"/></device>"));
        made->release();
        registerRemoteGuiMessages(&engine.io);
        engine.app.setSettings(&settings);
        engine.objects.add(QStringLiteral("object.network.videoWallServer..hux"));
        server = std::make_unique<QVideoWallCmdServer>(&engine.app, QStringLiteral("hux"));
        api = std::make_unique<ApiProvider>(&loop.scheduler, &engine.objects, QStringLiteral("object.api..hux"));
        server->init(&loop.scheduler, &sockets, &servers);
    }
    ~VideoWallCmdServerTest() override
    {
        for (auto& c : clients)
            if (c->socket)
                c->socket->abort();
        server->disconnect();
        server->exit();
        loop.spin(5);
        api.reset();
    }
    void switchOn()
    {
        settings.m_store->sections[QLatin1String(Group)].insert(QStringLiteral("enabled"), true);
        settings.m_store->sections[QLatin1String(Group)].insert(QStringLiteral("port"), 0);
        settings.m_store->sections[QLatin1String(Group)].insert(QStringLiteral("interface"), QStringLiteral("127.0.0.1"));
        server->connect();
        ASSERT_NE(server->boundPort(), 0);
    }
    Client* open()
    {
        Client* c = connectClient();
        EXPECT_TRUE(loop.waitFor([&] { return server->clientCount() == int(clients.size()); }));
        return c;
    }
    // Connected, whether or not the server keeps it.
    Client* connectClient()
    {
        clients.emplace_back(new Client);
        Client* c = clients.back().get();
        QIfPtr<IfCmdSocket> made;
        EXPECT_TRUE(sockets.create(quint32(clients.size()), c, made.out(), false));
        c->socket = QIfPtr<QCmdSocket>(static_cast<QCmdSocket*>(made.get()));
        QPeerUser peer;
        QPeerUser::make(identity.get(), &peer);
        c->socket->setPeerUser(peer);
        c->socket->connectToHost("127.0.0.1", server->boundPort());
        // A refused one may be closed again by the time this looks.
        EXPECT_TRUE(loop.waitFor([&] {
            return c->socket->state() == IfMsgSocket::Connected || c->states.contains(IfMsgSocket::Connected);
        }));
        return c;
    }
    int logged(const QString& text) const
    {
        int n = 0;
        for (const auto& line : engine.log.lines())
            n += line.text.contains(text) ? 1 : 0;
        return n;
    }
    template <class I> QIfPtr<I> make()
    {
        QIfPtr<I> cmd;
        EXPECT_TRUE(engine.io.create(cmd.out()));
        return cmd;
    }
    int send(Client* c, const QString& object, IfCmd* cmd)
    {
        c->socket->send(object, cmd);
        EXPECT_TRUE(loop.waitFor([&] { return cmd->isFinished(); }));
        return cmd->state();
    }

    QNetTestLoop loop;
    CmdEngine engine;
    ConnectionSettings settings;
    QNetworkSocketFactory sockets { &engine.log, &engine.io, &loop.scheduler, loop.io };
    QNetworkServerFactory servers { &engine.log, &engine.io, &loop.scheduler, loop.io };
    std::unique_ptr<QVideoWallCmdServer> server;
    std::unique_ptr<ApiProvider> api;
    QIfPtr<QNetPeerUser> identity { new QNetPeerUser(QStringLiteral("wall")) };
    std::vector<std::unique_ptr<Client>> clients;
};

} // namespace

TEST_F(VideoWallCmdServerTest, OffUntilSwitchedOnThenListensWithAWarning)
{
    EXPECT_STREQ(server->name(), "VideoWallCmdServer");
    // An empty group: the defaults, which keep it off.
    server->connect();
    EXPECT_EQ(server->boundPort(), 0);
    EXPECT_TRUE(engine.log.contains(QStringLiteral("Server disabled")));
    server->disconnect();

    switchOn();
    const QString port = QString::number(server->boundPort());
    EXPECT_TRUE(engine.log.contains(QStringLiteral("Listening on port: 0 interface: 127.0.0.1")));
    EXPECT_TRUE(engine.log.contains(
        QStringLiteral("Warning: the video wall server accepts commands without a login on port 0")));
}

TEST_F(VideoWallCmdServerTest, DefaultPortIs54321WhenOnlyEnabled)
{
    settings.m_store->sections[QLatin1String(Group)].insert(QStringLiteral("enabled"), true);
    settings.m_store->sections[QLatin1String(Group)].insert(QStringLiteral("interface"), QStringLiteral("127.0.0.1"));
    server->connect();
    // Another process may hold the port: then the error line says which one was tried.
    EXPECT_TRUE(engine.log.contains(QStringLiteral("Listening on port: 54321 interface: 127.0.0.1"))
        || engine.log.contains(QStringLiteral("Error listening on port: 54321 interface: 127.0.0.1 !")));
}

TEST_F(VideoWallCmdServerTest, ClientsSendWithoutALoginButOnlyGuiCommandsToTheApiObject)
{
    switchOn();
    Client* c = open();
    auto activate = make<IfGuiActivateWindow>();
    EXPECT_EQ(send(c, QStringLiteral("object.api..hux"), activate.get()), int(IfCmdBase::Success));
    EXPECT_EQ(api->users(), QStringList { "videoWall" });

    struct Case
    {
        const char* what;
        const char* object;
        bool gui;
    };
    const Case refused[] = {
        { "a gui command to another object", "object.network.videoWallServer..hux", true },
        { "a gui command to another device's api", "object.api..dvr.1", true },
        { "another family to the api object", "object.api..hux", false },
    };
    for (const Case& r : refused) {
        SCOPED_TRACE(r.what);
        QIfPtr<IfCmd> cmd;
        if (r.gui)
            cmd = make<IfGuiActivateWindow>();
        else
            cmd = QIfPtr<IfCmd>(createTestMessage<QTestPing>().get());
        EXPECT_EQ(send(c, QString::fromLatin1(r.object), cmd.get()), int(IfCmdBase::PermissionDenied));
    }
    EXPECT_EQ(api->pings(), 0);
    EXPECT_EQ(api->users().size(), 1);

    // The video right holds for the monitor's own cameras, not those of a recording server.
    auto cameras = make<IfGuiGetCameraList>();
    EXPECT_EQ(send(c, QStringLiteral("object.api..hux"), cameras.get()), int(IfCmdBase::Success));
    QStringList seen;
    for (const QGuiCameraListItem& item : cameras->res().cameraList)
        seen << item.id;
    EXPECT_EQ(seen, (QStringList { "hux/0", "hux/1" }));
    EXPECT_FALSE(QVideoWallCmdServer::isRemoteGuiCommand(nullptr));
}

TEST_F(VideoWallCmdServerTest, IdleClientsAreCappedAndClosedAtTheFirstFrameTime)
{
    server->setClientLimits(2, 300);
    switchOn();
    Client* talking = open();
    Client* silent = open();
    // Beyond the cap: closed at once, and one log line however many come.
    for (int i = 0; i < 3; ++i) {
        Client* refused = connectClient();
        EXPECT_TRUE(loop.waitFor([&] { return refused->socket->state() != IfMsgSocket::Connected; })) << i;
    }
    EXPECT_EQ(server->clientCount(), 2);
    EXPECT_EQ(logged(QStringLiteral("Too many clients (2)")), 1);

    // The client that sends a frame stays; the silent one is closed at its time.
    auto activate = make<IfGuiActivateWindow>();
    EXPECT_EQ(send(talking, QStringLiteral("object.api..hux"), activate.get()), int(IfCmdBase::Success));
    EXPECT_TRUE(loop.waitFor([&] { return silent->socket->state() != IfMsgSocket::Connected; }));
    EXPECT_TRUE(loop.waitFor([&] { return server->clientCount() == 1; }));
    EXPECT_EQ(logged(QStringLiteral("Closing a client that sent nothing within 300 ms")), 1);
    EXPECT_EQ(talking->socket->state(), IfMsgSocket::Connected);

    // The freed place is taken again, and a new flood logs its line again.
    Client* next = connectClient();
    EXPECT_TRUE(loop.waitFor([&] { return server->clientCount() == 2; }));
    auto again = make<IfGuiActivateWindow>();
    EXPECT_EQ(send(next, QStringLiteral("object.api..hux"), again.get()), int(IfCmdBase::Success));
    Client* over = connectClient();
    EXPECT_TRUE(loop.waitFor([&] { return over->socket->state() != IfMsgSocket::Connected; }));
    EXPECT_EQ(logged(QStringLiteral("Too many clients (2)")), 2);
}

// A client that sent a command and went quiet loses its place after the idle time, while one that
// keeps polling keeps it however long that takes.
TEST_F(VideoWallCmdServerTest, AClientThatStopsSendingIsClosedAfterTheIdleTime)
{
    server->setClientLimits(2, 300, 400);
    switchOn();
    Client* quiet = open();
    Client* polling = open();
    auto first = make<IfGuiGetCameraList>();
    EXPECT_EQ(send(quiet, QStringLiteral("object.api..hux"), first.get()), int(IfCmdBase::Success));
    int polls = 0;
    EXPECT_TRUE(loop.waitFor([&] {
        auto poll = make<IfGuiGetCameraList>();
        EXPECT_EQ(send(polling, QStringLiteral("object.api..hux"), poll.get()), int(IfCmdBase::Success));
        ++polls;
        return quiet->socket->state() != IfMsgSocket::Connected;
    }));
    EXPECT_EQ(logged(QStringLiteral("Closing a client that sent nothing for 400 ms")), 1);
    EXPECT_EQ(polling->socket->state(), IfMsgSocket::Connected) << polls << " polls";
    // Its place takes a new client.
    connectClient();
    EXPECT_TRUE(loop.waitFor([&] { return server->clientCount() == 2; }));
}

// A client's second command of a kind, and every later one, is logged as a poll is (its successes
// leave no line); another kind, or the same kind on a new connection, is logged.
TEST_F(VideoWallCmdServerTest, RepeatedCommandsOfAClientAreLoggedAsPolls)
{
    switchOn();
    Client* c = open();
    const QString object = QStringLiteral("object.api..hux");
    for (int i = 0; i < 3; ++i) {
        auto activate = make<IfGuiActivateWindow>();
        EXPECT_EQ(send(c, object, activate.get()), int(IfCmdBase::Success));
    }
    auto cameras = make<IfGuiGetCameraList>();
    EXPECT_EQ(send(c, object, cameras.get()), int(IfCmdBase::Success));
    Client* d = open();
    auto fresh = make<IfGuiActivateWindow>();
    EXPECT_EQ(send(d, object, fresh.get()), int(IfCmdBase::Success));
    EXPECT_EQ(api->marks(),
        (QStringList { "activate", "activate repeated", "activate repeated", "cameras", "activate" }));
}

// A layout whose views count the bytes cannot hold is unreadable: the command socket answers such a
// body with status 2 (failed), as it does every unreadable command, and nothing reaches the API.
TEST_F(VideoWallCmdServerTest, AnExtendedLayoutWithACountTheBytesCannotHoldRunsNothing)
{
    switchOn();
    Client* c = open();
    const QByteArray head = le32(0) + text(QStringLiteral("layout.grid1x1c1"));
    const QByteArray view = text(QStringLiteral("object.camera"));
    const QByteArray noRects = le32(0);
    const struct
    {
        const char* what;
        QByteArray bytes;
        int state;
    } cases[] = {
        { "0x7fffffff views, one there", head + le32(0x7fffffff) + view + noRects, IfCmdBase::Failed },
        { "-1 views", head + le32(-1) + view + noRects, IfCmdBase::Failed },
        { "one view", head + le32(1) + view + noRects, IfCmdBase::Success },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        QIfPtr<IfCmd> cmd(new RawLayoutEx(&engine.app, k.bytes));
        EXPECT_EQ(send(c, QStringLiteral("object.api..hux"), cmd.get()), k.state);
    }
    EXPECT_EQ(api->marks(), QStringList { "layout 1" });
}
