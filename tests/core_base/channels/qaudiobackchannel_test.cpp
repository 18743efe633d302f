#include "channels/qaudiobackchannel.h"

#include "assertcapture.h"
#include "channeltesting.h"
#include "fakeaudiobackmixer.h"
#include "fakeaudioframe.h"
#include "fakeclockscheduler.h"
#include "fakeuser.h"
#include "general/qchannelstatemessages.h"
#include "general/qgeneralmessages.h"
#include "objects/qiomanager.h"
#include "qmsgorigin.h"
#include "objects/qobjectfactory.h"

#include <gtest/gtest.h>

#include <QtCore/QStringList>

#include <thread>

namespace {

const QString kName = QStringLiteral("audioback..live..0..cam1..2");

// The device side: records what reaches it.
class Provider : public IfObjectProxyObserver
{
public:
    void deliver(IfMsgBase* message) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_names << QString::fromLatin1(message ? message->name() : "");
    }
    bool connectEx(IfObjectManager*, const QString&) override { return false; }
    bool disconnect() override { return false; }
    bool connect(IfObjectProxyService*) override { return false; }
    QStringList names() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_names;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_names;
};

// Who sends: in-process (no user, no address), or a peer with a user and its address.
struct Sender
{
    QString user; // empty: in-process
    QString address;
};

class AudioBackChannelTest : public ::testing::Test
{
protected:
    AudioBackChannelTest()
        : factory([this] { return clock.now(); })
        , app(&factory)
    {
    }

    void SetUp() override
    {
        registerGeneralMessages(&messages);
        messages.init(&app);
        app.setIoManager(&messages);
        app.setMainThread(&clock);
        QIfPtr<IfObjectFactory> maker(new QObjectFactory<QAudioBackChannel>(&app));
        IfUnknownObject* made = nullptr;
        ASSERT_TRUE(maker->create(kName, &made));
        channel = QIfPtr<QAudioBackChannel>::adopt(
            static_cast<QAudioBackChannel*>(static_cast<IfAudioBackChannel*>(made)));
        ASSERT_EQ(channel->refCount(), 1);
        alice->grant("cam1", "audioback", 2);
        bob->grant("cam1", "audioback", -1);
        carol->grant("cam1", "audioback", 3);
    }
    void TearDown() override
    {
        channel->disconnect();
        clock.clear();
        channel.reset();
        messages.exit();
    }

    void bindAndMix()
    {
        ASSERT_TRUE(channel->connect(&provider));
        channel->setMixing(true);
        ASSERT_TRUE(channel->isMixing());
    }

    FakeUser* userNamed(const QString& name)
    {
        if (name == "alice")
            return alice.get();
        if (name == "bob")
            return bob.get();
        return carol.get();
    }

    QIfPtr<IfAudioBackDataCmd> command(const Sender& from, const QString& session, int codec = -60,
        int frequency = 8000, const QByteArray& data = QByteArray(160, 'x'))
    {
        IfAudioBackDataCmd* created = nullptr;
        if (!messages.create(&created))
            return QIfPtr<IfAudioBackDataCmd>();
        QIfPtr<IfAudioBackDataCmd> cmd = QIfPtr<IfAudioBackDataCmd>::adopt(created);
        cmd->req().sessionId = session;
        cmd->req().codec = codec;
        cmd->req().frequency = frequency;
        cmd->req().data = data;
        cmd->req().maxBufferSize = 16000;
        if (!from.user.isEmpty()) {
            QPeerUser peer;
            QPeerUser::make(userNamed(from.user), &peer);
            qStampFromPeer(cmd.get(), peer, from.address);
        } else if (!from.address.isEmpty()) {
            cmd->setAddress(from.address);
        }
        return cmd;
    }

    int send(const Sender& from, const QString& session, int codec = -60, int frequency = 8000)
    {
        const QIfPtr<IfAudioBackDataCmd> cmd = command(from, session, codec, frequency);
        channel->send(cmd.get());
        return cmd->state();
    }

    // The session lists that subscribers saw published, in order.
    static QList<QStringList> published(const RecordingCallback* messages)
    {
        QList<QStringList> out;
        for (const auto& notify : messages->senders<IfAudioBackSessionStateNotify>())
            out << notify->data().sessions;
        return out;
    }

    // Lets every buffered block be read, so that only the clock decides idleness.
    void drain()
    {
        QByteArray out;
        channel->read(-60, 8000, 80, &out);
    }

