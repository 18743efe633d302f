#include "manager/qhardwaremanagerstate.h"

#include "fakeclockscheduler.h"
#include "devices/qdevicemanager.h"
#include "interfaces/ifdeviceinfo.h"
#include "objects/qcoreobjectmanager.h"

#include <gtest/gtest.h>

namespace {

QHardwareCategoryInfo category(const QString& id, const QString& name)
{
    QHardwareCategoryInfo c;
    c.id = id;
    c.name = name;
    c.itemName = name.toLower();
    return c;
}

QHardwareTypeInfo type(const QString& id, const QString& categoryId, const QString& addView = QString(),
    const QString& configView = QString())
{
    QHardwareTypeInfo t;
    t.id = id;
    t.itemName = id;
    t.categoryId = categoryId;
    t.addView = addView;
    t.configView = configView;
    return t;
}

QHardwareDeviceData device(const QString& hardwareId, const QString& schema = QString())
{
    QHardwareDeviceData d;
    d.hardwareId = hardwareId;
    d.manufacturer = QStringLiteral("Acme");
    d.model = QStringLiteral("X1");
    d.address = QStringLiteral("10.0.0.5");
    d.schema = schema;
    return d;
}

QHardwareChannelConnection connection(const QString& type, const QString& hardwareId, int channel, int to)
{
    QHardwareChannelConnection c;
    c.channelType = type;
    c.hardwareId = hardwareId;
    c.hardwareChannel = channel;
    c.deviceChannel = to;
    return c;
}

class HardwareManagerStateTest : public ::testing::Test
{
protected:
    // A device schema with the given channels and names, as a device plugin would publish it.
    QString schema(const QList<QPair<QString, int>>& channels)
    {
        IfDeviceInfo* raw = nullptr;
        EXPECT_TRUE(devices.createDetachedDevice(QStringLiteral("schema.0"), &raw));
        QIfPtr<IfDeviceInfo> info = QIfPtr<IfDeviceInfo>::adopt(raw);
        for (const auto& c : channels) {
            info->setMaskBit(c.first, c.second, true, 3, -1);
            info->setItemName(c.first, c.second, QStringLiteral("%1 #%2").arg(c.first).arg(c.second));
        }
        return info->schema();
    }

    QFakeClockScheduler scheduler;
    QCoreObjectManager objects;
    QDeviceManager devices { &scheduler, &objects, nullptr };
    QHardwareManagerState state;
};

} // namespace

TEST_F(HardwareManagerStateTest, DevicesGoUnderTheirTypesCategoryOrUnknownAndUnlistedCategoriesAreLeftOut)
{
    state.setCategories({ category("IoBoard", "I/O boards"), category("NetworkCamera", "Network cameras") });
    state.setTypes({ type("rtspcamera", "NetworkCamera", "RtspAdd"), type("lost", "NoSuchCategory", "LostAdd"),
        type("fixed", "IoBoard") });
    state.setDevices({ device("rtspcamera.1"), device("mystery.2"), device("lost.3"), device("fixed.4") });

    const QList<QHardwareTreeCategory> tree = state.buildTree(&devices);
    ASSERT_EQ(tree.size(), 3);
    EXPECT_EQ(tree[0].id, "IoBoard");
    EXPECT_EQ(tree[2].id, QHardwareManagerState::UnknownCategoryId);
    EXPECT_EQ(tree[2].name, "UNKNOWN");
    auto ids = [&](int row) {
        QStringList out;
        for (const QHardwareTreeDevice& d : tree[row].devices)
            out << d.data.hardwareId;
        return out;
    };
    EXPECT_EQ(ids(0), QStringList({ "fixed.4" }));
    EXPECT_EQ(ids(1), QStringList({ "rtspcamera.1" }));
    // "lost.3" names a category nobody lists: not shown at all.
    EXPECT_EQ(ids(2), QStringList({ "mystery.2" }));
    // Removable exactly when the type has an add view.
    EXPECT_FALSE(tree[0].devices[0].removable);
    EXPECT_TRUE(tree[1].devices[0].removable);
    EXPECT_FALSE(tree[2].devices[0].removable);
}

TEST_F(HardwareManagerStateTest, FailedListsLeaveTheEmptyForms)
{
    // No categories: no row at all, not even the unknown one.
    state.setTypes({ type("rtspcamera", "NetworkCamera") });
    state.setDevices({ device("rtspcamera.1") });
    EXPECT_TRUE(state.buildTree(&devices).isEmpty());

    // No types: every device is unknown.
    state.clear();
    state.setCategories({ category("NetworkCamera", "Network cameras") });
    state.setDevices({ device("rtspcamera.1") });
    QList<QHardwareTreeCategory> tree = state.buildTree(&devices);
    ASSERT_EQ(tree.size(), 2);
    EXPECT_TRUE(tree[0].devices.isEmpty());
    ASSERT_EQ(tree[1].devices.size(), 1);

    // No devices: categories without devices, which the view hides.
    state.setDevices({});
    for (const QHardwareTreeCategory& c : state.buildTree(&devices))
        EXPECT_TRUE(c.devices.isEmpty());
}

