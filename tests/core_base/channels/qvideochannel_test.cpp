#include "channels/qvideochannel.h"

#include "assertcapture.h"
#include "channeltesting.h"
#include "fakeapp.h"
#include "fakedecoder.h"
#include "fakedevicesettings.h"
#include "fakeframeallocator.h"
#include "fakequeue.h"
#include "general/qchannelstatemessages.h"
#include "qbinio.h"
#include "devices/qconfigiteminfo.h"
#include "callbacks/qcorecallbackdirect.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "auth/qmsgfilter.h"
#include "objects/qobjectfactory.h"
#include "channels/qvideochannelobserver.h"
#include "testmessages.h"

#include <gtest/gtest.h>

#include <QtCore/QStringList>

namespace {

const QString kLive = QStringLiteral("video..live..0..hux..0");
const QString kArchive = QStringLiteral("video..arch..1..hux..0");

// The frame allocator's text frames.
class TextAllocator : public FakeFrameAllocator
{
public:
    bool allocateText(IfFrame** out, const QString& text) override
    {
        if (!out || failing)
            return false;
        *out = FakeMediaFrame::createText(text).detach();
        return true;
    }
    bool failing = false;
};

// A camera's provider: notes what the channel's size and activity notifiers tell it, on its queue.
class CameraProvider
{
public:
    CameraProvider(IfTaskQueue* queue, IfApp* app, int streams = 2)
        : observer(queue, app, streams, QStringLiteral("hux"))
    {
        observer.registerSizeHandler(this, &CameraProvider::onSize);
        observer.registerActivationHandler(this, &CameraProvider::onActivity);
    }
    ~CameraProvider() { observer.disconnect(); }

    void onSize(int, IfUnknownObject*, int stream)
    {
        std::lock_guard<std::mutex> lock(mutex);
        sizes << qMakePair(stream, observer.streamSize(stream));
    }
    void onActivity(int, IfUnknownObject*, int stream)
    {
        std::lock_guard<std::mutex> lock(mutex);
        activity << qMakePair(stream, observer.isStreamActive(stream));
    }

    QVideoChannelObserver1 observer;
    std::mutex mutex;
    QList<QPair<int, QSize>> sizes;
    QList<QPair<int, bool>> activity;
};

QStringList textsOf(const RecordingCallback* raw)
{
    QStringList out;
    for (const auto& call : raw->calls()) {
        IfFrame* frame = nullptr;
        if (call.sender && call.sender->queryInterface(IfFrame::IID, reinterpret_cast<void**>(&frame))) {
            const QIfPtr<IfFrame> held = QIfPtr<IfFrame>::adopt(frame);
            if (frame->meta()->codec() == IfFrame::VideoText)
                out << static_cast<FakeMediaFrame*>(frame)->text();
        }
    }
    return out;
}

int rawPictures(const RecordingCallback* raw)
{
    int n = 0;
    for (const auto& f : raw->senders<IfFrame>())
        n += f->meta()->codec() == IfFrame::RawVideo ? 1 : 0;
    return n;
}

class VideoChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerSupportTestMessages(&messages);
        registerChannelStateMessages(&messages);
        messages.init(&app);
        app.setIoManager(&messages);
        app.setCodecs(&codecs);
        app.setFrameAllocator(&allocator);
        app.setObjects(&registry);
        ASSERT_TRUE(registry.registerObject(
            "video", QIfPtr<IfObjectFactory>(new QObjectFactory<QVideoChannel>(&app)).get()));
    }
    void TearDown() override { messages.exit(); }

    QIfPtr<QVideoChannel> channel(const QString& name = kLive)
    {
        IfVideoChannel* found = nullptr;
        if (!registry.object(name, &found))
            return QIfPtr<QVideoChannel>();
        return QIfPtr<QVideoChannel>::adopt(static_cast<QVideoChannel*>(found));
    }
    void registerSettings()
    {
        if (settings)
            return;
        settings = FakeDeviceSettings::create();
        ASSERT_TRUE(registry.registerObject(QConfigItemInfo("settings", "hux").name(), settings->proxy()));
    }

    FakeApp app;
    QIoManager messages;
    FakeCodecFactory codecs;
    TextAllocator allocator;
    QCoreObjectManager registry;
    QIfPtr<FakeDeviceSettings> settings;
    QFakeThreadQueue queue;
};