    QFakeClockScheduler clock;
    FakeAudioBackMixerFactory factory;
    FakeMixingApp app;
    QIoManager messages;
    Provider provider;
    QIfPtr<QAudioBackChannel> channel;
    QIfPtr<FakeUser> alice { new FakeUser("alice") };
    QIfPtr<FakeUser> bob { new FakeUser("bob") };
    QIfPtr<FakeUser> carol { new FakeUser("carol") };
};

struct SendStep
{
    Sender from;
    QString session;
    int codec;
    int frequency;
    int status;
};

struct AdmissionCase
{
    const char* name;
    QList<SendStep> steps;
    QStringList sessions;
    QStringList users;
    QList<QStringList> published;
};

const Sender local {};
const Sender aliceA { "alice", "10.0.0.1:5000" };
const Sender aliceB { "alice", "10.0.0.2:5000" };
const Sender bobA { "bob", "10.0.0.1:5000" };
const Sender carolA { "carol", "10.0.0.3:5000" };
const Sender nobodyA { "", "10.0.0.4:5000" };

TEST_F(AudioBackChannelTest, SendersAreAdmittedPerSession)
{
    const QList<AdmissionCase> cases {
        { "in-process sender opens a session", { { local, "a", -60, 8000, 1 } }, { "a" }, { "" },
            { { "a" } } },
        { "the same peer goes on talking", { { aliceA, "s", -60, 8000, 1 }, { aliceA, "s", -3, 8000, 1 } },
            { "s" }, { "alice" }, { { "s" } } },
        { "another user cannot join a session",
            { { aliceA, "s", -60, 8000, 1 }, { bobA, "s", -60, 8000, 4 } }, { "s" }, { "alice" },
            { { "s" } } },
        { "the same user from another address cannot join",
            { { aliceA, "s", -60, 8000, 1 }, { aliceB, "s", -60, 8000, 4 } }, { "s" }, { "alice" },
            { { "s" } } },
        { "an in-process sender cannot join a peer's session",
            { { aliceA, "s", -60, 8000, 1 }, { local, "s", -60, 8000, 4 } }, { "s" }, { "alice" },
            { { "s" } } },
        { "an empty session identifier is refused", { { local, "", -60, 8000, 4 } }, {}, {}, {} },
        { "a user without the right to this channel is refused", { { carolA, "s", -60, 8000, 4 } }, {}, {},
            {} },
        { "an address without a user is refused", { { nobodyA, "s", -60, 8000, 4 } }, {}, {}, {} },
        { "a block that does not decode ends the session",
            { { local, "a", -60, 8000, 1 }, { local, "a", FakeAudioBackMixer::FailCodec, 8000, 5 } }, {}, {},
            { { "a" }, {} } },
        { "a frequency out of range is refused and the new session dropped",
            { { local, "b", -60, 3999, 5 }, { local, "c", -60, 96001, 5 } }, {}, {},
            { { "b" }, {}, { "c" }, {} } },
        { "two sessions side by side", { { aliceA, "s", -60, 8000, 1 }, { bobA, "t", -60, 8000, 1 } },
            { "s", "t" }, { "alice", "bob" }, { { "s" }, { "s", "t" } } },
    };
    for (const AdmissionCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        bindAndMix();
        RecordingConnection seen(channel->messageNotify());
        RecordingConnection sessionChanges(channel->sessionNotify());
        for (const SendStep& step : c.steps)
            EXPECT_EQ(send(step.from, step.session, step.codec, step.frequency), step.status)
                << qPrintable(step.session);
        const QAudioBackSessionData data = channel->sessionData();
        EXPECT_EQ(data.sessions, c.sessions);
        EXPECT_EQ(data.users, c.users);
        EXPECT_EQ(channel->hasSessions(), !c.sessions.isEmpty());
        for (const QString& s : c.sessions)
            EXPECT_TRUE(channel->hasSession(s));
        EXPECT_EQ(published(seen.get()), c.published);
        EXPECT_EQ(sessionChanges->count(), c.published.size());
        EXPECT_TRUE(provider.names().isEmpty());
    }
}

