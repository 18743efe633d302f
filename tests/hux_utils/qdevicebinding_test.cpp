#include "qdevicebinding.h"

#include "fakeapp.h"
#include "fakedevicemanager.h"
#include "fakehux.h"
#include "fakeobjectmanager.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/ifobjectproxy.h"
#include "testmessages.h"

#include <gtest/gtest.h>

namespace {

// The operator's current device, told as the GUI's current item tells it.
class FakeCurrent : public QObject, public CurrentItemInterface
{
    Q_OBJECT

public:
    void setDevice(const QString& name) override
    {
        m_device = name;
        emit deviceChanged();
    }
    QString device() const override { return m_device; }
    void setVideoChannel(const QString&) override { }
    QString videoChannel() const override { return QString(); }
    void setBackChannel(const QString&) override { }
    QString backChannel() const override { return QString(); }
    void setAlarmChannel(const QString&) override { }
    QString alarmChannel() const override { return QString(); }

signals:
    void deviceChanged();

private:
    QString m_device;
};

class Counter : public QObject
{
    Q_OBJECT

public slots:
    void changed() { ++count; }

public:
    int count = 0;
};

class DeviceBindingTest : public ::testing::Test
{
protected:
    DeviceBindingTest()
    {
        core.setDevices(&devices);
        core.setObjects(&objects);
        hux.coreApp = &core;
    }

    // The references the test's own handle leaves to others.
    static int heldRefs(const QIfPtr<FakeDevice>& device) { return device ? device->refCount() - 1 : 0; }
    static int heldRefs(const QIfPtr<FakeObjectProxy>& proxy) { return proxy ? proxy->refCount() - 1 : 0; }

