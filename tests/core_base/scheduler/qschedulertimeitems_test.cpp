#include "scheduler/items/qschedulerclock.h"
#include "scheduler/items/qschedulerdatesevent.h"
#include "scheduler/items/qschedulertimeevent.h"
#include "scheduler/items/qschedulertimetableevent.h"

#include "scheduler/qschedulertask.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakescheduleraction.h"
#include "fakeschedulerevent.h"
#include "fakeschedulertask.h"
#include "fakesettings.h"
#include "requiretool.h"
#include "interfaces/ifscheduleraction.h"
#include "qcmd.h"
#include "app/qcoresettings.h"
#include "scheduler/qschedulermessages.h"

#include <gtest/gtest.h>

#include <QtCore/QBitArray>
#include <QtCore/QLocale>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimeZone>

#include <functional>
#include <memory>
#include <vector>

namespace {
Q_DEFINE_CMD(SchedulerSetTaskDates, 1)
Q_DEFINE_CMD(SchedulerGetTaskDates, 0)
Q_DEFINE_CMD(SchedulerSetTimeTable, 1)
Q_DEFINE_CMD(SchedulerGetTimeTable, 0)
Q_DEFINE_CMD(SchedulerSetTimeEvent, 1)
Q_DEFINE_CMD(SchedulerGetTimeEvent, 0)

// A zone with daylight saving time, so that the items' local time is not the machine's.
QTimeZone berlin() { return QTimeZone("Europe/Berlin"); }

// "2026-12-14T08:00:00" (Berlin time) or with an offset ("2026-10-25T02:00:00+01:00") for the two
// occurrences of an hour that a clock change repeats.
QDateTime t(const QString& text)
{
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (parsed.timeSpec() == Qt::LocalTime)
        return QDateTime(parsed.date(), parsed.time(), berlin());
    return parsed.toTimeZone(berlin());
}

QString fmt(const QDateTime& dateTime) { return dateTime.toTimeZone(berlin()).toString(Qt::ISODateWithMs); }

// One line per entry, so that a failure shows readable text.
std::string lines(const QStringList& texts) { return texts.join(QLatin1Char('\n')).toStdString(); }

QStringList fmt(const QStringList& texts)
{
    QStringList out;
    for (const QString& text : texts)
        out << fmt(t(text));
    return out;
}

// The wall clock of the items, in step with the fake scheduler; shift() sets it as a user or a time
// service would.
class WallClock
{
public:
    WallClock(const QFakeClockScheduler& scheduler, const QDateTime& start)
        : m_scheduler(scheduler)
        , m_start(start)
        , m_origin(scheduler.now())
    {
        m_previous = QSchedulerClock::setSource([this] { return now(); });
    }
    ~WallClock() { QSchedulerClock::setSource(std::move(m_previous)); }
    WallClock(const WallClock&) = delete;
    WallClock& operator=(const WallClock&) = delete;

    QDateTime now() const { return m_start.addMSecs(m_scheduler.now() - m_origin + m_shift); }
    void shift(qint64 msec) { m_shift += msec; }

private:
    const QFakeClockScheduler& m_scheduler;
    const QDateTime m_start;
    const qint64 m_origin;
    qint64 m_shift = 0;
    QSchedulerClock::Source m_previous;
};

// Records when, by the items' clock, each report arrived.
class ClockedTask : public FakeSchedulerTask
{
public:
    void eventFired(IfSchedulerEvent* event, const QEventParameters& parameters) override
    {
        m_fired << fmt(QSchedulerClock::now());
        FakeSchedulerTask::eventFired(event, parameters);
    }
    void eventStateChanged(IfSchedulerEvent* event) override
    {
        m_changes << fmt(QSchedulerClock::now()) + (event->isActive() ? " on" : " off");
        FakeSchedulerTask::eventStateChanged(event);
    }

    QStringList m_fired;
    QStringList m_changes;
};

struct ItemDeleter
{
    void operator()(IfSchedulerEvent* item) const { item->destroy(); }
};
template <class T> using ItemPtr = std::unique_ptr<T, ItemDeleter>;

template <class Cmd> QIfPtr<Cmd> command() { return QIfPtr<Cmd>(new Cmd(nullptr)); }

class TimeItemsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!berlin().isValid())
            HUX_SKIP_WITHOUT_TOOL() << "no time zone data (tzdata)";
    }

    void startAt(const QString& when)
    {
        m_clock.reset(); // gives the clock back before the next one takes it
        m_clock.reset(new WallClock(m_scheduler, t(when)));
    }
    void runUntil(const QString& when)
    {
        m_scheduler.advance(qMax<qint64>(0, m_clock->now().msecsTo(t(when))));
    }

    template <class Item> ItemPtr<Item> make(IfSettings* settings = nullptr)
    {
        return ItemPtr<Item>(new Item(nullptr, &m_task, settings ? settings : m_settings.get(), &m_scheduler,
            QStringLiteral("Item.001")));
    }

    QVariant stored(const QString& key) const
    {
        const QString group = m_settings->groupName();
        const auto& store = m_settings->store();
        std::lock_guard<std::mutex> lock(store->mutex);
        return store->sections.value(group).value(key);
    }

    QFakeClockScheduler m_scheduler;
    std::unique_ptr<WallClock> m_clock;
    ClockedTask m_task;
    QIfPtr<FakeSettings> m_settings { new FakeSettings(QStringLiteral("scheduler.task.Item.001")) };
};

// ---- The clock helper ----