TEST_F(AudioBackChannelTest, TheTwentyFirstSessionIsRefused)
{
    bindAndMix();
    for (int i = 0; i < QAudioBackChannel::MaxSessions; ++i)
        ASSERT_EQ(send(local, QString("s%1").arg(i)), IfCmdBase::Success) << i;
    EXPECT_EQ(send(local, "s20"), IfCmdBase::PermissionDenied);
    EXPECT_EQ(channel->sessionData().sessions.size(), 20);
    EXPECT_FALSE(channel->hasSession("s20"));
    // A known session still talks.
    EXPECT_EQ(send(local, "s7"), IfCmdBase::Success);
}

TEST_F(AudioBackChannelTest, WithoutMixingAudioGoesToTheProvider)
{
    ASSERT_TRUE(channel->connect(&provider));
    const QIfPtr<IfAudioBackDataCmd> cmd = command(local, "a");
    channel->send(cmd.get());
    EXPECT_EQ(cmd->state(), IfCmdBase::Ready);
    IfAudioBackDataMsg* msg = nullptr;
    ASSERT_TRUE(messages.create(&msg));
    const QIfPtr<IfAudioBackDataMsg> held = QIfPtr<IfAudioBackDataMsg>::adopt(msg);
    held->data().sessionId = "a";
    channel->send(msg);
    EXPECT_EQ(provider.names(), (QStringList { "AudioBackDataCmd", "AudioBackDataMsg" }));
    EXPECT_FALSE(channel->hasSessions());

    // Unbound, the command finds no object.
    channel->disconnect();
    const QIfPtr<IfAudioBackDataCmd> late = command(local, "a");
    channel->send(late.get());
    EXPECT_EQ(late->state(), IfCmdBase::NoObject);
}

TEST_F(AudioBackChannelTest, NotificationsOfAudioAreTakenLikeCommands)
{
    bindAndMix();
    IfAudioBackDataMsg* msg = nullptr;
    ASSERT_TRUE(messages.create(&msg));
    const QIfPtr<IfAudioBackDataMsg> held = QIfPtr<IfAudioBackDataMsg>::adopt(msg);
    held->data() = command(local, "n")->req();
    channel->send(msg);
    EXPECT_TRUE(channel->hasSession("n"));
    EXPECT_TRUE(provider.names().isEmpty());
}

TEST_F(AudioBackChannelTest, InitialStateIsAnsweredByTheChannel)
{
    bindAndMix();
    ASSERT_EQ(send(aliceA, "s"), IfCmdBase::Success);
    channel->setState(2);
    RecordingConnection seen(channel->messageNotify());
    const QIfPtr<IfInitObjectStateMsg> init = createInitObjectStateMsg(0);
    channel->send(init.get());
    const auto answers = seen->senders<IfAudioBackSessionStateNotify>();
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(seen->count(), 1);
    EXPECT_EQ(answers[0]->data().sessions, QStringList { "s" });
    EXPECT_EQ(answers[0]->data().users, QStringList { "alice" });
    EXPECT_EQ(answers[0]->data().state, 2);
    EXPECT_TRUE(provider.names().isEmpty());
}

struct IdleStep
{
    qint64 at; // clock time of the step
    QString push; // session that sends a block then (empty: none)
    QStringList sessions; // after the step
};

struct IdleCase
{
    const char* name;
    int idleTimeout;
    QList<IdleStep> steps;
    int sessionChanges;
};

TEST_F(AudioBackChannelTest, IdleSessionsGoOnTheTimer)
{
    const QList<IdleCase> cases {
        { "a silent session goes after the default timeout", -1,
            { { 0, "a", { "a" } }, { 1000, "", { "a" } }, { 1999, "", { "a" } }, { 2000, "", {} } }, 2 },
        { "a talking session stays, a silent one goes", -1,
            { { 0, "a", { "a" } }, { 0, "b", { "a", "b" } }, { 1500, "b", { "a", "b" } },
                { 2000, "", { "b" } }, { 3000, "", { "b" } }, { 4000, "", {} } },
            4 },
        { "a shorter timeout", 500, { { 0, "a", { "a" } }, { 999, "", { "a" } }, { 1000, "", {} } }, 2 },
        { "a timeout of 0 removes at the first check", 0, { { 100, "a", { "a" } }, { 1100, "", {} } }, 2 },
    };
    for (const IdleCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        bindAndMix();
        if (c.idleTimeout >= 0)
            channel->setIdleTimeout(c.idleTimeout);
        RecordingConnection sessionChanges(channel->sessionNotify());
        for (const IdleStep& step : c.steps) {
            clock.advance(step.at - clock.now());
            if (!step.push.isEmpty()) {
                ASSERT_EQ(send(local, step.push), IfCmdBase::Success);
                drain();
            }
            EXPECT_EQ(channel->sessionData().sessions, step.sessions) << "at " << step.at;
        }
        EXPECT_EQ(sessionChanges->count(), c.sessionChanges);
        // The timer runs exactly while there are sessions.
        EXPECT_EQ(clock.timedCount(), 0);
    }
}

