#include "qhardwarechannelmap.h"

#include "assertcapture.h"
#include "fakelog.h"
#include "interfaces/ifsettings.h"
#include "ifunknown.h"
#include "app/qcoresettingsmanager.h"

#include <gtest/gtest.h>

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

namespace {

const QString kCam1 = "rtspcamera.0";
const QString kCam2 = "rtspcamera.1";

// The map on the real settings of a connection, as the hardware manager opens them.
class ChannelMapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_settings.setRoot(m_dir.path());
        m_settings.connect("conn");
    }

    QIfPtr<IfSettings> group()
    {
        IfSettings* out = nullptr;
        EXPECT_TRUE(m_settings.localGroupForConnection("hardwareManager", &out));
        return QIfPtr<IfSettings>::adopt(out);
    }

    // The stored values, as a second reader of the file sees them.
    QVariantHash stored()
    {
        auto g = group();
        IfSettings* sub = nullptr;
        if (!g->subgroup("HardwareChannelMap", &sub))
            return {};
        auto held = QIfPtr<IfSettings>::adopt(sub);
        return held->values();
    }

    void store(const QVariantHash& values)
    {
        auto g = group();
        IfSettings* sub = nullptr;
        ASSERT_TRUE(g->subgroup("HardwareChannelMap", &sub));
        auto held = QIfPtr<IfSettings>::adopt(sub);
        held->setValues(values);
        held->sync();
    }

    QTemporaryDir m_dir;
    QCoreSettingsManager m_settings;
    FakeLog m_log;
    QHardwareChannelMap m_map { &m_log };
};

} // namespace

TEST_F(ChannelMapTest, AutomaticChannelsAreCountedPerTypeAndPreferredWhenFree)
{
    EXPECT_EQ(m_map.connectAuto("video", kCam1, 0, -1), 0);
    EXPECT_EQ(m_map.connectAuto("video", kCam2, 0, -1), 1);
    EXPECT_EQ(m_map.connectAuto("audio", kCam1, 0, -1), 0);
    // Known: the same answer, nothing new.
    EXPECT_EQ(m_map.connectAuto("video", kCam2, 0, 7), 1);
    EXPECT_EQ(m_map.size(), 3);

    QHardwareChannelMap fresh;
    EXPECT_EQ(fresh.connectAuto("video", kCam1, 0, 5), 5);
    EXPECT_EQ(fresh.connectAuto("video", kCam2, 0, 5), 0);
    EXPECT_EQ(fresh.connectAuto("video", kCam2, 1, -2), -1); // only asks
    EXPECT_EQ(fresh.find("video", kCam2, 1), -1);
    EXPECT_EQ(fresh.size(), 2);
    // Invalid addresses store nothing.
    for (auto [type, id, channel] : { std::tuple { "", "x.1", 0 }, { "video", "", 0 }, { "video", "x.1", -1 },
             { "vi@deo", "x.1", 0 }, { "video", "x@1", 0 } }) {
        EXPECT_EQ(fresh.connectAuto(type, id, channel, -1), -1) << type << " " << id;
        EXPECT_FALSE(fresh.connect(type, id, channel, 3));
    }
    EXPECT_EQ(fresh.size(), 2);
}

