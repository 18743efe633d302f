// The server views over real peers: the workstation's own server list and controller, the real
// recording-server connection manager connecting to two fake recorders (one stopped, one slow to log
// in) and the engine's command dispatcher carrying CsConfigureDvr to a fake recorder.
#include "qdvrtreecontroller.h"
#include "qdvrtreeeditview.h"
#include "qdvrtreeview.h"

#include "../core_plugin_dvrs_controller/centralbinding.h"
#include "dvrguikit.h"
#include "fakecmdline.h"
#include "fakekolsserver.h"
#include "messageboxcloser.h"
#include "qcmdserializer.h"
#include "qcmdsocket.h"
#include "qdvrmanager.h"
#include "qkolsconnectionmanager.h"
#include "qmediaframeallocator.h"
#include "qnetworkcmddispatcher.h"
#include "qnetworkcmddispatcherplugin.h"
#include "requiretool.h"
#include "widgets/qxmltreewidget.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>

namespace {

// The login answer of a recorder whose protocol needs no device-settings plugin.
QJsonObject loginReply()
{
    return { { "protocolVersion", 5 }, { "subProtocol", 48 }, { "cameraMask", 1 },
        { "serverName", "Recorder" } };
}

QDvrInfo recorder(const QString& id, const QString& name, quint16 port)
{
    QDvrInfo info = server(id, name, 1);
    info.address = QStringLiteral("127.0.0.1");
    info.port = port;
    info.adminLogin = QStringLiteral("operator");
    info.adminPassword = QStringLiteral("secret");
    return info;
}

class DvrViewsPeer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!running.start() || !stopped.start())
            HUX_SKIP_WITHOUT_TOOL() << "python3 or the fake Kols server is missing";
        running.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0, loginReply());
        // A recorder that was there once: its port is free again, so connecting is refused.
        stoppedPort = stopped.port();
        stopped.stop();

        settings.setRoot(dir.path());
        client.app.setSettings(&settings);
        client.app.setConnectionManager(&connections);
        client.app.setCmdLine(&options);
        client.app.setFrameAllocator(&frames);
        // The recorders' devices ("kols.<n>") are objects too, as the program's registry serves them.
        client.objects.registerObject(QStringLiteral("kols"),
            QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&client.app)).get());
        client.app.setCmdDispatcher(&dispatcher);
        client.network->addPlugin(&dispatcherPlugin);
        client.network->addPlugin(&kols);
        ASSERT_TRUE(list.init(&client.app, QString()));
        // The list opens its store with the connection, as in the program.
        ASSERT_TRUE(connections.connect(QStringLiteral("c1"), QStringLiteral("op"), QString()));
        ASSERT_TRUE(controller.init(&client.app, QString()));
        controller.start();
        controller.load();
        client.start();
        controller.connectToLocal();
        hux.coreApp = &client.app;
    }
    void TearDown() override
    {
        if (!client.started)
            return;
        controller.disconnectSource();
        controller.save();
        controller.stop();
        controller.exit();
        client.stop();
        list.exit();
        connections.disconnect();
    }
    // The icon name of a row's state column.
    QString iconOf(QTreeWidgetItem* item, int column) const
    {
        return item ? hux.iconManager.nameOf(item->icon(column)) : QStringLiteral("(no row)");
    }
    // Fires the view's poll and lets the answers in until the condition holds.
    bool pollUntil(int interval, const std::function<bool()>& condition)
    {
        return waitUntil(
            [&] {
                hooks.timers.fire(interval);
                for (int i = 0; i < 10; ++i)
                    QCoreApplication::processEvents();
                running.poll();
                return condition();
            },
            20000);
    }

    ScriptedHooks hooks;
    FakeKolsServer running;
    FakeKolsServer stopped;
    quint16 stoppedPort = 0;
    ClientEngine client;
    QTemporaryDir dir;
    QCoreSettingsManager settings;
    FakeConnectionManager connections { &settings };
    FakeCmdLine options;
    QMediaFrameAllocator frames;
    QNetworkCmdDispatcher dispatcher { &client.app };
    QNetworkCmdDispatcherPlugin dispatcherPlugin { &client.app, &dispatcher, dispatcher.queueCount() };
    QKolsConnectionManager kols { &client.app, QStringLiteral("hux") };
    QDvrManager list { QStringLiteral("hux"), true };
    QDvrController controller { QStringLiteral("hux") };
    DvrGuiHux hux;
};

} // namespace

