#pragma once
// Two engines on loopback for the command client and server tests: a served engine with one device
// and its objects, and a client engine that mirrors it. Both run on the test's network loop.
#include "nettesting.h"

#include "../core_utils/qdevicetesting.h"
#include "fakesettings.h"
#include "fakesettingsmanager.h"
#include "fakeuser.h"
#include "general/qcmdservermessages.h"
#include "interfaces/ifuserex.h"
#include "qauthserver.h"
#include "testcmdserver.h"
#include "qnetworksocketfactory.h"

#include <QtCore/QHash>

namespace cmdtest {

using ::TestCmdServer;

using devicetest::Provider;

// An engine root whose registry also knows the command-server family.
struct CmdEngine
{
    FakeApp app;
    FakeLog log;
    FakeObjectManager objects;
    FakeDeviceManager devices;
    QIoManager io;

    CmdEngine()
    {
        app.setLog(&log);
        app.setObjects(&objects);
        app.setDevices(&devices);
        app.setIoManager(&io);
        registerSupportTestMessages(&io);
        registerCmdServerMessages(&io);
        io.init(&app);
    }
    ~CmdEngine() { io.exit(); }
};

// Connection groups answered from one in-memory store, so that the test sees what the server keeps.
class ConnectionSettings : public FakeSettingsManager
{
public:
    bool globalGroupForConnection(const QString& name, IfSettings** out) override
    {
        if (!out || name.isEmpty())
            return false;
        auto* group = new FakeSettings(name, m_store);
        group->addRef();
        *out = group;
        return true;
    }
    std::shared_ptr<FakeSettings::Store> m_store = std::make_shared<FakeSettings::Store>();
};

// The served engine: device "srv1" with an analytics object and a camera.
struct ServedEngine
{
    CmdEngine engine;
    QIfPtr<IfDeviceInfo> device;
    std::unique_ptr<Provider> vca;
    std::unique_ptr<Provider> camera;

    explicit ServedEngine(IfTaskQueue* queue)
    {
        IfDeviceInfo* created = nullptr;
        engine.devices.device(QStringLiteral("srv1"), &created);
        device = QIfPtr<IfDeviceInfo>::adopt(created);
        device->loadSchema(devicetest::schemaV1());
        for (const QString& name : devicetest::peerNamesV1())
            engine.objects.add(name);
        vca = std::make_unique<Provider>(queue, &engine.objects, QStringLiteral("object.vca..srv1"));
        camera
            = std::make_unique<Provider>(queue, &engine.objects, QStringLiteral("video..live..0..srv1..0"));
    }
    ~ServedEngine()
    {
        vca.reset();
        camera.reset();
    }
    void publish(const QString& object, IfMsg* msg) { engine.objects.proxy(object)->consumer()->post(msg); }
};

// Admits a notification only for users holding a right on srv1.
class RightFilter : public QRefCounted<IfMsgFilter>
{
public:
    explicit RightFilter(const QString& right)
        : m_right(right)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfMsgFilter, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool filter(IfUnknownObject* user, void*, IfMsg* message, IfMsg** out) override
    {
        ++calls;
        QIfPtr<IfUserEx> u = QIfPtr<IfUnknownObject>(user).query<IfUserEx>();
        if (!u || !u->hasRight(QStringLiteral("srv1"), m_right, -1))
            return false;
        message->addRef();
        *out = message;
        return true;
    }
    int calls = 0;

private:
    const QString m_right;
};

inline QIfPtr<IfTestNotify> notification(int code, IfMsgFilter* filter = nullptr)
{
    QIfPtr<IfTestNotify> msg = createTestMessage<QTestNotify>();
    msg->data().code = code;
    if (filter)
        msg->setFilter(filter);
    return msg;
}

} // namespace cmdtest
