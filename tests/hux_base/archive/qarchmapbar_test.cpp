// Time bar rows over the engine's own archive map and video channel in its object registry, their
// notifications queued to a GUI task scheduler; rows and the scale painted into images.
#include "fakeapp.h"
#include "fakedevicemanager.h"
#include "fakehux.h"
#include "guitestkit.h"
#include "archive/qarchmapbar.h"
#include "archive/qarchmaptimescale.h"
#include "channels/qchannelinfo.h"
#include "archive/qcorearchivemap.h"
#include "objects/qcoreobjectmanager.h"
#include "tasks/qcoretaskscheduler2.h"
#include "services/qiconmanager.h"
#include "services/settings/qsettingsmanager.h"
#include "channels/qvideochannel.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QLocale>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>

#include <memory>
#include <vector>

namespace {

const QString Channel = QStringLiteral("video..live..0..dev1..2");
const QString Map = QStringLiteral("map..live..0..dev1..2");
const qint64 MapBegin = 1000000000000LL;
const qint64 MapEnd = MapBegin + 1500 * 1000;

// Channel names by object name, as the engine's device manager gives them.
class NamedDevices : public FakeDeviceManager
{
public:
    using FakeDeviceManager::channelName;
    QString channelName(const QString& objectName) const override
    {
        const QChannelInfo info(objectName);
        return channelName(info.device, info.type, info.number);
    }
};

class RowHux : public FakeHux
{
public:
    IfTaskScheduler* guiThread() override { return scheduler; }
    IconManagerInterface* icons() override { return iconManager; }
    IfTaskScheduler* scheduler = nullptr;
    IconManagerInterface* iconManager = nullptr;
};

qint64 local(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime).toMSecsSinceEpoch();
}

class TimeScaleTest : public ::testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_F(TimeScaleTest, StepsAimAtOneLabelPer150Pixels)
{
    const QArchMapTimeScale scale;
    EXPECT_EQ(scale.steps().size(), 20);
    EXPECT_EQ(scale.steps().front(), 10);
    EXPECT_EQ(scale.steps().back(), 2678400000LL);
    const struct {
        qint64 range;
        int width;
        qint64 step;
    } table[] = {
        { 3600000, 800, 900000 }, // n 5, target 720000
        { 10000, 300, 5000 }, // n 2, target 5000
        { 10000, 299, 5000 }, // n 1: half the range
        { 30, 100, 10 }, // target 15: the tie goes to the smaller step
        { 60, 100, 20 }, // target 30: 20 is closer than 100
        { 1, 0, 10 },
        { 100LL * 365 * 86400000, 300, 2678400000LL },
        { 86400000, 1500, 7200000 }, // n 10, target 8640000
    };
    for (const auto& row : table)
        EXPECT_EQ(scale.nearestStep(row.range, row.width), row.step) << row.range << " " << row.width;
}

TEST_F(TimeScaleTest, TimeFormatsWithAndWithoutSeconds)
{
    const struct {
        QLocale locale;
        const char* with;
        const char* without;
    } table[] = {
        { QLocale::c(), "HH:mm:ss", "HH:mm" },
        { QLocale(QLocale::English, QLocale::UnitedKingdom), "HH:mm:ss", "HH:mm" },
        { QLocale(QLocale::English, QLocale::UnitedStates), "h:mm:ss AP", "h:mm AP" },
    };
    for (const auto& row : table) {
        QLocale::setDefault(row.locale);
        const QArchMapTimeScale scale;
        EXPECT_EQ(scale.timeWithSeconds(), row.with) << row.locale.name().toStdString();
        EXPECT_EQ(scale.timeWithoutSeconds(), row.without) << row.locale.name().toStdString();
    }
}

