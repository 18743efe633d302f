#include "video/qvideoanimationrectf.h"
#include "video/qvideoanimationvalue.h"

#include "assertcapture.h"

#include <gtest/gtest.h>

#include <functional>

// The display's tick counter is a plain number the tests advance.
TEST(QVideoAnimationValueTest, ValuesFollowTheTickCounter)
{
    qint64 ticks = 100;
    struct Step
    {
        const char* name;
        std::function<void(QVideoAnimationValue&)> act;
        qint64 advance; // ticks after the act, before reading
        double expected;
    };
    const QList<Step> steps = {
        { "fresh", [](QVideoAnimationValue&) {}, 0, 0.0 },
        { "set at once", [](QVideoAnimationValue& v) { v.setValue(0.7); }, 0, 0.7 },
        { "area fade: start", [](QVideoAnimationValue& v) { v.setSpeed(0.02); v.animate(0.4, 1.0); }, 0, 0.4 },
        { "area fade: halfway", [](QVideoAnimationValue&) {}, 15, 0.7 },
        { "area fade: one before the end", [](QVideoAnimationValue&) {}, 14, 0.4 + 0.6 * 29 / 30 },
        { "area fade: done on tick 30", [](QVideoAnimationValue&) {}, 1, 1.0 },
        { "area fade: stays", [](QVideoAnimationValue&) {}, 1000, 1.0 },
        { "no distance", [](QVideoAnimationValue& v) { v.animate(1.0, 1.0); }, 0, 1.0 },
        { "towards 0", [](QVideoAnimationValue& v) { v.animateTo(0.0); }, 25, 0.5 },
        // Retargeting while running starts from the value of that moment.
        { "retarget", [](QVideoAnimationValue& v) { v.animateTo(1.0); }, 0, 0.5 },
        { "retarget runs on", [](QVideoAnimationValue&) {}, 10, 0.7 },
    };
    QVideoAnimationValue value(&ticks);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act(value);
        ticks += s.advance;
        EXPECT_NEAR(value.value(), s.expected, 1e-9);
    }
    EXPECT_EQ(value.duration(), 25);
}

TEST(QVideoAnimationValueTest, SpeedChangesKeepTheStartTick)
{
    qint64 ticks = 0;
    QVideoAnimationValue value(&ticks);
    value.setSpeed(0);
    EXPECT_EQ(value.speed(), 0.0001);
    value.animate(0.0, 1.0);
    EXPECT_EQ(value.duration(), 10000);
    ticks = 1000;
    EXPECT_NEAR(value.value(), 0.1, 1e-9);
    // From 0.1 to 1.0 at 0.1 a tick: 9 ticks, counted from the old start tick 0.
    value.setSpeed(0.1);
    EXPECT_EQ(value.duration(), 9);
    EXPECT_EQ(value.value(), 1.0) << "1000 ticks since the start are past the new duration";
    value.setSpeed(-3);
    EXPECT_EQ(value.speed(), 0.0001);

    value.setEasingCurve(QEasingCurve::InQuad);
    value.setSpeed(0.1);
    value.animate(0.0, 1.0);
    ticks += 5;
    EXPECT_NEAR(value.value(), 0.25, 1e-9);
}

TEST(QVideoAnimationValueTest, WithoutACounterItIsReportedAndStands)
{
    QAssertCapture asserts;
    QVideoAnimationValue value;
    value.animate(0.0, 1.0);
    EXPECT_EQ(value.value(), 0.0);
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(m_timer)")));
    QVideoAnimationRectF rect;
    rect.animate(QRectF(0, 0, 10, 10), QRectF(10, 10, 10, 10), 10);
    EXPECT_EQ(rect.rect(), QRectF(0, 0, 10, 10));
    qint64 ticks = 3;
    value.setTimer(&ticks);
    value.setValue(0.25);
    EXPECT_EQ(value.value(), 0.25);
}

TEST(QVideoAnimationRectFTest, EdgesMoveTogether)
{
    qint64 ticks = 7;
    QVideoAnimationRectF rect(&ticks);
    EXPECT_TRUE(rect.rect().isNull());
    struct Step
    {
        const char* name;
        std::function<void()> act;
        qint64 advance;
        QRectF expected;
    };
    const QList<Step> steps = {
        { "move", [&] { rect.animate(QRectF(0, 0, 100, 100), QRectF(100, 100, 100, 100), 10); }, 5,
          QRectF(50, 50, 100, 100) },
        { "move done", [] {}, 5, QRectF(100, 100, 100, 100) },
        { "grow from the current rectangle", [&] { rect.animateTo(QRectF(100, 100, 200, 300), 4); }, 1,
          QRectF(100, 100, 125, 150) },
        { "zero ticks", [&] { rect.animate(QRectF(0, 0, 1, 1), QRectF(5, 5, 5, 5), 0); }, 0, QRectF(5, 5, 5, 5) },
        { "negative ticks", [&] { rect.animate(QRectF(0, 0, 1, 1), QRectF(6, 6, 6, 6), -3); }, 0, QRectF(6, 6, 6, 6) },
        { "set", [&] { rect.setRect(QRectF(1, 2, 3, 4)); }, 0, QRectF(1, 2, 3, 4) },
        { "clear", [&] { rect.clear(); }, 0, QRectF() },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        ticks += s.advance;
        EXPECT_EQ(rect.rect(), s.expected);
    }
}