TEST_F(VideoChannelTest, StreamCountChangesOnlyWhileUnbound)
{
    registerSettings();
    const QIfPtr<QVideoChannel> video = channel();
    ASSERT_TRUE(video);
    QAssertCapture capture;
    EXPECT_TRUE(video->setStreamCount(7));
    EXPECT_EQ(video->streamCount(), 4);
    EXPECT_TRUE(capture.contains("Q_ASSERTL(count >= 0 && count <= VIDEO_CHANNEL_STREAM_MAX)"));
    EXPECT_TRUE(video->setStreamCount(-3));
    EXPECT_EQ(video->streamCount(), 0);

    CameraProvider provider(&queue, &app, 2);
    ASSERT_TRUE(provider.observer.connectEx(&registry, kLive));
    EXPECT_EQ(video->streamCount(), 2);
    capture.clear();
    EXPECT_FALSE(video->setStreamCount(3));
    EXPECT_EQ(video->streamCount(), 2);
    EXPECT_TRUE(capture.contains("Q_ASSERTL(!isConnected())"));
}

TEST_F(VideoChannelTest, BadStreamNumbersAreWarnedAboutAndIgnored)
{
    const QIfPtr<QVideoChannel> video = channel();
    QAssertCapture capture;
    EXPECT_EQ(video->stream(4), nullptr);
    EXPECT_EQ(video->stream(-1), nullptr);
    const QIfPtr<FakeMediaFrame> frame = FakeMediaFrame::create(IfFrame::VideoH264, 10);
    video->sendFrame(4, frame.get(), false);
    video->sendRawFrame(5, frame.get());
    video->sendText(-1, "x");
    video->setStreamState(4, true);
    EXPECT_FALSE(video->isActive(4));
    EXPECT_FALSE(video->isRawActive(-2));
    EXPECT_FALSE(video->streamSize(4).isValid());
    EXPECT_EQ(capture.count(), 9);
    EXPECT_TRUE(capture.contains("Q_ASSERTL(stream >= 0 && stream < VIDEO_CHANNEL_STREAM_MAX)"));
    EXPECT_NE(video->stream(3), nullptr);
    EXPECT_EQ(video->streamSize(0), QSize(0, 0));
}

TEST_F(VideoChannelTest, ProviderLearnsTheLargestWantedSizeAndActivity)
{
    registerSettings();
    const QIfPtr<QVideoChannel> video = channel();
    CameraProvider provider(&queue, &app, 2);
    ASSERT_TRUE(provider.observer.connectEx(&registry, kLive));
    IfVideoStream* stream = video->stream(0);
    int viewA = 0, viewB = 0;
    ASSERT_TRUE(stream->rawActivate(&viewA, 640, 480));
    ASSERT_TRUE(queue.waitIdle());
    ASSERT_TRUE(stream->rawActivate(&viewB, 1280, 360));
    ASSERT_TRUE(queue.waitIdle());
    {
        std::lock_guard<std::mutex> lock(provider.mutex);
        ASSERT_EQ(provider.sizes.size(), 2);
        EXPECT_EQ(provider.sizes.last().first, 0);
        EXPECT_EQ(provider.sizes.last().second, QSize(1280, 480));
        EXPECT_EQ(provider.activity, (QList<QPair<int, bool>> { { 0, true } }));
    }
    EXPECT_EQ(video->streamSize(0), QSize(1280, 480));

    // The provider reads the size when its handler runs, so each change is let through first.
    ASSERT_TRUE(stream->rawRelease(&viewB));
    ASSERT_TRUE(queue.waitIdle());
    ASSERT_TRUE(stream->rawRelease(&viewA));
    ASSERT_TRUE(queue.waitIdle());
    std::lock_guard<std::mutex> lock(provider.mutex);
    ASSERT_EQ(provider.sizes.size(), 4);
    EXPECT_EQ(provider.sizes[2].second, QSize(640, 480));
    EXPECT_EQ(provider.sizes[3].second, QSize(0, 0));
    EXPECT_EQ(provider.activity.last(), qMakePair(0, false));
}

