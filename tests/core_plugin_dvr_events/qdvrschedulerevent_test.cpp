#include "qdvrschedulerevent.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakedvrcontroller.h"
#include "fakelog.h"
#include "fakeschedulertask.h"
#include "fakesettings.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifpluginmanager.h"
#include "objects/qcoreobjectmanager.h"
#include "devices/qdevicemanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "scheduler/qscheduleritemfactory.h"

#include <gtest/gtest.h>

#include <QtXml/QDomDocument>

namespace {

// Settings that also remember the order in which keys were written.
class OrderedSettings : public FakeSettings
{
public:
    void setValue(const QString& key, const QVariant& value) override
    {
        written << key;
        FakeSettings::setValue(key, value);
    }
    QStringList written;
};

class DvrSchedulerEventTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerDvrEventsMessages(&m_io);
        m_io.init(&m_app);
        m_objects.registerObject(
            QStringLiteral("object"), QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&m_app)).get());
        m_app.setMainThread(&m_main);
        m_app.setObjects(&m_objects);
        m_app.setIoManager(&m_io);
        m_app.setDevices(&m_devices);
        m_app.setLog(&m_log);
        m_event.reset(new QDvrSchedulerEvent(&m_app, &m_task, m_settings.get(), &m_main, QStringLiteral("DvrSchedulerEvent.1")));
    }
    void TearDown() override
    {
        m_event.reset();
        m_main.runPending();
        m_main.clear();
    }
    int set(const QString& deviceId, int type, int severity, int source, const QString& user, const QString& dvrId,
        const QString& message)
    {
        IfDvrSetSchedulerEvent* raw = nullptr;
        EXPECT_TRUE(m_io.create(&raw));
        const QIfPtr<IfDvrSetSchedulerEvent> cmd = QIfPtr<IfDvrSetSchedulerEvent>::adopt(raw);
        cmd->req() = { QStringLiteral("task"), m_event->id(), deviceId, type, severity, source, user, dvrId, message };
        m_event->processCommand(cmd.get());
        return cmd->state();
    }
    QDvrGetSchedulerEventRes get()
    {
        IfDvrGetSchedulerEvent* raw = nullptr;
        EXPECT_TRUE(m_io.create(&raw));
        const QIfPtr<IfDvrGetSchedulerEvent> cmd = QIfPtr<IfDvrGetSchedulerEvent>::adopt(raw);
        m_event->processCommand(cmd.get());
        EXPECT_EQ(cmd->state(), IfCmdBase::Success);
        return cmd->res();
    }
    // Posts a DvrEventNotify on the device's events object; the number of firings it caused.
    int post(const QString& device, const QDvrEvent& event)
    {
        IfDvrEventNotify* raw = nullptr;
        EXPECT_TRUE(m_io.create(&raw));
        const QIfPtr<IfDvrEventNotify> msg = QIfPtr<IfDvrEventNotify>::adopt(raw);
        msg->data().event = event;
        IfObjectProxy* proxy = nullptr;
        EXPECT_TRUE(m_objects.object(QStringLiteral("object.events..") + device, &proxy));
        const int before = m_task.reports().size();
        QIfPtr<IfObjectProxy>::adopt(proxy)->post(msg.get());
        m_main.runPending();
        return m_task.reports().size() - before;
    }
    void addDevice(const QString& id, const QString& schema)
    {
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(m_devices.device(id, &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        ASSERT_TRUE(device->loadSchema(schema));
        device->setOnline(true);
    }

    QFakeClockScheduler m_main;
    FakeApp m_app;
    FakeLog m_log;
    QCoreObjectManager m_objects;
    QIoManager m_io;
    QDeviceManager m_devices { &m_main, &m_objects, nullptr };
    FakeSchedulerTask m_task;
    QIfPtr<OrderedSettings> m_settings { new OrderedSettings };
    std::unique_ptr<QDvrSchedulerEvent> m_event;
};

QDvrEvent event(int type, int severity, int source, const QString& user, const QString& dvrId, const QString& message)
{
    QDvrEvent e;
    e.time1 = 1700000000000;
    e.type = type;
    e.severity = severity;
    e.source = source;
    e.user = user;
    e.dvrId = dvrId;
    e.message = message;
    return e;
}

} // namespace

