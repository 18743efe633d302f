// The alarm tile: its texts with and without a manager, the "NEW" badge, the severity tint and
// icon, and the countdown on an injected clock.

#include "qdvralarmitem.h"

#include "alarmstestkit.h"
#include "qdvralarmmanager.h"

#include <QtGui/QImage>
#include <QtWidgets/QLabel>

using namespace AlarmsTestKit;

namespace {

class ItemTest : public Fixture
{
protected:
    void TearDown() override
    {
        QDvrAlarmItem::setClock(nullptr);
        Fixture::TearDown();
    }
    QDvrEvent event(int severity, qint64 value = 0, qint64 expiry = 0)
    {
        QDvrEvent e;
        e.id = 1;
        e.type = 100;
        e.time1 = 1700000000000;
        e.dvrId = QStringLiteral("unknown");
        e.sourceType = QStringLiteral("video");
        e.source = 1;
        e.severity = severity;
        e.message = QStringLiteral("Smoke in hall");
        e.value = value;
        e.flags = expiry;
        e.data = QStringLiteral("a1");
        return e;
    }
};

QColor pixel(QWidget& w, const QPoint& at)
{
    QImage image(w.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    w.render(&image);
    return image.pixelColor(at);
}

} // namespace

TEST_F(ItemTest, SeverityTintAndIcon)
{
    struct Row
    {
        int severity;
        QColor colour;
        const char* icon;
    };
    const Row rows[] = {
        { 0, QColor(0, 0, 0, 10), "info" },
        { 1, QColor(128, 128, 128, 10), "alarm" },
        { 2, QColor(255, 255, 0, 10), "warning" },
        { 3, QColor(255, 128, 128, 10), "error" },
        { 7, QColor(255, 128, 128, 10), "question" },
        { -1, QColor(0, 0, 0, 10), "question" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.severity);
        EXPECT_EQ(QDvrAlarmItem::severityColor(row.severity), row.colour);
        QDvrAlarmItem tile(&hux, nullptr);
        hux.iconManager.asked.clear();
        tile.setAlarm(event(row.severity));
        EXPECT_EQ(hux.iconManager.asked, QStringList { row.icon });
        tile.resize(352, 159);
        // The left bar is the colour at full alpha over white.
        QColor bar = row.colour;
        bar.setAlpha(255);
        EXPECT_EQ(pixel(tile, QPoint(2, 150)).rgb(), bar.rgb());
    }
}

TEST_F(ItemTest, TextsBadgeAndSource)
{
    QDvrAlarmItem bare(&hux, nullptr);
    bare.setAlarm(event(3));
    EXPECT_EQ(bare.titleLabel()->text(), QStringLiteral("Smoke in hall")) << "without a manager: the message";
    EXPECT_TRUE(bare.descriptionLabel()->text().isEmpty());
    EXPECT_EQ(bare.sourceLabel()->text(), QStringLiteral(", ")) << "an unknown device and no source name";
    EXPECT_FALSE(bare.newLabel()->isHidden());
    EXPECT_EQ(bare.newLabel()->text(), QStringLiteral("NEW"));
    EXPECT_TRUE(bare.expireLabel()->isHidden());
    EXPECT_EQ(bare.objectName(), QStringLiteral("QDvrAlarmItem"));

    QDvrEvent named = event(3, 1);
    named.sourceName = QStringLiteral("Hall camera");
    QDvrAlarmItem taken(&hux, nullptr);
    taken.setAlarm(named);
    EXPECT_TRUE(taken.newLabel()->isHidden()) << "a taken alarm has no badge";
    EXPECT_EQ(taken.sourceLabel()->text(), QStringLiteral(", Hall camera"));

    // With a manager: the configuration's name and message; an unknown one gives empty texts.
    engine->setConfigurations({ alarm("a1", "Fire", 3) });
    QDvrAlarmManager manager(&hux, objectName());
    ASSERT_TRUE(engine->bind());
    ASSERT_TRUE(waitFor([&] { return manager.state() == 0; }));
    QDvrAlarmItem known(&hux, &manager);
    known.setAlarm(event(3));
    EXPECT_EQ(known.titleLabel()->text(), QStringLiteral("Fire"));
    EXPECT_EQ(known.descriptionLabel()->text(), QStringLiteral("Fire message"));
    QDvrEvent unknown = event(3);
    unknown.data = QStringLiteral("zz");
    QDvrAlarmItem none(&hux, &manager);
    none.setAlarm(unknown);
    EXPECT_TRUE(none.titleLabel()->text().isEmpty());
    EXPECT_TRUE(none.descriptionLabel()->text().isEmpty());
}

TEST_F(ItemTest, CountdownInTheLastFifteenMinutes)
{
    qint64 now = 1700000000000;
    QDvrAlarmItem::setClock([&now] { return now; });
    struct Row
    {
        const char* what;
        qint64 expiry;
        bool shown;
        const char* text;
    };
    const Row rows[] = {
        { "no expiry", 0, false, "" },
        { "15:00 away", now + 900000, false, "" },
        { "14:59 away", now + 899000, true, "Expires in 14 min." },
        { "30 s away", now + 30000, true, "Expires in 0 min." },
        { "past by 2 min", now - 120000, true, "Expires in -2 min." },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QDvrAlarmItem tile(&hux, nullptr);
        tile.setAlarm(event(3, 0, row.expiry));
        tile.updateExpiry();
        EXPECT_EQ(!tile.expireLabel()->isHidden(), row.shown);
        if (row.shown)
            EXPECT_EQ(tile.expireLabel()->text(), QString::fromLatin1(row.text));
    }
    // Once shown it stays, and the tile's own timer keeps it current.
    QDvrAlarmItem tile(&hux, nullptr);
    tile.setAlarm(event(3, 0, now + 899000));
    ASSERT_TRUE(waitFor([&] { return !tile.expireLabel()->isHidden(); }));
    now += 120000;
    ASSERT_TRUE(waitFor([&] { return tile.expireLabel()->text() == QStringLiteral("Expires in 12 min."); }));
}

// The tiles share one countdown timer: a tile deleted while others count down is left out (the
// sanitizer run would report a tick on a freed tile), and a tile given an alarm without expiry
// stops counting.
TEST_F(ItemTest, TheSharedCountdownLeavesOutDeletedTilesAndAlarmsWithoutExpiry)
{
    qint64 now = 1700000000000;
    QDvrAlarmItem::setClock([&now] { return now; });
    auto first = std::make_unique<QDvrAlarmItem>(&hux, nullptr);
    auto second = std::make_unique<QDvrAlarmItem>(&hux, nullptr);
    QDvrAlarmItem third(&hux, nullptr);
    first->setAlarm(event(3, 0, now + 600000));
    second->setAlarm(event(3, 0, now + 600000));
    third.setAlarm(event(3, 0, now + 600000));
    ASSERT_TRUE(waitFor([&] { return third.expireLabel()->text() == QStringLiteral("Expires in 10 min."); }));
    EXPECT_EQ(first->expireLabel()->text(), QStringLiteral("Expires in 10 min."));

    // The first goes; the second now shows an alarm that does not expire.
    first.reset();
    second->setAlarm(event(3, 0, 0));
    now += 120000;
    ASSERT_TRUE(waitFor([&] { return third.expireLabel()->text() == QStringLiteral("Expires in 8 min."); }));
    EXPECT_TRUE(second->expireLabel()->isHidden());

    // An alarm again, due in the minute the tile showed last: the countdown is shown anew.
    third.setAlarm(event(3, 0, now + 510000));
    EXPECT_TRUE(third.expireLabel()->isHidden());
    ASSERT_TRUE(waitFor([&] { return !third.expireLabel()->isHidden(); }));
    EXPECT_EQ(third.expireLabel()->text(), QStringLiteral("Expires in 8 min."));
}
