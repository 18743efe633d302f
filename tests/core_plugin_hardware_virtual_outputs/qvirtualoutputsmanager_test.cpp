#include "../core_utils_hardware/helpertestkit.h"
#include "interfaces/ifoutput.h"
#include "qhardwareiochannelhelpers.h"
#include "qvirtualoutputsmanager.h"
#include "smallvolume.h"

#include <cstring>

namespace {

// Keeps the "HardwareListNotify" operations posted on the hardware manager's object.
class ListSubscriber : public QRefCounted<IfCallback>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfCallback, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool call(void*, IfUnknownObject* sender, int) override
    {
        IfHardwareListNotify* msg = nullptr;
        if (sender && sender->queryInterface(IfHardwareListNotify::IID, reinterpret_cast<void**>(&msg)) && msg) {
            operations << msg->data().operation + " " + msg->data().hardwareId;
            msg->release();
        }
        return true;
    }
    QStringList operations;
};

class VirtualOutputsTest : public HelperTestBase
{
protected:
    void TearDown() override
    {
        if (m_outputs) {
            m_outputs->save();
            m_outputs.reset();
        }
        HelperTestBase::TearDown();
    }
    void create()
    {
        m_outputs.reset(new QVirtualOutputsManager(&m_app, m_manager.get()));
    }
    void restart()
    {
        m_outputs->save();
        m_outputs.reset();
        stopManager();
        startManager();
        create();
        m_outputs->load();
    }
    int setCount(int count)
    {
        auto cmd = make<IfHardwareSetVirtualOutputCount>();
        cmd->req().count = count;
        // Sent to the manager's object, which passes it on to the type's object.
        return send(QStringLiteral("object.hardware..hux"), cmd.get());
    }
    int count()
    {
        auto cmd = make<IfHardwareGetVirtualOutputCount>();
        EXPECT_EQ(send(QStringLiteral("object.hardware..hux"), cmd.get()), IfCmdBase::Success);
        return cmd->res().count;
    }
    int setOutput(int n, bool on)
    {
        auto cmd = make<IfSetOutput>();
        cmd->req().on = on;
        return send(device()->channelObject("output", n, -1), cmd.get());
    }
    bool state(int deviceChannel)
    {
        return object<IfOutput>(device()->channelObject("output", deviceChannel, -1))->outputState();
    }
    QList<int> deviceChannels() const
    {
        QList<int> out;
        for (int n = 0; n < m_outputs->outputCount(); ++n)
            out << m_outputs->output(n)->deviceChannel();
        return out;
    }
    // The output names of the device record's schema.
    QStringList schemaNames()
    {
        IfDeviceInfo* raw = nullptr;
        EXPECT_TRUE(m_devices.createDetachedDevice("check", &raw));
        const QIfPtr<IfDeviceInfo> detached = QIfPtr<IfDeviceInfo>::adopt(raw);
        EXPECT_TRUE(detached->loadSchema(m_manager->hardwareDevice(m_outputs->hardwareId()).schema));
        QStringList names;
        const QBitArray mask = detached->mask("output");
        for (int n = 0; n < mask.size(); ++n)
            if (mask.testBit(n))
                names << detached->itemName("output", n);
        return names;
    }
    QVariant storedCount()
    {
        QSettings file(m_dir.path() + "/core/VirtualOutputs.ini", QSettings::IniFormat);
        return file.value("VirtualOutputs/outputCount");
    }

    std::unique_ptr<QVirtualOutputsManager> m_outputs;
};

} // namespace

TEST_F(VirtualOutputsTest, FreshInstallationRegistersAnEmptyDevice)
{
    create();
    const QString id = m_outputs->hardwareId();
    EXPECT_TRUE(id.startsWith("virtualOutputs."));
    EXPECT_EQ(m_manager->hardwareType("virtualOutputs").categoryId, "IoBoard");
    EXPECT_FALSE(m_manager->hardwareDeviceIds().contains(id)) << "registered at load";
    // Before the first load the count cannot be kept anywhere.
    EXPECT_EQ(setCount(2), IfCmdBase::Failed);

    m_outputs->load();
    EXPECT_TRUE(m_manager->hardwareDeviceIds().contains(id));
    EXPECT_EQ(m_manager->hardwareDevice(id).model, "Virtual outputs");
    EXPECT_EQ(m_manager->hardwareDevice(id).icon, "output");
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(schemaNames().isEmpty());

    // save unregisters the device; the hardware id stays for the next load.
    m_outputs->save();
    EXPECT_FALSE(m_manager->hardwareDeviceIds().contains(id));
    m_outputs->load();
    EXPECT_EQ(m_outputs->hardwareId(), id);
}