TEST_F(DvrSchedulerEventTest, RegistersItsTypeInTheCategoryDvr)
{
    QSchedulerItemFactory items(&m_app);
    m_app.setSchedulerItems(&items);
    EXPECT_TRUE(registerDvrSchedulerEvent(&m_app));
    // A second registration of the type is refused.
    EXPECT_FALSE(registerDvrSchedulerEvent(&m_app));
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("items"));
    document.appendChild(root);
    ASSERT_TRUE(items.availableItems(root, QStringLiteral("DVR"), 1));
    const QDomElement category = root.firstChildElement();
    EXPECT_EQ(category.attribute(QStringLiteral("category")), QStringLiteral("DVR"));
    EXPECT_EQ(category.attribute(QStringLiteral("text")), QStringLiteral("DVR"));
    const QDomElement item = category.firstChildElement();
    EXPECT_EQ(item.attribute(QStringLiteral("object")), QStringLiteral("DvrSchedulerEvent"));
    EXPECT_EQ(item.attribute(QStringLiteral("config")), QStringLiteral("DvrSchedulerEventConfig"));
    EXPECT_EQ(item.attribute(QStringLiteral("text")), QStringLiteral("DVR event"));
    EXPECT_EQ(item.attribute(QStringLiteral("icon")), QStringLiteral("server"));
    m_app.setSchedulerItems(nullptr);
}

// The item answers every interface it implements, is never active and holds one reference to its
// settings for its life.
TEST_F(DvrSchedulerEventTest, ItsInterfacesAndItsSettingsReference)
{
    for (const QGuid& iid : { IfSchedulerEvent::IID, IfUnknownDeleteable::IID, IfUnknownInterface::IID }) {
        void* out = nullptr;
        EXPECT_TRUE(m_event->queryInterface(iid, &out));
        EXPECT_EQ(out, static_cast<IfSchedulerEvent*>(m_event.get()));
    }
    void* other = nullptr;
    EXPECT_FALSE(m_event->queryInterface(IfSettings::IID, &other));
    EXPECT_EQ(m_event->id(), QStringLiteral("DvrSchedulerEvent.1"));
    EXPECT_FALSE(m_event->isActive());
    const int held = m_settings->refCount();
    m_event.reset();
    EXPECT_EQ(m_settings->refCount(), held - 1);
}