TEST_F(HardwareManagerStateTest, ChannelRowsFollowTheSchemaAndABadSchemaGivesNone)
{
    state.setCategories({ category("IoBoard", "I/O boards") });
    state.setTypes({ type("board", "IoBoard") });
    const QString good = schema({ { "output", 3 }, { "input", 0 }, { "output", 1 } });
    state.setDevices({ device("board.1", good), device("board.2", QStringLiteral("<not a schema")) });
    const QList<QHardwareTreeCategory> tree = state.buildTree(&devices);
    ASSERT_EQ(tree[0].devices.size(), 2);
    QStringList rows;
    for (const QHardwareTreeChannel& c : tree[0].devices[0].channels)
        rows << QStringLiteral("%1 %2 %3").arg(c.type).arg(c.number).arg(c.title);
    // The schema's type order (by name), ascending numbers within a type.
    const QStringList expected { "input 0 input #0", "output 1 output #1", "output 3 output #3" };
    EXPECT_EQ(rows, expected);
    EXPECT_FALSE(tree[0].devices[0].channels[0].object.isEmpty());
    EXPECT_TRUE(tree[0].devices[1].channels.isEmpty());
}

TEST_F(HardwareManagerStateTest, ConnectionsAndStateKeys)
{
    state.setConnections({ connection("video", "rtspcamera.1", 0, 2), connection("video", "rtspcamera.1", 0, 5),
        connection("output", "board.2", 1, 7) });
    QHardwareChannel c;
    c.channelType = QStringLiteral("video");
    c.hardwareId = QStringLiteral("rtspcamera.1");
    EXPECT_EQ(state.connectedDeviceChannel(c), 2); // the first connection wins
    c.channel = 1;
    EXPECT_EQ(state.connectedDeviceChannel(c), -1);
    const QHardwareChannel back = state.connectedHardwareChannel(QStringLiteral("output"), 7);
    EXPECT_EQ(back.hardwareId, "board.2");
    EXPECT_EQ(back.channel, 1);
    EXPECT_TRUE(state.connectedHardwareChannel(QStringLiteral("output"), 8).hardwareId.isEmpty());

    EXPECT_EQ(QHardwareManagerState::stateKey(c), "video@rtspcamera.1@1");
    QHardwareChannel deviceLevel;
    deviceLevel.hardwareId = QStringLiteral("board.2");
    EXPECT_EQ(QHardwareManagerState::stateKey(deviceLevel), "@board.2@0");

    // The index the rows are linked from answers as the search does; a peer's entries whose type
    // or id holds "@" would share a key with another channel and are left out.
    state.setConnections({ connection("video", "rtspcamera.1", 0, 2),
        connection("video", "rtspcamera.1", 0, 5), connection("output", "board.2", 1, 7),
        connection("a", "b@c", 0, 3), connection("a@b", "c", 0, 4) });
    const QHash<QString, int> index = state.connectionIndex();
    EXPECT_EQ(index.value("video@rtspcamera.1@0", -1), 2);
    EXPECT_EQ(index.value("output@board.2@1", -1), 7);
    EXPECT_FALSE(index.contains("a@b@c@0"));
    EXPECT_EQ(index.size(), 2);
}

TEST_F(HardwareManagerStateTest, StatusCellsShowErrorsOrEverythingWhenAskedAndTheHintOnInactiveRows)
{
    QHardwareChannelState ok;
    ok.channel.channelType = QStringLiteral("video");
    ok.channel.hardwareId = QStringLiteral("cam.1");
    ok.state.message = QStringLiteral("old");
    QHardwareChannelState later = ok;
    later.state.message = QStringLiteral("streaming");
    QHardwareChannelState broken;
    broken.channel.hardwareId = QStringLiteral("cam.1");
    broken.state.message = QStringLiteral("no connection");
    broken.state.error = true;
    const auto index = QHardwareManagerState::stateIndex({ ok, later, broken });
    const QString hint = QStringLiteral("double click to activate...");

    struct Case {
        QString key;
        bool full;
        bool disabled;
        QString text;
        bool icon;
    };
    const QList<Case> cases {
        { "video@cam.1@0", false, false, "", false },
        { "video@cam.1@0", true, false, "streaming", false },
        { "video@cam.1@0", false, true, hint, false },
        { "@cam.1@0", false, false, "no connection", true },
        { "@cam.1@0", true, true, "no connection", true },
        { "input@cam.1@0", true, true, hint, false },
        { "", true, false, "", false },
    };
    for (const Case& c : cases) {
        const QHardwareStatusCell cell = hardwareStatusCell(index, c.key, c.full, c.disabled, hint);
        EXPECT_EQ(cell.text, c.text) << qPrintable(c.key) << c.full << c.disabled;
        EXPECT_EQ(cell.errorIcon, c.icon) << qPrintable(c.key);
    }
}