TEST_F(VirtualOutputsTest, CountChangesRecreateTheOutputsAndSurviveARestart)
{
    create();
    m_outputs->load();
    QIfPtr<ListSubscriber> subscriber(new ListSubscriber);
    auto hardware = object<IfObjectProxy>("object.hardware..hux");
    ASSERT_TRUE(hardware->messageNotify()->connect(subscriber.get(), nullptr));

    EXPECT_EQ(setCount(3), IfCmdBase::Success);
    hardware->messageNotify()->disconnect(subscriber.get(), nullptr);
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(storedCount().toInt(), 3);
    EXPECT_EQ(schemaNames(), QStringList({ "Output switch 1", "Output switch 2", "Output switch 3" }));
    EXPECT_EQ(deviceChannels(), QList<int>({ 0, 1, 2 }));
    EXPECT_TRUE(subscriber->operations.contains("change " + m_outputs->hardwareId()));
    EXPECT_TRUE(device()->mask("output").testBit(2));
    EXPECT_EQ(device()->itemConfigViews("output", 0).value(0), "HardwareOutputConfigView");

    struct Case
    {
        int count;
        int state;
    };
    for (const Case& c : { Case { 3, IfCmdBase::Success }, Case { -1, IfCmdBase::InvalidArgument },
             Case { QVirtualOutputsManager::MaxOutputCount + 1, IfCmdBase::InvalidArgument } }) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(setCount(c.count), c.state);
        EXPECT_EQ(count(), 3);
        EXPECT_EQ(storedCount().toInt(), 3);
    }
    // Only administrators change the count.
    auto refused = make<IfHardwareSetVirtualOutputCount>();
    refused->req().count = 1;
    EXPECT_EQ(send("object.hardware..hux", refused.get(), m_operator.get()), IfCmdBase::PermissionDenied);

    restart();
    EXPECT_EQ(m_outputs->outputCount(), 3);
    EXPECT_EQ(deviceChannels(), QList<int>({ 0, 1, 2 }));
    EXPECT_EQ(schemaNames().size(), 3);
}

