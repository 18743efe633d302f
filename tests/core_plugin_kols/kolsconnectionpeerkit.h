#pragma once

// The server connection's peer tests' kit: the fake Kols server over real sockets, the engine the
// connection runs in (its registry with fake camera channels, the per-device settings plugin
// factory, the device manager) and a recorder's own engine behind the fake, for the connection's
// tests and the connection manager's.

#include "fakeapp.h"
#include "fakeaudiochannel.h"
#include "interfaces/ifframe.h"
#include "requiretool.h"
#include "fakecmdline.h"
#include "fakedvrcontroller.h"
#include "fakeconnectionmanager.h"
#include "fakekolsserver.h"
#include "fakelog.h"
#include "fakeobjectmanager.h"
#include "fakesettings.h"
#include "fakeuser.h"
#include "fakevideochannel.h"
#include "general/qcmdservermessages.h"
#include "interfaces/ifdeviceinfo.h"
#include "general/qgeneralmessages.h"
#include "general/qiomessages.h"
#include "general/qptzmessages.h"
#include "interfaces/ifdevicesettingspluginfactory.h"
#include "interfaces/ifplugin.h"
#include "interfaces/ifpluginmanager.h"
#include "kols/qkolsmessages.h"
#include "assertcapture.h"
#include "cmdengines.h"
#include "nettesting.h"
#include "qcmdserializer.h"
#include "devices/qdevicemanager.h"
#include "objects/qiomanager.h"
#include "qkolsarchive.h"
#include "qkolsarchiveconnection1.h"
#include "qkolsconnection.h"
#include "qkolsrecorderrecords.h"
#include "qmediaframeallocator.h"
#include "qmsgorigin.h"
#include "qnetworksocketfactory.h"
#include "testmessages.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <memory>

namespace kolspeer {

using namespace kols;

const QString deviceName = QStringLiteral("kols.1");

inline QString video(int n) { return QStringLiteral("video..live..0..kols.1..%1").arg(n); }

// The registry: the camera channel objects are fake channels the test holds; every other name is a
// plain fake proxy made on lookup.
class Objects : public IfObjectManager
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfObjectManager, IfUnknownInterface>(this, iid, out);
    }
    bool object(const QString& name, const QGuid& iid, void** out) override
    {
        if (const QIfPtr<FakeVideoChannel> channel = channels.value(name))
            return channel->queryInterface(iid, out);
        if (const QIfPtr<FakeAudioChannel> channel = audio.value(name))
            return channel->queryInterface(iid, out);
        return fallback.object(name, iid, out);
    }
    QHash<QString, QIfPtr<FakeVideoChannel>> channels;
    QHash<QString, QIfPtr<FakeAudioChannel>> audio;
    FakeObjectManager fallback;
};

// The per-device settings plugin the factory makes, counting its stages.
class SettingsPlugin : public IfPlugin
{
public:
    SettingsPlugin(int* alive, QStringList* stages) : m_alive(alive), m_stages(stages) { ++*m_alive; }
    ~SettingsPlugin() override { --*m_alive; }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfPlugin, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
    }
    void destroy() override { delete this; }
    QString name() const override { return QStringLiteral("DeviceSettings"); }
    bool init(IfApp*, const QString&) override { return note("init"); }
    void start() override { note("start"); }
    void load() override { note("load"); }
    void save() override { note("save"); }
    void stop() override { note("stop"); }
    void exit() override { note("exit"); }

private:
    bool note(const char* stage)
    {
        *m_stages << QLatin1String(stage);
        return true;
    }
    int* const m_alive;
    QStringList* const m_stages;
};

class Plugins : public IfPluginManager, public IfDeviceSettingsPluginFactory
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (iid != IfPluginManager::IID)
            return false;
        *out = static_cast<IfPluginManager*>(this);
        return true;
    }
    QStringList names() const override { return {}; }
    bool object(const QGuid& iid, void** out) override
    {
        if (!withFactory || iid != IfDeviceSettingsPluginFactory::IID)
            return false;
        *out = static_cast<IfDeviceSettingsPluginFactory*>(this);
        return true;
    }
    // The server list's controller, when the test gives one.
    bool object(const QString& name, const QGuid& iid, void** out) override
    {
        if (!controller || name != QLatin1String("DvrController") || iid != IfDvrController::IID || !out)
            return false;
        *out = controller;
        return true;
    }
    IfPlugin* plugin(const QString&) override { return nullptr; }
    void init(const QString&) override { }
    void start() override { }
    void load() override { }
    void save() override { }
    void stop() override { }
    void exit() override { }
    IfPlugin* create(const QString& deviceId) override
    {
        created << deviceId;
        return new SettingsPlugin(&alive, &stages);
    }
    bool withFactory = true;
    IfDvrController* controller = nullptr;
    QStringList created;
    QStringList stages;
    int alive = 0;
};

