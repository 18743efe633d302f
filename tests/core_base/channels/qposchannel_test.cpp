#include "channels/qposchannel.h"

#include "iochanneltesting.h"
#include "pos/qposmessages.h"
#include "texts/qparamstring.h"

#include <gtest/gtest.h>

using namespace iotest;

namespace {

const QString kPos = QStringLiteral("pos..live..0..hux..2");

class PosChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bench.registerType<QPosChannel>("pos");
        pos = bench.object<QPosChannel, IfPosChannel>(kPos);
        ASSERT_TRUE(pos);
    }

    // An event of the group, numbered so that each entry can be told apart.
    QIfPtr<IfPosEventNotify> event(qint64 group, qint64 id)
    {
        const QIfPtr<IfPosEventNotify> notify = bench.make<IfPosEventNotify>();
        notify->data().event.groupId = group;
        notify->data().event.id = id;
        notify->data().event.name = QStringLiteral("line %1").arg(id);
        notify->data().lprCamera = 3;
        return notify;
    }
    // The recorded events as "<group>:<id>".
    QStringList recorded() const
    {
        QStringList out;
        for (const QPosEventNotifyData& entry : pos->events())
            out << QStringLiteral("%1:%2").arg(entry.event.groupId).arg(entry.event.id);
        return out;
    }

    Bench bench;
    QIfPtr<QPosChannel> pos;
};

// Group letters A, B, C, D are the group numbers 1 to 4; every posted event has its own number.
TEST_F(PosChannelTest, KeepsThePreviousAndTheCurrentGroup)
{
    struct Case
    {
        const char* name;
        QList<qint64> groups;
        QStringList expected;
    };
    const QList<Case> cases {
        { "first event", { 1 }, { "1:1" } },
        { "one group then another", { 1, 1, 2 }, { "1:1", "1:2", "2:3" } },
        { "a third group drops the first", { 1, 1, 2, 3 }, { "2:3", "3:4" } },
        { "the current group grows", { 1, 1, 2, 3, 3 }, { "2:3", "3:4", "3:5" } },
        { "then a fourth group", { 1, 1, 2, 3, 3, 4 }, { "3:4", "3:5", "4:6" } },
        // Only the last entry's group stays before the new one.
        { "a group coming back after another", { 1, 2, 1, 3 }, { "1:3", "3:4" } },
        { "events without a group share one", { -1, -1, 5 }, { "-1:1", "-1:2", "5:3" } },
    };
    int terminal = 100;
    for (const Road road : { Road::SameThread, Road::ProviderThread }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(roadName(road), c.name).toStdString());
            const QIfPtr<QPosChannel> fresh = bench.object<QPosChannel, IfPosChannel>(
                QStringLiteral("pos..live..0..hux..%1").arg(++terminal));
            ASSERT_TRUE(fresh);
            EventSequence published;
            published.watch(fresh->messageNotify(), QString(), [](IfUnknownObject* sender, int) {
                IfPosEventNotify* notify = nullptr;
                if (!sender
                    || !sender->queryInterface(IfPosEventNotify::IID, reinterpret_cast<void**>(&notify)))
                    return QStringLiteral("other");
                const QIfPtr<IfPosEventNotify> held = QIfPtr<IfPosEventNotify>::adopt(notify);
                return QStringLiteral("%1:%2").arg(notify->data().event.groupId).arg(notify->data().event.id);
            });
            QStringList posted;
            qint64 id = 0;
            for (const qint64 group : c.groups) {
                const QIfPtr<IfPosEventNotify> notify = event(group, ++id);
                posted << QStringLiteral("%1:%2").arg(group).arg(id);
                bench.report(road, [&] { EXPECT_TRUE(fresh->post(notify.get())); });
            }
            // Every event reaches the subscribers, in order, whatever the list keeps.
            EXPECT_EQ(published.events(), posted);
            QStringList kept;
            for (const QPosEventNotifyData& entry : fresh->events())
                kept << QStringLiteral("%1:%2").arg(entry.event.groupId).arg(entry.event.id);
            EXPECT_EQ(kept, c.expected);
        }
    }
}

TEST_F(PosChannelTest, RecordsAnIndependentCopyOfThePostedData)
{
    const QIfPtr<IfPosEventNotify> first = event(7, 1);
    first->data().event.totalPrice = 12500;
    first->data().event.data[2] = QStringLiteral("extra");
    ASSERT_TRUE(pos->post(first.get()));
    const QList<QPosEventNotifyData> snapshot = pos->events();
    ASSERT_EQ(snapshot.size(), 1);
    EXPECT_EQ(toJson(snapshot.first()), toJson(first->data()));

    // Neither a later change of the posted message nor later events change what was handed out.
    first->data().event.name = QStringLiteral("changed");
    ASSERT_TRUE(pos->post(event(8, 2).get()));
    ASSERT_TRUE(pos->post(event(9, 3).get()));
    EXPECT_EQ(snapshot.first().event.name, QStringLiteral("line 1"));
    EXPECT_EQ(snapshot.size(), 1);
    EXPECT_EQ(recorded(), (QStringList { "8:2", "9:3" }));
}