TEST_F(AudioBackChannelTest, IdleTimeoutIsNeverNegative)
{
    QAssertCapture capture;
    channel->setIdleTimeout(-5);
    EXPECT_EQ(channel->idleTimeout(), 0);
    EXPECT_TRUE(capture.contains("Q_ASSERTL(ms >= 0)"));
}

TEST_F(AudioBackChannelTest, ReadingTheMixRaisesTheBufferTimeAndReturnsTheSound)
{
    QByteArray out;
    EXPECT_FALSE(channel->read(-60, 8000, 400, &out));
    bindAndMix();
    ASSERT_EQ(send(local, "a"), IfCmdBase::Success);
    RecordingConnection seen(channel->messageNotify());
    ASSERT_TRUE(channel->audioSource()->read(-60, 8000, 400, &out));
    EXPECT_EQ(out.size(), 800);
    EXPECT_EQ(channel->mixer()->bufferTime(), 50);
    const auto returned = seen->senders<IfAudioBackDataMsg>();
    ASSERT_EQ(returned.size(), 1);
    EXPECT_EQ(returned[0]->data().sessionId, "returndata");
    EXPECT_EQ(returned[0]->data().maxBufferSize, 16000);
    EXPECT_EQ(returned[0]->data().frequency, 8000);
    EXPECT_EQ(returned[0]->data().codec, -60);
    EXPECT_EQ(returned[0]->data().data, out);

    // A shorter block leaves the buffer time; a longer one raises it.
    ASSERT_TRUE(channel->read(-60, 8000, 160, &out));
    EXPECT_EQ(channel->mixer()->bufferTime(), 50);
    ASSERT_TRUE(channel->read(-60, 16000, 3200, &out));
    EXPECT_EQ(channel->mixer()->bufferTime(), 200);

    channel->setReturnData(false);
    seen->clear();
    ASSERT_TRUE(channel->read(-60, 8000, 160, &out));
    EXPECT_EQ(seen->count(), 0);
}

TEST_F(AudioBackChannelTest, ReadsOutsideTheFrequencyRangeAreRefused)
{
    bindAndMix();
    const auto* mixer = static_cast<FakeAudioBackMixer*>(channel->mixer());
    for (int frequency : { 0, -8000, 3999, 96001 }) {
        QByteArray out("keep");
        EXPECT_FALSE(channel->read(-60, frequency, 160, &out)) << frequency;
        EXPECT_EQ(out, QByteArray("keep"));
    }
    QByteArray out;
    EXPECT_FALSE(channel->read(-60, 8000, 0, &out));
    EXPECT_FALSE(channel->read(-60, 8000, 160, nullptr));
    EXPECT_TRUE(mixer->reads().isEmpty());
    EXPECT_TRUE(channel->read(-60, 4000, 160, &out));
    EXPECT_TRUE(channel->read(-60, 96000, 160, &out));
}

TEST_F(AudioBackChannelTest, ProviderStateAndBindingArePublished)
{
    RecordingConnection seen(channel->messageNotify());
    bindAndMix();
    ASSERT_EQ(send(bobA, "t"), IfCmdBase::Success);
    channel->setState(1);
    EXPECT_EQ(channel->sessionState(), 1);
    channel->setState(1);
    QList<QAudioBackSessionData> data;
    for (const auto& n : seen->senders<IfAudioBackSessionStateNotify>())
        data << n->data();
    ASSERT_EQ(data.size(), 2);
    EXPECT_EQ(data[1].sessions, QStringList { "t" });
    EXPECT_EQ(data[1].state, 1);

    // Unbinding ends mixing and every session; the state stays.
    ASSERT_TRUE(channel->disconnect());
    EXPECT_FALSE(channel->isMixing());
    EXPECT_FALSE(channel->hasSessions());
    EXPECT_EQ(channel->sessionState(), 1);
    EXPECT_EQ(clock.timedCount(), 1); // the pending check, cancelled
    clock.advance(1000);
    EXPECT_EQ(clock.timedCount(), 0);
}