// Servers added through the GUI's controller reach the list, the choice and the real connection
// manager; both views show what the manager says of each connection: the slow recorder is yellow
// while it logs in, then green, and the stopped one is red.
TEST_F(DvrViewsPeer, TheViewsShowTheRecordersConnectionStates)
{
    running.holdLogins();
    QDvrTreeController tree(&hux, QLatin1String(DvrGuiKit::Controller));
    ASSERT_TRUE(waitUntil([&] { return !tree.tree().isEmpty(); }));
    QDvrInfo north = recorder(QStringLiteral("kols.1"), QStringLiteral("North"), running.port());
    QDvrInfo south = recorder(QStringLiteral("kols.2"), QStringLiteral("South"), stoppedPort);
    ASSERT_TRUE(tree.addDvr(QStringLiteral("group.root"), north));
    ASSERT_TRUE(waitUntil([&] { return tree.serversToConnect().contains("kols.1"); }));
    ASSERT_TRUE(tree.addDvr(QStringLiteral("group.root"), south));
    ASSERT_TRUE(
        waitUntil([&] { return tree.dvrIds().size() == 2 && tree.serversToConnect().contains("kols.2"); }));

    QDvrTreeView view(&hux, QStringLiteral("DvrTreeView"), nullptr, nullptr, {}, nullptr);
    QDvrTreeEditView edit(&hux, QStringLiteral("DvrTreeEditView.") + QLatin1String(DvrGuiKit::Controller),
        nullptr, nullptr, {}, nullptr);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.treeWidget()->findItem("kols.2") && view.isPolling(); }));
    QXmlTreeWidget* const rows = view.treeWidget();
    QXmlTreeWidget* const editRows = edit.treeWidget();
    const int state = QDvrTreeView::StateColumn;
    const auto states = [&](const char* northIcon, const char* southIcon) {
        return iconOf(rows->findItem("kols.1"), state) == QLatin1String(northIcon)
            && iconOf(rows->findItem("kols.2"), state) == QLatin1String(southIcon)
            && iconOf(editRows->findItem("kols.1"), state) == QLatin1String(northIcon)
            && iconOf(editRows->findItem("kols.2"), state) == QLatin1String(southIcon);
    };
    const auto poll = [&](const char* northIcon, const char* southIcon) {
        return pollUntil(QDvrTreeView::PollInterval, [&] {
            hooks.timers.fire(QDvrTreeEditView::StateInterval);
            return states(northIcon, southIcon);
        });
    };
    EXPECT_TRUE(poll("circle_yellow", "circle_red"))
        << rows->findItem("kols.1")->text(state).toStdString() << " | "
        << rows->findItem("kols.2")->text(state).toStdString();
    EXPECT_EQ(rows->findItem("kols.1")->text(state), QStringLiteral("Logging in..."));
    EXPECT_FALSE(running.events(QStringLiteral("login_held")).isEmpty());

    running.releaseLogins();
    EXPECT_TRUE(poll("circle_green", "circle_red")) << rows->findItem("kols.1")->text(state).toStdString();
    EXPECT_EQ(rows->findItem("kols.1")->text(state), QStringLiteral("Connected"));
    EXPECT_FALSE(rows->findItem("kols.2")->text(state).isEmpty());
    // The recorder saw the server's own account, which never reaches the engine's log.
    bool loggedIn = false;
    for (const QJsonObject& login : running.events(QStringLiteral("login")))
        loggedIn |= login.value("ok").toBool() && login.value("user").toString() == QLatin1String("operator");
    EXPECT_TRUE(loggedIn);
    EXPECT_FALSE(client.log.contains(QStringLiteral("secret")));
}

