#include "qbolidschedulerevent.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakedvrcontroller.h"
#include "fakelog.h"
#include "fakeschedulertask.h"
#include "fakesettings.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectproxy.h"
#include "objects/qcoreobjectmanager.h"
#include "devices/qdevicemanager.h"
#include "objects/qiomanager.h"
#include "qmessagefamilies.h"
#include "objects/qobjectfactory.h"
#include "texts/qeventtexts.h"
#include "objects/qobjectproxy.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

QDvrEvent panelEvent(const QString& data, qint64 time1 = 5)
{
    QDvrEvent e;
    e.sourceName = QStringLiteral("Bolid Server 1");
    e.data = data;
    e.time1 = time1;
    e.dvrId = QStringLiteral("dvr.1");
    e.source = 2;
    e.sourceType = QStringLiteral("bolid");
    e.severity = 2;
    e.type = 40;
    e.user = QStringLiteral("ann");
    return e;
}

TEST(BolidMatch, OneTableOfFiltersAndRecords)
{
    struct Case
    {
        const char* what;
        std::function<void(QBolidFilter&)> filter;
        std::function<void(QDvrEvent&)> event;
        bool matches;
    };
    const auto code = [](QBolidFilter& f) { f.messageCode = QStringLiteral("E12"); };
    const auto data = [](const char* text) { return [text](QDvrEvent& e) { e.data = QString::fromLatin1(text); }; };
    const auto none = [](QDvrEvent&) {};
    const QList<Case> cases {
        { "code and element", [&](QBolidFilter& f) { code(f); f.addrElement = "1"; }, none, true },
        { "device set", [&](QBolidFilter& f) { code(f); f.addrElement = "1"; f.addrDevice = "2"; }, none, false },
        { "empty device part", [&](QBolidFilter& f) { code(f); f.addrDevice = ""; f.addrPult = "3"; f.addrPort = "4"; },
            none, true },
        { "other code", [](QBolidFilter& f) { f.messageCode = "E13"; }, none, false },
        { "not a Bolid source", code, [](QDvrEvent& e) { e.sourceName = "bolid server"; }, false },
        { "empty code, empty data", [](QBolidFilter&) {}, data(""), true },
        { "empty code, leading comma", [](QBolidFilter&) {}, data(",1"), true },
        { "empty code, a code", [](QBolidFilter&) {}, data("E12"), false },
        { "short data, filter on a missing part", [&](QBolidFilter& f) { code(f); f.addrPort = "4"; }, data("E12,1"),
            false },
        { "short data, empty filters", code, data("E12"), true },
        { "source", [&](QBolidFilter& f) { code(f); f.source = 3; }, none, false },
        { "severity", [&](QBolidFilter& f) { code(f); f.severity = 1; }, none, false },
        { "severity any", [&](QBolidFilter& f) { code(f); f.severity = -1; }, none, true },
        { "type", [&](QBolidFilter& f) { code(f); f.type = 41; }, none, false },
        { "type 0 is any", [&](QBolidFilter& f) { code(f); f.type = 0; }, none, true },
        { "dvrId", [&](QBolidFilter& f) { code(f); f.dvrId = "dvr.2"; }, none, false },
        { "kols passes any dvrId", [&](QBolidFilter& f) { code(f); f.dvrId = "dvr.2"; },
            [](QDvrEvent& e) { e.dvrId = "kols"; }, true },
        { "user", [&](QBolidFilter& f) { code(f); f.user = "bob"; }, none, false },
        { "user case", [&](QBolidFilter& f) { code(f); f.user = "Ann"; }, none, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QBolidFilter filter;
        c.filter(filter);
        QDvrEvent event = panelEvent(QStringLiteral("E12,1,,3,4"));
        c.event(event);
        EXPECT_EQ(bolidEventMatches(filter, event), c.matches);
    }
}

class BolidEventTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerMessageFamilies(&m_io);
        m_io.init(&m_app);
        m_objects.registerObject(
            QStringLiteral("object"), QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&m_app)).get());
        m_app.setMainThread(&m_main);
        m_app.setObjects(&m_objects);
        m_app.setIoManager(&m_io);
        m_app.setDevices(&m_devices);
        m_app.setLog(&m_log);
    }
    void TearDown() override
    {
        m_event.reset();
        m_main.runPending();
    }
    void addDevice(const QString& id, const QString& schema)
    {
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(m_devices.device(id, &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        ASSERT_TRUE(device->loadSchema(schema));
        device->setOnline(true);
    }
    void make(const QVariantHash& values)
    {
        m_settings = QIfPtr<FakeSettings>(new FakeSettings(QStringLiteral("item")));
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            m_settings->setValue(it.key(), it.value());
        m_event.reset(new QBolidSchedulerEvent(&m_app, &m_task, m_settings.get(), &m_main, "BolidSchedulerEvent.1"));
    }
    int post(const QString& device, const QDvrEvent& event)
    {
        IfDvrEventNotify* raw = nullptr;
        EXPECT_TRUE(m_io.create(&raw));
        const QIfPtr<IfDvrEventNotify> msg = QIfPtr<IfDvrEventNotify>::adopt(raw);
        msg->data().event = event;
        IfObjectProxy* proxy = nullptr;
        EXPECT_TRUE(m_objects.object(QStringLiteral("object.events..") + device, &proxy));
        const int before = m_task.firedCount();
        QIfPtr<IfObjectProxy>::adopt(proxy)->post(msg.get());
        m_main.runPending();
        return m_task.firedCount() - before;
    }
    QStringList listed()
    {
        QStringList out;
        for (const QBolidDvrItem& item : m_event->dvrList())
            out << item.id + QLatin1Char('=') + item.name;
        return out;
    }

    QFakeClockScheduler m_main;
    FakeApp m_app;
    FakeLog m_log;
    QCoreObjectManager m_objects;
    QIoManager m_io;
    QDeviceManager m_devices { &m_main, &m_objects, nullptr };
    FakeSchedulerTask m_task;
    QIfPtr<FakeSettings> m_settings;
    std::unique_ptr<QBolidSchedulerEvent> m_event;
};

TEST_F(BolidEventTest, MatchingEventsFireWithTheConfiguredDevice)
{
    QAssertCapture asserts;
    make({ { "deviceId", "centralServer" }, { "messageCode", "E12" } });
    EXPECT_FALSE(asserts.contains(QStringLiteral("Q_ASSERTL(m_deviceId == \"centralServer\" || m_deviceId == m_dvrId)")));
    EXPECT_EQ(m_event->description(), QStringLiteral("BOLID event received"));
    ASSERT_EQ(post(QStringLiteral("centralServer"), panelEvent(QStringLiteral("E12,1,,3,4"))), 1);
    const QEventParameters p = m_task.lastFired();
    EXPECT_EQ(p.value("DeviceId").toString(), QStringLiteral("centralServer"));
    EXPECT_EQ(p.value("SourceName").toString(), QStringLiteral("Bolid Server 1"));
    EXPECT_EQ(p.value("DvrEventUser").toString(), QStringLiteral("ann"));
    EXPECT_EQ(p.value("DvrEventMessage").toString(), dvrEventTypeName(40));
    EXPECT_EQ(p.value("DvrEventType").toString(), dvrEventTypeName(40));
    EXPECT_EQ(p.value("DvrEventSeverity").toString(), dvrEventSeverityName(2));
    // time1 0 or below does not fire; another device's events never reach the item.
    EXPECT_EQ(post(QStringLiteral("centralServer"), panelEvent(QStringLiteral("E12"), 0)), 0);
    EXPECT_EQ(post(QStringLiteral("dvr.1"), panelEvent(QStringLiteral("E12"))), 0);
    EXPECT_FALSE(m_event->isActive());
}

TEST_F(BolidEventTest, SetStoresEverythingAndReportsAnInconsistentDevice)
{
    make({});
    EXPECT_EQ(m_event->description(), QStringLiteral("BOLID event (item not configured)"));
    QAssertCapture asserts;
    IfBolidSetSchedulerEvent* raw = nullptr;
    ASSERT_TRUE(m_io.create(&raw));
    const QIfPtr<IfBolidSetSchedulerEvent> set = QIfPtr<IfBolidSetSchedulerEvent>::adopt(raw);
    set->req().deviceId = QStringLiteral("dvr.1");
    set->req().dvrId = QStringLiteral("dvr.2");
    set->req().messageCode = QStringLiteral("A1");
    set->req().messageText = QStringLiteral("Alarm");
    set->req().severity = 3;
    set->req().type = 0;
    set->req().addrPort = QStringLiteral("4");
    m_event->processCommand(set.get());
    EXPECT_TRUE(set->isSuccess());
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(m_deviceId == \"centralServer\" || m_deviceId == m_dvrId)")));
    EXPECT_EQ(m_settings->value("deviceId").toString(), QStringLiteral("dvr.1"));
    EXPECT_EQ(m_settings->value("messageText").toString(), QStringLiteral("Alarm"));
    EXPECT_EQ(m_settings->value("addrPort").toString(), QStringLiteral("4"));
    EXPECT_EQ(m_settings->value("severity").toInt(), 3);
    EXPECT_EQ(m_event->description(), QStringLiteral("BOLID critical event received"));
    IfBolidGetSchedulerEvent* rawGet = nullptr;
    ASSERT_TRUE(m_io.create(&rawGet));
    const QIfPtr<IfBolidGetSchedulerEvent> get = QIfPtr<IfBolidGetSchedulerEvent>::adopt(rawGet);
    m_event->processCommand(get.get());
    EXPECT_TRUE(get->isSuccess());
    EXPECT_EQ(get->res().messageText, QStringLiteral("Alarm"));
    EXPECT_EQ(get->res().dvrId, QStringLiteral("dvr.2"));
    EXPECT_EQ(get->res().addrPort, QStringLiteral("4"));
}