TEST_F(VideoChannelTest, DecodingRunsOnlyWhileRawConsumersExist)
{
    registerSettings();
    const QIfPtr<QVideoChannel> video = channel();
    CameraProvider provider(&queue, &app, 2);
    ASSERT_TRUE(provider.observer.connectEx(&registry, kLive));
    const auto decoders = codecs.decoders();
    ASSERT_EQ(decoders.size(), VIDEO_CHANNEL_STREAM_MAX);

    IfVideoStream* stream = video->stream(1);
    RecordingConnection encoded(stream->encodedNotifier()), raw(stream->rawNotifier());
    int recorder = 0, view = 0;
    ASSERT_TRUE(stream->encActivate(&recorder, 0, 0));
    const QIfPtr<FakeMediaFrame> frame = FakeMediaFrame::create(IfFrame::VideoH264, 1000);
    provider.observer.sendFrame(1, frame.get());
    EXPECT_EQ(encoded->count(), 1);
    EXPECT_EQ(decoders[1]->pushed(), 0);
    EXPECT_TRUE(video->isEncActive(1));
    EXPECT_FALSE(video->isRawActive(1));

    ASSERT_TRUE(stream->rawActivate(&view, 352, 288));
    provider.observer.sendFrame(1, frame.get());
    EXPECT_EQ(decoders[1]->pushed(), 1);
    EXPECT_EQ(rawPictures(raw.get()), 1);
    IfFrame* last = nullptr;
    ASSERT_TRUE(stream->lastRawFrame(&last));
    const QIfPtr<IfFrame> lastHeld = QIfPtr<IfFrame>::adopt(last);
    EXPECT_EQ(last->meta()->codec(), int(IfFrame::RawVideo));
    int cx, cy, codec, fps;
    qint64 bps;
    stream->info(&cx, &cy, &codec, &fps, &bps);
    EXPECT_EQ(QList<int>({ cx, cy, codec }), QList<int>({ 320, 240, int(IfFrame::VideoH264) }));

    ASSERT_TRUE(stream->rawRelease(&view));
    provider.observer.sendFrame(1, frame.get());
    EXPECT_EQ(decoders[1]->pushed(), 1);
    EXPECT_EQ(encoded->count(), 3);
    // A forced frame is decoded even without raw consumers.
    provider.observer.sendFrame(1, frame.get(), true);
    EXPECT_EQ(decoders[1]->pushed(), 2);
    ASSERT_TRUE(stream->encRelease(&recorder));
}

TEST_F(VideoChannelTest, WithoutDecodingRawConsumersSeeOnlyTexts)
{
    for (const bool factoryFails : { false, true }) {
        SCOPED_TRACE(factoryFails ? "factory fails" : "decoding off");
        registerSettings();
        codecs.setFailing(factoryFails);
        const QIfPtr<QVideoChannel> video = channel(factoryFails ? "video..live..0..hux..1" : kLive);
        if (!factoryFails)
            video->setDecoding(false);
        QAssertCapture capture;
        CameraProvider provider(&queue, &app, 1);
        ASSERT_TRUE(provider.observer.connectEx(&registry, video->objectName()));
        EXPECT_EQ(capture.contains("Q_VERIFY(m_app->codecs()->createDecoder(&m_decoder[i], adapter))"),
            factoryFails);

        IfVideoStream* stream = video->stream(0);
        RecordingConnection raw(stream->rawNotifier());
        int view = 0;
        ASSERT_TRUE(stream->rawActivate(&view, 640, 480));
        provider.observer.sendFrame(0, FakeMediaFrame::create(IfFrame::VideoH264, 10).get());
        EXPECT_EQ(raw->count(), 0);
        provider.observer.sendData(0, QStringLiteral("No signal"));
        EXPECT_EQ(textsOf(raw.get()), QStringList { "No signal" });
        ASSERT_TRUE(stream->rawRelease(&view));
        provider.observer.disconnect();
        registry.save();
        codecs.setFailing(false);
    }
}