// CsConfigureDvr of an active server from the GUI's controller through the workstation's list and
// the engine's dispatcher to the recorder: its answer fills the id and schema; its status or a
// dropped connection fail with the controller's box and leave the record as it was.
TEST_F(DvrViewsPeer, ConfiguringAnActiveServerReachesTheRecorder)
{
    QDvrTreeController tree(&hux, QLatin1String(DvrGuiKit::Controller));
    ASSERT_TRUE(waitUntil([&] { return !tree.tree().isEmpty(); }));
    QIoManager& io = client.io;
    const QCmdSerializer serializer(&io);

    struct Case
    {
        const char* what;
        int status; // what the recorder answers; 0: it drops the connection
        bool configured;
    };
    const Case cases[] = {
        { "the recorder's answer", IfCmdBase::Success, true },
        { "refused by the recorder", IfCmdBase::Failed, false },
        { "the recorder drops the connection", 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.status == IfCmdBase::Success) {
            IfCsConfigureDvr* made = nullptr;
            ASSERT_TRUE(io.create(&made));
            const QIfPtr<IfCsConfigureDvr> answer = QIfPtr<IfCsConfigureDvr>::adopt(made);
            answer->res().dvrId = QStringLiteral("kols.77");
            answer->res().schema = QStringLiteral("<device name=\"kols.77\"/>");
            answer->setError(IfCmdBase::Success);
            QByteArray frame;
            ASSERT_TRUE(serializer.writeResponse(QByteArray(16, '\0'), answer.get(), &frame));
            running.reply(IfCsConfigureDvr::IID, IfCmdBase::Success, frame.mid(20));
        } else if (c.status != 0) {
            running.reply(IfCsConfigureDvr::IID, c.status);
        } else {
            running.hold(IfCsConfigureDvr::IID);
        }
        const int before = running.frames(QCmdSocket::KindRequest).size();
        // A held request is dropped by the recorder once it has arrived, while the wait dialog runs.
        QTimer dropper;
        QObject::connect(&dropper, &QTimer::timeout, [&] {
            running.poll();
            const QVector<FakeKolsServer::Frame> requests = running.frames(QCmdSocket::KindRequest);
            if (c.status == 0 && requests.size() > before) {
                dropper.stop();
                running.drop(requests.last().socket);
            }
        });
        dropper.start(5);
        BoxCloser closer;

        QCsServerAddress receiver;
        receiver.address = QStringLiteral("203.0.113.9");
        receiver.port = 5544;
        QDvrInfo active = server(QString(), QStringLiteral("Active"), 0);
        active.address = QStringLiteral("127.0.0.1");
        // The recorder takes commands on the port after its main one.
        active.port = running.port() - 1;
        active.reportInterval = 60;
        active.adminLogin = QStringLiteral("operator");
        active.adminPassword = QStringLiteral("secret");
        EXPECT_EQ(tree.configureDvr(receiver, active), c.configured);
        dropper.stop();

        ASSERT_TRUE(running.waitFor([&] { return running.frames(QCmdSocket::KindRequest).size() > before; }));
        EXPECT_EQ(running.frames(QCmdSocket::KindRequest).size(), before + 1);
        const FakeKolsServer::Frame request = running.frames(QCmdSocket::KindRequest).last();
        QByteArray id;
        QString object;
        IfCmd* received = nullptr;
        ASSERT_EQ(
            serializer.readCommand(request.data.constData(), request.data.size(), &id, &object, &received),
            QCmdSerializer::Success);
        const QIfPtr<IfCmd> held = QIfPtr<IfCmd>::adopt(received);
        IfCsConfigureDvr* sent = nullptr;
        ASSERT_TRUE(received->queryInterface(IfCsConfigureDvr::IID, reinterpret_cast<void**>(&sent)) && sent);
        EXPECT_EQ(object, QStringLiteral("object.centralServer.client..kols"));
        EXPECT_EQ(sent->req().reportsInterval, 3600000);
        EXPECT_TRUE(sent->req().binEnabled);
        EXPECT_EQ(sent->req().binServer.address, receiver.address);
        EXPECT_EQ(sent->req().binServer.port, 5544);
        sent->release();
        if (c.configured) {
            EXPECT_TRUE(closer.boxes.isEmpty()) << closer.boxes.join('\n').toStdString();
            EXPECT_EQ(active.dvrId, QStringLiteral("kols.77"));
            EXPECT_EQ(active.schema, QStringLiteral("<device name=\"kols.77\"/>"));
        } else {
            ASSERT_EQ(closer.boxes.size(), 1);
            EXPECT_TRUE(closer.boxes.first().contains(QStringLiteral("Unable to configure DVR!")))
                << closer.boxes.first().toStdString();
            EXPECT_TRUE(active.dvrId.isEmpty());
        }
    }
    // The recorder's account went to the recorder only.
    EXPECT_FALSE(client.log.contains(QStringLiteral("secret")));
}