TEST_F(PosChannelTest, OtherMessagesPassUnrecordedAndWithoutTheChannelName)
{
    RecordingConnection published(pos->messageNotify());
    const QIfPtr<IfPosMetaMsg> meta = bench.make<IfPosMetaMsg>();
    ASSERT_TRUE(meta);
    EXPECT_TRUE(pos->post(meta.get()));
    EXPECT_FALSE(pos->post(nullptr));
    ASSERT_EQ(published->count(), 1);
    EXPECT_EQ(published->calls().first().sender.get(), static_cast<IfUnknownObject*>(meta.get()));
    EXPECT_EQ(meta->object(), nullptr);
    IfMsgFilter* filter = nullptr;
    EXPECT_FALSE(meta->filter(&filter));
    EXPECT_TRUE(pos->events().isEmpty());
}

TEST_F(PosChannelTest, EventsCarryTheChannelFilterNotItsName)
{
    const QIfPtr<IfPosEventNotify> plain = event(1, 1);
    ASSERT_TRUE(pos->post(plain.get()));
    EXPECT_EQ(filterOf(plain.get()), QStringLiteral("hux/pos/2"));
    EXPECT_EQ(plain->object(), nullptr);

    // A filter the provider chose is kept.
    const QIfPtr<IfPosEventNotify> own = event(1, 2);
    own->setFilter(
        QIfPtr<QMsgFilter>(new QMsgFilter(QStringLiteral("pos..live..0..hux..2"), "pos.receipts")).get());
    ASSERT_TRUE(pos->post(own.get()));
    IfMsgFilter* kept = nullptr;
    ASSERT_TRUE(own->filter(&kept));
    const QIfPtr<IfMsgFilter> held = QIfPtr<IfMsgFilter>::adopt(kept);
    EXPECT_EQ(dynamic_cast<QMsgFilter*>(kept)->right(), QStringLiteral("pos.receipts"));
}

TEST_F(PosChannelTest, EventsAreRecordedAndDeliveredWithoutAProvider)
{
    RecordingConnection published(pos->messageNotify());
    EXPECT_FALSE(pos->isConnected());
    ASSERT_TRUE(pos->post(event(4, 1).get()));
    EXPECT_EQ(published->count(), 1);
    EXPECT_EQ(recorded(), (QStringList { "4:1" }));

    // Binding and unbinding leave the list as it is.
    FakeIoProvider provider(&bench.providerQueue, QStringLiteral("hux"));
    ASSERT_TRUE(provider.bind(&bench.registry, kPos));
    ASSERT_TRUE(provider.unbind());
    EXPECT_EQ(recorded(), (QStringList { "4:1" }));
}

// The list is bounded: the oldest whole groups go first; only a single group larger than the bound
// loses its oldest events.
TEST_F(PosChannelTest, TheEventListIsBounded)
{
    struct Case
    {
        const char* name;
        int limit;
        QList<qint64> groups;
        QStringList expected;
    };
    const QList<Case> cases {
        { "a long receipt loses its oldest lines", 3, { 1, 1, 1, 1, 1 }, { "1:3", "1:4", "1:5" } },
        { "the previous group goes before the current loses lines", 3, { 1, 1, 2, 2 }, { "2:3", "2:4" } },
        { "both groups fit", 4, { 1, 1, 2, 2 }, { "1:1", "1:2", "2:3", "2:4" } },
        { "a cut receipt goes whole when the next one needs room", 3, { 1, 1, 1, 1, 2, 2, 2, 2 },
            { "2:6", "2:7", "2:8" } },
        { "the previous group goes whole, not line by line", 2, { 1, 1, 1, 2 }, { "2:4" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QIfPtr<QPosChannel> fresh = bench.object<QPosChannel, IfPosChannel>(
            QStringLiteral("pos..live..0..bounded..%1").arg(&c - &cases[0]));
        fresh->setEventLimit(c.limit);
        qint64 id = 0;
        for (const qint64 group : c.groups)
            ASSERT_TRUE(fresh->post(event(group, ++id).get()));
        QStringList kept;
        for (const QPosEventNotifyData& entry : fresh->events())
            kept << QStringLiteral("%1:%2").arg(entry.event.groupId).arg(entry.event.id);
        EXPECT_EQ(kept, c.expected);
    }
}

TEST_F(PosChannelTest, TheDefaultBoundIsTenThousandEvents)
{
    EXPECT_EQ(pos->eventLimit(), 10000);
    pos->setEventLimit(0);
    EXPECT_EQ(pos->eventLimit(), 1);
    pos->setEventLimit(QPosChannel::DefaultEventLimit);
    const QIfPtr<IfPosEventNotify> line = event(1, 0);
    for (int i = 1; i <= 10005; ++i) {
        line->data().event.id = i;
        ASSERT_TRUE(pos->post(line.get()));
    }
    const QList<QPosEventNotifyData> kept = pos->events();
    ASSERT_EQ(kept.size(), 10000);
    EXPECT_EQ(kept.first().event.id, 6);
    EXPECT_EQ(kept.last().event.id, 10005);
}

} // namespace