TEST_F(VideoChannelTest, UnbindingResetsTheCameraAndShowsItsText)
{
    registerSettings();
    const QIfPtr<QVideoChannel> video = channel();
    IfVideoStream* stream = video->stream(2);
    IfFrame* first = nullptr;
    ASSERT_TRUE(stream->lastRawFrame(&first));
    EXPECT_EQ(static_cast<FakeMediaFrame*>(first)->text(), QStringLiteral("Camera not available"));
    first->release();

    RecordingConnection raw(stream->rawNotifier()), status(video->statusNotify()), flag(video->flagNotify());
    int view = 0;
    ASSERT_TRUE(stream->rawActivate(&view, 10, 10));
    {
        CameraProvider provider(&queue, &app, 3);
        ASSERT_TRUE(provider.observer.connectEx(&registry, kLive));
        EXPECT_EQ(textsOf(raw.get()), QStringList { "Starting the camera ..." });
        provider.observer.setStatus(5);
        provider.observer.setStatus(5);
        provider.observer.setFlag(true);
        provider.observer.setCapabilities(0x6);
        provider.observer.setMotionWindowCount(4);
        provider.observer.setMode(7);
        provider.observer.setSecondMode(8);
        provider.observer.setStreamState(2, true);
        EXPECT_EQ(video->status(), 5);
        EXPECT_TRUE(video->flag());
        EXPECT_TRUE(video->hasCapability(0x2));
        EXPECT_FALSE(video->hasCapability(0x1));
        EXPECT_EQ(video->motionWindowCount(), 4);
        EXPECT_TRUE(stream->state());
        EXPECT_EQ(status->count(), 1);
        EXPECT_TRUE(provider.observer.disconnect());
    }
    for (const auto& decoder : codecs.decoders())
        EXPECT_TRUE(decoder->isClosed());
    EXPECT_EQ(video->status(), 0);
    EXPECT_FALSE(video->flag());
    EXPECT_FALSE(video->hasCapability(0xffffffffu));
    EXPECT_EQ(video->motionWindowCount(), 0);
    EXPECT_EQ(video->mode(), 7);
    EXPECT_EQ(video->secondMode(), 8);
    EXPECT_FALSE(stream->state());
    EXPECT_EQ(status->count(), 2);
    EXPECT_EQ(flag->count(), 2);
    EXPECT_EQ(textsOf(raw.get()).last(), QStringLiteral("Camera not available"));
    ASSERT_TRUE(stream->rawRelease(&view));
    // Nothing but the registry holds the channel once the provider is gone.
    EXPECT_EQ(video->refCount(), 2);
}

TEST_F(VideoChannelTest, ChannelSettingsGoToTheDeviceSettingsObject)
{
    const QIfPtr<QVideoChannel> video = channel();
    {
        QAssertCapture capture;
        CameraProvider provider(&queue, &app, 1);
        ASSERT_TRUE(provider.observer.connectEx(&registry, kLive));
        EXPECT_TRUE(capture.contains(
            "Q_LOG(m_app->objects()->object(deviceSettingsInfo.name(), &m_deviceSettings))"));
        video->setData(createTestMessage<QTestNotify>().get());
        IfTestNotify* none = nullptr;
        EXPECT_FALSE(video->data(&none));
    }
    registerSettings();
    CameraProvider provider(&queue, &app, 1);
    ASSERT_TRUE(provider.observer.connectEx(&registry, kLive));
    const QIfPtr<IfTestNotify> entry = createTestMessage<QTestNotify>();
    entry->data().code = 9;
    video->setData(entry.get());
    EXPECT_EQ(settings->setCount(), 1);
    EXPECT_TRUE(settings->entry("video", 0));
    IfTestNotify* back = nullptr;
    ASSERT_TRUE(video->data(&back));
    EXPECT_EQ(back->data().code, 9);
    back->release();
}

QIfPtr<IfChannelStateNotify> envelope(QIoManager& messages, IfMsg* inner, const QString& right = QString())
{
    IfChannelStateNotify* created = nullptr;
    EXPECT_TRUE(messages.create(&created));
    QIfPtr<IfChannelStateNotify> out = QIfPtr<IfChannelStateNotify>::adopt(created);
    out->data().uuid = qGuidToRfc4122(*inner->interfaceId());
    QBinIoWriter writer(inner->dataSize());
    EXPECT_TRUE(inner->writeData(writer));
    out->data().data = writer.bytes();
    out->data().accessRight = right;
    return out;
}

QIfPtr<IfTestNotify> note(int code)
{
    QIfPtr<IfTestNotify> msg = createTestMessage<QTestNotify>();
    msg->data().code = code;
    return msg;
}

