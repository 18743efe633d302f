#include "assertcapture.h"
#include "devicetesting.h"
#include "fakeclockscheduler.h"
#include "fakeobjectmanager.h"
#include "devices/qdeviceinfo.h"
#include "devices/qdevicemanager.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class DeviceInfoTest : public ::testing::Test
{
protected:
    QIfPtr<QDeviceInfo> make(const QString& id, QDeviceManager* manager = nullptr)
    {
        return QIfPtr<QDeviceInfo>(new QDeviceInfo(manager, &m_scheduler, &m_objects, id));
    }
    void watch(IfDeviceInfo* device) { device->notifier()->connect(m_recorder.get(), nullptr); }

    QFakeClockScheduler m_scheduler;
    FakeObjectManager m_objects;
    QIfPtr<DeviceRecorder> m_recorder { new DeviceRecorder };
};

TEST_F(DeviceInfoTest, ABurstOfChangesIsAnnouncedOnceAfterTheLastWithTheUnionOfFlags)
{
    const QIfPtr<QDeviceInfo> device = make(QStringLiteral("cam1"));
    watch(device.get());
    device->setName(QStringLiteral("Camera"));
    device->setIcon(QStringLiteral("camera"));
    device->setVersion(QStringLiteral("1.2"));
    device->setInternalVersion(7);
    device->setInfo(QStringLiteral("model"), QStringLiteral("X"));
    device->setTypeName(QStringLiteral("video"), QStringLiteral("Cameras"));
    device->setMaskBit(QStringLiteral("video"), 2, true, 1, -1);
    m_scheduler.advance(600);
    device->setItemName(QStringLiteral("video"), 2, QStringLiteral("Door"));
    device->addItemProperty(QStringLiteral("video"), 2, QStringLiteral("ptz"));
    device->setItemConfigView(QStringLiteral("video"), 2, QStringLiteral("CamView"));

    m_scheduler.advance(999);
    EXPECT_EQ(m_recorder->count(), 0) << "still within 1000 ms of the last change";
    m_scheduler.advance(1);
    ASSERT_EQ(m_recorder->count(), 1);
    EXPECT_EQ(m_recorder->events().at(0), std::make_pair(QStringLiteral("cam1"), 0x30));

    // Equal values add nothing and schedule nothing.
    device->setName(QStringLiteral("Camera"));
    device->setInternalVersion(7);
    device->setItemName(QStringLiteral("video"), 2, QStringLiteral("Door"));
    device->setInfo(QStringLiteral("unknown"), QString());
    m_scheduler.advance(5000);
    EXPECT_EQ(m_recorder->count(), 1);

    // These always report.
    device->setRight(QStringLiteral("ptz"), QStringLiteral("PTZ"));
    device->setRight(QStringLiteral("ptz"), QStringLiteral("PTZ"));
    m_scheduler.advance(1000);
    ASSERT_EQ(m_recorder->count(), 2);
    EXPECT_EQ(m_recorder->events().at(1).second, 0x10);
}

TEST_F(DeviceInfoTest, OnlineFlagIsAnnouncedAtOnceAndOnlyOnChange)
{
    const QIfPtr<QDeviceInfo> device = make(QStringLiteral("cam1"));
    watch(device.get());
    device->setVersion(QStringLiteral("3"));
    device->setMaskBit(QStringLiteral("video"), 0, true, 1, -1);
    device->setName(QStringLiteral("Kept"));
    device->setRight(QStringLiteral("ptz"), QStringLiteral("PTZ"));
    m_scheduler.advance(1000);
    m_recorder->clear();

    device->setOnline(true);
    device->setOnline(true);
    ASSERT_EQ(m_recorder->count(), 1);
    EXPECT_EQ(m_recorder->events().at(0).second, 1);
    device->setOnline(false);
    EXPECT_EQ(m_recorder->count(), 2);
    EXPECT_TRUE(device->types().isEmpty());
    EXPECT_TRUE(device->version().isEmpty());
    EXPECT_EQ(device->name(), QStringLiteral("Kept"));
    EXPECT_EQ(device->rights(), QStringList { QStringLiteral("ptz") });
    EXPECT_EQ(m_scheduler.timedCount(), 0) << "the online flag is not debounced";
}

