#include "editors/qvcaruleconversions.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(VcaRuleConversions, DirectionAndAcceptanceThereAndBack)
{
    struct Case
    {
        qint64 direction, acceptance;
        qint32 start, finish;
        qint64 directionBack, acceptanceBack;
    };
    const Case cases[] = {
        { 0, 180, 0, 1800, 0, 180 },
        // 90 + 180 = 270 is brought to -90; half of 359 is 179; an odd angle loses a degree.
        { -180, 359, -2690, 890, 180, 358 },
        { 90, 40, -200, 200, 90, 40 },
        { 180, 0, -900, -900, 180, 0 },
        { -90, 90, 1350, 2250, -90, 90 },
        { 45, 358, -1340, 2240, 45, 358 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction << "/" << c.acceptance);
        qint32 start = 1, finish = 1;
        directionToAngles(c.direction, c.acceptance, start, finish);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(finish, c.finish);
        qint64 direction = 0, acceptance = 0;
        anglesToDirection(start, finish, direction, acceptance);
        EXPECT_EQ(direction, c.directionBack);
        EXPECT_EQ(acceptance, c.acceptanceBack);
    }
    // A finish before the start is a range across zero: 350 to 20 degrees spans 30.
    qint64 direction = 0, acceptance = 0;
    anglesToDirection(3500, 200, direction, acceptance);
    EXPECT_EQ(acceptance, 30);
}

TEST(VcaRuleConversions, HostileAnglesStayInRange)
{
    const qint32 big = std::numeric_limits<qint32>::max(), small = std::numeric_limits<qint32>::min();
    for (auto angles : { std::make_pair(big, small), std::make_pair(small, big), std::make_pair(big, big) }) {
        qint64 direction = 0, acceptance = 0;
        anglesToDirection(angles.first, angles.second, direction, acceptance);
        EXPECT_GE(direction, -180);
        EXPECT_LE(direction, 180);
        qint32 start = 0, finish = 0;
        directionToAngles(direction, acceptance, start, finish); // saturates instead of overflowing
        directionToAngles(
            std::numeric_limits<qint64>::max() / 20, std::numeric_limits<qint64>::max() / 20, start, finish);
        EXPECT_EQ(finish, big);
    }
    EXPECT_EQ(wrapDegrees(360 * 1000 + 10), 10);
    EXPECT_EQ(wrapDegrees(-181), 179);
    EXPECT_EQ(wrapDegrees(180), 180);
    EXPECT_EQ(wrapDegrees(-180), -180);
}

TEST(VcaRuleConversions, ColourThresholdAndWidth)
{
    const std::pair<qint64, qint32> thresholds[]
        = { { 50, 127 }, { 100, 254 }, { 0, 0 }, { 1, 3 }, { 99, 251 } };
    for (const auto& t : thresholds) {
        EXPECT_EQ(percentToColorThreshold(t.first), t.second) << t.first;
        EXPECT_EQ(colorThresholdToPercent(t.second), t.first) << t.second;
    }
    const std::pair<const char*, qint32> widths[] = { { "6", 600 }, { "6.10", 610 }, { "0.01", 1 }, { "", 0 },
        { "abc", 0 }, { " 12 ", 1200 }, { "1e30", std::numeric_limits<qint32>::max() }, { "nan", 0 } };
    for (const auto& w : widths)
        EXPECT_EQ(widthTextToCalibration(QString::fromLatin1(w.first)), w.second) << w.first;
    const std::pair<qint32, qint64> back[] = { { 600, 6 }, { 610, 6 }, { 650, 7 }, { -650, -7 }, { 49, 0 } };
    for (const auto& b : back)
        EXPECT_EQ(calibrationToWidth(b.first), b.second) << b.first;
    EXPECT_EQ(decimalOrZero(QStringLiteral("12")), 12);
    EXPECT_EQ(decimalOrZero(QStringLiteral("1x")), 0);
    EXPECT_EQ(decimalOrZero(QStringLiteral("-3")), -3);
}

TEST(VcaRuleConversions, RuleTypesToRows)
{
    const std::pair<qint32, int> rows[] = { { 1, 0 }, { 2, 1 }, { 8, 7 }, { 9, 8 }, { 10, -1 }, { 11, 9 },
        { 12, 11 }, { 13, 10 }, { 14, 10 }, { 15, 11 }, { 16, 14 }, { 17, 12 }, { 18, 13 }, { 0, -1 },
        { 19, -1 }, { -1, -1 }, { std::numeric_limits<qint32>::max(), -1 } };
    for (const auto& r : rows)
        EXPECT_EQ(ruleRowOfType(r.first), r.second) << r.first;
}

} // namespace
