#include "channels/qaudiochannel.h"

#include "assertcapture.h"
#include "channeltesting.h"
#include "core_utils/qnullmediacodecfactory.h"
#include "fakeapp.h"
#include "fakeaudioframe.h"
#include "interfaces/ifaudiobackchannel.h"
#include "interfaces/ifmediaobjectasync.h"
#include "interfaces/ifplaybackchannelservice.h"
#include "channels/qaudiobackchannel.h"
#include "objects/qobjectfactory.h"
#include "channels/qvideoplaybackchannel.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

const QString kName = QStringLiteral("audio..live..0..cam1..0");

// A decoder that turns each encoded block at once into raw audio of twice its size at 8000 Hz, on the
// pushing thread; reset closes it.
class AudioDecoder : public QRefCounted<IfMediaObjectAsync>
{
public:
    explicit AudioDecoder(IfMediaObjectAsync* output)
        : m_output(output)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfMediaObjectAsync, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool process(IfFrame* frame) override
    {
        QIfPtr<IfMediaObjectAsync> output;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            output = m_output;
        }
        ++m_pushed;
        if (!output)
            return false;
        const QIfPtr<FakeAudioFrame> raw
            = FakeAudioFrame::create(IfFrame::RawAudio, 8000, QByteArray(frame->size() * 2, 0));
        return output->process(raw.get());
    }
    void reset() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_output.reset();
        ++m_resets;
    }
    std::atomic<int> m_pushed { 0 };
    std::atomic<int> m_resets { 0 };

private:
    std::mutex m_mutex;
    QIfPtr<IfMediaObjectAsync> m_output;
};

class AudioCodecs : public QNullMediaCodecFactory
{
public:
    bool createDecoder(IfMediaObjectAsync** out, IfMediaObjectAsync* output) override
    {
        if (!out || failing)
            return QNullMediaCodecFactory::createDecoder(out, output);
        QIfPtr<AudioDecoder> made(new AudioDecoder(output));
        decoders << made;
        *out = made.detach();
        return true;
    }
    bool failing = false;
    QList<QIfPtr<AudioDecoder>> decoders;
};

class Provider : public IfObjectProxyObserver
{
public:
    void deliver(IfMsgBase*) override { }
    bool connectEx(IfObjectManager*, const QString&) override { return false; }
    bool disconnect() override { return false; }
    bool connect(IfObjectProxyService*) override { return false; }
};

class AudioChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.setCodecs(&codecs);
        channel = make();
    }
    void TearDown() override
    {
        if (channel)
            channel->disconnect();
    }
    QIfPtr<QAudioChannel> make()
    {
        QIfPtr<IfObjectFactory> maker(new QObjectFactory<QAudioChannel>(&app));
        IfUnknownObject* made = nullptr;
        if (!maker->create(kName, &made))
            return QIfPtr<QAudioChannel>();
        return QIfPtr<QAudioChannel>::adopt(static_cast<QAudioChannel*>(static_cast<IfAudioChannel*>(made)));
    }

    FakeApp app;
    AudioCodecs codecs;
    Provider provider;
    QIfPtr<QAudioChannel> channel;
};

TEST(ChannelFactories, MakeEachChannelTypeWithOneReference)
{
    FakeApp app;
    struct Case
    {
        QIfPtr<IfObjectFactory> factory;
        QString name;
        QGuid consumer;
        QGuid provider;
    };
    const QList<Case> cases {
        { QIfPtr<IfObjectFactory>(new QObjectFactory<QAudioChannel>(&app)), "audio..live..0..d..1",
            IfAudioChannel::IID, IfAudioChannelService::IID },
        { QIfPtr<IfObjectFactory>(new QObjectFactory<QAudioBackChannel>(&app)), "audioback..live..0..d..1",
            IfAudioBackChannel::IID, IfAudioBackChannelService::IID },
        { QIfPtr<IfObjectFactory>(new QObjectFactory<QVideoPlaybackChannel>(&app)),
            "videoPlayback..live..0..d..1", IfPlaybackChannel::IID, IfPlaybackChannelService::IID },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.name));
        IfUnknownObject* made = nullptr;
        ASSERT_TRUE(c.factory->create(c.name, &made));
        const QIfPtr<IfUnknownObject> object = QIfPtr<IfUnknownObject>::adopt(made);
        EXPECT_EQ(object->refCount(), 1);
        for (const QGuid& iid : { c.consumer, c.provider, IfObjectProxy::IID, IfObjectProxyService::IID }) {
            IfUnknownObject* face = nullptr;
            ASSERT_TRUE(object->queryInterface(iid, reinterpret_cast<void**>(&face)));
            EXPECT_EQ(object->refCount(), 2);
            face->release();
        }
    }
}