TEST_F(VirtualOutputsTest, ACountTheFileCannotTakeIsRefusedWithTheReasonAndTheOutputsStay)
{
    SmallVolume volume(m_dir.path() + "/settings", "size=1m");
    ASSERT_TRUE(volume.mounted()) << "the tests run as root";
    stopManager();
    m_settings.disconnect();
    m_settings.setRoot(volume.path());
    m_settings.connect(QStringLiteral("conn1"));
    startManager();
    create();
    m_outputs->load();
    ASSERT_EQ(setCount(2), IfCmdBase::Success);
    const QString ini = volume.path() + "/core/VirtualOutputs.ini";
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    ASSERT_TRUE(volume.makeReadOnly());
    // Fewer and more outputs alike: the device keeps the outputs the file names.
    for (int asked : { 0, 3 }) {
        SCOPED_TRACE(asked);
        auto cmd = make<IfHardwareSetVirtualOutputCount>();
        cmd->req().count = asked;
        EXPECT_EQ(send(QStringLiteral("object.hardware..hux"), cmd.get()), IfCmdBase::Failed);
        EXPECT_EQ(cmd->errorText(),
            "The virtual outputs cannot be saved: \"" + ini + "\": it is read-only ("
                + QString::fromLocal8Bit(strerror(EROFS)) + ").");
        EXPECT_EQ(count(), 2);
        EXPECT_EQ(deviceChannels(), QList<int>({ 0, 1 }));
        EXPECT_EQ(schemaNames().size(), 2);
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    file.close();
    // Nothing of the refused counts waits in memory for the next write.
    ASSERT_TRUE(volume.makeWritable());
    restart();
    EXPECT_EQ(m_outputs->outputCount(), 2);
    m_outputs->save();
    m_outputs.reset();
    stopManager();
}

TEST_F(VirtualOutputsTest, LoweringTheCountWithdrawsTheLastOutputsOnly)
{
    // Another device's output holds device channel 0, so the switches do not start at 0.
    const QHardwareDeviceData board = addDevice();
    ASSERT_EQ(m_manager->deviceChannel("output", board.hardwareId, 0, -1), 0);
    create();
    m_outputs->load();
    ASSERT_EQ(setCount(5), IfCmdBase::Success);
    const QList<int> before = deviceChannels();
    EXPECT_EQ(before, QList<int>({ 1, 2, 3, 4, 5 }));
    ASSERT_EQ(setCount(2), IfCmdBase::Success);
    EXPECT_EQ(deviceChannels(), before.mid(0, 2));
    for (int dc : before.mid(2)) {
        SCOPED_TRACE(dc);
        EXPECT_FALSE(device()->mask("output").testBit(dc));
        EXPECT_EQ(setOutput(dc, true), IfCmdBase::NoObject);
    }
    EXPECT_EQ(schemaNames().size(), 2);
}

TEST_F(VirtualOutputsTest, SetOutputSwitchesThatOutputOnly)
{
    create();
    m_outputs->load();
    ASSERT_EQ(setCount(3), IfCmdBase::Success);
    m_log.clear();
    EXPECT_EQ(setOutput(1, true), IfCmdBase::Success);
    EXPECT_FALSE(state(0));
    EXPECT_TRUE(state(1));
    EXPECT_FALSE(state(2));
    ASSERT_EQ(m_log.events().size(), 1);
    EXPECT_EQ(m_log.events().first().type, 50);
    EXPECT_EQ(m_log.events().first().source, 1);
    // A user without the channel's right is refused; with it, accepted.
    auto denied = make<IfSetOutput>();
    EXPECT_EQ(send(device()->channelObject("output", 1, -1), denied.get(), m_operator.get()),
        IfCmdBase::PermissionDenied);
    m_operator->grant("hux", "output", 1);
    auto granted = make<IfSetOutput>();
    EXPECT_EQ(send(device()->channelObject("output", 1, -1), granted.get(), m_operator.get()), IfCmdBase::Success);
    EXPECT_FALSE(state(1));
}

TEST_F(VirtualOutputsTest, ConnectAndDisconnectNameTheirDevice)
{
    create();
    m_outputs->load();
    ASSERT_EQ(setCount(2), IfCmdBase::Success);
    const QString obj = "object.virtualOutputs";
    auto other = make<IfHardwareDisconnect>();
    other->req().hardwareId = "virtualOutputs.999";
    EXPECT_EQ(send(obj, other.get()), IfCmdBase::InvalidArgument);
    EXPECT_EQ(setOutput(0, true), IfCmdBase::Success);

    auto off = make<IfHardwareDisconnect>();
    off->req().hardwareId = m_outputs->hardwareId();
    EXPECT_EQ(send(obj, off.get()), IfCmdBase::Success);
    EXPECT_EQ(setOutput(0, false), IfCmdBase::NoObject);
    auto wrong = make<IfHardwareConnect>();
    wrong->req().hardwareId = "virtualOutputs.999";
    EXPECT_EQ(send(obj, wrong.get()), IfCmdBase::InvalidArgument);
    auto on = make<IfHardwareConnect>();
    on->req().hardwareId = m_outputs->hardwareId();
    QAssertCapture capture;
    EXPECT_EQ(send(obj, on.get()), IfCmdBase::Success);
    EXPECT_EQ(capture.count(), 0) << "connecting again registers each handler once";
    EXPECT_EQ(setOutput(0, false), IfCmdBase::Success);
    EXPECT_EQ(deviceChannels(), QList<int>({ 0, 1 }));

    // The hardware manager sends them for the device itself.
    auto viaManager = make<IfHardwareConnectChannel>();
    viaManager->req().hardwareChannel = { "output", m_outputs->hardwareId(), 1 };
    viaManager->req().connectToDeviceChannel = 5;
    EXPECT_EQ(send("object.hardware..hux", viaManager.get()), IfCmdBase::Success);
    EXPECT_EQ(deviceChannels(), QList<int>({ 0, 5 }));
}

TEST_F(VirtualOutputsTest, RefusedTypeLeavesTheManagerIdle)
{
    QHardwareType taken;
    taken.id = "virtualOutputs";
    taken.categoryId = "IoBoard";
    ASSERT_TRUE(m_manager->addHardwareType(taken));
    create();
    EXPECT_TRUE(m_outputs->hardwareId().isEmpty());
    m_outputs->load();
    EXPECT_EQ(m_outputs->outputCount(), 0);
    EXPECT_TRUE(m_manager->hardwareDeviceIds().isEmpty());
}