TEST_F(ChannelMapTest, ADisconnectedChannelStaysDisconnectedAndIsSavedAsMinusOne)
{
    ASSERT_EQ(m_map.connectAuto("video", kCam1, 0, -1), 0);
    ASSERT_EQ(m_map.connectAuto("video", kCam2, 0, -1), 1);
    EXPECT_TRUE(m_map.disconnect("video", kCam1, 0));
    EXPECT_FALSE(m_map.disconnect("video", kCam1, 9));
    EXPECT_EQ(m_map.connectAuto("video", kCam1, 0, -1), -1);
    const auto list = m_map.connections();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].hardwareId, kCam2);
    m_map.save(group().get());
    const QVariantHash values = stored();
    EXPECT_EQ(values.value("video@rtspcamera.0@0").toInt(), -1);
    EXPECT_EQ(values.value("video@rtspcamera.1@0").toInt(), 1);
    EXPECT_EQ(values.size(), 2);
    // A device channel that nothing holds is free again.
    EXPECT_FALSE(m_map.isDeviceChannelUsed("video", 0));
    EXPECT_EQ(m_map.connectionOf("video", 0).deviceChannel, -1);
    EXPECT_TRUE(m_map.connectionOf("video", 0).hardwareId.isEmpty());
    EXPECT_EQ(m_map.connectionOf("video", -1).hardwareId, kCam1); // finds the disconnected entry
}

TEST_F(ChannelMapTest, ConnectTakesTheDeviceChannelFromItsFormerHolder)
{
    ASSERT_TRUE(m_map.connect("video", kCam1, 0, 2));
    ASSERT_TRUE(m_map.connect("video", kCam2, 0, 1));
    ASSERT_TRUE(m_map.connect("video", kCam2, 0, 2));
    EXPECT_EQ(m_map.find("video", kCam1, 0), -1);
    EXPECT_EQ(m_map.find("video", kCam2, 0), 2);
    EXPECT_FALSE(m_map.isDeviceChannelUsed("video", 1));
    EXPECT_TRUE(m_map.disconnectDeviceChannel("video", 2));
    EXPECT_FALSE(m_map.disconnectDeviceChannel("video", 2));
    // Device channels lie in 0 to 9998: a larger one is refused (it would size the channel masks).
    EXPECT_TRUE(m_map.connect("video", kCam1, 0, 9998));
    EXPECT_FALSE(m_map.connect("video", kCam1, 0, 9999));
    EXPECT_FALSE(m_map.connect("video", kCam1, 0, 2000000000));
    EXPECT_FALSE(m_map.connect("video", kCam1, 0, -1));
    EXPECT_EQ(m_map.find("video", kCam1, 0), 9998);
}

TEST_F(ChannelMapTest, RemovingHardwareFreesItsChannels)
{
    m_map.connectAuto("video", kCam1, 0, -1);
    m_map.connectAuto("audio", kCam1, 0, -1);
    m_map.connectAuto("video", kCam1, 1, -1);
    m_map.disconnect("video", kCam1, 1);
    m_map.connectAuto("video", kCam2, 0, -1);
    m_map.removeHardware(kCam1);
    EXPECT_EQ(m_map.size(), 1);
    EXPECT_EQ(m_map.connectAuto("video", "rtspcamera.2", 0, -1), 0);
    EXPECT_EQ(m_map.connectAuto("audio", "rtspcamera.2", 0, -1), 0);
}

TEST_F(ChannelMapTest, AllChannelsInUseAssignNothing)
{
    for (int n = 0; n <= QHardwareChannelMap::MaxChannel; ++n)
        ASSERT_TRUE(m_map.connect("video", "x.1", n, n));
    EXPECT_EQ(m_map.connectAuto("video", "x.2", 0, -1), -1);
    EXPECT_EQ(m_map.connectAuto("video", "x.2", 0, 3), -1);
    EXPECT_EQ(m_map.find("video", "x.2", 0), -1);
    EXPECT_EQ(m_map.size(), QHardwareChannelMap::MaxChannel + 1);
}

TEST_F(ChannelMapTest, SaveThenLoadReproducesTheMap)
{
    m_map.connectAuto("video", kCam1, 0, -1);
    m_map.connectAuto("video", kCam2, 0, 6);
    m_map.connectAuto("input", "virtualOutputs.3", 2, -1);
    m_map.disconnect("video", kCam1, 0);
    m_map.save(group().get());

    QHardwareChannelMap back;
    back.load(group().get());
    EXPECT_EQ(back.size(), 3);
    EXPECT_EQ(back.find("video", kCam1, 0), -1);
    EXPECT_EQ(back.find("video", kCam2, 0), 6);
    EXPECT_EQ(back.find("input", "virtualOutputs.3", 2), 0);
    EXPECT_EQ(back.connectAuto("video", kCam1, 0, -1), -1);
    // Saving replaces the whole subgroup.
    QHardwareChannelMap empty;
    empty.save(group().get());
    EXPECT_TRUE(stored().isEmpty());
}

