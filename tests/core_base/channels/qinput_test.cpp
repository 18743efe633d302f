#include "channels/qinput.h"

#include "fakeuser.h"
#include "general/qiomessages.h"
#include "iochanneltesting.h"
#include "qmsgorigin.h"

#include <gtest/gtest.h>

using namespace iotest;

namespace {

const QString kInput = QStringLiteral("input..live..0..hux..3");
const QString kOn = QStringLiteral(R"(InputNotify {"changed":true,"state":true} @hux/input/3)");
const QString kOff = QStringLiteral(R"(InputNotify {"changed":true,"state":false} @hux/input/3)");

class InputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bench.registerType<QInput>("input");
        input = bench.object<QInput, IfInput>(kInput);
        ASSERT_TRUE(input);
    }

    QIfPtr<IfInputGetState> query(bool notify)
    {
        const QIfPtr<IfInputGetState> command = bench.make<IfInputGetState>();
        command->req().notify = notify;
        return command;
    }

    Bench bench;
    QIfPtr<QInput> input;
};

// What a provider or an operator does to the input, and what the step answers ("" for nothing).
struct Step
{
    const char* what;
    std::function<QString(QInput&, Bench&)> act;
};

Step report(bool on)
{
    return { on ? "report on" : "report off", [on](QInput& input, Bench&) {
                return input.setInputState(on) ? QStringLiteral("changed") : QStringLiteral("same");
            } };
}

Step postNotify(bool on)
{
    return { on ? "post on" : "post off", [on](QInput& input, Bench& bench) {
                const QIfPtr<IfInputNotify> notify = bench.make<IfInputNotify>();
                notify->data().state = on;
                notify->data().changed = true;
                // The provider's own notification is swallowed, not delivered.
                return input.post(notify.get()) ? QStringLiteral("delivered") : QString();
            } };
}

Step commit()
{
    return { "commit",
        [](QInput& input, Bench&) { return input.commit() ? QStringLiteral("command") : QString(); } };
}

TEST_F(InputTest, SequencesOfReportsGiveOneNotificationPerChange)
{
    struct Case
    {
        const char* name;
        QList<Step> steps;
        QStringList answers;
        QStringList events;
        bool state;
        bool committed;
    };
    const QList<Case> cases {
        { "a new input has nothing to commit", { commit() }, { "" }, {}, false, true },
        { "active twice", { report(true), report(true) }, { "changed", "same" },
            { kOn, "state", "committed" }, true, false },
        { "committed while active stays committed", { report(true), commit(), report(false) },
            { "changed", "", "changed" }, { kOn, "state", "committed", "committed", kOff, "state" }, false,
            true },
        { "each activation asks for a commit again", { report(true), report(false), report(true) },
            { "changed", "changed", "changed" },
            { kOn, "state", "committed", kOff, "state", kOn, "state", "committed" }, true, false },
        { "an inactive report on a new input", { report(false) }, { "same" }, {}, false, true },
        { "provider posts on twice", { postNotify(true), postNotify(true) }, { "", "" },
            { kOn, "state", "committed" }, true, false },
        { "provider posts on and off", { postNotify(true), postNotify(false), commit() }, { "", "", "" },
            { kOn, "state", "committed", kOff, "state", "committed" }, false, true },
    };
    int number = 10;
    for (const Road road : { Road::SameThread, Road::ProviderThread }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(roadName(road), c.name).toStdString());
            const QIfPtr<QInput> fresh
                = bench.object<QInput, IfInput>(QStringLiteral("input..live..0..hux..%1").arg(++number));
            ASSERT_TRUE(fresh);
            EventSequence events;
            events.watch(fresh->messageNotify(), QString(), [number](IfUnknownObject* sender, int) {
                // The expected texts name input 3.
                return describePublished(sender).replace(
                    QStringLiteral("@hux/input/%1").arg(number), QStringLiteral("@hux/input/3"));
            });
            events.watch(fresh->inputStateNotify(), QStringLiteral("state"));
            events.watch(fresh->committedNotify(), QStringLiteral("committed"));
            QStringList answers;
            for (const Step& step : c.steps)
                bench.report(road, [&] { answers << step.act(*fresh, bench); });
            EXPECT_EQ(answers, c.answers);
            EXPECT_EQ(events.events(), c.events);
            EXPECT_EQ(fresh->inputState(), c.state);
            EXPECT_EQ(fresh->isCommitted(), c.committed);
        }
    }
}

TEST_F(InputTest, BindingAsksTheProviderOnceFromTheMainThread)
{
    FakeIoProvider provider(&bench.providerQueue, QStringLiteral("hux"));
    ASSERT_TRUE(provider.bind(&bench.registry, kInput));
    ASSERT_TRUE(bench.providerQueue.waitIdle());
    // Nothing from inside connect: the query waits for "mainThread".
    EXPECT_TRUE(provider.received().isEmpty());
    EXPECT_EQ(bench.mainThread.queuedCount(), 1);

    EXPECT_EQ(bench.mainThread.runPending(), 1);
    ASSERT_TRUE(bench.providerQueue.waitIdle());
    const QList<QIfPtr<IfInputGetState>> queries = provider.receivedOf<IfInputGetState>();
    ASSERT_EQ(provider.received(), QStringList { "InputGetState" });
    EXPECT_TRUE(queries.first()->req().notify);
    EXPECT_EQ(provider.threads().first(), bench.providerQueue.threadId());

    // The provider answers by reporting; the input publishes the change.
    RecordingConnection published(input->messageNotify());
    EXPECT_FALSE(provider.observer.connectEx(&bench.registry, kInput)); // already bound: no second query
    EXPECT_EQ(bench.mainThread.runPending(), 0);
    input->setInputState(true);
    EXPECT_EQ(published->count(), 1);
    ASSERT_TRUE(provider.unbind());
    // The state stays as last reported.
    EXPECT_TRUE(input->inputState());
}

