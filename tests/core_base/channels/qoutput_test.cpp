#include "channels/qoutput.h"

#include "fakeuser.h"
#include "general/qiomessages.h"
#include "iochanneltesting.h"
#include "qmsgorigin.h"
#include "texts/qparamstring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace iotest;

namespace {

const QString kOutput = QStringLiteral("output..live..0..hux..1");
const QString kOn = QStringLiteral(R"(OutputNotify {"changed":true,"state":true} @hux/output/1)");
const QString kOff = QStringLiteral(R"(OutputNotify {"changed":true,"state":false} @hux/output/1)");

QString nameOf(IfMsgBase* message)
{
    IfParamString* name = nullptr;
    if (!message || !message->object()
        || !message->object()->queryInterface(IfParamString::IID, reinterpret_cast<void**>(&name)))
        return QString();
    const QIfPtr<IfParamString> held = QIfPtr<IfParamString>::adopt(name);
    return name->value();
}

class OutputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bench.registerType<QOutput>("output");
        output = bench.object<QOutput, IfOutput>(kOutput);
        ASSERT_TRUE(output);
    }

    Bench bench;
    QIfPtr<QOutput> output;
};

struct Step
{
    std::function<QString(QOutput&, Bench&)> act;
};

Step report(bool on)
{
    return { [on](QOutput& output, Bench&) {
        return output.setOutputState(on) ? QStringLiteral("changed") : QStringLiteral("same");
    } };
}

Step postNotify(bool on)
{
    return { [on](QOutput& output, Bench& bench) {
        const QIfPtr<IfOutputNotify> notify = bench.make<IfOutputNotify>();
        notify->data().state = on;
        return output.post(notify.get()) ? QStringLiteral("delivered") : QString();
    } };
}

TEST_F(OutputTest, SequencesOfReportsGiveOneNotificationPerChange)
{
    struct Case
    {
        const char* name;
        QList<Step> steps;
        QStringList answers;
        QStringList events;
        bool state;
    };
    const QList<Case> cases {
        { "on twice", { report(true), report(true) }, { "changed", "same" }, { kOn, "state" }, true },
        { "off on a new output", { report(false) }, { "same" }, {}, false },
        { "on, off, on", { report(true), report(false), report(true) }, { "changed", "changed", "changed" },
            { kOn, "state", kOff, "state", kOn, "state" }, true },
        { "provider posts on twice then off", { postNotify(true), postNotify(true), postNotify(false) },
            { "", "", "" }, { kOn, "state", kOff, "state" }, false },
    };
    for (const Road road : { Road::SameThread, Road::ProviderThread }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(roadName(road), c.name).toStdString());
            const QIfPtr<QOutput> fresh(new QOutput(&bench.app, kOutput));
            EventSequence events;
            events.watch(fresh->messageNotify(), QString(), describePublished);
            events.watch(fresh->outputStateNotify(), QStringLiteral("state"));
            QStringList answers;
            for (const Step& step : c.steps)
                bench.report(road, [&] { answers << step.act(*fresh, bench); });
            EXPECT_EQ(answers, c.answers);
            EXPECT_EQ(events.events(), c.events);
            EXPECT_EQ(fresh->outputState(), c.state);
        }
    }
}

TEST_F(OutputTest, SwitchingGoesToTheProviderAndTheStateFollowsItsReport)
{
    // Without a provider the command has finished at once.
    const QIfPtr<IfCmd> unbound = output->setOutput(true);
    ASSERT_TRUE(unbound);
    EXPECT_EQ(unbound->state(), int(IfCmdBase::NoObject));
    EXPECT_FALSE(output->outputState());

    FakeIoProvider provider(&bench.providerQueue, QStringLiteral("hux"));
    ASSERT_TRUE(provider.bind(&bench.registry, kOutput));
    bench.mainThread.runPending();
    ASSERT_TRUE(bench.providerQueue.waitIdle());
    ASSERT_EQ(provider.received(), QStringList { "OutputGetState" });
    EXPECT_TRUE(provider.receivedOf<IfOutputGetState>().first()->req().notify);
    provider.clear();

    provider.setAnswer(IfCmdBase::Success);
    const QIfPtr<IfCmd> command = output->setOutput(true);
    ASSERT_TRUE(command);
    ASSERT_TRUE(bench.providerQueue.waitIdle());
    const QList<QIfPtr<IfSetOutput>> switched = provider.receivedOf<IfSetOutput>();
    ASSERT_EQ(switched.size(), 1);
    EXPECT_TRUE(switched.first()->req().on);
    EXPECT_EQ(nameOf(switched.first().get()), kOutput);
    EXPECT_EQ(command->state(), int(IfCmdBase::Success));
    EXPECT_FALSE(output->outputState());
    bench.report(Road::ProviderThread, [&] { output->setOutputState(true); });
    EXPECT_TRUE(output->outputState());
}