// Types and ids are any text: one holding place markers keeps its own key, so that the channel
// number is not put in its place and the entry still loads back.
TEST_F(ChannelMapTest, TypesAndIdsHoldingPlaceMarkersLoadBack)
{
    EXPECT_EQ(m_map.connectAuto("video%0", "cam%1", 2, 5), 5);
    EXPECT_EQ(m_map.connectAuto("video%0", "cam%2", 3, 5), 0);
    m_map.save(group().get());

    QHardwareChannelMap back;
    back.load(group().get());
    EXPECT_EQ(back.size(), 2);
    EXPECT_EQ(back.find("video%0", "cam%1", 2), 5);
    EXPECT_EQ(back.find("video%0", "cam%2", 3), 0);
}

TEST_F(ChannelMapTest, LoadSkipsMalformedEntriesOneByOne)
{
    store({
        { "video@rtspcamera.0@0", 3 }, { "video@rtspcamera.0@10000", 1 }, // hardware channel above 9998
        { "video@@0", 2 }, // empty hardware id
        { "@x.1@0", 2 }, // empty channel type
        { "video@x.1@zero", 2 }, // channel not a number
        { "video@x.2@0", "many" }, // value not a number
        { "video@x.3@0", 10000 }, // device channel above 9998
        { "video@x.4@0", -7 }, // below -1
        { "video@x.5", 4 }, // one "@" only
        { "audio@x.6@9998", -1 }, { "video@x.7@1@extra", 5 }, // the part after a third "@" is ignored
    });
    m_map.connect("video", "stale.1", 0, 0); // load replaces what the map held
    m_map.load(group().get());
    EXPECT_EQ(m_map.size(), 3);
    EXPECT_EQ(m_map.find("video", kCam1, 0), 3);
    EXPECT_EQ(m_map.find("audio", "x.6", 9998), -1);
    EXPECT_EQ(m_map.connectionOf("audio", -1).hardwareId, "x.6");
    EXPECT_EQ(m_map.find("video", "x.7", 1), 5);
    EXPECT_EQ(m_map.find("video", "stale.1", 0), -1);
    EXPECT_EQ(m_map.connectionOf("video", 0).deviceChannel, -1);

    // No subgroup: an empty map.
    QHardwareChannelMap other;
    other.connect("video", "a.1", 0, 0);
    IfSettings* none = nullptr;
    ASSERT_TRUE(m_settings.localGroupForConnection("elsewhere", &none));
    auto held = QIfPtr<IfSettings>::adopt(none);
    other.load(held.get());
    EXPECT_EQ(other.size(), 0);
    other.load(nullptr);
    EXPECT_EQ(other.size(), 0);
}

TEST_F(ChannelMapTest, StoredEntriesSharingADeviceChannelKeepOneHolder)
{
    store({ { "video@b.1@0", 2 }, { "video@a.1@0", 2 }, { "video@c.1@0", 2 }, { "audio@c.1@0", 2 } });
    m_map.load(group().get());
    EXPECT_EQ(m_map.find("video", "a.1", 0), 2); // the first key in order keeps it
    EXPECT_EQ(m_map.find("video", "b.1", 0), -1);
    EXPECT_EQ(m_map.find("video", "c.1", 0), -1);
    EXPECT_EQ(m_map.find("audio", "c.1", 0), 2); // another channel type
    EXPECT_EQ(m_log.warnings().size(), 2);
    EXPECT_EQ(m_map.connections().size(), 2);
}