TEST_F(HardwareManagerStateTest, ChannelDialogRowCounts)
{
    auto mask = [](int size, QList<int> bits) {
        QBitArray m(size);
        for (int b : bits)
            m.setBit(b);
        return m;
    };
    struct Case {
        QBitArray mask;
        int limit;
        int rows;
    };
    const QList<Case> cases {
        { mask(20, { 19 }), 64, 32 }, // camera 20 of 64
        { mask(20, { 19 }), 24, 24 },
        { mask(20, { 19 }), 0, 1 }, // no channel list yet
        { mask(4, { 0 }), 64, 16 },
        { mask(4, {}), 64, 16 },
        { QBitArray(), 64, 1 },
        { mask(40, { 2, 33 }), 9999, 48 }, // sparse
        { mask(16, { 15 }), 9999, 16 },
        { mask(17, { 16 }), 9999, 32 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QHardwareManagerState::channelRowCount(c.mask, c.limit), c.rows) << c.mask.size() << c.limit;
}

TEST_F(HardwareManagerStateTest, HostileListsShowWhatIsValid)
{
    state.setCategories({ category("NetworkCamera", "Network cameras"), category("NetworkCamera", "Twice") });
    state.setTypes({ type("rtsp@camera", "NetworkCamera"), type("rtspcamera", "NetworkCamera") });
    QList<QHardwareDeviceData> list { device("rtsp@camera.1"), device(""), device("rtspcamera.2") };
    for (int i = 0; i < 100000; ++i)
        list << device(QStringLiteral("rtspcamera.%1").arg(i + 10));
    state.setDevices(list);
    const QList<QHardwareTreeCategory> tree = state.buildTree(&devices);
    ASSERT_EQ(tree.size(), 3);
    // The first row of an id takes the devices; ids with "@" and empty ids are left out.
    EXPECT_EQ(tree[0].devices.size(), 100001);
    EXPECT_EQ(tree[0].devices[0].data.hardwareId, "rtspcamera.2");
    EXPECT_TRUE(tree[1].devices.isEmpty());
    EXPECT_TRUE(tree[2].devices.isEmpty());
}

TEST_F(HardwareManagerStateTest, TheRemovalOfARecordedDeviceSaysItsRecordingsAreKept)
{
    state.setConnections({ connection("video", "rtspcamera.1", 0, 2), connection("video", "rtspcamera.1", 1, 0),
        connection("audio", "rtspcamera.1", 0, 1), connection("video", "rtspcamera.2", 0, 1) });
    IfDeviceInfo* raw = nullptr;
    ASSERT_TRUE(devices.createDetachedDevice(QStringLiteral("hux"), &raw));
    const QIfPtr<IfDeviceInfo> local = QIfPtr<IfDeviceInfo>::adopt(raw);
    // The archive's mask has every camera's bit; only the items marked hold recordings.
    local->setMask(QStringLiteral("video"), QBitArray(4, true), 2, 0);
    EXPECT_TRUE(state.recordedChannels(QStringLiteral("rtspcamera.1"), local.get()).isEmpty())
        << "the archive mask alone is no recording";
    for (int n : { 0, 1, 2 })
        local->addItemProperty(QStringLiteral("video"), n, QStringLiteral("recorded"));
    local->addItemProperty(QStringLiteral("audio"), 0, QStringLiteral("recorded"));
    EXPECT_EQ(state.recordedChannels(QStringLiteral("rtspcamera.1"), local.get()), (QList<int> { 0, 2 }));
    local->removeItemProperty(QStringLiteral("video"), 2, QStringLiteral("recorded"));
    EXPECT_EQ(state.recordedChannels(QStringLiteral("rtspcamera.1"), local.get()), (QList<int> { 0 }))
        << "a number whose recordings are gone is not recorded";
    EXPECT_TRUE(state.recordedChannels(QStringLiteral("rtspcamera.1"), nullptr).isEmpty());

    EXPECT_EQ(QHardwareManagerState::removeQuestion({}), "Are you sure you want to remove this device ?");
    EXPECT_EQ(QHardwareManagerState::removeQuestion({ 0, 2 }),
        "Are you sure you want to remove this device ?\n\nIt is recorded in the local archive (C1, C3). Its "
        "recordings are kept there under their channel and name, its recording ends with it, and its channel "
        "number is not given to another device.");
}