TEST_F(TimeScaleTest, LabelsFollowTheStep)
{
    const QArchMapTimeScale scale;
    const qint64 morning = local(2026, 3, 14, 9, 15, 30, 250);
    const qint64 quarter = local(2026, 3, 14, 10, 15);
    const qint64 midnight = local(2026, 3, 15, 0, 0);
    const QLocale c = QLocale::c();
    const struct {
        qint64 time;
        qint64 step;
        QString tick;
        QString date;
    } table[] = {
        { morning, 10, "250ms", c.toString(QDateTime::fromMSecsSinceEpoch(morning), QLocale::LongFormat) },
        { morning - 250, 1000, "09:15:30", c.toString(QDate(2026, 3, 14), QLocale::LongFormat) },
        { morning - 250, 5000, "09:15:30", c.toString(QDate(2026, 3, 14), QLocale::LongFormat) },
        { quarter, 900000, "10:15", c.toString(QDate(2026, 3, 14), QLocale::LongFormat) },
        { midnight, 3600000, c.toString(QDateTime::fromMSecsSinceEpoch(midnight), QLocale::ShortFormat),
            c.toString(QDate(2026, 3, 15), QLocale::LongFormat) },
        { quarter, 86400000, c.toString(QDateTime::fromMSecsSinceEpoch(quarter), QLocale::ShortFormat), QString() },
    };
    for (const auto& row : table) {
        EXPECT_EQ(scale.tickLabel(row.time, row.step), row.tick) << row.step;
        EXPECT_EQ(scale.dateLabel(row.time, row.step), row.date) << row.step;
    }
}

TEST_F(TimeScaleTest, TicksStartAfterTheStartOnLocalMultiples)
{
    // From 22:30 with an hourly step: 23:00, then midnight, which alone shows the date.
    const QArchMapTimeScale scale;
    const qint64 start = local(2026, 3, 14, 22, 30);
    const qint64 first = QArchMapTimeScale::firstTickAfter(start, 3600000);
    EXPECT_EQ(first, local(2026, 3, 14, 23, 0));
    EXPECT_EQ(scale.tickLabel(first, 3600000), "23:00");
    EXPECT_EQ(scale.tickLabel(first + 3600000, 3600000),
        QLocale::c().toString(QDateTime(QDate(2026, 3, 15), QTime(0, 0)), QLocale::ShortFormat));
    // A start on a multiple gives the next one.
    EXPECT_EQ(QArchMapTimeScale::firstTickAfter(first, 3600000), first + 3600000);
}

QImage blank(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

TEST_F(TimeScaleTest, GridLinesFallOnTicksAndHalfSteps)
{
    const QArchMapTimeScale scale;
    // 10 s over 300 px: 5 s steps, 150 px apart; the first tick 1 s after the start.
    const qint64 start = local(2026, 3, 14, 9, 0, 4);
    QImage image = blank(300, 20);
    {
        QPainter painter(&image);
        scale.paintScale(&painter, image.rect(), start, start + 10000, false);
    }
    auto column = [&](int x) { return qAlpha(image.pixel(x, 10)); };
    EXPECT_EQ(column(30), 64); // the tick at 5 s
    EXPECT_EQ(column(180), 64); // the tick at 10 s
    EXPECT_EQ(column(105), 64); // the half step after it (30 + 75)
    EXPECT_EQ(column(255), 64);
    EXPECT_EQ(column(60), 0);
    EXPECT_EQ(column(0), 0);
}

TEST(TimeScaleLabels, ALabelIsCentredOnItsTickAndMovedInsideTheRuler)
{
    struct Case
    {
        int h, box, text;
        QRect expected;
    };
    const QRect band(10, 6, 300, 20);
    const Case cases[] = {
        { 150, 70, 50, QRect(125, 6, 70, 20) }, // in the middle: centred, 70 wide
        { 150, 70, 90, QRect(115, 6, 90, 20) }, // a wider text widens its box
        { 297, 70, 50, QRect(240, 6, 70, 20) }, // at the right edge: moved in
        { 300, 70, 90, QRect(220, 6, 90, 20) },
        { 2, 70, 50, QRect(10, 6, 70, 20) }, // at the left edge
    };
    for (const Case& c : cases)
        EXPECT_EQ(QArchMapTimeScale::labelBox(band, c.h, c.box, c.text), c.expected) << c.h << " " << c.text;
}

// The columns of the image holding pixels of the pen, from x on.
QPair<int, int> inkColumns(const QImage& image, int fromX, int top, int bottom)
{
    int first = -1, last = -1;
    for (int x = fromX; x < image.width(); ++x)
        for (int y = top; y < bottom; ++y)
            if (qAlpha(image.pixel(x, y)) > 0) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
    return { first, last };
}

TEST_F(TimeScaleTest, TheLastTicksLabelIsDrawnWholeAtTheRightEdge)
{
    const QArchMapTimeScale scale;
    // 10 s over 300 px: ticks at 5 s and 10 s after 09:00, 147 and 297 px from the left.
    const qint64 start = local(2026, 3, 14, 9, 0, 0) + 100;
    QImage image = blank(300, 40);
    QImage alone = blank(300, 40);
    const QString label = scale.tickLabel(local(2026, 3, 14, 9, 0, 10), 5000);
    {
        QPainter painter(&image);
        scale.paintScale(&painter, image.rect(), start, start + 10000, true);
        QPainter own(&alone);
        own.setPen(QPen(QColor(Qt::lightGray), 1));
        own.drawText(QRect(0, 6, 300, 20), Qt::AlignLeft | Qt::AlignTop, label);
    }
    // The label's ink below the ticks (which reach 5 px down), right of the first label.
    const QPair<int, int> drawn = inkColumns(image, 200, 7, 19);
    const QPair<int, int> whole = inkColumns(alone, 0, 7, 19);
    ASSERT_GE(whole.first, 0);
    ASSERT_GE(drawn.first, 0) << "no label at the right edge";
    EXPECT_EQ(drawn.second - drawn.first, whole.second - whole.first) << label.toStdString() << " cut";
    EXPECT_LT(drawn.second, 300);
}

// The columns of the tick marks: the rows under the ruler's top line and above the labels, where
// only the ticks reach.
QVector<int> tickColumns(const QImage& image)
{
    QVector<int> ticks;
    for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, 4)) > 0)
            ticks << x;
    return ticks;
}