class Connection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fake.start()) << "python3 or the fake server is missing";
        fake.setSpin([this] { loop.io.run_for(std::chrono::milliseconds(2)); });
        registerGeneralMessages(&io);
        registerCmdServerMessages(&io);
        registerKolsMessages(&io);
        registerSupportTestMessages(&io);
        app.setCmdLine(&options);
        app.setLog(&log);
        app.setFrameAllocator(&allocator);
        app.setIoManager(&io);
        app.setObjects(&objects);
        app.setDevices(&devices);
        app.setPlugins(&plugins);
        app.setConnectionManager(&connections);
        io.init(&app);
        objects.fallback.setCreateOnLookup(true);
        for (int n = 0; n < QKolsConnection::Channels; ++n)
            objects.channels.insert(video(n), FakeVideoChannel::create());
        for (int n = 0; n < 4; ++n)
            objects.audio.insert(QStringLiteral("audio..live..0..kols.1..%1").arg(n), FakeAudioChannel::create());
        presence = objects.fallback.add(QStringLiteral("object.user.presence..hux"));
        IfDeviceInfo* created = nullptr;
        ASSERT_TRUE(devices.device(deviceName, &created));
        device = QIfPtr<IfDeviceInfo>::adopt(created);
        // The playback channels of archive 0, which the remote archive set observes.
        for (int n = 0; n < QKolsConnection::Channels; ++n)
            objects.channels.insert(device->channelObject(QStringLiteral("video"), n, 0), FakeVideoChannel::create());
        server = fake.address();
        timing.reconnectMs = 50;
    }
    void TearDown() override
    {
        connection.reset();
        loop.spin(20);
        io.exit();
    }
    void configure(int result, const QJsonObject& reply)
    {
        fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), result, reply);
    }
    void open()
    {
        connection = std::make_unique<QKolsConnection>(
            device.get(), &app, server, &loop.scheduler, &factory, settings.get(), timing);
    }
    bool connected()
    {
        return fake.waitFor([&] { return connection->statusText() == QLatin1String("Connected"); });
    }
    // The fake's socket on the port ("main" or "event") accepted last.
    int socket(const QString& port)
    {
        const QVector<int> all = fake.sockets(port);
        return all.isEmpty() ? 0 : all.last();
    }
    FakeVideoChannel* camera(int n) { return objects.channels.value(video(n)).get(); }
    QVector<QJsonObject> events(const QString& name, const QString& key, const QJsonValue& value)
    {
        QVector<QJsonObject> out;
        for (const QJsonObject& e : fake.events(name))
            if (e.value(key) == value)
                out << e;
        return out;
    }
    bool logged(const QString& text) const
    {
        for (const FakeLog::Line& line : log.lines())
            if (line.text == text && line.source == QLatin1String("DvrConnect"))
                return true;
        return false;
    }
    template <class I> QIfPtr<I> make()
    {
        I* created = nullptr;
        if (!io.create(&created) || !created)
            return QIfPtr<I>();
        return QIfPtr<I>::adopt(created);
    }
    void stamp(IfMsgBase* msg, IfUnknownObject* user)
    {
        QPeerUser peer;
        ASSERT_TRUE(QPeerUser::make(user, &peer));
        ASSERT_TRUE(qStampFromPeer(msg, peer, QStringLiteral("10.0.0.9")));
    }
    // Sends the command to camera n's video object and waits for its completion.
    bool run(int n, IfCmdBase* cmd)
    {
        camera(n)->proxy()->send(cmd);
        return loop.waitFor([&] { return cmd->isFinished(); }, 5000);
    }

    FakeKolsServer fake;
    QNetTestLoop loop;
    FakeApp app;
    FakeCmdLine options;
    FakeLog log;
    QMediaFrameAllocator allocator;
    QIoManager io;
    Objects objects;
    Plugins plugins;
    FakeConnectionManager connections;
    QDeviceManager devices { &loop.scheduler, &objects, nullptr };
    QIfPtr<FakeObjectProxy> presence;
    QIfPtr<IfDeviceInfo> device;
    QIfPtr<FakeSettings> settings { new FakeSettings(QStringLiteral("kols.1")) };
    QNetworkSocketFactory factory { &log, &io, &loop.scheduler, loop.io };
    QKolsServerAddress server;
    QKolsTiming timing;
    std::unique_ptr<QKolsConnection> connection;
};

inline QJsonObject reply(int subProtocol, quint32 cameras, quint32 archives = 0)
{
    return { { "protocolVersion", 5 }, { "subProtocol", subProtocol }, { "cameraMask", qint64(cameras) },
        { "archiveMask", qint64(archives) }, { "serverName", "North DVR" } };
}

// The engine a recording server hosts (or any engine the workstation synchronises with): our command
// server and device registry serving one device with an analytics object that answers pings, on
// 127.0.0.1 at a free port.
struct RecorderEngine
{
    explicit RecorderEngine(QNetTestLoop* loop, const QString& deviceId = QStringLiteral("kols"))
        : m_loop(loop)
        , m_deviceId(deviceId)
    {
        engine.app.setDevices(&devices);
        IfDeviceInfo* created = nullptr;
        devices.device(deviceId, &created);
        device = QIfPtr<IfDeviceInfo>::adopt(created);
        device->loadSchema(QStringLiteral("<device><config><item object=\"object.vca\"/></config></device>"));
        vca = std::make_unique<devicetest::Provider>(
            &loop->scheduler, &engine.objects, QStringLiteral("object.vca..") + deviceId);
        server.addUser(QStringLiteral("operator"), QStringLiteral("secret"))->allowDevice(deviceId);
        server.setListenAddress(QStringLiteral("127.0.0.1"), 0);
        server.init(&loop->scheduler, &sockets, &servers);
        server.connect();
    }
    ~RecorderEngine()
    {
        server.disconnect();
        server.exit();
        vca.reset();
        m_loop->spin(5);
    }

    QNetTestLoop* const m_loop;
    const QString m_deviceId;
    cmdtest::CmdEngine engine;
    QDeviceManager devices { &m_loop->scheduler, &engine.objects, nullptr };
    QIfPtr<IfDeviceInfo> device;
    std::unique_ptr<devicetest::Provider> vca;
    QNetworkSocketFactory sockets { &engine.log, &engine.io, &m_loop->scheduler, m_loop->io };
    QNetworkServerFactory servers { &engine.log, &engine.io, &m_loop->scheduler, m_loop->io };
    TestCmdServer server { &engine.app, m_deviceId, QString() };
};

} // namespace kolspeer