TEST_F(TimeItemsTest, ClockPlacesTimesOfDayAndMidnightsAcrossClockChanges)
{
    struct Case
    {
        const char* name;
        QString day;
        QTime time;
        QString expectedAt; // empty: invalid
        QString expectedMidnight;
    };
    const std::vector<Case> cases {
        { "ordinary day", "2026-12-14T12:00:00", QTime(8, 0), "2026-12-14T08:00:00", "2026-12-15T00:00:00" },
        { "a skipped time is the moment the clock resumes", "2026-03-29T12:00:00", QTime(2, 30),
            "2026-03-29T03:00:00+02:00", "2026-03-30T00:00:00" },
        { "a day with a backward change", "2026-10-25T12:00:00", QTime(8, 0), "2026-10-25T08:00:00+01:00",
            "2026-10-26T00:00:00" },
        { "invalid time of day", "2026-12-14T12:00:00", QTime(), "", "2026-12-15T00:00:00" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QDateTime reference = t(c.day);
        const QDateTime at = QSchedulerClock::atTimeOfDay(reference, reference.date(), c.time);
        if (c.expectedAt.isEmpty())
            EXPECT_FALSE(at.isValid());
        else
            EXPECT_EQ(fmt(at), fmt(t(c.expectedAt)));
        EXPECT_EQ(fmt(QSchedulerClock::nextMidnight(reference)), fmt(t(c.expectedMidnight)));
    }
    const QDateTime stamp = t("2026-12-14T23:30:00");
    EXPECT_EQ(QSchedulerClock::toZoneOf(stamp, stamp.toMSecsSinceEpoch()).date(), QDate(2026, 12, 14));
}

TEST_F(TimeItemsTest, ClockSourceIsReplacedAndRestored)
{
    const QDateTime fixed = t("2020-01-01T00:00:00");
    const QSchedulerClock::Source previous = QSchedulerClock::setSource([fixed] { return fixed; });
    EXPECT_EQ(QSchedulerClock::now(), fixed);
    QSchedulerClock::setSource(previous);
    EXPECT_LT(qAbs(QSchedulerClock::now().msecsTo(QDateTime::currentDateTime())), 60000);
}

// ---- Date range ----

TEST_F(TimeItemsTest, DateRangeFiresOnEnteringAndReportsLeavingOnce)
{
    struct Case
    {
        const char* name;
        QString start;
        QString begin;
        QString end;
        QStringList fired;
        QStringList changes;
    };
    const std::vector<Case> cases {
        { "created inside the range", "2026-12-14T11:00:00", "2026-12-14T10:00:00", "2026-12-14T12:00:00",
            { "2026-12-14T11:00:01" }, { "2026-12-14T11:00:01 on", "2026-12-14T12:00:01 off" } },
        { "created before the range", "2026-12-14T09:59:00", "2026-12-14T10:00:00", "2026-12-14T12:00:00",
            { "2026-12-14T10:00:01" }, { "2026-12-14T10:00:01 on", "2026-12-14T12:00:01 off" } },
        { "end already passed", "2026-12-14T13:00:00", "2026-12-14T10:00:00", "2026-12-14T12:00:00", {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_task.m_fired.clear();
        m_task.m_changes.clear();
        startAt(c.start);
        m_settings->setValue("beginTime", t(c.begin).toMSecsSinceEpoch());
        m_settings->setValue("endTime", t(c.end).toMSecsSinceEpoch());
        auto item = make<QSchedulerDatesEvent>();
        m_scheduler.advance(999);
        EXPECT_TRUE(m_task.m_changes.isEmpty());
        runUntil("2026-12-14T14:00:00");
        EXPECT_EQ(lines(m_task.m_fired), lines(fmt(c.fired)));
        QStringList expected;
        for (const QString& change : c.changes)
            expected << fmt(t(change.section(' ', 0, 0))) + " " + change.section(' ', 1);
        EXPECT_EQ(lines(m_task.m_changes), lines(expected));
        EXPECT_FALSE(item->isActive());
        EXPECT_EQ(m_scheduler.timedCount(), 0) << "no checks after the end";
        // The firing comes before the state report, with no values.
        if (!c.fired.isEmpty()) {
            EXPECT_EQ(m_task.reports().first().kind, FakeSchedulerTask::Fired);
            EXPECT_TRUE(m_task.reports().first().parameters.isEmpty());
        }
        item.reset();
        m_task.clear();
        m_scheduler.clear();
    }
}

TEST_F(TimeItemsTest, DateRangeOnlyInForceWhenBeginBeforeEnd)
{
    startAt("2026-12-14T11:00:00");
    const qint64 now = t("2026-12-14T11:00:00").toMSecsSinceEpoch();
    const std::vector<std::pair<qint64, qint64>> ranges { { 0, 0 }, { now, now },
        { now + 3600000, now - 3600000 }, { now - 3600000, 0 } };
    for (const auto& range : ranges) {
        SCOPED_TRACE(range.first - now);
        m_settings->setValue("beginTime", range.first);
        m_settings->setValue("endTime", range.second);
        auto item = make<QSchedulerDatesEvent>();
        EXPECT_EQ(m_scheduler.timedCount(), 0);
        m_scheduler.advance(3600000);
        EXPECT_FALSE(item->isActive());
        EXPECT_TRUE(m_task.reports().isEmpty());
    }
}

TEST_F(TimeItemsTest, DateRangeFollowsAClockSetBackAndForth)
{
    startAt("2026-12-14T11:00:00");
    m_settings->setValue("beginTime", t("2026-12-14T10:00:00").toMSecsSinceEpoch());
    m_settings->setValue("endTime", t("2026-12-14T12:00:00").toMSecsSinceEpoch());
    auto item = make<QSchedulerDatesEvent>();
    m_scheduler.advance(1000);
    ASSERT_TRUE(item->isActive());
    m_clock->shift(-2 * 3600000); // 09:00:01
    m_scheduler.advance(30000);
    EXPECT_FALSE(item->isActive());
    m_clock->shift(2 * 3600000);
    m_scheduler.advance(30000);
    EXPECT_TRUE(item->isActive());
    EXPECT_EQ(m_task.firedCount(), 2);
    EXPECT_EQ(m_task.stateChangedCount(), 3);
}

TEST_F(TimeItemsTest, DateRangeSetStoresRestartsAndTellsTheTask)
{
    startAt("2026-12-14T11:00:00");
    auto set = command<QSchedulerSetTaskDates>();
    set->req().begin = t("2026-12-14T10:00:00").toMSecsSinceEpoch();
    set->req().end = t("2026-12-14T12:00:00").toMSecsSinceEpoch();
    auto item = make<QSchedulerDatesEvent>();
    item->processCommand(set.get());
    EXPECT_EQ(set->state(), IfCmdBase::Success);
    EXPECT_EQ(stored("beginTime").toLongLong(), set->req().begin);
    EXPECT_EQ(stored("endTime").toLongLong(), set->req().end);
    EXPECT_EQ(m_settings->store()->syncs, 1);
    m_scheduler.advance(1000);
    ASSERT_TRUE(item->isActive());

    // A new range that no longer holds: the task hears at once, and no check runs any more.
    m_task.clear();
    auto later = command<QSchedulerSetTaskDates>();
    later->req().begin = t("2026-12-15T10:00:00").toMSecsSinceEpoch();
    later->req().end = t("2026-12-14T12:00:00").toMSecsSinceEpoch();
    item->processCommand(later.get());
    EXPECT_FALSE(item->isActive());
    ASSERT_EQ(m_task.reports().size(), 1);
    EXPECT_EQ(m_task.reports().first().kind, FakeSchedulerTask::StateChanged);
    EXPECT_EQ(m_scheduler.timedCount(), 1) << "only the cancelled check";
    m_scheduler.advance(60000);
    EXPECT_EQ(m_task.reports().size(), 1);

    auto get = command<QSchedulerGetTaskDates>();
    item->processCommand(get.get());
    EXPECT_EQ(get->state(), IfCmdBase::Success);
    EXPECT_EQ(get->res().begin, later->req().begin);
    EXPECT_EQ(get->res().end, later->req().end);

    // A second item on the same settings reads the stored range.
    auto second = make<QSchedulerDatesEvent>();
    EXPECT_EQ(second->beginTime(), later->req().begin);
    EXPECT_EQ(second->endTime(), later->req().end);

    // Commands of other item types are left alone.
    auto other = command<QSchedulerGetTimeTable>();
    item->processCommand(other.get());
    item->processCommand(nullptr);
    EXPECT_EQ(other->state(), IfCmdBase::Ready);
}

TEST_F(TimeItemsTest, DateRangeDescriptionUsesLocalDates)
{
    startAt("2026-12-14T11:00:00");
    const qint64 begin = QDateTime(QDate(2026, 12, 14), QTime(23, 30), Qt::UTC).toMSecsSinceEpoch();
    const qint64 end = t("2026-12-20T12:00:00").toMSecsSinceEpoch();
    struct Case
    {
        qint64 begin;
        qint64 end;
        QString text;
    };
    const std::vector<Case> cases {
        { 0, 0, "Date (item not configured)" }, { begin, 0, "Date (item not configured)" },
        { 0, end, "Date (item not configured)" },
        { begin, end, "Date is between 2026-12-15 and 2026-12-20" }, // 23:30 UTC is 00:30 in Berlin
    };
    for (const Case& c : cases) {
        m_settings->setValue("beginTime", c.begin);
        m_settings->setValue("endTime", c.end);
        EXPECT_EQ(make<QSchedulerDatesEvent>()->description(), c.text);
    }
    EXPECT_TRUE(make<QSchedulerDatesEvent>()->parameters().isEmpty());
}

TEST_F(TimeItemsTest, ItemsAnswerTheirThreeInterfacesOnly)
{
    startAt("2026-12-14T11:00:00");
    std::vector<ItemPtr<IfSchedulerEvent>> items;
    items.emplace_back(make<QSchedulerDatesEvent>().release());
    items.emplace_back(make<QSchedulerTimeTableEvent>().release());
    items.emplace_back(make<QSchedulerTimeEvent>().release());
    for (const auto& item : items) {
        void* out = reinterpret_cast<void*>(1);
        EXPECT_TRUE(item->queryInterface(IfSchedulerEvent::IID, &out));
        EXPECT_EQ(out, static_cast<void*>(item.get()));
        EXPECT_TRUE(item->queryInterface(IfUnknownDeleteable::IID, &out));
        EXPECT_TRUE(item->queryInterface(IfUnknownInterface::IID, &out));
        out = reinterpret_cast<void*>(1);
        EXPECT_FALSE(item->queryInterface(IfSchedulerAction::IID, &out));
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(item->id(), "Item.001");
    }
}

// ---- Time table ----

TEST_F(TimeItemsTest, TimeTableFollowsTheMarkedQuarterHoursOfLocalTime)
{
    struct Case
    {
        const char* name;
        std::vector<int> marked;
        QString start; // ends in :59, so that the checks fall on :00 and :30
        QString until;
        QStringList changes;
    };
    std::vector<int> all(QSchedulerWeekSlots);
    for (int i = 0; i < QSchedulerWeekSlots; ++i)
        all[size_t(i)] = i;
    const std::vector<Case> cases {
        { "Monday 08:00 is slot 32", { 32 }, "2026-12-14T07:59:59", "2026-12-14T09:00:00",
            { "2026-12-14T08:00:00 on", "2026-12-14T08:15:00 off" } },
        { "Wednesday 14:37 is in slot 250", { 250 }, "2026-12-16T14:29:59", "2026-12-16T15:00:00",
            { "2026-12-16T14:30:00 on", "2026-12-16T14:45:00 off" } },
        { "Sunday's last quarter hour ends at Monday 00:00", { 671 }, "2026-12-20T23:43:59",
            "2026-12-21T00:30:00", { "2026-12-20T23:45:00 on", "2026-12-21T00:00:00 off" } },
        { "the week wraps into Monday's first quarter hour", { 0 }, "2026-12-20T23:58:59",
            "2026-12-21T00:30:00", { "2026-12-21T00:00:00 on", "2026-12-21T00:15:00 off" } },
        { "adjacent quarter hours stay on", { 32, 33 }, "2026-12-14T07:59:59", "2026-12-14T09:00:00",
            { "2026-12-14T08:00:00 on", "2026-12-14T08:30:00 off" } },
        { "the hour a forward change skips never comes", { 6 * 96 + 8 }, "2026-03-29T01:58:59",
            "2026-03-29T05:00:00", {} },
        { "the hour after the skip starts at once", { 6 * 96 + 12 }, "2026-03-29T01:58:59",
            "2026-03-29T05:00:00", { "2026-03-29T03:00:00+02:00 on", "2026-03-29T03:15:00+02:00 off" } },
        { "the hour a backward change repeats counts twice", { 6 * 96 + 8 }, "2026-10-25T01:59:59+02:00",
            "2026-10-25T04:00:00",
            { "2026-10-25T02:00:00+02:00 on", "2026-10-25T02:15:00+02:00 off", "2026-10-25T02:00:00+01:00 on",
                "2026-10-25T02:15:00+01:00 off" } },
        { "an empty table stays off", {}, "2026-12-14T07:59:59", "2026-12-22T00:00:00", {} },
        { "a full table turns on at the first check and stays on", all, "2026-12-14T10:00:00",
            "2026-12-22T00:00:00", { "2026-12-14T10:00:01 on" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_task.m_changes.clear();
        QBitArray week(QSchedulerWeekSlots);
        for (const int slot : c.marked)
            week.setBit(slot);
        m_settings->setValue("week", week);
        startAt(c.start);
        auto item = make<QSchedulerTimeTableEvent>();
        runUntil(c.until);
        QStringList expected;
        for (const QString& change : c.changes)
            expected << fmt(t(change.section(' ', 0, 0))) + " " + change.section(' ', 1);
        EXPECT_EQ(lines(m_task.m_changes), lines(expected));
        EXPECT_EQ(m_task.firedCount(), 0) << "a time table never fires";
        EXPECT_EQ(m_scheduler.timedCount(), 1) << "one check waits at any time";
        item.reset();
        m_scheduler.clear();
    }
}

TEST_F(TimeItemsTest, TimeTableSetGetRoundTripAndStoredKeys)
{
    startAt("2026-12-14T08:05:00");
    auto item = make<QSchedulerTimeTableEvent>();
    EXPECT_EQ(item->description(), "Time table");

    auto set = command<QSchedulerSetTimeTable>();
    set->req().title = "Office hours";
    for (int i = 0; i < QSchedulerWeekSlots; ++i)
        set->req().week[i] = (i % 7 == 4) || i == 32;
    item->processCommand(set.get());
    EXPECT_EQ(set->state(), IfCmdBase::Success);
    EXPECT_EQ(item->description(), "Office hours");
    EXPECT_EQ(stored("title").toString(), "Office hours");
    const QBitArray week = stored("week").toBitArray();
    ASSERT_EQ(week.size(), QSchedulerWeekSlots);
    EXPECT_TRUE(week.testBit(32));
    EXPECT_TRUE(week.testBit(4));
    EXPECT_FALSE(week.testBit(5));
    EXPECT_EQ(m_settings->store()->syncs, 1);
    m_scheduler.advance(1000);
    EXPECT_TRUE(item->isActive()) << "Monday 08:05 is in slot 32";

    auto expectRoundTrip = [&](IfSchedulerEvent* reader) {
        auto get = command<QSchedulerGetTimeTable>();
        reader->processCommand(get.get());
        EXPECT_EQ(get->state(), IfCmdBase::Success);
        EXPECT_EQ(get->res().title, "Office hours");
        for (int i = 0; i < QSchedulerWeekSlots; ++i)
            ASSERT_EQ(get->res().week[i], set->req().week[i]) << i;
    };
    expectRoundTrip(item.get());
    expectRoundTrip(make<QSchedulerTimeTableEvent>().get()); // a second item on the same settings

    // An emptied title still leaves the item a line in the editor.
    auto untitled = command<QSchedulerSetTimeTable>();
    item->processCommand(untitled.get());
    EXPECT_EQ(item->description(), "Time table");
}

TEST_F(TimeItemsTest, TimeTableReconfiguredReportsOnlyWhatChanged)
{
    struct Case
    {
        const char* name;
        bool keepNow; // the new table still marks the current quarter hour
        QStringList reports;
    };
    const std::vector<Case> cases {
        { "still marked: the task's actions keep running", true, {} },
        { "no longer marked: the task hears it at the next check", false, { "off" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAt("2026-12-14T08:05:00");
        QBitArray week(QSchedulerWeekSlots);
        week.setBit(32);
        m_settings->setValue("week", week);
        auto item = make<QSchedulerTimeTableEvent>();
        m_scheduler.advance(1000);
        ASSERT_TRUE(item->isActive());
        m_task.clear();
        auto set = command<QSchedulerSetTimeTable>();
        set->req().week[32] = c.keepNow;
        set->req().week[33] = true;
        item->processCommand(set.get());
        m_scheduler.advance(1000);
        QStringList reports;
        for (const auto& report : m_task.reports())
            reports << (report.kind == FakeSchedulerTask::Fired ? "fired" : item->isActive() ? "on" : "off");
        EXPECT_EQ(lines(reports), lines(c.reports));
        EXPECT_EQ(item->isActive(), c.keepNow);
        item.reset();
        m_task.clear();
        m_scheduler.clear();
    }
}

TEST_F(TimeItemsTest, TimeTableOfAnotherSizeIsReportedAndPadded)
{
    startAt("2026-12-14T08:05:00");
    struct Case
    {
        int size;
        bool warned;
    };
    for (const Case& c : std::vector<Case> { { 40, true }, { 700, true }, { QSchedulerWeekSlots, false } }) {
        SCOPED_TRACE(c.size);
        QBitArray week(c.size, true);
        m_settings->setValue("week", week);
        QAssertCapture capture;
        auto item = make<QSchedulerTimeTableEvent>();
        EXPECT_EQ(capture.contains("Q_ASSERTL(m_week.size() == m_weekSize)"), c.warned);
        auto get = command<QSchedulerGetTimeTable>();
        item->processCommand(get.get());
        EXPECT_EQ(item->week().size(), QSchedulerWeekSlots);
        EXPECT_TRUE(get->res().week[32]);
        EXPECT_EQ(get->res().week[QSchedulerWeekSlots - 1], c.size >= QSchedulerWeekSlots);
        m_scheduler.advance(1000);
        EXPECT_TRUE(item->isActive());
    }
}

// ---- Time event ----

TEST_F(TimeItemsTest, TimeEventFiresOncePerListedDay)
{
    struct Case
    {
        const char* name;
        QTime time;
        QList<int> weekdays;
        QString start;
        QString until;
        QStringList fired;
    };
    const std::vector<Case> cases {
        { "just before the time on a listed day", QTime(8, 0), { 1, 3 }, "2026-12-14T07:59:58",
            "2026-12-24T00:00:00",
            { "2026-12-14T08:00:00", "2026-12-16T08:00:00", "2026-12-21T08:00:00", "2026-12-23T08:00:00" } },
        { "just after the time: the next listed day", QTime(8, 0), { 1, 3 }, "2026-12-14T08:00:01",
            "2026-12-22T00:00:00", { "2026-12-16T08:00:00", "2026-12-21T08:00:00" } },
        { "within the configured second", QTime(8, 0), { 1 }, "2026-12-14T08:00:00.500",
            "2026-12-15T00:00:00", { "2026-12-14T08:00:00.500" } },
        { "midnight fires as the day begins", QTime(0, 0), { 1, 2, 3 }, "2026-12-13T23:59:00",
            "2026-12-18T00:00:00", { "2026-12-14T00:00:00", "2026-12-15T00:00:00", "2026-12-16T00:00:00" } },
        { "Sunday's last second and the week after", QTime(23, 59, 59), { 7 }, "2026-12-20T12:00:00",
            "2026-12-28T00:00:00", { "2026-12-20T23:59:59", "2026-12-27T23:59:59" } },
        { "days outside 1 to 7 never come", QTime(8, 0), { 0, 8 }, "2026-12-14T07:00:00",
            "2026-12-22T00:00:00", {} },
        { "a day after a forward change keeps the local time", QTime(8, 0), { 6, 7, 1 },
            "2026-03-28T07:00:00", "2026-03-31T00:00:00",
            { "2026-03-28T08:00:00+01:00", "2026-03-29T08:00:00+02:00", "2026-03-30T08:00:00+02:00" } },
        { "a day after a backward change keeps the local time", QTime(8, 0), { 6, 7, 1 },
            "2026-10-24T07:00:00", "2026-10-27T00:00:00",
            { "2026-10-24T08:00:00+02:00", "2026-10-25T08:00:00+01:00", "2026-10-26T08:00:00+01:00" } },
        { "a skipped time fires when the clock resumes", QTime(2, 30), { 7 }, "2026-03-28T12:00:00",
            "2026-04-06T00:00:00", { "2026-03-29T03:00:00+02:00", "2026-04-05T02:30:00+02:00" } },
        { "a repeated time fires once", QTime(2, 30), { 7 }, "2026-10-24T12:00:00", "2026-10-26T00:00:00",
            { "2026-10-25T02:30:00+01:00" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_task.m_fired.clear();
        m_settings->setValue("time", c.time);
        QVariantList days;
        for (const int day : c.weekdays)
            days << day;
        m_settings->setValue("weekdays", days);
        startAt(c.start);
        auto item = make<QSchedulerTimeEvent>();
        EXPECT_EQ(m_task.firedCount(), 0) << "never while being made: the task does not hold it yet";
        runUntil(c.until);
        EXPECT_EQ(lines(m_task.m_fired), lines(fmt(c.fired)));
        EXPECT_EQ(m_task.stateChangedCount(), 0);
        EXPECT_FALSE(item->isActive());
        if (!c.fired.isEmpty()) {
            EXPECT_TRUE(m_task.lastFired().isEmpty());
        }
        EXPECT_EQ(m_scheduler.timedCount(), 1) << "one timer waits at any time";
        item.reset();
        m_task.clear();
        m_scheduler.clear();
    }
}

TEST_F(TimeItemsTest, TimeEventSurvivesClockJumps)
{
    struct Case
    {
        const char* name;
        QString start;
        QTime time;
        QString jumpAt;
        qint64 jump;
        QString until;
        QStringList fired;
    };
    const std::vector<Case> cases {
        // The midnight timer runs by elapsed time: with the clock an hour back it would arm at 23:00
        // of the same day, just at the configured time.
        { "set back after firing: not again that day", "2026-12-14T22:59:00", QTime(23, 0),
            "2026-12-14T23:30:00", -3600000, "2026-12-16T00:00:00", { "2026-12-14T23:00:00" } },
        { "set back before firing: fires at the configured time", "2026-12-14T07:00:00", QTime(8, 0),
            "2026-12-14T07:30:00", -3600000, "2026-12-15T00:00:00", { "2026-12-14T08:00:00" } },
        { "set forward past the time: fires once, late", "2026-12-14T07:00:00", QTime(8, 0),
            "2026-12-14T07:30:00", 7200000, "2026-12-16T00:00:00", { "2026-12-14T10:00:00" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_task.m_fired.clear();
        m_settings->setValue("time", c.time);
        m_settings->setValue("weekdays", QVariantList { 1 });
        startAt(c.start);
        auto item = make<QSchedulerTimeEvent>();
        runUntil(c.jumpAt);
        m_clock->shift(c.jump);
        runUntil(c.until);
        EXPECT_EQ(lines(m_task.m_fired), lines(fmt(c.fired)));
        item.reset();
        m_scheduler.clear();
    }
}

// A Set its file cannot take (a full disk) would be otherwise at the next start: each time item
// refuses it with why, its settings, its timers and what it says as they were.
TEST_F(TimeItemsTest, ASetTheFileCannotTakeIsRefusedAndTheItemStaysAsItWas)
{
    startAt("2026-12-14T07:00:00");
    const auto sent = [](IfSchedulerEvent* item, auto cmd) {
        item->processCommand(cmd.get());
        return QIfPtr<IfCmdBase>(cmd);
    };
    struct Case
    {
        const char* what;
        std::function<ItemPtr<IfSchedulerEvent>()> make;
        // The first configuration, or the changed one.
        std::function<QIfPtr<IfCmdBase>(IfSchedulerEvent*, bool changed)> set;
    };
    const Case cases[] = {
        { "a date range", [&] { return ItemPtr<IfSchedulerEvent>(make<QSchedulerDatesEvent>().release()); },
            [&](IfSchedulerEvent* item, bool changed) {
                auto cmd = command<QSchedulerSetTaskDates>();
                cmd->req().begin = t(changed ? "2026-12-14T06:00:00" : "2026-12-14T10:00:00").toMSecsSinceEpoch();
                cmd->req().end = t("2026-12-14T12:00:00").toMSecsSinceEpoch();
                return sent(item, cmd);
            } },
        { "a time table", [&] { return ItemPtr<IfSchedulerEvent>(make<QSchedulerTimeTableEvent>().release()); },
            [&](IfSchedulerEvent* item, bool changed) {
                auto cmd = command<QSchedulerSetTimeTable>();
                cmd->req().title = changed ? "Night" : "Office hours";
                for (int i = 0; i < QSchedulerWeekSlots; ++i)
                    cmd->req().week[i] = changed || i % 7 == 4;
                return sent(item, cmd);
            } },
        { "a time of day", [&] { return ItemPtr<IfSchedulerEvent>(make<QSchedulerTimeEvent>().release()); },
            [&](IfSchedulerEvent* item, bool changed) {
                auto cmd = command<QSchedulerSetTimeEvent>();
                cmd->req().hour = changed ? 7 : 9;
                cmd->req().minute = 30;
                cmd->req().weekdays = changed ? QList<qint32> { 1, 2 } : QList<qint32> { 3 };
                return sent(item, cmd);
            } },
    };
    const auto section = [this] { return m_settings->values(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_settings->store()->unwritable = false;
        m_settings->removeAll();
        const ItemPtr<IfSchedulerEvent> item = c.make();
        ASSERT_EQ(c.set(item.get(), false)->state(), IfCmdBase::Success);
        const QVariantHash before = section();
        const QString described = item->description();
        const int timers = m_scheduler.timedCount();
        const bool active = item->isActive();
        m_settings->store()->unwritable = true;
        const QIfPtr<IfCmdBase> cmd = c.set(item.get(), true);
        EXPECT_EQ(cmd->state(), IfCmdBase::Failed);
        EXPECT_TRUE(cmd->errorText().startsWith("The task cannot be saved: \"")) << cmd->errorText().toStdString();
        EXPECT_EQ(section(), before);
        EXPECT_EQ(item->description(), described);
        EXPECT_EQ(m_scheduler.timedCount(), timers);
        EXPECT_EQ(item->isActive(), active);
    }
    m_settings->store()->unwritable = false;
}

TEST_F(TimeItemsTest, TimeEventSetValidatesAndRearms)
{
    startAt("2026-12-14T07:00:00");
    m_settings->setValue("time", QTime(8, 0));
    m_settings->setValue("weekdays", QVariantList { 1 });
    auto item = make<QSchedulerTimeEvent>();
    struct Case
    {
        const char* name;
        int hour, minute, second;
        QList<qint32> weekdays;
    };
    const std::vector<Case> rejected {
        { "no weekdays", 9, 0, 0, {} },
        { "hour 24", 24, 0, 0, { 1 } },
        { "minute 60", 9, 60, 0, { 1 } },
        { "second 61", 9, 0, 61, { 1 } },
        { "negative", -1, 0, 0, { 1 } },
    };
    for (const Case& c : rejected) {
        SCOPED_TRACE(c.name);
        auto set = command<QSchedulerSetTimeEvent>();
        set->req().hour = c.hour;
        set->req().minute = c.minute;
        set->req().second = c.second;
        set->req().weekdays = c.weekdays;
        item->processCommand(set.get());
        EXPECT_EQ(set->state(), IfCmdBase::InvalidArgument);
        EXPECT_EQ(item->time(), QTime(8, 0));
        EXPECT_EQ(stored("time").toTime(), QTime(8, 0));
    }
    EXPECT_EQ(m_settings->store()->syncs, 0);
    runUntil("2026-12-14T08:30:00");
    EXPECT_EQ(lines(m_task.m_fired), lines(fmt(QStringList { "2026-12-14T08:00:00" })))
        << "the old configuration still fires";

    // A new time later on the same day fires that day too, and the old one no longer does.
    auto set = command<QSchedulerSetTimeEvent>();
    set->req().hour = 9;
    set->req().minute = 15;
    set->req().second = 30;
    set->req().weekdays = { 3, 1 };
    item->processCommand(set.get());
    EXPECT_EQ(set->state(), IfCmdBase::Success);
    EXPECT_EQ(m_settings->store()->syncs, 1);
    EXPECT_EQ(stored("time").toTime(), QTime(9, 15, 30));
    EXPECT_EQ(stored("weekdays").toList(), (QVariantList { 1, 3 }));
    runUntil("2026-12-17T00:00:00");
    EXPECT_EQ(lines(m_task.m_fired),
        lines(fmt(QStringList { "2026-12-14T08:00:00", "2026-12-14T09:15:30", "2026-12-16T09:15:30" })));

    auto get = command<QSchedulerGetTimeEvent>();
    item->processCommand(get.get());
    EXPECT_EQ(get->state(), IfCmdBase::Success);
    EXPECT_EQ(get->res().hour, 9);
    EXPECT_EQ(get->res().minute, 15);
    EXPECT_EQ(get->res().second, 30);
    EXPECT_EQ(get->res().weekdays, (QList<qint32> { 1, 3 }));
}

TEST_F(TimeItemsTest, TimeEventSetWhileWaitingReplacesTheFiring)
{
    startAt("2026-12-14T07:00:00");
    m_settings->setValue("time", QTime(8, 0));
    m_settings->setValue("weekdays", QVariantList { 1 });
    auto item = make<QSchedulerTimeEvent>();
    for (const int hour : { 10, 9 }) {
        auto set = command<QSchedulerSetTimeEvent>();
        set->req().hour = hour;
        set->req().weekdays = { 1 };
        item->processCommand(set.get());
    }
    runUntil("2026-12-15T00:00:00");
    EXPECT_EQ(lines(m_task.m_fired), lines(fmt(QStringList { "2026-12-14T09:00:00" })));
}

TEST_F(TimeItemsTest, TimeEventUnconfiguredRunsNoTimer)
{
    startAt("2026-12-14T07:00:00");
    struct Case
    {
        const char* name;
        QVariant time;
        QVariant weekdays;
    };
    const std::vector<Case> cases {
        { "nothing stored", QVariant(), QVariant() },
        { "no weekdays", QTime(8, 0), QVariantList() },
        { "no time", QVariant(), QVariantList { 1 } },
        { "time unreadable", QStringLiteral("soon"), QVariantList { 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_settings->setValue("time", c.time);
        m_settings->setValue("weekdays", c.weekdays);
        auto item = make<QSchedulerTimeEvent>();
        EXPECT_EQ(item->description(), "Time (item not configured)");
        EXPECT_EQ(m_scheduler.timedCount(), 0);
        auto get = command<QSchedulerGetTimeEvent>();
        item->processCommand(get.get());
        EXPECT_EQ(get->res().hour, c.time.toTime().isValid() ? 8 : -1);
        EXPECT_EQ(get->res().minute, c.time.toTime().isValid() ? 0 : -1);
        EXPECT_EQ(get->res().second, c.time.toTime().isValid() ? 0 : -1);
    }
}

TEST_F(TimeItemsTest, TimeEventDescriptionSortsTheWeekdays)
{
    startAt("2026-12-14T07:00:00");
    auto item = make<QSchedulerTimeEvent>();
    auto set = command<QSchedulerSetTimeEvent>();
    set->req().hour = 18;
    set->req().minute = 30;
    set->req().weekdays = { 5, 1 };
    item->processCommand(set.get());
    const QLocale locale = QLocale::system();
    EXPECT_EQ(item->description(),
        QStringLiteral("%1, %2 at 18:30:00")
            .arg(locale.dayName(1, QLocale::ShortFormat), locale.dayName(5, QLocale::ShortFormat)));
    auto get = command<QSchedulerGetTimeEvent>();
    item->processCommand(get.get());
    EXPECT_EQ(get->res().weekdays, (QList<qint32> { 1, 5 }));
    EXPECT_TRUE(item->parameters().isEmpty());
}

TEST_F(TimeItemsTest, DestroyedTimeItemsLeaveNoLiveTimers)
{
    startAt("2026-12-14T07:59:00");
    m_settings->setValue("time", QTime(8, 0));
    m_settings->setValue("weekdays", QVariantList { 1 });
    m_settings->setValue("beginTime", t("2026-12-14T07:00:00").toMSecsSinceEpoch());
    m_settings->setValue("endTime", t("2026-12-14T09:00:00").toMSecsSinceEpoch());
    QBitArray week(QSchedulerWeekSlots, true);
    m_settings->setValue("week", week);
    make<QSchedulerTimeEvent>();
    make<QSchedulerDatesEvent>();
    make<QSchedulerTimeTableEvent>();
    EXPECT_EQ(m_scheduler.timedCount(), 3);
    m_scheduler.advance(3600000);
    EXPECT_TRUE(m_task.reports().isEmpty());
    EXPECT_EQ(m_settings->refCount(), 1) << "each item released its settings";
}

TEST_F(TimeItemsTest, ItemsWithoutTaskOrSchedulerDoNotCrash)
{
    startAt("2026-12-14T07:59:00");
    m_settings->setValue("time", QTime(8, 0));
    m_settings->setValue("weekdays", QVariantList { 1 });
    m_settings->setValue("beginTime", t("2026-12-14T07:00:00").toMSecsSinceEpoch());
    m_settings->setValue("endTime", t("2026-12-14T09:00:00").toMSecsSinceEpoch());
    m_settings->setValue("week", QBitArray(QSchedulerWeekSlots, true));
    {
        QAssertCapture capture;
        ItemPtr<IfSchedulerEvent> items[] = {
            ItemPtr<IfSchedulerEvent>(new QSchedulerTimeEvent(nullptr, nullptr, nullptr, nullptr, "a")),
            ItemPtr<IfSchedulerEvent>(new QSchedulerDatesEvent(nullptr, nullptr, nullptr, nullptr, "b")),
            ItemPtr<IfSchedulerEvent>(new QSchedulerTimeTableEvent(nullptr, nullptr, nullptr, nullptr, "c")),
        };
        for (auto& item : items)
            EXPECT_FALSE(item->description().isEmpty());
    }
    // Without a task the items still run their timers.
    ItemPtr<IfSchedulerEvent> items[] = {
        ItemPtr<IfSchedulerEvent>(
            new QSchedulerTimeEvent(nullptr, nullptr, m_settings.get(), &m_scheduler, "a")),
        ItemPtr<IfSchedulerEvent>(
            new QSchedulerDatesEvent(nullptr, nullptr, m_settings.get(), &m_scheduler, "b")),
        ItemPtr<IfSchedulerEvent>(
            new QSchedulerTimeTableEvent(nullptr, nullptr, m_settings.get(), &m_scheduler, "c")),
    };
    m_scheduler.advance(3600000);
    EXPECT_TRUE(items[1]->isActive());
    EXPECT_TRUE(items[2]->isActive());
}

TEST_F(TimeItemsTest, ConfigurationSurvivesTheIniFile)
{
    startAt("2026-12-14T07:00:00");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("scheduler.ini");
    auto group = [&](const QString& id) {
        return QIfPtr<IfSettings>(new QCoreSettings(nullptr, QString(), file, "schedulerhux.task1." + id));
    };
    auto itemOn = [&](const QString& id, IfSettings* settings) -> ItemPtr<IfSchedulerEvent> {
        if (id.startsWith("Dates"))
            return ItemPtr<IfSchedulerEvent>(
                new QSchedulerDatesEvent(nullptr, &m_task, settings, &m_scheduler, id));
        if (id.startsWith("Table"))
            return ItemPtr<IfSchedulerEvent>(
                new QSchedulerTimeTableEvent(nullptr, &m_task, settings, &m_scheduler, id));
        return ItemPtr<IfSchedulerEvent>(
            new QSchedulerTimeEvent(nullptr, &m_task, settings, &m_scheduler, id));
    };
    auto dates = command<QSchedulerSetTaskDates>();
    dates->req().begin = 1760000000000;
    dates->req().end = 1790000000000;
    auto table = command<QSchedulerSetTimeTable>();
    table->req().title = "Nights, weekends";
    for (int i = 0; i < QSchedulerWeekSlots; i += 5)
        table->req().week[i] = true;
    auto time = command<QSchedulerSetTimeEvent>();
    time->req().hour = 6;
    time->req().minute = 45;
    time->req().second = 10;
    time->req().weekdays = { 2, 6 };
    {
        QIfPtr<IfSettings> a = group("Dates.001"), b = group("Table.001"), c = group("Time.001");
        itemOn("Dates.001", a.get())->processCommand(dates.get());
        itemOn("Table.001", b.get())->processCommand(table.get());
        itemOn("Time.001", c.get())->processCommand(time.get());
    }
    QIfPtr<IfSettings> a = group("Dates.001"), b = group("Table.001"), c = group("Time.001");
    auto getDates = command<QSchedulerGetTaskDates>();
    itemOn("Dates.001", a.get())->processCommand(getDates.get());
    EXPECT_EQ(getDates->res().begin, dates->req().begin);
    EXPECT_EQ(getDates->res().end, dates->req().end);
    auto getTable = command<QSchedulerGetTimeTable>();
    itemOn("Table.001", b.get())->processCommand(getTable.get());
    EXPECT_EQ(getTable->res().title, table->req().title);
    for (int i = 0; i < QSchedulerWeekSlots; ++i)
        ASSERT_EQ(getTable->res().week[i], table->req().week[i]) << i;
    auto getTime = command<QSchedulerGetTimeEvent>();
    itemOn("Time.001", c.get())->processCommand(getTime.get());
    EXPECT_EQ(getTime->res().hour, 6);
    EXPECT_EQ(getTime->res().minute, 45);
    EXPECT_EQ(getTime->res().second, 10);
    EXPECT_EQ(getTime->res().weekdays, (QList<qint32> { 2, 6 }));
}
}

namespace {
// ---- With the real task ----

TEST_F(TimeItemsTest, RealTaskRunsActionsFromTimeItems)
{
    FakeApp app;
    QIfPtr<FakeSettings> taskSettings;
    auto subgroup = [&](const QString& id) {
        IfSettings* out = nullptr;
        EXPECT_TRUE(taskSettings->subgroup(id, &out));
        return QIfPtr<IfSettings>::adopt(out);
    };

    {
        SCOPED_TRACE("a time event made at its very second reaches the task that holds it");
        startAt("2026-12-14T08:00:00");
        taskSettings.reset(new FakeSettings(QStringLiteral("schedulerhux.task1")));
        QSchedulerTask task(&app, taskSettings.get(), "task1");
        const QIfPtr<IfSettings> settings = subgroup("SchedulerTimeEvent.001");
        settings->setValue("time", QTime(8, 0));
        settings->setValue("weekdays", QVariantList { 1 });
        auto* event
            = new QSchedulerTimeEvent(&app, &task, settings.get(), &m_scheduler, "SchedulerTimeEvent.001");
        auto* action = new FakeSchedulerAction("Action.001");
        ASSERT_TRUE(task.addEvent(event));
        ASSERT_TRUE(task.addAction(action));
        task.setEnabled(true);
        m_scheduler.advance(0);
        ASSERT_EQ(action->executions().size(), 1);
        EXPECT_EQ(
            action->executions().first().parameters.value("EventName").toString(), event->description());
        m_scheduler.advance(3 * 24 * 3600000);
        EXPECT_EQ(action->executions().size(), 1);
        m_scheduler.clear();
    }
    {
        SCOPED_TRACE(
            "a time table as condition lets another event's firings through in marked quarters only");
        startAt("2026-12-14T07:59:59");
        taskSettings.reset(new FakeSettings(QStringLiteral("schedulerhux.task2")));
        QSchedulerTask task(&app, taskSettings.get(), "task2");
        const QIfPtr<IfSettings> settings = subgroup("TimeTableCondition.001");
        QBitArray week(QSchedulerWeekSlots);
        week.setBit(32); // Monday 08:00-08:15
        settings->setValue("week", week);
        auto* condition = new QSchedulerTimeTableEvent(
            &app, &task, settings.get(), &m_scheduler, "TimeTableCondition.001");
        auto* input = new FakeSchedulerEvent("Input", "SchedulerInputEvent.001");
        auto* action = new FakeSchedulerAction("Action.001");
        ASSERT_TRUE(task.addEvent(input));
        ASSERT_TRUE(task.addCondition(condition));
        ASSERT_TRUE(task.addAction(action));
        task.setEnabled(true);
        QVector<bool> executed;
        for (const char* when : { "2026-12-14T07:59:59.500", "2026-12-14T08:00:00", "2026-12-14T08:14:59",
                 "2026-12-14T08:15:00", "2026-12-21T08:05:00" }) {
            runUntil(when);
            const int before = action->executions().size();
            task.eventFired(input, {});
            executed << (action->executions().size() > before);
        }
        EXPECT_EQ(executed, (QVector<bool> { false, true, true, false, true }));
        m_scheduler.clear();
    }
}
}