// The columns of the first label's ink from x on, in the label rows: a gap wider than a letter's ends it.
QPair<int, int> labelInk(const QImage& image, int fromX)
{
    int first = -1, last = -1;
    for (int x = fromX; x < image.width(); ++x) {
        bool ink = false;
        for (int y = 7; y < 19 && !ink; ++y)
            ink = qAlpha(image.pixel(x, y)) > 0;
        if (ink) {
            first = first < 0 ? x : first;
            last = x;
        } else if (first >= 0 && x - last > 8) {
            break;
        }
    }
    return { first, last };
}

// A label moved in from the ruler's edge is written against that edge, as near its tick as the ruler
// lets it; a label that was not moved stays centred on its tick.
TEST_F(TimeScaleTest, TheFirstAndLastLabelsSitAsNearTheirTicksAsTheRulerLets)
{
    const QArchMapTimeScale scale;
    struct Case
    {
        qint64 start;
        int edgeTick; // the tick whose label is moved in
        int middleTick; // the tick whose label is centred on it
    };
    // Two hours over 300 px, hourly ticks with short labels ("17:00") in 70 px boxes: from 16:00:24
    // they fall at 149 and 299 px, from 16:59:12 at 2 and 152 px.
    const Case cases[] = {
        { local(2026, 3, 14, 16, 0, 24), 299, 149 },
        { local(2026, 3, 14, 16, 59, 12), 2, 152 },
    };
    for (const Case& c : cases) {
        QImage image = blank(300, 40);
        {
            QPainter painter(&image);
            scale.paintScale(&painter, image.rect(), c.start, c.start + 7200000, true);
        }
        ASSERT_EQ(tickColumns(image), (QVector<int> { qMin(c.edgeTick, c.middleTick), qMax(c.edgeTick, c.middleTick) }));
        // Each label's ink, searched in its own half of the ruler.
        const bool lastMoved = c.edgeTick > c.middleTick;
        const QPair<int, int> edge = labelInk(image, lastMoved ? 225 : 0);
        const QPair<int, int> middle = labelInk(image, lastMoved ? 0 : 100);
        ASSERT_GE(edge.first, 0);
        ASSERT_GE(middle.first, 0);
        if (lastMoved) {
            // The last label ends at the ruler's right edge, not half a box left of it.
            EXPECT_GE(edge.second, 296) << edge.first << ".." << edge.second;
            EXPECT_LE(edge.second, 299);
        } else {
            EXPECT_LE(edge.first, 2) << edge.first << ".." << edge.second;
        }
        EXPECT_NEAR((middle.first + middle.second) / 2.0, c.middleTick, 2.0) << middle.first << ".." << middle.second;
    }
    // In the box: against the side it was moved to, centred where it was not moved.
    const QRect band(10, 6, 300, 20);
    EXPECT_EQ(QArchMapTimeScale::labelAlignment(band, 297, QArchMapTimeScale::labelBox(band, 297, 70, 50)),
        Qt::AlignRight);
    EXPECT_EQ(QArchMapTimeScale::labelAlignment(band, 2, QArchMapTimeScale::labelBox(band, 2, 70, 50)),
        Qt::AlignLeft);
    EXPECT_EQ(QArchMapTimeScale::labelAlignment(band, 150, QArchMapTimeScale::labelBox(band, 150, 70, 51)),
        Qt::AlignHCenter);
}