TEST_F(DeviceInfoTest, DestroyingADeviceCancelsItsPendingNotification)
{
    QIfPtr<QDeviceInfo> device = make(QStringLiteral("cam1"));
    watch(device.get());
    device->setName(QStringLiteral("x"));
    device.reset();
    EXPECT_EQ(m_scheduler.advance(2000), 1) << "the task still runs, but does nothing";
    EXPECT_EQ(m_recorder->count(), 0);
}

TEST_F(DeviceInfoTest, AddChildAcceptsOnlyChildrenOfThisDevice)
{
    const QIfPtr<QDeviceInfo> dev = make(QStringLiteral("dev"));
    const QIfPtr<QDeviceInfo> sub = make(QStringLiteral("subdevice.a.dev"));
    struct Case
    {
        QIfPtr<QDeviceInfo> device;
        QString childId;
        bool expected;
    } cases[] = {
        { dev, QStringLiteral("subdevice.a.dev"), true },
        { dev, QStringLiteral("subdevice.a.dev"), true },
        { dev, QStringLiteral("subdevice.a.other"), false },
        { dev, QString(), false },
        { dev, QStringLiteral("cam1"), false },
        { sub, QStringLiteral("subdevice.b.subdevice.a.dev"), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.device->addChild(c.childId), c.expected) << qPrintable(c.childId);
    EXPECT_EQ(dev->children(), QStringList { QStringLiteral("subdevice.a.dev") });
    IfDeviceInfo* first = nullptr;
    ASSERT_TRUE(dev->child(QStringLiteral("subdevice.a.dev"), &first));
    EXPECT_TRUE(dev->addChild(QStringLiteral("subdevice.a.dev")));
    IfDeviceInfo* again = nullptr;
    ASSERT_TRUE(dev->child(QStringLiteral("subdevice.a.dev"), &again));
    EXPECT_EQ(first, again) << "a repeated addChild keeps the first child";
    EXPECT_FALSE(dev->child(QStringLiteral("subdevice.a.dev"), nullptr));
    EXPECT_FALSE(dev->child(QStringLiteral("subdevice.z.dev"), &again));
    first->release();
    again->release();
    EXPECT_TRUE(sub->isSubdevice());
    EXPECT_EQ(sub->parentId(), QStringLiteral("dev"));
    EXPECT_TRUE(dev->parentId().isEmpty());
}

TEST_F(DeviceInfoTest, ChildNotificationsAreForwardedOnTheScheduler)
{
    const QIfPtr<QDeviceInfo> dev = make(QStringLiteral("dev"));
    ASSERT_TRUE(dev->addChild(QStringLiteral("subdevice.a.dev")));
    dev->childNotifier()->connect(m_recorder.get(), nullptr);
    m_scheduler.advance(1000);
    m_recorder->clear();

    IfDeviceInfo* raw = nullptr;
    ASSERT_TRUE(dev->child(QStringLiteral("subdevice.a.dev"), &raw));
    const QIfPtr<IfDeviceInfo> child = QIfPtr<IfDeviceInfo>::adopt(raw);
    child->setOnline(true);
    EXPECT_EQ(m_recorder->count(), 0) << "forwarded by a task, not in the caller's thread";
    m_scheduler.runPending();
    ASSERT_EQ(m_recorder->count(), 1);
    EXPECT_EQ(m_recorder->events().at(0), std::make_pair(QStringLiteral("subdevice.a.dev"), 1));

    dev->removeChild(QStringLiteral("subdevice.a.dev"));
    child->setOnline(false);
    m_scheduler.runPending();
    EXPECT_EQ(m_recorder->count(), 1) << "a removed child is no longer forwarded";
}

TEST_F(DeviceInfoTest, ItemOperationsKeepTheirBounds)
{
    const QIfPtr<QDeviceInfo> device = make(QStringLiteral("cam1"));
    const QString video = QStringLiteral("video");
    QAssertCapture capture;

    device->setItemName(QStringLiteral("zone"), 4096, QStringLiteral("x"));
    EXPECT_EQ(device->types(), QStringList { QStringLiteral("zone") }) << "a missing type is still created";
    EXPECT_EQ(device->typeName(QStringLiteral("zone")), QStringLiteral("Zones"));
    EXPECT_EQ(device->mask(QStringLiteral("zone")).size(), 0);

    device->setMaskBit(video, 5, true, 1, -1);
    EXPECT_EQ(
        device->mask(video, 1, -1), QBitArray(6) | [] {
            QBitArray b(6);
            b.setBit(5);
            return b;
        }());
    device->setItemName(video, -1, QStringLiteral("x"));
    device->setItemName(video, 4096, QStringLiteral("x"));
    device->setMaskBit(video, 4096, true, 1, -1);
    device->setMaskBit(video, -1, true, 1, -1);
    EXPECT_EQ(device->mask(video).size(), 6);
    EXPECT_TRUE(device->itemName(video, 4096).isEmpty());

    device->setItemConfigViews(video, 4096, { QStringLiteral("v") });
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(item >= 0 && item < MAX_ITEM_COUNT)")));

    device->addItemConfigView(video, 10, QStringLiteral("cfg"));
    EXPECT_EQ(device->itemConfigViews(video, 10), QStringList { QStringLiteral("cfg") });
    device->setItemName(video, 3, QStringLiteral("Three"));
    EXPECT_EQ(device->itemName(video, 3), QStringLiteral("Three"));

    // A whole mask beyond the item limit is cut at it.
    device->setMask(video, QBitArray(100000, true), 2, -1);
    EXPECT_EQ(device->mask(video, 2, -1).size(), MAX_ITEM_COUNT);
    EXPECT_TRUE(device->inMask(video, 4095, 2, -1));
    EXPECT_FALSE(device->inMask(video, 4096, 2, -1));
}

TEST_F(DeviceInfoTest, MasksCombineByStreamKindsAndArchiveIndex)
{
    const QIfPtr<QDeviceInfo> device = make(QStringLiteral("cam1"));
    const QString video = QStringLiteral("video");
    const auto bits = [](const char* text) {
        QBitArray b(int(qstrlen(text)));
        for (int i = 0; i < b.size(); ++i)
            b.setBit(i, text[i] == '1');
        return b;
    };
    device->setMask(video, bits("1000"), 1, -1);
    device->setMask(video, bits("01"), 2, -1);
    device->setMask(video, bits("000001"), 2, 1);
    const struct
    {
        int kinds;
        int archive;
        QBitArray expected;
    } cases[] = {
        { 1, -1, bits("1000") },
        { 2, -1, bits("01") },
        { 2, 0, bits("01") },
        { 2, 1, bits("000001") },
        { 3, 1, bits("100001") },
        { 3, -1, bits("1100") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(device->mask(video, c.kinds, c.archive), c.expected) << c.kinds << "/" << c.archive;
    EXPECT_TRUE(device->mask(QStringLiteral("audio")).isEmpty());

    EXPECT_EQ(
        device->channelObjects(video, 1, false), QStringList { QStringLiteral("video..arch..1..cam1..5") });
    EXPECT_EQ(
        device->channelObjects(video, -1, false), QStringList { QStringLiteral("video..live..0..cam1..0") });
    EXPECT_EQ(device->channelObject(video, 3, 1), QStringLiteral("video..arch..1..cam1..3"));

    // Both masks with kinds 3 take the combined bits.
    device->setMaskBit(QStringLiteral("input"), 2, true, 3, -1);
    EXPECT_EQ(device->mask(QStringLiteral("input"), 1, -1), bits("001"));
    EXPECT_EQ(device->mask(QStringLiteral("input"), 2, -1), bits("001"));
}

TEST_F(DeviceInfoTest, ConfigurationViewsAndProperties)
{
    const QIfPtr<QDeviceInfo> device = make(QStringLiteral("cam1"));
    const QString video = QStringLiteral("video");
    device->setMaskBit(video, 0, true, 1, -1);
    device->setItemConfigViews(
        video, 0, { QStringLiteral("cfgA"), QStringLiteral("cfgB"), QStringLiteral("cfgA") });
    EXPECT_EQ(device->itemConfigView(video, 0), QStringLiteral("TabView.2.cfgA.cfgB"));
    device->removeItemConfigView(video, 0, QStringLiteral("cfgB"));
    EXPECT_EQ(device->itemConfigView(video, 0), QStringLiteral("cfgA"));
    EXPECT_TRUE(device->itemConfigView(video, 9).isEmpty());

    device->addItemProperty(video, 0, QStringLiteral("ptz"));
    EXPECT_TRUE(device->hasItemProperty(video, 0, QString()));
    EXPECT_TRUE(device->hasItemProperty(video, 0, QStringLiteral("ptz")));
    EXPECT_FALSE(device->hasItemProperty(video, 1, QString())) << "beyond the item count";
    EXPECT_TRUE(device->hasItemProperties(video, 0, {}));
    EXPECT_FALSE(device->hasItemProperties(video, 0, { QStringLiteral("ptz"), QStringLiteral("audio") }));

    device->addConfigItem(QStringLiteral("view1"), QStringLiteral("object.a"), QStringLiteral("A1"), {}, {});
    device->addConfigItem(QStringLiteral("view2"), QStringLiteral("object.a"), QStringLiteral("A2"), {}, {});
    device->addConfigItem(QStringLiteral("view3"), QStringLiteral("object.b"), QStringLiteral("B"), {}, {});
    EXPECT_TRUE(device->hasConfigObject(QStringLiteral("object.a")));
    EXPECT_EQ(device->configItemObjects(),
        (QStringList { QStringLiteral("object.a..cam1"), QStringLiteral("object.b..cam1") }));
    device->clearConfigViews();
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("device"));
    device->saveSchema(root);
    const QDomElement config = root.firstChildElement(QStringLiteral("config"));
    ASSERT_EQ(config.childNodes().count(), 2);
    EXPECT_EQ(config.firstChildElement().attribute(QStringLiteral("name")), QStringLiteral("A2"));
    EXPECT_TRUE(config.firstChildElement().attribute(QStringLiteral("view")).isEmpty());

    EXPECT_EQ(device->allObjects(false),
        (QStringList { QStringLiteral("object.a..cam1"), QStringLiteral("object.b..cam1"),
            QStringLiteral("video..live..0..cam1..0") }));
    EXPECT_TRUE(device->configItemObject(QString()).isEmpty());
    EXPECT_EQ(device->iconName(), QStringLiteral("item.cam1"));
}

TEST_F(DeviceInfoTest, ProxiesAreLookedUpInTheRegistry)
{
    const QIfPtr<QDeviceInfo> device = make(QStringLiteral("cam1"));
    m_objects.add(QStringLiteral("video..live..0..cam1..2"));
    m_objects.add(QStringLiteral("object.vca..cam1"));
    IfObjectProxyService* service = nullptr;
    EXPECT_TRUE(device->channelObjectProxy(
        QStringLiteral("video"), 2, IfObjectProxyService::IID, reinterpret_cast<void**>(&service)));
    ASSERT_TRUE(service);
    service->release();
    service = nullptr;
    EXPECT_TRUE(device->configObjectProxy(
        QStringLiteral("object.vca"), IfObjectProxyService::IID, reinterpret_cast<void**>(&service)));
    ASSERT_TRUE(service);
    service->release();
    service = nullptr;
    EXPECT_FALSE(device->channelObjectProxy(
        QStringLiteral("video"), 3, 1, IfObjectProxyService::IID, reinterpret_cast<void**>(&service)));

    const QIfPtr<QDeviceInfo> unregistered(
        new QDeviceInfo(nullptr, &m_scheduler, nullptr, QStringLiteral("x")));
    EXPECT_FALSE(unregistered->configObjectProxy(
        QStringLiteral("object.vca"), IfObjectProxyService::IID, reinterpret_cast<void**>(&service)));
}

// Changes from other threads are announced on the scheduler, once per burst.
TEST_F(DeviceInfoTest, ChangesFromManyThreadsGiveOneNotification)
{
    const QIfPtr<QDeviceInfo> device = make(QStringLiteral("cam1"));
    watch(device.get());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                device->setItemName(QStringLiteral("video"), t * 50 + i, QStringLiteral("n%1").arg(i));
                device->setMaskBit(QStringLiteral("video"), t * 50 + i, true, 1, -1);
                (void)device->schema();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    m_scheduler.advance(1000);
    ASSERT_EQ(m_recorder->count(), 1);
    EXPECT_EQ(m_recorder->events().at(0).second, 0x30);
    EXPECT_EQ(device->mask(QStringLiteral("video")).count(true), 200);
}

} // namespace