TEST_F(BolidEventTest, ASetTheFileCannotTakeIsRefusedAndTheEventStaysAsItWas)
{
    make({ { "deviceId", "centralServer" }, { "messageCode", "E12" } });
    const QVariantHash stored = m_settings->values();
    m_settings->store()->unwritable = true;
    IfBolidSetSchedulerEvent* raw = nullptr;
    ASSERT_TRUE(m_io.create(&raw));
    const QIfPtr<IfBolidSetSchedulerEvent> set = QIfPtr<IfBolidSetSchedulerEvent>::adopt(raw);
    set->req().deviceId = QStringLiteral("dvr.1");
    set->req().dvrId = QStringLiteral("dvr.1");
    set->req().messageCode = QStringLiteral("A1");
    m_event->processCommand(set.get());
    EXPECT_EQ(set->state(), IfCmdBase::Failed);
    EXPECT_TRUE(set->errorText().startsWith("The task cannot be saved: \"")) << set->errorText().toStdString();
    EXPECT_EQ(m_settings->values(), stored);
    // It still watches the device it watched, with the filter it had.
    EXPECT_EQ(post(QStringLiteral("centralServer"), panelEvent(QStringLiteral("E12,1,,3,4"))), 1);
    EXPECT_EQ(post(QStringLiteral("dvr.1"), panelEvent(QStringLiteral("A1"))), 0);
}