TEST_F(TimeScaleTest, ASpacingBelowOnePixelDrawsNoTicks)
{
    const QArchMapTimeScale scale;
    QImage image = blank(300, 20);
    {
        QPainter painter(&image);
        scale.paintScale(&painter, image.rect(), 0, 100LL * 365 * 86400000, false);
        // An empty range or rectangle draws nothing either.
        scale.paintScale(&painter, image.rect(), 5000, 5000, false);
        scale.paintScale(&painter, QRect(), 0, 10000, true);
    }
    EXPECT_EQ(image, blank(300, 20));
}

class ArchMapBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(program.path() + "/icons");
        for (const char* name : { "location", "bookmark_location", "bookmark_location_private" }) {
            QImage icon(16, 16, QImage::Format_ARGB32);
            icon.fill(QColor(0, 250, 0));
            ASSERT_TRUE(icon.save(program.path() + "/icons/" + name + ".png"));
        }
        settings.init(home.settingsPath());
        hux.settingsManager = &settings;
        icons = std::make_unique<QIconManager>(program.path());
        icons->init(&hux, 0);
        hux.iconManager = icons.get();
        hux.scheduler = &scheduler;

        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices.device("dev1", &raw));
        QIfPtr<IfDeviceInfo>::adopt(raw);
        devices.find("dev1")->setChannelName("video", 2, "Gate");
        engine.setDevices(&devices);
        channel = QIfPtr<QVideoChannel>(new QVideoChannel(&engine, Channel));
        ASSERT_TRUE(channel->setStreamCount(2));
        map = QIfPtr<QCoreArchiveMap>(new QCoreArchiveMap(&engine, Map));
        ASSERT_TRUE(objects.registerObject(Channel, static_cast<IfVideoChannel*>(channel.get())));
        ASSERT_TRUE(objects.registerObject(Map, map.get()));
    }
    void TearDown() override { engine.setDevices(nullptr); }
    // Runs the queued notifications.
    void drain() { QCoreApplication::sendPostedEvents(); }
    // Red for the first third, nothing for the second, green for the last.
    void fillMap()
    {
        std::vector<quint32> colours(1500, 0u);
        for (int i = 0; i < 500; ++i)
            colours[size_t(i)] = 0xffff0000u;
        for (int i = 1000; i < 1500; ++i)
            colours[size_t(i)] = 0xff00ff00u;
        map->setData(MapBegin, MapEnd, MapBegin, MapEnd, colours.data(), 1500);
    }
    QImage paint(QArchMapBar& bar, int w, int h, const QArchMapTimeScale* scale = nullptr)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::white);
        bar.setLayoutRect(QRect(0, 0, w, h));
        QPainter painter(&image);
        bar.paint(&painter, MapBegin, MapEnd, scale);
        return image;
    }

    GuiTestHome home;
    QTemporaryDir program;
    QSettingsManager settings;
    RowHux hux;
    std::unique_ptr<QIconManager> icons;
    QCoreTaskScheduler2 scheduler;
    FakeApp engine;
    NamedDevices devices;
    QCoreObjectManager objects;
    QIfPtr<QVideoChannel> channel;
    QIfPtr<QCoreArchiveMap> map;
};

