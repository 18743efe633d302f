#include "helpertestkit.h"
#include "qhardwarechannelhelper.h"
#include "qhardwareiochannelhelpers.h"
#include "qhardwarevideochannelhelper.h"

namespace {

// A plugin's own command handler on a helper's observer.
struct Plugin
{
    void onPing(int key, IfHardwareGetChannelName* cmd)
    {
        keys << key;
        cmd->setResult(true);
    }
    QList<int> keys;
};

class ChannelHelperTest : public HelperTestBase
{
protected:
    std::unique_ptr<QHardwareChannelHelper> serial(const QString& hardwareId, int channel = 0)
    {
        return std::make_unique<QHardwareChannelHelper>(
            hardwareId, QStringLiteral("serial"), channel, &m_app, &m_main, m_manager.get());
    }
};

} // namespace

TEST_F(ChannelHelperTest, StartMapsConnectsAndPublishesTheChannel)
{
    const QHardwareDeviceData d = addDevice();
    auto first = serial(d.hardwareId, 0);
    auto helper = serial(d.hardwareId, 1);
    helper->setConfigView(QStringLiteral("OnvifSerialConfigView"));
    helper->setWebViewEnabled(true);
    EXPECT_FALSE(helper->isStarted());
    EXPECT_EQ(helper->deviceChannel(), -1);
    ASSERT_TRUE(first->start());
    ASSERT_TRUE(helper->start());
    EXPECT_EQ(first->deviceChannel(), 0);
    EXPECT_EQ(helper->deviceChannel(), 1);
    EXPECT_EQ(helper->channelObject(), device()->channelObject("serial", 1, -1));

    QStringList views = device()->itemConfigViews("serial", 1);
    EXPECT_EQ(views.value(0), "OnvifSerialConfigView");
    views.sort();
    EXPECT_EQ(views, QStringList({ "DeviceChannelConfigView", "HardwareWebView", "OnvifSerialConfigView" }));
    EXPECT_TRUE(device()->mask("serial", 1).testBit(1));
    EXPECT_TRUE(device()->mask("serial", 2, -1).testBit(1)) << "the first archive mask too";

    // The device's record answers through the channel object, for administrators only.
    auto get = make<IfHardwareGetDevice>();
    EXPECT_EQ(send(helper->channelObject(), get.get(), m_admin.get()), IfCmdBase::Success);
    EXPECT_EQ(get->res().device.model, "IO-4");
    auto refused = make<IfHardwareGetDevice>();
    EXPECT_EQ(send(helper->channelObject(), refused.get(), m_operator.get()), IfCmdBase::PermissionDenied);
    // A plain helper's name is not editable.
    auto rename = make<IfHardwareSetChannelName>();
    rename->req().name = "x";
    EXPECT_EQ(send(helper->channelObject(), rename.get()), IfCmdBase::NotSupported);

    // A second start registers nothing twice and keeps the channel.
    QAssertCapture capture;
    EXPECT_TRUE(helper->start());
    EXPECT_EQ(capture.count(), 0);
    EXPECT_EQ(helper->deviceChannel(), 1);

    helper->stop();
    EXPECT_FALSE(helper->isStarted());
    EXPECT_FALSE(device()->mask("serial", 1).testBit(1));
    EXPECT_TRUE(device()->itemName("serial", 1).isEmpty());
    auto gone = make<IfHardwareGetDevice>();
    EXPECT_EQ(send(device()->channelObject("serial", 1, -1), gone.get()), IfCmdBase::NoObject);
    EXPECT_FALSE(helper->proxy()->isRegistered<IfHardwareGetDevice>());
    // The mapping stays: started again, the channel is the same.
    EXPECT_TRUE(helper->start());
    EXPECT_EQ(helper->deviceChannel(), 1);
    helper->stop();
    first->stop();
}