// The descriptions come from the same place as the server event's, in the Bolid event's own words.
TEST_F(BolidEventTest, DescriptionsByTypeAndSeverity)
{
    const std::tuple<QString, int, int, QString> descriptions[] = {
        { "", 13, 1, "BOLID event (item not configured)" },
        { "centralServer", 13, 1, "BOLID event: Backup" },
        { "centralServer", 0, 0, "BOLID report received" },
        { "centralServer", 0, 1, "BOLID normal event received" },
        { "centralServer", 0, 2, "BOLID warning received" },
        { "centralServer", 0, 3, "BOLID critical event received" },
        { "centralServer", 0, -1, "BOLID event received" },
        { "centralServer", 999, 7, "BOLID event received" },
    };
    for (const auto& [device, type, severity, text] : descriptions) {
        make({ { "deviceId", device }, { "type", type }, { "severity", severity } });
        EXPECT_EQ(m_event->description(), text) << type << " " << severity;
    }
    EXPECT_EQ(m_event->parameters().value("DvrEventMessage"), QStringLiteral("DVR event message"));
}

TEST_F(BolidEventTest, ServerListWithAndWithoutTheCentralServer)
{
    addDevice(QStringLiteral("centralServer"),
        QStringLiteral("<device name='Central'><config><item object='object.events'/></config></device>"));
    addDevice(QStringLiteral("dvr.1"),
        QStringLiteral("<device name='North'><config><item object='object.events'/></config></device>"));
    addDevice(QStringLiteral("quiet"), QStringLiteral("<device name='Quiet'/>"));
    make({ { "deviceId", "centralServer" } });
    // Without a controller: every device with a system-event object.
    QStringList plain = listed();
    plain.sort();
    EXPECT_EQ(plain, (QStringList { "centralServer=Central", "dvr.1=North" }));

    FakeDvrControllerPlugins plugins;
    m_app.setPlugins(&plugins);
    plugins.connectToSource(QStringLiteral("centralServer"));
    QDvrInfo north;
    north.dvrId = QStringLiteral("dvr.1");
    north.name = QStringLiteral("North server");
    plugins.addServer(north);
    QDvrInfo passive;
    passive.dvrId = QStringLiteral("dvr.9");
    passive.type = 1;
    plugins.addServer(passive);
    EXPECT_EQ(listed(), (QStringList { "=All", "centralServer=Central", "dvr.1=North server" }));
    // The central server's entry alone: no "All".
    plugins.m_order.clear();
    EXPECT_EQ(listed(), QStringList { "centralServer=Central" });
    // Connected locally: the device list again.
    plugins.connectToSource(QStringLiteral("hux"));
    plain = listed();
    plain.sort();
    EXPECT_EQ(plain, (QStringList { "centralServer=Central", "dvr.1=North" }));
    m_app.setPlugins(nullptr);
}

} // namespace
