#pragma once

// The server connection's peer tests' kit: the Kols engine kit (the fake Kols server over real
// sockets and the engine the connection runs in) with fake camera and audio channels, the per-device
// settings plugin factory and the connection manager, and a recorder's own engine behind the fake,
// for the connection's tests and the connection manager's.

#include "kolsenginekit.h"

#include "assertcapture.h"
#include "cmdengines.h"
#include "fakedvrcontroller.h"
#include "fakeuser.h"
#include "general/qiomessages.h"
#include "general/qptzmessages.h"
#include "interfaces/ifdevicesettingspluginfactory.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifplugin.h"
#include "interfaces/ifpluginmanager.h"
#include "qkolsarchive.h"
#include "qkolsarchiveconnection1.h"
#include "qkolsrecorderrecords.h"
#include "qmsgorigin.h"
#include "requiretool.h"
#include "testmessages.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <memory>

namespace kolspeer {

using namespace kols;

const QString deviceName = QStringLiteral("kols.1");

inline QString video(int n) { return KolsEngineKit::liveVideo(n); }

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

class Connection : public KolsEngineKit
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startEngine(registerSupportTestMessages, WithConnectionManager));
        app.setPlugins(&plugins);
        addLiveCameras();
        for (int n = 0; n < 4; ++n)
            objects.audio.insert(QStringLiteral("audio..live..0..kols.1..%1").arg(n), FakeAudioChannel::create());
        presence = objects.fallback.add(QStringLiteral("object.user.presence..hux"));
        // The playback channels of archive 0, which the remote archive set observes.
        for (int n = 0; n < QKolsConnection::Channels; ++n)
            objects.channels.insert(device->channelObject(QStringLiteral("video"), n, 0), FakeVideoChannel::create());
        timing.reconnectMs = 50;
    }
    // The fake's socket on the port ("main" or "event") accepted last.
    int socket(const QString& port) { return fake.lastSocket(port); }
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

    Plugins plugins;
    QIfPtr<FakeObjectProxy> presence;
};

inline QJsonObject reply(int subProtocol, quint32 cameras, quint32 archives = 0)
{
    return KolsEngineKit::loginReply(cameras, archives, QStringLiteral("North DVR"), subProtocol);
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