// A channel's pages come in the order its plugin switched them on, after its configuration view:
// two channels that switch the same views on in opposite orders show them in those orders, and a
// view switched off and on again goes last.
TEST_F(ChannelHelperTest, TheChannelsViewsComeInTheOrderTheyWereSwitchedOn)
{
    const QHardwareDeviceData d = addDevice();
    auto webFirst = serial(d.hardwareId, 0);
    auto logFirst = serial(d.hardwareId, 1);
    webFirst->setConfigView(QStringLiteral("OnvifSerialConfigView"));
    logFirst->setConfigView(QStringLiteral("OnvifSerialConfigView"));
    webFirst->setWebViewEnabled(true);
    webFirst->setLogViewEnabled(true);
    logFirst->setLogViewEnabled(true);
    logFirst->setWebViewEnabled(true);
    EXPECT_EQ(webFirst->configViews(),
        QStringList({ "OnvifSerialConfigView", "DeviceChannelConfigView", "HardwareWebView", "LogView" }));
    EXPECT_EQ(logFirst->configViews(),
        QStringList({ "OnvifSerialConfigView", "DeviceChannelConfigView", "LogView", "HardwareWebView" }));
    webFirst->setChannelConfigViewEnabled(false);
    webFirst->setChannelConfigViewEnabled(true);
    webFirst->setWebViewEnabled(true);
    EXPECT_EQ(webFirst->configViews(),
        QStringList({ "OnvifSerialConfigView", "HardwareWebView", "LogView", "DeviceChannelConfigView" }));
    // Published so at the start.
    ASSERT_TRUE(logFirst->start());
    EXPECT_EQ(device()->itemConfigViews("serial", logFirst->deviceChannel()), logFirst->configViews());
    logFirst->stop();
}

TEST_F(ChannelHelperTest, HandlersGoWhenStartFailsOrOnStopBeforeStart)
{
    stopManager();
    startManager(0); // no video channel is usable
    const QHardwareDeviceData d = addDevice();
    Plugin plugin;
    QHardwareVideoChannelHelper video(d.hardwareId, 0, &m_app, &m_main, m_manager.get());
    ASSERT_TRUE(video.proxy()->registerHandler(&plugin, &Plugin::onPing));
    EXPECT_FALSE(video.start());
    EXPECT_FALSE(video.proxy()->isRegistered<IfHardwareGetChannelName>());
    EXPECT_FALSE(video.proxy()->isRegistered<IfHardwareGetDevice>());
    EXPECT_TRUE(device()->itemName("video", 0).isEmpty());

    auto never = serial(d.hardwareId);
    ASSERT_TRUE(never->proxy()->registerHandler(&plugin, &Plugin::onPing));
    never->stop();
    EXPECT_FALSE(never->proxy()->isRegistered<IfHardwareGetChannelName>());
}

TEST_F(ChannelHelperTest, PluginHandlersReceiveTheHardwareChannelAsKey)
{
    const QHardwareDeviceData d = addDevice();
    auto other = serial(d.hardwareId, 0);
    ASSERT_TRUE(other->start());
    Plugin plugin;
    auto helper = serial(d.hardwareId, 5);
    ASSERT_TRUE(helper->proxy()->registerHandler(&plugin, &Plugin::onPing));
    QAssertCapture capture;
    ASSERT_TRUE(helper->start()) << "the base's own GetChannelName clashes with the plugin's: reported";
    EXPECT_EQ(helper->deviceChannel(), 1);
    auto cmd = make<IfHardwareGetChannelName>();
    EXPECT_EQ(send(helper->channelObject(), cmd.get()), IfCmdBase::Success);
    EXPECT_EQ(plugin.keys, QList<int>({ 5 }));
    helper->stop();
    other->stop();
}

TEST_F(ChannelHelperTest, TwoHelpersOfOneHardwareChannelShareItsDeviceChannel)
{
    const QHardwareDeviceData d = addDevice();
    QHardwareOutputChannelHelper a(d.hardwareId, 0, &m_app, &m_main, m_manager.get());
    QHardwareOutputChannelHelper b(d.hardwareId, 0, &m_app, &m_main, m_manager.get());
    QAssertCapture capture; // neither plugin registered "SetOutput"
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    EXPECT_EQ(a.deviceChannel(), b.deviceChannel());
    // The first one keeps the channel object's commands.
    auto rename = make<IfHardwareSetChannelName>();
    rename->req().name = "first";
    EXPECT_EQ(send(a.channelObject(), rename.get()), IfCmdBase::Success);
    EXPECT_EQ(a.channelName(), "first");
    b.stop();
    a.stop();
}