TEST_F(DvrSchedulerEventTest, TheFilter)
{
    struct Case
    {
        const char* name;
        int type, severity, source;
        QString user, dvrId, message;
        QDvrEvent event;
        bool fires;
    };
    const Case cases[] = {
        { "type 0 takes every type", 0, -1, -1, "", "", "", event(13, 1, 2, "u", "s1", "x"), true },
        { "type must match", 13, -1, -1, "", "", "", event(14, 1, 2, "u", "s1", "x"), false },
        { "type matches", 13, -1, -1, "", "", "", event(13, 1, 2, "u", "s1", "x"), true },
        { "severity 0 is a value, not any", 0, 0, -1, "", "", "", event(13, 1, 2, "u", "s1", "x"), false },
        { "severity matches", 0, 1, -1, "", "", "", event(13, 1, 2, "u", "s1", "x"), true },
        { "source 0 is a value, not any", 0, -1, 0, "", "", "", event(13, 1, 2, "u", "s1", "x"), false },
        { "source matches", 0, -1, 2, "", "", "", event(13, 1, 2, "u", "s1", "x"), true },
        { "other server", 0, -1, -1, "", "s1", "", event(13, 1, 2, "u", "s2", "x"), false },
        { "local recorder passes a server filter", 0, -1, -1, "", "s1", "", event(13, 1, 2, "u", "kols", "x"), true },
        { "other user", 0, -1, -1, "ann", "", "", event(13, 1, 2, "bob", "s1", "x"), false },
        { "message without case", 0, -1, -1, "", "", "DOOR", event(13, 1, 2, "u", "s1", "front door open"), true },
        { "message missing", 0, -1, -1, "", "", "window", event(13, 1, 2, "u", "s1", "front door open"), false },
        { "no time", 0, -1, -1, "", "", "", [] { QDvrEvent e = event(13, 1, 2, "u", "s1", "x"); e.time1 = 0; return e; }(), false },
        { "negative time", 0, -1, -1, "", "", "", [] { QDvrEvent e = event(13, 1, 2, "u", "s1", "x"); e.time1 = -5; return e; }(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(set(QStringLiteral("centralServer"), c.type, c.severity, c.source, c.user, c.dvrId, c.message),
            IfCmdBase::Success);
        EXPECT_EQ(post(QStringLiteral("centralServer"), c.event), c.fires ? 1 : 0);
    }
    // Another device's events are not watched.
    EXPECT_EQ(post(QStringLiteral("hux"), event(13, 1, 2, "u", "s1", "x")), 0);
}

TEST_F(DvrSchedulerEventTest, ParametersAndTexts)
{
    ASSERT_EQ(set(QStringLiteral("centralServer"), 0, -1, -1, "", "s1", ""), IfCmdBase::Success);
    QDvrEvent e = event(13, 3, 4, QStringLiteral("ann"), QStringLiteral("s1"), QString());
    e.sourceType = QStringLiteral("video");
    e.sourceName = QStringLiteral("Gate camera");
    ASSERT_EQ(post(QStringLiteral("centralServer"), e), 1);
    const QEventParameters p = m_task.reports().last().parameters;
    EXPECT_EQ(p.value("DeviceId").toString(), QStringLiteral("s1"));
    EXPECT_EQ(p.value("SourceType").toString(), QStringLiteral("video"));
    EXPECT_EQ(p.value("SourceNumber").toInt(), 4);
    EXPECT_EQ(p.value("SourceName").toString(), QStringLiteral("Gate camera"));
    EXPECT_EQ(p.value("DvrEventSeverity").toString(), QStringLiteral("Critical"));
    EXPECT_EQ(p.value("DvrEventUser").toString(), QStringLiteral("ann"));
    EXPECT_EQ(p.value("DvrEventType").toString(), QStringLiteral("Backup"));
    // An empty message is named by its type.
    EXPECT_EQ(p.value("DvrEventMessage").toString(), QStringLiteral("Backup"));
    e.message = QStringLiteral("tape full");
    ASSERT_EQ(post(QStringLiteral("centralServer"), e), 1);
    EXPECT_EQ(m_task.reports().last().parameters.value("DvrEventMessage").toString(), QStringLiteral("tape full"));
    // Without a server filter the parameters name the watched device.
    ASSERT_EQ(set(QStringLiteral("centralServer"), 0, -1, -1, "", "", ""), IfCmdBase::Success);
    ASSERT_EQ(post(QStringLiteral("centralServer"), e), 1);
    EXPECT_EQ(m_task.reports().last().parameters.value("DeviceId").toString(), QStringLiteral("centralServer"));

    const QEventParameterTexts texts = m_event->parameters();
    for (const char* key : { "DeviceName", "DeviceId", "SourceType", "SourceNumber", "SourceName" })
        EXPECT_TRUE(texts.contains(QLatin1String(key))) << key;
    EXPECT_EQ(texts.value("DvrEventMessage"), QStringLiteral("DVR event message"));
    EXPECT_EQ(texts.value("DvrEventSeverity"), QStringLiteral("DVR event severity"));
    EXPECT_EQ(texts.value("DvrEventUser"), QStringLiteral("DVR event user"));
    EXPECT_EQ(texts.value("DvrEventType"), QStringLiteral("DVR event type"));

    struct Text
    {
        QString device;
        int type, severity;
        QString text;
    };
    const Text descriptions[] = {
        { "", 13, 1, "DVR event (item not configured)" },
        { "centralServer", 13, 1, "DVR event: Backup" },
        { "centralServer", 0, 0, "DVR report received" },
        { "centralServer", 0, 1, "DVR normal event received" },
        { "centralServer", 0, 2, "DVR warning received" },
        { "centralServer", 0, 3, "DVR critical event received" },
        { "centralServer", 0, -1, "DVR event received" },
        { "centralServer", 999, 7, "DVR event received" },
    };
    for (const Text& d : descriptions) {
        set(d.device, d.type, d.severity, -1, "", "", "");
        EXPECT_EQ(m_event->description(), d.text);
    }
}

TEST_F(DvrSchedulerEventTest, StoresSevenKeysInOrderAndReadsThemBack)
{
    addDevice(QStringLiteral("srv1"),
        QStringLiteral("<device name='S1'><children><device id='cam' name='Cam'/></children></device>"));
    ASSERT_EQ(set(QStringLiteral("subdevice.cam.srv1"), 13, 2, 1, "ann", "subdevice.cam.srv1", "door"), IfCmdBase::Success);
    // A registered sub-device is watched through its parent.
    EXPECT_EQ(m_event->deviceId(), QStringLiteral("srv1"));
    EXPECT_EQ(m_settings->written,
        (QStringList { "deviceId", "type", "source", "severity", "user", "dvrId", "message" }));
    EXPECT_EQ(m_settings->value("deviceId").toString(), QStringLiteral("srv1"));
    EXPECT_EQ(m_settings->value("severity").toInt(), 2);

    // A new item over the same settings reads what was stored, and watches the same device.
    QAssertCapture asserts;
    QDvrSchedulerEvent again(&m_app, &m_task, m_settings.get(), &m_main, QStringLiteral("DvrSchedulerEvent.2"));
    EXPECT_EQ(again.deviceId(), QStringLiteral("srv1"));
    EXPECT_EQ(again.description(), QStringLiteral("DVR event: Backup"));
    EXPECT_TRUE(asserts.texts().isEmpty());
    const int before = m_task.reports().size();
    EXPECT_EQ(post(QStringLiteral("srv1"), event(13, 2, 1, "ann", "subdevice.cam.srv1", "Door open")), 2);
    EXPECT_EQ(m_task.reports()[before].event, m_event.get());

    // A stored configuration that breaks the rule is used as it is, with a warning.
    const QIfPtr<OrderedSettings> broken(new OrderedSettings);
    broken->setValue("deviceId", "srv2");
    broken->setValue("dvrId", "srv3");
    QDvrSchedulerEvent odd(&m_app, &m_task, broken.get(), &m_main, QStringLiteral("DvrSchedulerEvent.3"));
    EXPECT_EQ(odd.deviceId(), QStringLiteral("srv2"));
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(m_deviceId == \"centralServer\" || m_deviceId == m_dvrId || "
                                 "QCoreUtils::parentId(m_dvrId) == m_deviceId)"));
    // Defaults of an empty configuration: any type, severity and source.
    const QIfPtr<OrderedSettings> empty(new OrderedSettings);
    QDvrSchedulerEvent fresh(&m_app, &m_task, empty.get(), &m_main, QStringLiteral("DvrSchedulerEvent.4"));
    EXPECT_EQ(fresh.description(), QStringLiteral("DVR event (item not configured)"));
    EXPECT_TRUE(fresh.matches(event(77, 3, 9, "x", "y", "z")));
}

TEST_F(DvrSchedulerEventTest, ASetTheFileCannotTakeIsRefusedAndTheEventStaysAsItWas)
{
    addDevice(QStringLiteral("srv1"), QStringLiteral("<device name='S1'/>"));
    addDevice(QStringLiteral("srv2"), QStringLiteral("<device name='S2'/>"));
    ASSERT_EQ(set(QStringLiteral("srv1"), 13, 2, 1, "ann", "srv1", "door"), IfCmdBase::Success);
    const QVariantHash stored = m_settings->values();
    const QString described = m_event->description();
    m_settings->store()->unwritable = true;
    IfDvrSetSchedulerEvent* raw = nullptr;
    ASSERT_TRUE(m_io.create(&raw));
    const QIfPtr<IfDvrSetSchedulerEvent> cmd = QIfPtr<IfDvrSetSchedulerEvent>::adopt(raw);
    cmd->req() = { QStringLiteral("task"), m_event->id(), "srv2", 0, -1, -1, "", "srv2", "" };
    m_event->processCommand(cmd.get());
    EXPECT_EQ(cmd->state(), IfCmdBase::Failed);
    EXPECT_TRUE(cmd->errorText().startsWith("The task cannot be saved: \"")) << cmd->errorText().toStdString();
    EXPECT_EQ(m_settings->values(), stored);
    EXPECT_EQ(m_event->deviceId(), QStringLiteral("srv1"));
    EXPECT_EQ(m_event->description(), described);
    EXPECT_EQ(get().user, QStringLiteral("ann"));
    // It still watches the device it watched.
    EXPECT_GT(post(QStringLiteral("srv1"), event(13, 2, 1, "ann", "srv1", "Door open")), 0);
    EXPECT_EQ(post(QStringLiteral("srv2"), event(1, 0, 0, "", "srv2", "")), 0);
}

TEST_F(DvrSchedulerEventTest, DeviceChoicesWithAndWithoutACentralSource)
{
    addDevice(QStringLiteral("hux"), QStringLiteral("<device name='Workstation'><config><item object='object.events'/></config>"
                                                    "<children><device id='cam' name='Cam'/></children></device>"));
    addDevice(QStringLiteral("quiet"), QStringLiteral("<device name='Quiet'/>"));
    // The camera of the workstation, online: it reports through its parent's events object.
    IfDeviceInfo* camera = nullptr;
    ASSERT_TRUE(m_devices.device(QStringLiteral("subdevice.cam.hux"), &camera));
    QIfPtr<IfDeviceInfo>::adopt(camera)->setOnline(true);
    set(QStringLiteral("centralServer"), 0, -1, -1, "", "s9", "");
    QDvrGetSchedulerEventRes res = get();
    EXPECT_EQ(res.dvrId, QStringLiteral("s9"));
    EXPECT_EQ(res.type, 0);
    QStringList ids;
    for (const QDvrListItem& item : res.dvrList)
        ids << item.id + "=" + item.name;
    ids.sort();
    EXPECT_EQ(ids, (QStringList { "hux=Workstation", "subdevice.cam.hux=Cam" }));

    // Bound to the central server: the source, its children, then the active servers, "All" first.
    FakeDvrControllerPlugins plugins;
    m_app.setPlugins(&plugins);
    addDevice(QStringLiteral("centralServer"), QStringLiteral("<device name='VUR'><children><device id='log' name='Log'/></children></device>"));
    plugins.connectToSource(QStringLiteral("centralServer"));
    QDvrInfo active;
    active.dvrId = QStringLiteral("a1");
    active.name = QStringLiteral("Active one");
    active.type = 0;
    QDvrInfo passive = active;
    passive.dvrId = QStringLiteral("p1");
    passive.type = 1;
    plugins.addServer(active);
    plugins.addServer(passive);
    res = get();
    ids.clear();
    for (const QDvrListItem& item : res.dvrList)
        ids << item.id + "=" + item.name;
    EXPECT_EQ(ids, (QStringList { "=All", "centralServer=VUR", "subdevice.log.centralServer=Log", "a1=Active one" }));
    // A lone source gets no "All".
    plugins.m_servers.clear();
    plugins.m_order.clear();
    addDevice(QStringLiteral("centralServer"), QStringLiteral("<device name='VUR'/>"));
    res = get();
    ASSERT_EQ(res.dvrList.size(), 1);
    EXPECT_EQ(res.dvrList[0].id, QStringLiteral("centralServer"));
    m_app.setPlugins(nullptr);
}

