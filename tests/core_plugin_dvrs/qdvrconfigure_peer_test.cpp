// CsConfigureDvr through the real command dispatcher against the fake Kols recording server: the
// recorder login, the command on "object.centralServer.client..kols", and the server's canned reply.

#include "qdvrmanager.h"

#include "servermanagerclient/qservermanagerclientmessages.h"

#include "fakeapp.h"
#include "fakecmdline.h"
#include "fakeconnectionmanager.h"
#include "fakegroupuser.h"
#include "fakekolsserver.h"
#include "fakelog.h"
#include "interfaces/ifobjectproxy.h"
#include "nettesting.h"
#include "qcmdserializer.h"
#include "qcmdsocket.h"
#include "objects/qcoreobjectmanager.h"
#include "app/qcoresettingsmanager.h"
#include "devices/qdevicemanager.h"
#include "objects/qiomanager.h"
#include "qnetworkcmddispatcher.h"
#include "qnetworkcmddispatcherplugin.h"
#include "qnetworksocketfactory.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "requiretool.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class DvrConfigurePeer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        if (!m_fake.start())
            HUX_SKIP_WITHOUT_TOOL() << "python3 or the fake Kols server is missing";
        m_fake.setSpin([this] { m_loop.io.run_for(std::chrono::milliseconds(2)); });
        m_fake.configure(QStringLiteral("root"), QStringLiteral("secret"), 0);
        // The tests answer the configuration requests themselves.
        m_fake.hold(IfCsConfigureDvr::IID);
        m_settings.setRoot(m_dir.path());
        m_io.init(&m_app);
        m_objects.registerObject(QStringLiteral("object"),
            QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&m_app)).get());
        m_app.setName(QStringLiteral("hux"));
        m_app.setMainThread(&m_loop.scheduler);
        m_app.setObjects(&m_objects);
        m_app.setSettings(&m_settings);
        m_app.setIoManager(&m_io);
        m_app.setDevices(&m_devices);
        m_app.setLog(&m_log);
        m_app.setCmdLine(&m_options);
        m_app.setConnectionManager(&m_connections);
        m_app.setCmdDispatcher(&m_dispatcher);
        m_plugin.init(&m_loop.scheduler, &m_sockets, nullptr);
        m_plugin.connect();
        m_admin->setAdmin("hux");
        m_manager.reset(new QDvrManager("hux", true));
        ASSERT_TRUE(m_manager->init(&m_app, QString()));
        ASSERT_TRUE(m_connections.connect("conn1", "op", ""));
        m_loop.spin(5);
    }
    void TearDown() override
    {
        if (!m_manager)
            return;
        m_connections.disconnect();
        m_manager->exit();
        m_manager.reset();
        m_plugin.disconnect();
        m_plugin.exit();
        m_loop.spin(10);
        m_io.exit();
    }
    QIfPtr<IfCsConfigureDvr> configure()
    {
        IfCsConfigureDvr* raw = nullptr;
        EXPECT_TRUE(m_io.create(&raw));
        auto cmd = QIfPtr<IfCsConfigureDvr>::adopt(raw);
        cmd->setUser(m_admin.get());
        cmd->req().address = QStringLiteral("127.0.0.1");
        cmd->req().port = m_fake.port();
        cmd->req().login = QStringLiteral("root");
        cmd->req().password = QStringLiteral("secret");
        IfObjectProxy* dvrs = nullptr;
        EXPECT_TRUE(m_objects.object(QStringLiteral("object.dvrs..hux"), &dvrs));
        QIfPtr<IfObjectProxy>::adopt(dvrs)->send(cmd.get());
        return cmd;
    }
    // The command as the fake server received it: its socket and identifier.
    bool received(int* socket, QByteArray* id, QString* object, QCsConfigureDvrReq* req)
    {
        const bool arrived
            = m_fake.waitFor([&] { return !m_fake.frames(QCmdSocket::KindRequest).isEmpty(); });
        if (!arrived)
            return false;
        const FakeKolsServer::Frame frame = m_fake.frames(QCmdSocket::KindRequest).last();
        *socket = frame.socket;
        IfCmd* cmd = nullptr;
        const QCmdSerializer serializer(&m_io);
        if (serializer.readCommand(frame.data.constData(), frame.data.size(), id, object, &cmd)
                != QCmdSerializer::Success
            || !cmd)
            return false;
        const QIfPtr<IfCmd> held = QIfPtr<IfCmd>::adopt(cmd);
        IfCsConfigureDvr* configure = nullptr;
        if (!cmd->queryInterface(IfCsConfigureDvr::IID, reinterpret_cast<void**>(&configure)) || !configure)
            return false;
        *req = configure->req();
        configure->release();
        return true;
    }

    QTemporaryDir m_dir;
    FakeKolsServer m_fake;
    QNetTestLoop m_loop;
    FakeApp m_app;
    FakeLog m_log;
    FakeCmdLine m_options;
    QCoreSettingsManager m_settings;
    FakeConnectionManager m_connections { &m_settings };
    QCoreObjectManager m_objects;
    QIoManager m_io;
    QDeviceManager m_devices { &m_loop.scheduler, &m_objects, nullptr };
    QNetworkSocketFactory m_sockets { &m_log, &m_io, &m_loop.scheduler, m_loop.io };
    QNetworkCmdDispatcher m_dispatcher { &m_app };
    QNetworkCmdDispatcherPlugin m_plugin { &m_app, &m_dispatcher, m_dispatcher.queueCount() };
    QIfPtr<FakeGroupUser> m_admin { new FakeGroupUser("admin") };
    std::unique_ptr<QDvrManager> m_manager;
};

} // namespace