    FakeDeviceManager devices;
    FakeObjectManager objects;
    FakeApp core;
    FakeHux hux;
};

TEST_F(DeviceBindingTest, TakesTheDeviceAndTheProxyOnItsConfigurationObject)
{
    QIfPtr<FakeObjectProxy> lpr = objects.add(QStringLiteral("object.lpr..dev1"));
    QDeviceBinding binding(&hux);
    ASSERT_EQ(binding.bind(QStringLiteral("dev1"), QStringLiteral("object.lpr")), QDeviceBinding::Bound);
    ASSERT_NE(binding.device(), nullptr);
    EXPECT_EQ(binding.device()->id(), QStringLiteral("dev1"));
    EXPECT_EQ(binding.proxy(), lpr->consumer());
    EXPECT_EQ(heldRefs(devices.find(QStringLiteral("dev1"))), 2); // the register's and the binding's
    EXPECT_EQ(heldRefs(lpr), 2); // the registry's and the binding's
}

TEST_F(DeviceBindingTest, ADeviceWithoutTheObjectIsHeldAlone)
{
    objects.add(QStringLiteral("object.lpr..dev1"));
    QDeviceBinding binding(&hux);
    EXPECT_EQ(binding.bind(QStringLiteral("dev1"), QStringLiteral("object.doors.events")),
        QDeviceBinding::NoObject);
    ASSERT_NE(binding.device(), nullptr);
    EXPECT_EQ(binding.proxy(), nullptr);

    // Without an object registry at all, the same.
    core.setObjects(nullptr);
    EXPECT_EQ(binding.bind(QStringLiteral("dev1"), QStringLiteral("object.lpr")), QDeviceBinding::NoObject);
    EXPECT_NE(binding.device(), nullptr);
    EXPECT_EQ(binding.proxy(), nullptr);
}

TEST_F(DeviceBindingTest, NoIdNoRegisterOrNoApplicationHoldNothing)
{
    objects.add(QStringLiteral("object.lpr..dev1"));
    QDeviceBinding binding(&hux);
    ASSERT_EQ(binding.bind(QStringLiteral("dev1"), QStringLiteral("object.lpr")), QDeviceBinding::Bound);
    EXPECT_EQ(binding.bind(QString(), QStringLiteral("object.lpr")), QDeviceBinding::NoDevice);
    EXPECT_EQ(binding.device(), nullptr);
    EXPECT_EQ(binding.proxy(), nullptr);
    EXPECT_EQ(heldRefs(devices.find(QStringLiteral("dev1"))), 1);

    core.setDevices(nullptr);
    EXPECT_EQ(binding.bind(QStringLiteral("dev1"), QStringLiteral("object.lpr")), QDeviceBinding::NoDevice);
    QDeviceBinding alone(nullptr);
    EXPECT_EQ(alone.bind(QStringLiteral("dev1"), QStringLiteral("object.lpr")), QDeviceBinding::NoDevice);
    hux.coreApp = nullptr;
    EXPECT_EQ(binding.bind(QStringLiteral("dev1"), QStringLiteral("object.lpr")), QDeviceBinding::NoDevice);
    EXPECT_EQ(binding.device(), nullptr);
}

TEST_F(DeviceBindingTest, ABindReleasesThePreviousDeviceAndTheEndReleasesTheLast)
{
    QIfPtr<FakeObjectProxy> first = objects.add(QStringLiteral("object.vca..dev1"));
    QIfPtr<FakeObjectProxy> second = objects.add(QStringLiteral("object.vca..dev2"));
    {
        QDeviceBinding binding(&hux);
        ASSERT_EQ(binding.bind(QStringLiteral("dev1"), QStringLiteral("object.vca")), QDeviceBinding::Bound);
        ASSERT_EQ(binding.bind(QStringLiteral("dev2"), QStringLiteral("object.vca")), QDeviceBinding::Bound);
        EXPECT_EQ(heldRefs(devices.find(QStringLiteral("dev1"))), 1);
        EXPECT_EQ(heldRefs(first), 1);
        EXPECT_EQ(heldRefs(second), 2);
        binding.release();
        EXPECT_EQ(binding.device(), nullptr);
        EXPECT_EQ(heldRefs(second), 1);
        ASSERT_EQ(binding.bind(QStringLiteral("dev2"), QStringLiteral("object.vca")), QDeviceBinding::Bound);
    }
    EXPECT_EQ(heldRefs(devices.find(QStringLiteral("dev2"))), 1);
    EXPECT_EQ(heldRefs(second), 1);
}

TEST_F(DeviceBindingTest, TheObjectsAnnouncementsAndTheDevicesChangesReachTheListenerUntilTheRelease)
{
    QIfPtr<FakeObjectProxy> lpr = objects.add(QStringLiteral("object.lpr..dev1"));
    QDeviceBinding binding(&hux);
    int messages = 0;
    int changes = 0;
    const auto listen = [&] {
        binding.listen([&](IfUnknownObject* message) { messages += message ? 1 : 0; }, [&] { ++changes; });
    };
    // Nothing to listen to before the bind.
    listen();
    ASSERT_EQ(binding.bind(QStringLiteral("dev1"), QStringLiteral("object.lpr")), QDeviceBinding::Bound);
    const QIfPtr<IfTestNotify> note = createTestMessage<QTestNotify>();
    lpr->consumer()->post(note.get());
    devices.find(QStringLiteral("dev1"))->setOnline(true);
    EXPECT_EQ(messages, 0);
    EXPECT_EQ(changes, 0);

    listen();
    lpr->consumer()->post(note.get());
    devices.find(QStringLiteral("dev1"))->setOnline(false);
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(changes, 1);

    // A new bind and the release stop both.
    ASSERT_EQ(binding.bind(QStringLiteral("dev1"), QStringLiteral("object.lpr")), QDeviceBinding::Bound);
    lpr->consumer()->post(note.get());
    devices.find(QStringLiteral("dev1"))->setOnline(true);
    listen();
    binding.release();
    lpr->consumer()->post(note.get());
    devices.find(QStringLiteral("dev1"))->setOnline(false);
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(changes, 1);

    // Without a device handler only the announcements are heard.
    ASSERT_EQ(binding.bind(QStringLiteral("dev1"), QStringLiteral("object.lpr")), QDeviceBinding::Bound);
    binding.listen([&](IfUnknownObject*) { ++messages; });
    lpr->consumer()->post(note.get());
    devices.find(QStringLiteral("dev1"))->setOnline(true);
    EXPECT_EQ(messages, 2);
    EXPECT_EQ(changes, 1);
}

TEST_F(DeviceBindingTest, TheCurrentDeviceAndItsChangesReachTheReceiver)
{
    EXPECT_EQ(QDeviceBinding::currentDevice(&hux), QString());
    EXPECT_EQ(QDeviceBinding::currentDevice(nullptr), QString());
    Counter counter;
    // Without a current item there is nothing to follow.
    QDeviceBinding::followCurrentDevice(&hux, &counter, SLOT(changed()));

    FakeCurrent current;
    hux.currentItem = &current;
    QDeviceBinding::followCurrentDevice(&hux, &counter, SLOT(changed()));
    current.setDevice(QStringLiteral("dev7"));
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(QDeviceBinding::currentDevice(&hux), QStringLiteral("dev7"));
    current.setDevice(QString());
    EXPECT_EQ(counter.count, 2);
    EXPECT_EQ(QDeviceBinding::currentDevice(&hux), QString());
}

} // namespace

#include "qdevicebinding_test.moc"