enum Op { RawOn, EncOn, RawOff, EncOff };

struct ListenerStep
{
    Op op;
    bool result;
    int activityAfter; // activity notifications so far
    bool raw;
    bool enc;
};

TEST_F(AudioChannelTest, ListenersAreCountedAndTheProviderToldOfTheEdges)
{
    const QList<QPair<const char*, QList<ListenerStep>>> cases {
        { "first raw listener, then a second, then both leave",
            { { RawOn, true, 1, true, false }, { RawOn, true, 1, true, false },
                { RawOff, true, 1, true, false }, { RawOff, false, 2, false, false } } },
        { "raw and encoded are counted apart",
            { { EncOn, true, 1, false, true }, { RawOn, true, 2, true, true },
                { EncOff, false, 3, true, false }, { RawOff, false, 4, false, false } } },
        // A release without a listener is reported and does not push the count below 0, so the next
        // listener is announced again.
        { "a stray release changes nothing",
            { { RawOff, false, 0, false, false }, { RawOn, true, 1, true, false },
                { RawOff, false, 2, false, false }, { EncOff, false, 2, false, false },
                { EncOn, true, 3, false, true } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        channel = make();
        RecordingConnection activity(channel->activityNotify());
        QAssertCapture capture;
        int strays = 0;
        for (const ListenerStep& step : c.second) {
            const bool counted = step.op == RawOn || step.op == EncOn
                || (step.op == RawOff ? channel->isRawActive() : channel->isEncActive());
            strays += counted ? 0 : 1;
            bool result = false;
            switch (step.op) {
            case RawOn:
                result = channel->rawActivate();
                break;
            case EncOn:
                result = channel->encActivate();
                break;
            case RawOff:
                result = channel->rawRelease();
                break;
            case EncOff:
                result = channel->encRelease();
                break;
            }
            EXPECT_EQ(result, step.result);
            EXPECT_EQ(activity->count(), step.activityAfter);
            EXPECT_EQ(channel->isRawActive(), step.raw);
            EXPECT_EQ(channel->isEncActive(), step.enc);
            EXPECT_EQ(channel->isActive(), step.raw || step.enc);
        }
        EXPECT_EQ(capture.count(), strays);
        if (strays) {
            EXPECT_TRUE(capture.contains("Q_ASSERTL(m_refCountRaw > 0)"));
        }
        for (const auto& call : activity->calls()) {
            EXPECT_EQ(call.sender.get(),
                static_cast<IfUnknownObject*>(static_cast<IfAudioChannel*>(channel.get())));
            EXPECT_EQ(call.argument, 0);
        }
        while (channel->isEncActive())
            channel->encRelease();
    }
}

TEST_F(AudioChannelTest, DestroyingWithListenersIsReported)
{
    channel->rawActivate();
    channel->encActivate();
    QAssertCapture capture;
    channel.reset();
    EXPECT_TRUE(capture.contains("Q_ASSERTL(!m_refCountRaw)"));
    EXPECT_TRUE(capture.contains("Q_ASSERTL(!m_refCountEnc)"));
}

struct FrameCase
{
    const char* name;
    bool raw;
    bool enc;
    int codec;
    int encoded; // encoded-frame notifications
    int rawFrames; // raw-frame notifications
    int decoded; // blocks given to the decoder
};

TEST_F(AudioChannelTest, FramesGoWhereListenersAre)
{
    const QList<FrameCase> cases {
        { "nobody listens: only the encoded notifier", false, false, IfFrame::AudioG711U, 1, 0, 0 },
        { "raw audio with only encoded listeners", false, true, IfFrame::RawAudio, 1, 0, 0 },
        { "raw audio with raw listeners", true, false, IfFrame::RawAudio, 1, 1, 0 },
        { "encoded audio is decoded for raw listeners", true, false, IfFrame::AudioG711A, 1, 1, 1 },
        { "encoded audio with only encoded listeners is not decoded", false, true, IfFrame::AudioG711A, 1, 0,
            0 },
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        channel = make();
        ASSERT_TRUE(channel->connect(&provider));
        const QIfPtr<AudioDecoder> decoder = codecs.decoders.last();
        if (c.raw)
            channel->rawActivate();
        if (c.enc)
            channel->encActivate();
        RecordingConnection encoded(channel->encodedNotify());
        RecordingConnection raw(channel->rawNotify());
        const QIfPtr<FakeAudioFrame> frame = FakeAudioFrame::create(c.codec, 16000, QByteArray(80, 1));
        channel->sendFrame(frame.get());
        channel->sendFrame(nullptr);
        EXPECT_EQ(encoded->count(), c.encoded);
        EXPECT_EQ(raw->count(), c.rawFrames);
        EXPECT_EQ(decoder->m_pushed.load(), c.decoded);
        if (c.rawFrames) {
            int rate = 0, samples = 0;
            channel->audioFormat(&rate, &samples);
            EXPECT_EQ(rate, c.decoded ? 8000 : 16000);
            EXPECT_EQ(samples, c.decoded ? 80 : 40);
        }
        if (c.raw)
            channel->rawRelease();
        if (c.enc)
            channel->encRelease();
        channel->disconnect();
    }
}

TEST_F(AudioChannelTest, OneDecoderLivesFromBindingToUnbinding)
{
    int rate = -1, samples = -1;
    channel->audioFormat(&rate, &samples);
    EXPECT_EQ(rate, 0);
    EXPECT_EQ(samples, 0);
    channel->audioFormat(nullptr, nullptr);

    ASSERT_TRUE(channel->connect(&provider));
    ASSERT_EQ(codecs.decoders.size(), 1);
    const QIfPtr<AudioDecoder> decoder = codecs.decoders.first();
    ASSERT_TRUE(channel->disconnect());
    EXPECT_EQ(decoder->m_resets.load(), 1);
    // The adapter let go of the channel with the decoder.
    codecs.decoders.clear();
    EXPECT_EQ(channel->refCount(), 1);

    codecs.failing = true;
    QAssertCapture capture;
    ASSERT_TRUE(channel->connect(&provider));
    EXPECT_TRUE(capture.contains("Q_VERIFY(m_app->codecs()->createDecoder(&m_decoder, adapter))"));
    channel->rawActivate();
    RecordingConnection raw(channel->rawNotify());
    const QIfPtr<FakeAudioFrame> frame = FakeAudioFrame::create(IfFrame::AudioG711U, 8000, QByteArray(80, 1));
    channel->sendFrame(frame.get());
    EXPECT_EQ(raw->count(), 0);
    channel->rawRelease();
}

// Listeners come and go on several threads at once while the provider pushes frames.
TEST_F(AudioChannelTest, ListenersOnManyThreads)
{
    ASSERT_TRUE(channel->connect(&provider));
    for (int threads : { 1, 8 }) {
        SCOPED_TRACE(threads);
        RecordingConnection activity(channel->activityNotify());
        std::atomic<bool> done { false };
        std::thread pusher([&] {
            const QIfPtr<FakeAudioFrame> frame
                = FakeAudioFrame::create(IfFrame::AudioG711U, 8000, QByteArray(8, 1));
            while (!done.load())
                channel->sendFrame(frame.get());
        });
        std::vector<std::thread> listeners;
        for (int t = 0; t < threads; ++t) {
            listeners.emplace_back([&, t] {
                for (int i = 0; i < 200; ++i) {
                    if (t % 2) {
                        channel->rawActivate();
                        channel->rawRelease();
                    } else {
                        channel->encActivate();
                        channel->encRelease();
                    }
                }
            });
        }
        for (std::thread& t : listeners)
            t.join();
        done = true;
        pusher.join();
        EXPECT_FALSE(channel->isActive());
        EXPECT_GE(activity->count(), 2);
        EXPECT_EQ(activity->count() % 2, 0);
        if (threads == 1) {
            EXPECT_EQ(activity->count(), 400);
        }
    }
}

} // namespace