TEST_F(OutputTest, StateQueriesAreAnsweredFromMemoryForThoseWhoMaySeeTheOutput)
{
    FakeIoProvider provider(&bench.providerQueue, QStringLiteral("hux"));
    ASSERT_TRUE(provider.bind(&bench.registry, kOutput));
    bench.mainThread.clear();
    output->setOutputState(true);
    const QIfPtr<FakeUser> stranger(new FakeUser(QStringLiteral("stranger")));
    const QIfPtr<FakeUser> guard(new FakeUser(QStringLiteral("guard")));
    guard->grant(QStringLiteral("hux"), QStringLiteral("output"), 1);
    struct Case
    {
        const char* name;
        FakeUser* user; // null: a local sender
        int status;
        QStringList published;
    };
    const QString repeated = QStringLiteral(R"(OutputNotify {"changed":false,"state":true} @hux/output/1)");
    for (const Case& c : { Case { "local", nullptr, IfCmdBase::Success, { repeated } },
             Case { "peer with the right", guard.get(), IfCmdBase::Success, { repeated } },
             Case { "peer without it", stranger.get(), IfCmdBase::PermissionDenied, {} } }) {
        SCOPED_TRACE(c.name);
        EventSequence events;
        events.watch(output->messageNotify(), QString(), describePublished);
        const QIfPtr<IfOutputGetState> query = bench.make<IfOutputGetState>();
        query->req().notify = true;
        if (c.user) {
            QPeerUser peer;
            ASSERT_TRUE(QPeerUser::make(c.user, &peer));
            ASSERT_TRUE(qStampFromPeer(query.get(), peer, QStringLiteral("10.0.0.9")));
        }
        output->send(query.get());
        EXPECT_EQ(query->state(), c.status);
        EXPECT_EQ(query->res().state, c.status == IfCmdBase::Success);
        EXPECT_EQ(events.events(), c.published);
    }
    ASSERT_TRUE(bench.providerQueue.waitIdle());
    EXPECT_TRUE(provider.received().isEmpty());
}

// The provider writes the state on its thread while consumers read it on theirs (an unguarded read
// is what the thread sanitizer reports here).
TEST_F(OutputTest, TheStateIsReadSafelyWhileTheProviderChangesIt)
{
    RecordingConnection changes(output->outputStateNotify());
    std::atomic<bool> stop { false };
    std::thread provider([&] {
        for (int i = 0; i < 2000; ++i)
            output->setOutputState(i % 2 == 0);
        stop.store(true);
    });
    int seenOn = 0;
    while (!stop.load())
        seenOn += output->outputState() ? 1 : 0;
    provider.join();
    EXPECT_FALSE(output->outputState());
    EXPECT_EQ(changes->count(), 2000);
    (void)seenOn;
}

TEST_F(OutputTest, WithoutAMessageRegistryNothingIsSentOrPublished)
{
    FakeApp bare;
    const QIfPtr<QOutput> lone(new QOutput(&bare, kOutput));
    RecordingConnection published(lone->messageNotify());
    EXPECT_FALSE(lone->setOutput(true));
    EXPECT_TRUE(lone->setOutputState(true));
    EXPECT_EQ(published->count(), 0);
    EXPECT_TRUE(lone->outputState());
}

} // namespace