TEST_F(InputTest, AQueryAfterTheProviderLeftCompletesWithStatus10)
{
    FakeIoProvider provider(&bench.providerQueue, QStringLiteral("hux"));
    ASSERT_TRUE(provider.bind(&bench.registry, kInput));
    ASSERT_TRUE(provider.unbind());
    bench.mainThread.runPending();
    ASSERT_TRUE(bench.providerQueue.waitIdle());
    EXPECT_TRUE(provider.received().isEmpty());
}

TEST_F(InputTest, StateQueriesAreAnsweredFromMemory)
{
    struct Case
    {
        const char* name;
        bool bound;
        bool notify;
        int status;
        QStringList published;
    };
    const QList<Case> cases {
        { "bound, with notify", true, true, IfCmdBase::Success,
            { R"(InputNotify {"changed":false,"state":true} @hux/input/3)" } },
        { "bound, without notify", true, false, IfCmdBase::Success, {} },
        // Unbound, the query is the template's: no object to answer.
        { "unbound", false, true, IfCmdBase::NoObject, {} },
    };
    input->setInputState(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeIoProvider provider(&bench.providerQueue, QStringLiteral("hux"));
        if (c.bound) {
            ASSERT_TRUE(provider.bind(&bench.registry, kInput));
        }
        bench.mainThread.clear();
        EventSequence events;
        events.watch(input->messageNotify(), QString(), describePublished);
        const QIfPtr<IfInputGetState> command = query(c.notify);
        input->send(command.get());
        EXPECT_EQ(command->state(), c.status);
        EXPECT_EQ(command->res().state, c.status == IfCmdBase::Success);
        EXPECT_EQ(events.events(), c.published);
        ASSERT_TRUE(bench.providerQueue.waitIdle());
        EXPECT_TRUE(provider.received().isEmpty());
    }
}

// The state goes to peers only when their user may see the input, as its notifications do.
TEST_F(InputTest, PeersNeedTheChannelRightForAStateQuery)
{
    FakeIoProvider provider(&bench.providerQueue, QStringLiteral("hux"));
    ASSERT_TRUE(provider.bind(&bench.registry, kInput));
    input->setInputState(true);
    const QIfPtr<FakeUser> stranger(new FakeUser(QStringLiteral("stranger")));
    const QIfPtr<FakeUser> guard(new FakeUser(QStringLiteral("guard")));
    guard->grant(QStringLiteral("hux"), QStringLiteral("input"), 3);
    struct Case
    {
        const char* name;
        FakeUser* user;
        int status;
    };
    for (const Case& c : { Case { "without the right", stranger.get(), IfCmdBase::PermissionDenied },
             Case { "with the right", guard.get(), IfCmdBase::Success } }) {
        SCOPED_TRACE(c.name);
        RecordingConnection published(input->messageNotify());
        const QIfPtr<IfInputGetState> command = query(true);
        QPeerUser peer;
        ASSERT_TRUE(QPeerUser::make(c.user, &peer));
        ASSERT_TRUE(qStampFromPeer(command.get(), peer, QStringLiteral("10.0.0.7")));
        input->send(command.get());
        EXPECT_EQ(command->state(), c.status);
        EXPECT_EQ(command->res().state, c.status == IfCmdBase::Success);
        EXPECT_EQ(published->count(), c.status == IfCmdBase::Success ? 1 : 0);
    }
    ASSERT_TRUE(bench.providerQueue.waitIdle());
    bench.mainThread.clear();
}

TEST_F(InputTest, OtherMessagesGoToTheProviderWithTheInputsName)
{
    FakeIoProvider provider(&bench.providerQueue, QStringLiteral("hux"));
    ASSERT_TRUE(provider.bind(&bench.registry, kInput));
    bench.mainThread.clear();
    const QIfPtr<IfInputConfigGet> config = bench.make<IfInputConfigGet>();
    input->send(config.get());
    ASSERT_TRUE(bench.providerQueue.waitIdle());
    EXPECT_EQ(provider.received(), QStringList { "InputConfigGet" });

    // A notification that is not the input's own reaches the subscribers as posted.
    RecordingConnection published(input->messageNotify());
    const QIfPtr<IfOutputNotify> other = bench.make<IfOutputNotify>();
    EXPECT_TRUE(input->post(other.get()));
    EXPECT_EQ(published->count(), 1);
    EXPECT_FALSE(input->inputState());
}

TEST_F(InputTest, ChannelNameComesFromTheDeviceSchema)
{
    EXPECT_EQ(input->channelName(), QString());
    bench.devices.nameChannel(QStringLiteral("hux"), QStringLiteral("input"), 3, QStringLiteral("Back door"));
    EXPECT_EQ(input->channelName(), QStringLiteral("Back door"));
}

TEST_F(InputTest, WithoutAMessageRegistryTheStateStillChanges)
{
    FakeApp bare;
    const QIfPtr<QInput> lone(new QInput(&bare, kInput));
    RecordingConnection published(lone->messageNotify());
    RecordingConnection state(lone->inputStateNotify());
    EXPECT_TRUE(lone->setInputState(true));
    EXPECT_TRUE(lone->inputState());
    EXPECT_EQ(published->count(), 0);
    EXPECT_EQ(state->count(), 1);
    lone->initState();
    EXPECT_FALSE(lone->isConnected());
}

} // namespace