TEST_F(DvrConfigurePeer, TheRecordingServersReplyEndsTheCommand)
{
    struct Case
    {
        const char* what;
        int status; // what the server answers
    };
    const Case cases[] = {
        { "configured", IfCmdBase::Success },
        { "refused by the server", IfCmdBase::Failed },
        { "the server drops the connection instead", IfCmdBase::CommunicationError },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = m_fake.frames(QCmdSocket::KindRequest).size();
        const QIfPtr<IfCsConfigureDvr> cmd = configure();
        int socket = 0;
        QByteArray id;
        QString object;
        QCsConfigureDvrReq req;
        ASSERT_TRUE(m_fake.waitFor([&] { return m_fake.frames(QCmdSocket::KindRequest).size() > before; }));
        ASSERT_TRUE(received(&socket, &id, &object, &req));
        EXPECT_EQ(object, "object.centralServer.client..kols");
        EXPECT_EQ(req.address, "127.0.0.1");
        EXPECT_EQ(req.port, m_fake.port());
        EXPECT_FALSE(cmd->isFinished());
        // The login came first: the archive form with the configured account.
        bool loggedIn = false;
        for (const QJsonObject& login : m_fake.events(QStringLiteral("login")))
            loggedIn |= login.value("sock").toInt() == socket && login.value("ok").toBool();
        EXPECT_TRUE(loggedIn);

        QByteArray reply;
        const QCmdSerializer serializer(&m_io);
        if (c.status == IfCmdBase::Success) {
            IfCsConfigureDvr* made = nullptr;
            ASSERT_TRUE(m_io.create(&made));
            const QIfPtr<IfCsConfigureDvr> answer = QIfPtr<IfCsConfigureDvr>::adopt(made);
            answer->res().dvrId = QStringLiteral("rec-7");
            answer->res().schema = QStringLiteral("<device name=\"rec-7\"/>");
            answer->setError(IfCmdBase::Success);
            ASSERT_TRUE(serializer.writeResponse(id, answer.get(), &reply));
        } else if (c.status == IfCmdBase::Failed) {
            serializer.writeStatus(id, c.status, &reply);
        }
        if (reply.isEmpty())
            m_fake.drop(socket);
        else
            m_fake.send(socket, QCmdSocket::KindReply, reply);
        ASSERT_TRUE(m_fake.waitFor([&] { return cmd->isFinished(); }));
        EXPECT_EQ(cmd->state(), c.status);
        if (c.status == IfCmdBase::Success) {
            EXPECT_EQ(cmd->res().dvrId, "rec-7");
            EXPECT_EQ(cmd->res().schema, "<device name=\"rec-7\"/>");
        }
    }
    EXPECT_FALSE(m_log.contains(QStringLiteral("secret"))); // the password is never logged
}

TEST_F(DvrConfigurePeer, AWrongAccountIsRefusedBeforeTheCommandIsSent)
{
    m_fake.configure(QStringLiteral("root"), QStringLiteral("other"), 0);
    const QIfPtr<IfCsConfigureDvr> cmd = configure();
    ASSERT_TRUE(m_fake.waitFor([&] { return cmd->isFinished(); }));
    EXPECT_EQ(cmd->state(), IfCmdBase::PermissionDenied);
    EXPECT_TRUE(m_fake.frames(QCmdSocket::KindRequest).isEmpty());
}
