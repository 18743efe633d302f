#include "texts/qalarmsystemeventinfo.h"

#include "dvrevents/qdvreventsmessages.h"
#include "fakecontexttranslator.h"
#include "texts/qeventtexts.h"

#include <gtest/gtest.h>

namespace {

const QList<int> zoneTypes { 200, 201, 202, 203, 204, 205, 206, 207, 208 };
const QList<int> sensorTypes { 230, 231, 232, 233, 234, 235, 236, 237, 238 };

TEST(AlarmSystemEventInfo, NamesEveryAlarmPanelType)
{
    const struct
    {
        int type;
        const char* name;
    } cases[] = {
        { 200, "Armed zone" },
        { 201, "Time to enter the zone" },
        { 202, "Time to leave the zone" },
        { 203, "Zone alarm" },
        { 204, "Zone fire alarm" },
        { 205, "Zone temporary blocked" },
        { 206, "Zone blocked for guard round" },
        { 207, "Zone with violated sensors" },
        { 208, "Zone alarm test" },
        { 230, "Sensor violation" },
        { 231, "Sensor tamper" },
        { 232, "Sensor alarm" },
        { 233, "Sensor tamper alarm" },
        { 234, "Sensor alarms blocked" },
        { 235, "Sensor alarms blocked permanently" },
        { 236, "Sensor trouble" },
        { 237, "Sensor fire alarm" },
        { 238, "Sensor test" },
    };
    const QAlarmSystemEventInfo info;
    for (const auto& c : cases)
        EXPECT_EQ(info.typeName(c.type), QString::fromLatin1(c.name)) << c.type;
    // The neighbours of both ranges and the built-in codes are not the provider's.
    for (int other : { 199, 209, 229, 239, 0, 1, 100, -1, 210, 220 })
        EXPECT_TRUE(info.typeName(other).isEmpty()) << other;
}

TEST(AlarmSystemEventInfo, ListsTypesPerSourceType)
{
    const QAlarmSystemEventInfo info;
    EXPECT_EQ(info.types(QStringLiteral("zone")), zoneTypes);
    EXPECT_EQ(info.types(QStringLiteral("sensor")), sensorTypes);
    for (const QString& other :
        { QString(), QStringLiteral("video"), QStringLiteral("Zone"), QStringLiteral("zones") })
        EXPECT_TRUE(info.types(other).isEmpty()) << qPrintable(other);
    EXPECT_EQ(info.types(), zoneTypes + sensorTypes);
    // Every listed type has a name.
    for (int type : info.types())
        EXPECT_FALSE(info.typeName(type).isEmpty()) << type;
}

TEST(AlarmSystemEventInfo, TranslatesItsNamesInTheDefaultContext)
{
    const QAlarmSystemEventInfo info;
    {
        FakeContextTranslator translator("QObject");
        ASSERT_TRUE(translator.isInstalled());
        EXPECT_EQ(info.typeName(200), QStringLiteral("tr:Armed zone"));
        EXPECT_EQ(info.typeName(237), QStringLiteral("tr:Sensor fire alarm"));
        EXPECT_TRUE(info.typeName(209).isEmpty());
    }
    {
        FakeContextTranslator translator("QAlarmSystemEventInfo");
        EXPECT_EQ(info.typeName(200), QStringLiteral("Armed zone"));
    }
}

// The provider seen through the process-wide event texts.
class RegisteredAlarmSystemEventInfo : public ::testing::Test
{
protected:
    void SetUp() override { registerDvrEventInfo(&m_info); }
    void TearDown() override { unregisterDvrEventInfo(&m_info); }

    QAlarmSystemEventInfo m_info;
};

TEST_F(RegisteredAlarmSystemEventInfo, NamesAndListsItsTypes)
{
    EXPECT_EQ(dvrEventTypeName(203), QStringLiteral("Zone alarm"));
    EXPECT_EQ(dvrEventTypeName(238), QStringLiteral("Sensor test"));
    EXPECT_TRUE(dvrEventTypeName(209).isEmpty());
    EXPECT_EQ(dvrEventTypeName(1), QStringLiteral("Configuration modified"));

    const QList<int> all = dvrEventTypes();
    ASSERT_GE(all.size(), 18);
    EXPECT_EQ(all.mid(all.size() - 18), zoneTypes + sensorTypes);
    EXPECT_EQ(all.indexOf(200), all.size() - 18);
    EXPECT_EQ(dvrEventTypesForSource(QStringLiteral("zone")), QList<int>({ 1, 2, 3 }) + zoneTypes);
    EXPECT_EQ(dvrEventTypesForSource(QStringLiteral("sensor")), QList<int>({ 1, 2, 3 }) + sensorTypes);
    EXPECT_EQ(dvrEventTypesForSource(QStringLiteral("input")), (QList<int> { 1, 2, 3, 40 }));
    EXPECT_FALSE(dvrEventTypesForSource(QString()).contains(200));

    QDvrEvent zoneAlarm;
    zoneAlarm.type = 203;
    EXPECT_EQ(dvrEventDescription(zoneAlarm), QStringLiteral("Zone alarm"));
}

TEST_F(RegisteredAlarmSystemEventInfo, UnregisteringTakesItsTypesAway)
{
    const QList<int> withProvider = dvrEventTypes();
    unregisterDvrEventInfo(&m_info);
    EXPECT_TRUE(dvrEventTypeName(203).isEmpty());
    EXPECT_TRUE(dvrEventTypeName(230).isEmpty());
    EXPECT_EQ(dvrEventTypesForSource(QStringLiteral("zone")), (QList<int> { 1, 2, 3 }));
    EXPECT_EQ(dvrEventTypes(), withProvider.mid(0, withProvider.size() - 18));
    EXPECT_FALSE(dvrEventTypes().contains(200));
    // Registering again brings it back once.
    registerDvrEventInfo(&m_info);
    registerDvrEventInfo(&m_info);
    EXPECT_EQ(dvrEventTypes(), withProvider);
}

} // namespace
