#include "dvreventskit.h"
#include "qrecentdvreventslist.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

namespace {

constexpr qint64 Hour = 3600000;

class RecentListTest : public ::testing::Test
{
protected:
    EventsKit kit;
    qint64 now() const { return kit.clock.now; }
    std::unique_ptr<QRecentDvrEventsList> makeList()
    {
        return std::make_unique<QRecentDvrEventsList>(
            &kit.hux, EventsKit::eventsObject(), nullptr, kit.clock.function());
    }
    // Waits for the list's first load to end.
    void waitLoaded(QSignalSpy& initialized, int count = 1)
    {
        ASSERT_TRUE(waitUntil([&] { return initialized.count() >= count; })) << initialized.count();
    }
    static QList<qint64> ids(const QList<QDvrEvent>& events)
    {
        QList<qint64> out;
        for (const QDvrEvent& e : events)
            out << e.id;
        return out;
    }
};

TEST_F(RecentListTest, LoadsTheLastDayOncePerConnectionAndFollowsNotifications)
{
    kit.events->addEvent(makeEvent(7, "kols.a", 2, now() - Hour, 0));
    kit.events->addEvent(makeEvent(3, "kols.b", 1, now() - 2 * Hour, now() - Hour));
    kit.events->addEvent(makeEvent(1, "kols.a", 1, now() - 30 * Hour, now() - 29 * Hour));
    ASSERT_TRUE(kit.events->bind());
    auto list = makeList();
    QSignalSpy initialized(list.get(), &QRecentDvrEventsList::initialized);
    QSignalSpy added(list.get(), &QRecentDvrEventsList::newEvent);
    waitLoaded(initialized);
    EXPECT_EQ(kit.events->browses(), 1);
    const QDvrEventBrowseReq asked = kit.events->lastBrowse();
    EXPECT_EQ(asked.limit, 50);
    EXPECT_EQ(asked.source, -1);
    EXPECT_EQ(asked.time1, now() - 86400000);
    EXPECT_EQ(asked.time2, now());
    EXPECT_TRUE(asked.types.isEmpty() && asked.severities.isEmpty() && asked.objectIds.isEmpty());
    // The load merges without a signal per record; the old event lies outside the day.
    EXPECT_EQ(ids(list->events()), QList<qint64>({ 3, 7 }));
    EXPECT_EQ(added.count(), 0);

    ASSERT_TRUE(kit.events->postEvent(makeEvent(9, "kols.b", 3, now(), now())));
    ASSERT_TRUE(waitUntil([&] { return added.count() == 1; }));
    EXPECT_EQ(added.at(0).at(0).toLongLong(), 9);
    EXPECT_EQ(list->event(9).severity, 3);

    // Losing the object empties the list silently; regaining it loads once more and rebuilds.
    kit.events->observer.disconnect();
    ASSERT_TRUE(waitUntil([&] { return list->events().isEmpty(); }));
    EXPECT_EQ(initialized.count(), 1);
    ASSERT_TRUE(kit.events->bind());
    waitLoaded(initialized, 2);
    EXPECT_EQ(kit.events->browses(), 2);
    EXPECT_EQ(ids(list->events()), QList<qint64>({ 3, 7, 9 }));
    // One subscription only: a notification arrives once.
    added.clear();
    ASSERT_TRUE(kit.events->postEvent(makeEvent(11, "kols.b", 1, now(), now())));
    ASSERT_TRUE(waitUntil([&] { return added.count() >= 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(added.count(), 1);
}

TEST_F(RecentListTest, AFailedLoadStillSubscribesAndTellsTheViews)
{
    kit.events->addEvent(makeEvent(4, "kols.a", 1, now() - Hour, now()));
    kit.events->setFailure(5);
    ASSERT_TRUE(kit.events->bind());
    auto list = makeList();
    QSignalSpy initialized(list.get(), &QRecentDvrEventsList::initialized);
    QSignalSpy added(list.get(), &QRecentDvrEventsList::newEvent);
    waitLoaded(initialized);
    EXPECT_TRUE(list->events().isEmpty());
    ASSERT_TRUE(kit.events->postEvent(makeEvent(5, "kols.a", 1, now(), now())));
    ASSERT_TRUE(waitUntil([&] { return added.count() == 1; }));
    EXPECT_EQ(ids(list->events()), QList<qint64>({ 5 }));
}

TEST_F(RecentListTest, NotificationEdgeCases)
{
    kit.hux.cmdLineTable.values.insert("dvrEvents.recentListSize", 4);
    kit.events->addEvent(makeEvent(20, "kols.a", 1, now() - 3 * Hour, 0, "ongoing a"));
    kit.events->addEvent(makeEvent(30, "kols.b", 1, now() - 2 * Hour, 0, "ongoing b"));
    kit.events->addEvent(makeEvent(40, "kols.a", 1, now() - Hour, now() - Hour / 2, "finished a"));
    ASSERT_TRUE(kit.events->bind());
    auto list = makeList();
    QSignalSpy initialized(list.get(), &QRecentDvrEventsList::initialized);
    waitLoaded(initialized);
    ASSERT_EQ(list->limit(), 4);
    QSignalSpy added(list.get(), &QRecentDvrEventsList::newEvent);
    QSignalSpy finished(list.get(), &QRecentDvrEventsList::eventFinished);
    auto post = [&](const QDvrEvent& e) {
        const int before = added.count() + finished.count();
        ASSERT_TRUE(kit.events->postEvent(e));
        ASSERT_TRUE(waitUntil([&] { return added.count() + finished.count() > before; }));
    };

    // An end notification for an unknown id is a new record.
    post(makeEvent(25, "kols.b", 1, 0, now(), "end of unknown"));
    EXPECT_EQ(added.takeFirst().at(0).toLongLong(), 25);
    EXPECT_EQ(ids(list->events()), QList<qint64>({ 20, 25, 30, 40 }));

    // "System running" of kols.a ends kols.a's ongoing event at the later of its times, then is added;
    // at the limit the smallest id goes.
    QDvrEvent running = makeEvent(50, "kols.a", 1, now(), now() + 5, "System running", 11);
    const int before = added.count();
    ASSERT_TRUE(kit.events->postEvent(running));
    ASSERT_TRUE(waitUntil([&] { return added.count() > before; }));
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.takeFirst().at(0).toLongLong(), 20);
    EXPECT_EQ(added.takeFirst().at(0).toLongLong(), 50);
    EXPECT_EQ(ids(list->events()), QList<qint64>({ 25, 30, 40, 50 }));
    EXPECT_EQ(list->event(30).time2, 0) << "another server's event goes on";
    EXPECT_EQ(list->event(20).id, 0) << "dropped at the limit";

    // A new smallest id is removed at once, and still announced.
    post(makeEvent(2, "kols.b", 1, now(), now()));
    EXPECT_EQ(added.takeFirst().at(0).toLongLong(), 2);
    const QDvrEvent cleared = list->event(2);
    EXPECT_EQ(cleared.id, 0);
    EXPECT_EQ(cleared.source, -1);
    EXPECT_TRUE(cleared.dvrId.isEmpty());

    // A replacement is a new event, not a finish; an end with begin 0 of a held one is a finish.
    post(makeEvent(30, "kols.b", 2, now() - 2 * Hour, 0, "replaced b"));
    EXPECT_EQ(added.takeFirst().at(0).toLongLong(), 30);
    EXPECT_EQ(list->event(30).message, "replaced b");
    QDvrEvent end = makeEvent(30, "other", 0, 0, now() + 9, "ignored");
    end.localTime2 = 77;
    post(end);
    EXPECT_EQ(finished.takeFirst().at(0).toLongLong(), 30);
    EXPECT_EQ(list->event(30).time2, now() + 9);
    EXPECT_EQ(list->event(30).localTime2, 77);
    EXPECT_EQ(list->event(30).message, "replaced b");
    EXPECT_EQ(list->event(30).dvrId, "kols.b");
}

TEST_F(RecentListTest, AnInitialLoadAboveTheLimitIsKeptWholeAndTrimmedOneByOne)
{
    kit.hux.cmdLineTable.values.insert("dvrEvents.recentListSize", 2);
    kit.hux.cmdLineTable.values.insert("dvrEvents.recentListSizeInit", 5);
    for (int i = 1; i <= 5; ++i)
        kit.events->addEvent(makeEvent(i, "kols.a", 1, now() - Hour, now()));
    ASSERT_TRUE(kit.events->bind());
    auto list = makeList();
    QSignalSpy initialized(list.get(), &QRecentDvrEventsList::initialized);
    waitLoaded(initialized);
    EXPECT_EQ(kit.events->lastBrowse().limit, 5);
    EXPECT_EQ(list->events().size(), 5);
    QSignalSpy added(list.get(), &QRecentDvrEventsList::newEvent);
    ASSERT_TRUE(kit.events->postEvent(makeEvent(6, "kols.a", 1, now(), now())));
    ASSERT_TRUE(waitUntil([&] { return added.count() == 1; }));
    EXPECT_EQ(ids(list->events()), QList<qint64>({ 2, 3, 4, 5, 6 }));
}

TEST_F(RecentListTest, SizesOutsideTheRangeTakeTheDefaultsWithAWarning)
{
    const struct
    {
        QVariant size;
        QVariant init;
        int limit;
        int asked;
        bool warned;
    } cases[] = {
        { 0, 0, 500, 50, true },
        { -3, 100001, 500, 50, true },
        { "many", "", 500, 50, true },
        { 1, 100000, 1, 100000, false },
        { QVariant(), QVariant(), 500, 50, false },
    };
    ASSERT_TRUE(kit.events->bind());
    for (const auto& c : cases) {
        kit.hux.cmdLineTable.values.clear();
        kit.hux.logLines.lines.clear();
        if (c.size.isValid())
            kit.hux.cmdLineTable.values.insert("dvrEvents.recentListSize", c.size);
        if (c.init.isValid())
            kit.hux.cmdLineTable.values.insert("dvrEvents.recentListSizeInit", c.init);
        auto list = makeList();
        QSignalSpy initialized(list.get(), &QRecentDvrEventsList::initialized);
        waitLoaded(initialized);
        EXPECT_EQ(list->limit(), c.limit) << c.size.toString().toStdString();
        EXPECT_EQ(kit.events->lastBrowse().limit, c.asked) << c.init.toString().toStdString();
        EXPECT_EQ(!kit.hux.logLines.lines.isEmpty(), c.warned)
            << kit.hux.logLines.lines.join("|").toStdString();
    }
}

TEST_F(RecentListTest, WithoutAnObjectNameTheListIsInert)
{
    ASSERT_TRUE(kit.events->bind());
    QRecentDvrEventsList list(&kit.hux, QString(), nullptr, kit.clock.function());
    QSignalSpy initialized(&list, &QRecentDvrEventsList::initialized);
    ASSERT_TRUE(kit.events->postEvent(makeEvent(1, "kols.a", 1, now(), now())));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(initialized.count(), 0);
    EXPECT_EQ(kit.events->browses(), 0);
    EXPECT_TRUE(list.events().isEmpty());
}

} // namespace