TEST_F(ArchMapBarTest, TheStripFollowsTheMapThroughQueuedNotifications)
{
    QArchMapBar bar(&hux, nullptr);
    EXPECT_EQ(bar.strip().pixel(0, 0), QArchMapBar::NoData);
    bar.attach(&objects, Channel);
    EXPECT_EQ(bar.channelName(), "Gate");
    EXPECT_EQ(bar.channelObject(), Channel);
    // The map is empty: every pixel blue.
    EXPECT_EQ(bar.strip().pixel(700, 0), QArchMapBar::NoData);

    fillMap();
    // Nothing changes until the GUI queue runs.
    EXPECT_EQ(bar.strip().pixel(100, 0), QArchMapBar::NoData);
    drain();
    EXPECT_EQ(bar.mapStart(), MapBegin);
    EXPECT_EQ(bar.mapEnd(), MapEnd);
    EXPECT_EQ(bar.strip().pixel(100, 0), 0xffff0000u);
    EXPECT_EQ(bar.strip().pixel(700, 0), QArchMapBar::NoData);
    EXPECT_EQ(bar.strip().pixel(1200, 0), 0xff00ff00u);

    map->setRecordedInfo(MapBegin, MapEnd, { { MapBegin + 5000, 0, "door", "", "" } });
    EXPECT_TRUE(bar.bookmarks().isEmpty());
    drain();
    ASSERT_EQ(bar.bookmarks().size(), 1);
    EXPECT_EQ(bar.bookmarks().first().text1, "door");

    // A channel without a map keeps the strip and has no bookmarks to follow.
    QArchMapBar lonely(&hux, nullptr);
    lonely.attach(&objects, "video..live..0..dev1..9");
    EXPECT_EQ(lonely.strip().pixel(100, 0), QArchMapBar::NoData);
    EXPECT_TRUE(lonely.bookmarks().isEmpty());
    EXPECT_FALSE(lonely.isShown());
}

