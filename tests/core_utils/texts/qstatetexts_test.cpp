#include "texts/qstatetexts.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(StateTexts, AlarmTablesAndTheirBounds)
{
    const struct
    {
        const char* name;
        std::function<QString(int)> text;
        int last;
        QString first;
        QString lastText;
    } tables[] = {
        { "Sensor", alarmSensorStateText, 12, QStringLiteral("Sensor ok"), QStringLiteral("Sensor service") },
        { "ZoneAlarm", alarmZoneAlarmStateText, 7, QStringLiteral("No alarm"), QStringLiteral("Test") },
        { "ZoneArm", alarmZoneArmStateText, 3, QStringLiteral("Zone disarmed"),
            QStringLiteral("Time to exit zone") },
    };
    for (const auto& t : tables) {
        EXPECT_EQ(t.text(0), t.first) << t.name;
        EXPECT_EQ(t.text(t.last), t.lastText) << t.name;
        for (int code = 0; code <= t.last; ++code)
            EXPECT_FALSE(t.text(code).isEmpty()) << t.name << code;
        EXPECT_TRUE(t.text(t.last + 1).isEmpty()) << t.name;
        EXPECT_TRUE(t.text(-1).isEmpty()) << t.name;
    }
    EXPECT_EQ(alarmSensorStateText(3), QStringLiteral("Sensor violation!"));
    EXPECT_EQ(alarmSensorStateText(11), QStringLiteral("Fire alarm!"));
    EXPECT_EQ(alarmZoneAlarmStateText(2), QStringLiteral("Sensors violated!"));
    EXPECT_EQ(alarmZoneArmStateText(2), QStringLiteral("Time to enter zone"));
}

TEST(StateTexts, DoorGroupsAndStates)
{
    EXPECT_EQ(doorStateGroups(), (QList<int> { 0, 2, 3, 4, 5, 6, 7, 8, 9, 1 }));
    EXPECT_EQ(doorStates(7), (QList<int> { 58, 59 }));
    EXPECT_EQ(doorStates(2), (QList<int> { 40, 41, 42, 43, 45, 46, 44 }));
    EXPECT_EQ(doorStateGroupText(0), QStringLiteral("Door Mode"));
    EXPECT_EQ(doorStateGroupText(1), QStringLiteral("Configuration"));
    EXPECT_EQ(doorStateGroupText(9), QStringLiteral("Door Fault"));
    EXPECT_TRUE(doorStateGroupText(10).isEmpty());
    EXPECT_TRUE(doorStateGroupText(-1).isEmpty());

    for (int outside : { 12, -1, 10 }) {
        const QList<int> all = doorStates(outside);
        ASSERT_EQ(all.size(), 41) << outside;
        EXPECT_EQ(all.mid(0, 8), (QList<int> { 0, 1, 2, 3, 4, 5, 6, 7 }));
        EXPECT_EQ(all.mid(8, 7), doorStates(2));
        EXPECT_EQ(all.mid(38), (QList<int> { 30, 31, 32 }));
    }
    // Every grouped state has a text, and so has 47, which belongs to no group.
    for (int state : doorStates(-1))
        EXPECT_FALSE(doorStateText(state).isEmpty()) << state;
    EXPECT_FALSE(doorStates(-1).contains(47));
    EXPECT_EQ(doorStateText(47), QStringLiteral("No access request"));
    EXPECT_EQ(doorStateText(11), QStringLiteral("Door forced open"));
    EXPECT_EQ(doorStateText(59), QStringLiteral("Door is soon held open too long"));
    for (int unknown : { 8, 13, 24, 48, 66, -1 })
        EXPECT_TRUE(doorStateText(unknown).isEmpty()) << unknown;
}

} // namespace