TEST_F(AudioBackChannelTest, AProviderListWithoutSessionsClearsTheMixer)
{
    bindAndMix();
    ASSERT_EQ(send(local, "a"), IfCmdBase::Success);
    QAudioBackSessionData empty;
    channel->setSessionData(empty);
    EXPECT_FALSE(channel->hasSessions());
    EXPECT_EQ(channel->mixer()->count(), 0);
    // Switching mixing off and on gives a fresh mixer.
    channel->setMixing(false);
    EXPECT_FALSE(channel->isMixing());
    channel->setMixing(true);
    EXPECT_EQ(factory.made(), 2);
}

TEST_F(AudioBackChannelTest, ProviderFramesUseTheSameAdmission)
{
    bindAndMix();
    const QIfPtr<FakeAudioFrame> frame = FakeAudioFrame::create(IfFrame::RawAudio, 8000, QByteArray(320, 1));
    channel->pushFrame("clip", frame.get(), 0);
    EXPECT_TRUE(channel->hasSession("clip"));
    EXPECT_EQ(static_cast<FakeAudioBackMixer*>(channel->mixer())->pending("clip"), 320);
    // Not for a peer's session, and a bad frame drops the session.
    ASSERT_EQ(send(aliceA, "s"), IfCmdBase::Success);
    channel->pushFrame("s", frame.get(), 0);
    EXPECT_EQ(static_cast<FakeAudioBackMixer*>(channel->mixer())->pending("s"), 160);
    const QIfPtr<FakeAudioFrame> bad = FakeAudioFrame::create(IfFrame::RawAudio, 100, QByteArray(320, 1));
    channel->pushFrame("clip", bad.get(), 0);
    EXPECT_FALSE(channel->hasSession("clip"));
    channel->pushFrame("x", nullptr, 0);
    EXPECT_FALSE(channel->hasSession("x"));
}

TEST_F(AudioBackChannelTest, WithoutAMixerFactoryNothingMixes)
{
    factory.setFailing(true);
    ASSERT_TRUE(channel->connect(&provider));
    QAssertCapture capture;
    channel->setMixing(true);
    EXPECT_FALSE(channel->isMixing());
    EXPECT_EQ(capture.count(), 1);
    EXPECT_EQ(send(local, "a"), IfCmdBase::Ready);
    EXPECT_EQ(provider.names(), QStringList { "AudioBackDataCmd" });
}

// Talkers on their own threads while the device reads and the idle timer runs on this one.
TEST_F(AudioBackChannelTest, TalkersOnManyThreads)
{
    bindAndMix();
    constexpr int threads = 25;
    constexpr int blocks = 40;
    std::vector<std::thread> talkers;
    std::vector<int> succeeded(threads, 0);
    std::vector<int> refused(threads, 0);
    std::atomic<bool> done { false };
    for (int t = 0; t < threads; ++t) {
        talkers.emplace_back([&, t] {
            const Sender from { t % 2 ? "alice" : "bob", QString("10.0.1.%1:1").arg(t) };
            for (int i = 0; i < blocks; ++i) {
                const int status = send(from, QString("t%1").arg(t));
                (status == IfCmdBase::Success ? succeeded : refused)[size_t(t)]++;
            }
        });
    }
    std::thread device([&] {
        QByteArray out;
        while (!done.load())
            channel->read(-60, 8000, 400, &out);
    });
    // The checks run while they talk, but nobody is silent for the timeout yet.
    for (int tick = 0; tick < 19; ++tick)
        clock.advance(100);
    for (std::thread& t : talkers)
        t.join();
    done = true;
    device.join();
    int admitted = 0;
    for (int t = 0; t < threads; ++t) {
        // A thread is either admitted for every block or refused for every block.
        EXPECT_TRUE(succeeded[size_t(t)] == blocks || refused[size_t(t)] == blocks) << t;
        admitted += succeeded[size_t(t)] == blocks ? 1 : 0;
    }
    EXPECT_EQ(admitted, QAudioBackChannel::MaxSessions);
    EXPECT_EQ(channel->sessionData().sessions.size(), QAudioBackChannel::MaxSessions);
    drain();
    clock.advance(3000);
    EXPECT_FALSE(channel->hasSessions());
}

} // namespace