TEST_F(VideoChannelTest, ChannelStatesAreCachedAndReplayedBeforeTheProvidersInitialState)
{
    registerSettings();
    const QIfPtr<QVideoChannel> video = channel();
    CameraProvider provider(&queue, &app, 1);
    ASSERT_TRUE(provider.observer.connectEx(&registry, kLive));
    RecordingConnection states(video->stateNotify()), consumers(video->messageNotify());

    // Two states of one type: the second stays. An unknown type changes nothing.
    EXPECT_TRUE(provider.observer.isConnected());
    const QIfPtr<IfObjectProxyService> service
        = QIfPtr<IfObjectProxyService>(static_cast<IfVideoChannelService*>(video.get()));
    service->post(envelope(messages, note(1).get()).get());
    service->post(envelope(messages, note(2).get()).get());
    QIfPtr<IfChannelStateNotify> unknown = envelope(messages, note(3).get());
    unknown->data().uuid = qGuidToRfc4122(QGuid("{11111111-2222-3333-4444-555555555555}"));
    service->post(unknown.get());
    QIfPtr<IfChannelStateNotify> broken = envelope(messages, note(4).get());
    broken->data().data = QByteArray("\1", 1);
    service->post(broken.get());
    EXPECT_EQ(states->count(), 2);
    EXPECT_EQ(consumers->count(), 4);

    IfTestNotify* kept = nullptr;
    ASSERT_TRUE(video->state(&kept));
    const QIfPtr<IfTestNotify> keptHeld = QIfPtr<IfTestNotify>::adopt(kept);
    EXPECT_EQ(kept->data().code, 2);
    IfMsgFilter* filter = nullptr;
    EXPECT_FALSE(kept->filter(&filter));

    // Through IfChannelState as well.
    const QIfPtr<IfChannelState> stateFace = QIfPtr<IfVideoChannel>(video.get()).query<IfChannelState>();
    ASSERT_TRUE(stateFace);
    IfTestNotify* viaFace = nullptr;
    ASSERT_TRUE(stateFace->state(&viaFace));
    EXPECT_EQ(viaFace, kept);
    viaFace->release();

    // A consumer asks for the initial state: the cached states first, then the provider.
    QStringList order;
    std::mutex orderMutex;
    consumers->clear();
    consumers->setHook([&](IfUnknownObject* sender, int) {
        if (const QIfPtr<IfChannelStateNotify> e = qCallbackSender<IfChannelStateNotify>(sender)) {
            std::lock_guard<std::mutex> lock(orderMutex);
            order << (e->data().initState ? "replay" : "live");
        }
    });
    RecordingConnection delivered(provider.observer.notifier());
    delivered->setHook([&](IfUnknownObject* sender, int) {
        if (qCallbackSender<IfInitObjectStateMsg>(sender)) {
            std::lock_guard<std::mutex> lock(orderMutex);
            order << "provider";
        }
    });
    const QIfPtr<IfInitObjectStateMsg> ask = createInitObjectStateMsg();
    video->send(ask.get());
    ASSERT_TRUE(queue.waitIdle());
    EXPECT_EQ(order, (QStringList { "replay", "provider" }));
    const auto replayed = consumers->senders<IfChannelStateNotify>();
    ASSERT_EQ(replayed.size(), 1);
    EXPECT_EQ(qGuidFromRfc4122(replayed[0]->data().uuid), IfTestNotify::IID);
    consumers->setHook({});
    delivered->setHook({});

    // The provider's own state with an access right: filtered, published at once, kept.
    const QIfPtr<IfTestNotify> presets = note(5);
    consumers->clear();
    video->setState(presets.get(), QStringLiteral("ptz"));
    const auto published = consumers->senders<IfChannelStateNotify>();
    ASSERT_EQ(published.size(), 1);
    EXPECT_FALSE(published[0]->data().initState);
    EXPECT_EQ(published[0]->data().accessRight, QStringLiteral("ptz"));
    IfMsgFilter* envelopeFilter = nullptr;
    ASSERT_TRUE(published[0]->filter(&envelopeFilter));
    EXPECT_EQ(static_cast<QMsgFilter*>(envelopeFilter)->right(), QStringLiteral("ptz"));
    envelopeFilter->release();

    // A live channel forgets its states with its provider.
    ASSERT_TRUE(provider.observer.disconnect());
    IfTestNotify* gone = nullptr;
    EXPECT_FALSE(video->state(&gone));
}

TEST_F(VideoChannelTest, AnArchiveChannelKeepsItsStatesWhenTheProviderLeaves)
{
    registerSettings();
    const QIfPtr<QVideoChannel> video = channel(kArchive);
    ASSERT_TRUE(video->channelInfo().archive);
    CameraProvider provider(&queue, &app, 1);
    ASSERT_TRUE(provider.observer.connectEx(&registry, kArchive));
    video->setState(note(6).get(), QStringLiteral("ptz"));
    ASSERT_TRUE(provider.observer.disconnect());
    IfTestNotify* kept = nullptr;
    ASSERT_TRUE(video->state(&kept));
    EXPECT_EQ(kept->data().code, 6);
    kept->release();
}

} // namespace