TEST_F(ChannelHelperTest, NamesDefaultsLimitsAndRestart)
{
    const QHardwareDeviceData d = addDevice();
    QAssertCapture capture;
    std::vector<std::unique_ptr<QHardwareOutputChannelHelper>> outputs;
    for (int n = 0; n < 3; ++n) {
        outputs.push_back(
            std::make_unique<QHardwareOutputChannelHelper>(d.hardwareId, n, &m_app, &m_main, m_manager.get()));
        ASSERT_TRUE(outputs.back()->start());
    }
    QHardwareOutputChannelHelper& third = *outputs[2];
    ASSERT_EQ(third.deviceChannel(), 2);
    EXPECT_EQ(third.channelName(), "O3 Maker IO-4 10.0.0.9");
    EXPECT_EQ(third.defaultChannelName(), "O3 Maker IO-4 10.0.0.9");

    // Type letters and an unknown hardware id.
    QHardwareOutputChannelHelper unknown("maker.999", 0, &m_app, &m_main, m_manager.get());
    ASSERT_TRUE(unknown.start());
    EXPECT_EQ(unknown.channelName(), QStringLiteral("O%1   ").arg(unknown.deviceChannel() + 1));
    unknown.stop();
    auto serialHelper = serial(d.hardwareId);
    ASSERT_TRUE(serialHelper->start());
    EXPECT_TRUE(serialHelper->defaultChannelName().startsWith("C1 "));
    serialHelper->stop();

    const QString name256(256, QLatin1Char('n'));
    struct Case
    {
        QString name;
        int state;
        QString shown;
    };
    const Case cases[] = {
        { name256, IfCmdBase::Success, name256 },
        { name256 + "x", IfCmdBase::InvalidArgument, name256 },
        { QString(), IfCmdBase::Success, QString() },
        { QStringLiteral("Gate"), IfCmdBase::Success, QStringLiteral("Gate") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        auto cmd = make<IfHardwareSetChannelName>();
        cmd->req().name = c.name;
        EXPECT_EQ(send(third.channelObject(), cmd.get(), m_admin.get()), c.state);
        EXPECT_EQ(third.channelName(), c.shown);
        auto get = make<IfHardwareGetChannelName>();
        EXPECT_EQ(send(third.channelObject(), get.get(), m_admin.get()), IfCmdBase::Success);
        EXPECT_EQ(get->res().name, c.shown);
    }
    EXPECT_EQ(stored("output", 2, "channelName").toString(), "Gate");
    auto denied = make<IfHardwareSetChannelName>();
    EXPECT_EQ(send(third.channelObject(), denied.get(), m_operator.get()), IfCmdBase::PermissionDenied);

    // An empty stored name falls back to the default at the next load.
    auto blank = make<IfHardwareSetChannelName>();
    EXPECT_EQ(send(outputs[1]->channelObject(), blank.get()), IfCmdBase::Success);
    EXPECT_TRUE(outputs[1]->channelName().isEmpty());
    outputs[1]->loadSettings();
    EXPECT_EQ(outputs[1]->channelName(), "O2 Maker IO-4 10.0.0.9");

    // After a restart of everything the same mapping finds the same settings.
    for (auto& o : outputs)
        o->stop();
    outputs.clear();
    stopManager();
    startManager();
    addType();
    ASSERT_TRUE(m_manager->addHardwareDevice(d));
    QHardwareOutputChannelHelper again(d.hardwareId, 2, &m_app, &m_main, m_manager.get());
    ASSERT_TRUE(again.start());
    EXPECT_EQ(again.deviceChannel(), 2);
    EXPECT_EQ(again.channelName(), "Gate");
    auto get = make<IfHardwareGetChannelName>();
    again.stop();
    EXPECT_EQ(send(device()->channelObject("output", 2, -1), get.get()), IfCmdBase::NoObject);
}

TEST_F(ChannelHelperTest, SchemaNameComesFromTheDeviceRecord)
{
    QHardwareDeviceData d = addDevice();
    IfDeviceInfo* raw = nullptr;
    ASSERT_TRUE(m_devices.createDetachedDevice(d.hardwareId, &raw));
    const QIfPtr<IfDeviceInfo> detached = QIfPtr<IfDeviceInfo>::adopt(raw);
    for (int n = 0; n < 2; ++n)
        detached->setMaskBit("serial", n, true, 3, -1);
    detached->setItemName("serial", 0, "COM A");
    detached->setItemName("serial", 1, "COM B");
    d.schema = detached->schema();
    ASSERT_TRUE(m_manager->setHardwareDevice(d));
    auto helper = serial(d.hardwareId, 1);
    ASSERT_TRUE(helper->start());
    EXPECT_EQ(helper->deviceChannel(), 0);
    EXPECT_EQ(helper->channelName(), "COM B") << "the hardware channel's name, not the device channel's";
    helper->stop();
}