TEST_F(ArchMapBarTest, PaintedRowsShowStripGapsHeaderNameBoxAndHighlight)
{
    QArchMapBar bar(&hux, nullptr);
    bar.attach(&objects, Channel);
    fillMap();
    drain();
    QImage image = paint(bar, 600, 30);
    // The map spans the row: red, then the blue gap, then green.
    EXPECT_EQ(QColor(image.pixel(170, 15)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(image.pixel(300, 15)), QColor(0, 0, 0xc4));
    EXPECT_EQ(QColor(image.pixel(500, 15)), QColor(0, 255, 0));
    // The name box: a quarter of the row (150 px) in black; the name is drawn inside it.
    EXPECT_EQ(QColor(image.pixel(148, 1)), QColor(0, 0, 0));
    EXPECT_EQ(QColor(image.pixel(151, 1)), QColor(255, 0, 0));

    bar.setHighlighted(true);
    image = paint(bar, 600, 30);
    const QColor lit(image.pixel(500, 15));
    EXPECT_EQ(lit.green(), 255);
    EXPECT_GT(lit.red(), 60);
    EXPECT_GT(lit.blue(), 60);
    bar.setHighlighted(false);

    // 120 px wide: 30 px would be the box, no more than 50: none.
    image = paint(bar, 120, 30);
    EXPECT_EQ(QColor(image.pixel(5, 15)), QColor(255, 0, 0));
    // Rows under 9 px draw no box either.
    image = paint(bar, 600, 8);
    EXPECT_EQ(QColor(image.pixel(5, 4)), QColor(255, 0, 0));

    QArchMapBar header(&hux, nullptr);
    header.setTitle("Server one");
    EXPECT_TRUE(header.isShown());
    image = paint(header, 600, 30);
    EXPECT_EQ(QColor(image.pixel(1, 1)), QColor(32, 32, 32));
    EXPECT_EQ(QColor(image.pixel(598, 28)), QColor(32, 32, 32));

    // An empty rectangle draws nothing.
    QImage untouched(10, 10, QImage::Format_RGB32);
    untouched.fill(Qt::white);
    bar.setLayoutRect(QRect());
    QPainter painter(&untouched);
    bar.paint(&painter, MapBegin, MapEnd, nullptr);
    EXPECT_EQ(QColor(untouched.pixel(5, 5)), QColor(Qt::white));
}

TEST_F(ArchMapBarTest, AScaleDrawsItsGridOverTheRow)
{
    QArchMapBar bar(&hux, nullptr);
    bar.setShowName(false);
    const QArchMapTimeScale scale;
    const QImage plain = paint(bar, 600, 30);
    const QImage grid = paint(bar, 600, 30, &scale);
    EXPECT_NE(plain, grid);
    int darker = 0;
    for (int x = 0; x < 600; ++x)
        darker += QColor(grid.pixel(x, 15)) != QColor(plain.pixel(x, 15));
    EXPECT_GT(darker, 1);
    EXPECT_LT(darker, 40);
}

TEST_F(ArchMapBarTest, MarkersAreFoundWithinSevenPixels)
{
    QArchMapBar bar(&hux, nullptr);
    bar.attach(&objects, Channel);
    // One bookmark in the middle of the 600 px row (x 299 or 300), one private, one outside the range.
    const qint64 middle = MapBegin + (MapEnd - MapBegin) / 2;
    map->setRecordedInfo(MapBegin, MapEnd,
        { { middle, 0, "middle", "", "" }, { MapBegin + 100000, 0, "private", "me", "" }, { MapEnd + 1000, 0, "later", "", "" } });
    drain();
    paint(bar, 600, 30);
    ASSERT_EQ(bar.bookmarkRects().size(), 3);
    EXPECT_TRUE(bar.bookmarkRects().at(2).isNull());
    const int centre = bar.bookmarkRects().at(0).center().x();
    EXPECT_NEAR(centre, 299, 1);
    EXPECT_EQ(bar.markerTimeNear(centre - 5), middle);
    EXPECT_EQ(bar.markerTimeNear(centre + 5), middle);
    EXPECT_EQ(bar.markerTimeNear(centre - 8), 0);
    EXPECT_EQ(bar.markerTimeNear(centre + 8), 0);
    EXPECT_EQ(bar.toolTipAt(bar.bookmarkRects().at(0).center()), "middle");
    EXPECT_EQ(bar.bookmarkAt(bar.bookmarkRects().at(1).center()).text2, "me");
    EXPECT_EQ(bar.bookmarkAt(QPoint(599, 0)), QArchiveMapRecord());
    // The marker bottom sits 3 px above the row's bottom.
    EXPECT_EQ(bar.bookmarkRects().at(0).bottom(), 29 - 3);

    // Events come first; hidden bookmarks are not found.
    bar.setEvents({ { middle + 20000, middle + 200000, Qt::yellow, "motion" }, { MapEnd + 1, MapEnd + 2, Qt::red, "after" } });
    paint(bar, 600, 30);
    ASSERT_EQ(bar.eventRects().size(), 2);
    EXPECT_TRUE(bar.eventRects().at(1).isNull());
    const int eventCentre = bar.eventRects().at(0).center().x();
    EXPECT_EQ(bar.markerTimeNear(eventCentre), middle + 20000);
    EXPECT_EQ(bar.toolTipAt(bar.eventRects().at(0).center()), "motion");
    bar.setBookmarksVisible(false);
    paint(bar, 600, 30);
    EXPECT_EQ(bar.markerTimeNear(centre - 3), 0);
    EXPECT_EQ(bar.markerTimeNear(eventCentre + 2), middle + 20000);
    bar.setEventsVisible(false);
    paint(bar, 600, 30);
    EXPECT_EQ(bar.markerTimeNear(eventCentre), 0);
}

TEST_F(ArchMapBarTest, AChannelRowIsShownWhileAStreamHasAConsumer)
{
    QArchMapBar bar(&hux, nullptr);
    bar.attach(&objects, Channel);
    EXPECT_FALSE(bar.isShown());
    int consumer = 0;
    ASSERT_TRUE(channel->stream(1)->encActivate(&consumer, 0, 0));
    EXPECT_TRUE(bar.isShown());
    ASSERT_TRUE(channel->stream(1)->encRelease(&consumer));
    EXPECT_FALSE(bar.isShown());
}

} // namespace
