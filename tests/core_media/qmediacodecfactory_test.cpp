#include "qmediacodecfactory.h"

#include "assertcapture.h"
#include "fakebackend.h"
#include "fakecmdline.h"
#include "fakeframe.h"
#include "fakelog.h"
#include "fakethreadpool.h"
#include "interfaces/ifmediaobjectasync.h"
#include "ifnotify.h"
#include "qasynccodec.h"
#include "qencoder.h"
#include "qmediaffmpeglog.h"
#include "qmediaframeallocator.h"
#include "messagecapture.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

#include <chrono>
#include <cstdarg>
#include <string>
#include <condition_variable>
#include <mutex>

namespace {

// Counts the results of an asynchronous codec and lets the test wait for a number of them.
class ResultCallback : public QRefCounted<IfCallback>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfCallback>(this, iid, out);
    }
    bool call(void*, IfUnknownObject* sender, int) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++calls;
        if (sender)
            ++frames;
        m_condition.notify_all();
        return true;
    }
    bool waitFor(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_condition.wait_for(lock, std::chrono::seconds(10), [&] { return calls >= count; });
    }
    int calls = 0;
    int frames = 0;

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
};

struct Factory
{
    explicit Factory(FakeCmdLine options = {})
        : cmdLine(std::move(options))
        , settings(dir.filePath(QStringLiteral("core.ini")), QSettings::IniFormat)
        , factory(&log, &cmdLine, &settings, &pool, &allocator)
    {
    }
    ~Factory()
    {
        if (factory.isInitialised())
            factory.exit();
    }
    QTemporaryDir dir;
    FakeLog log;
    FakeCmdLine cmdLine;
    QSettings settings;
    QFakeThreadPool pool { 4 };
    QMediaFrameAllocator allocator;
    QMediaCodecFactory factory;
};

QIfPtr<QFakeFrame> frame(int codec, bool key, qint64 time = 0, int cx = 352, int cy = 288)
{
    auto f = QFakeFrame::create(time, key, codec);
    f->setCodec(codec);
    return f;
}

} // namespace

TEST(QMediaCodecFactoryTest, NoBackendsLogsAndCreatesNothing)
{
    Factory f;
    f.factory.init();
    EXPECT_TRUE(f.log.contains(QStringLiteral("No media backends found!")));
    EXPECT_EQ(f.log.lines().size(), 1);
    QMediaCodecInfo info { IfFrame::VideoH264, 352, 288, 0 };
    EXPECT_EQ(f.factory.createDecoder(info, nullptr), nullptr);
    EXPECT_EQ(f.factory.createEncoder(info, nullptr), nullptr);
}

TEST(QMediaCodecFactoryTest, BackendChoiceBySettings)
{
    struct Case
    {
        const char* software;
        const char* hardware;
        bool acceleration;
        int codec;
        const char* expectDecoderFrom; // "" for none
    };
    const Case cases[] = {
        { nullptr, nullptr, false, IfFrame::VideoH264, "libav" },
        { nullptr, nullptr, false, IfFrame::AudioG726_32, "" }, // decoders never fall back
        { "nosuch", nullptr, false, IfFrame::VideoH264, "libav" },
        { "ipp", nullptr, false, IfFrame::VideoH264, "ipp" },
        { nullptr, "ipp", true, IfFrame::VideoH264, "ipp" },
        { nullptr, "ipp", false, IfFrame::VideoH264, "libav" },
        { nullptr, "ipp", true, IfFrame::VideoH265, "libav" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.software).arg(c.hardware).arg(c.codec).toStdString());
        FakeCmdLine options;
        if (c.software)
            options.set(QStringLiteral("media.softwareBackend"), QString::fromLatin1(c.software));
        if (c.hardware)
            options.set(QStringLiteral("media.hardwareBackend"), QString::fromLatin1(c.hardware));
        Factory f(options);
        f.settings.setValue(QStringLiteral("hardwareAcceleration"), c.acceleration);
        auto* libav = new FakeBackend(QStringLiteral("libav"), { IfFrame::VideoH264, IfFrame::VideoH265 },
                                      { IfFrame::VideoMPEG4 });
        auto* ipp = new FakeBackend(QStringLiteral("ipp"), { IfFrame::VideoH264, IfFrame::AudioG726_32 },
                                    { IfFrame::VideoMjpeg, IfFrame::AudioG726_32 });
        ASSERT_TRUE(f.factory.addBackend(libav));
        ASSERT_TRUE(f.factory.addBackend(ipp));
        f.factory.init();
        if (c.software && QByteArray(c.software) == "nosuch") {
            EXPECT_TRUE(f.log.contains(QStringLiteral("Error: Default media backend (nosuch) not available !")));
            EXPECT_TRUE(f.log.contains(QStringLiteral("Error: Media backend (libav) will be used !")));
        }
        IfMediaObject* decoder = f.factory.createDecoder(QMediaCodecInfo { c.codec, 352, 288, 0 }, nullptr);
        const QByteArray expected(c.expectDecoderFrom);
        EXPECT_EQ(libav->alive.load(), expected == "libav" ? 1 : 0);
        EXPECT_EQ(ipp->alive.load(), expected == "ipp" ? 1 : 0);
        if (decoder)
            decoder->destroy();
        // Encoders fall back to every back end but the hardware one while acceleration is off.
        IfMediaObject* encoder = f.factory.createEncoder(QMediaCodecInfo { IfFrame::AudioG726_32, 0, 0, 0 }, nullptr);
        const bool ippExcluded = c.hardware && !c.acceleration;
        EXPECT_EQ(encoder != nullptr, !ippExcluded);
        if (encoder)
            encoder->destroy();
    }
}

TEST(QMediaCodecFactoryTest, InitLogsBackendsAndAddBackendRefusals)
{
    Factory f;
    bool destroyed = false;
    auto* libav = new FakeBackend(QStringLiteral("libav"), {}, {}, false, &destroyed);
    EXPECT_FALSE(f.factory.addBackend(nullptr));
    ASSERT_TRUE(f.factory.addBackend(libav));
    FakeBackend duplicate(QStringLiteral("libav"), {});
    EXPECT_FALSE(f.factory.addBackend(&duplicate));
    f.factory.init();
    FakeBackend late(QStringLiteral("late"), {});
    EXPECT_FALSE(f.factory.addBackend(&late));
    EXPECT_TRUE(f.log.contains(QStringLiteral("Available media backends :")));
    EXPECT_TRUE(f.log.contains(QStringLiteral(" - Fake libav (libav) ")));
    EXPECT_TRUE(f.log.contains(QStringLiteral("Default media backend sw : (libav)")));

    f.factory.setHardwareAcceleration(true);
    EXPECT_TRUE(f.log.contains(QStringLiteral("Hardware acceleration set to 1")));
    QSettings reread(f.dir.filePath(QStringLiteral("core.ini")), QSettings::IniFormat);
    EXPECT_TRUE(reread.value(QStringLiteral("hardwareAcceleration")).toBool());
    f.factory.exit();
    EXPECT_TRUE(destroyed);
    QAssertCapture capture;
    EXPECT_EQ(f.factory.createDecoder(QMediaCodecInfo { IfFrame::VideoH264 }, nullptr), nullptr);
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(m_initialised)")));
}

TEST(QMediaCodecFactoryTest, DecoderWaitsForKeyFrameAndFollowsChanges)
{
    Factory f;
    auto* libav = new FakeBackend(QStringLiteral("libav"), { IfFrame::VideoH264 });
    ASSERT_TRUE(f.factory.addBackend(libav));
    f.factory.init();
    IfMediaObject* decoder = f.factory.createDecoder(nullptr);
    IfFrame* out = nullptr;
    EXPECT_FALSE(decoder->process(frame(IfFrame::VideoH264, false).get(), &out));
    EXPECT_EQ(libav->decodersMade, 0);
    auto key = frame(IfFrame::VideoH264, true);
    ASSERT_TRUE(decoder->process(key.get(), &out));
    EXPECT_EQ(out, key.get());
    out->release();
    out = nullptr;
    EXPECT_TRUE(decoder->process(frame(IfFrame::VideoH264, false).get(), &out));
    out->release();
    out = nullptr;
    EXPECT_EQ(libav->decodersMade, 1);

    // Raw frames pass through and end the codec; a codec without a decoder is not asked again.
    auto rawFrame = frame(IfFrame::RawVideo, false);
    ASSERT_TRUE(decoder->process(rawFrame.get(), &out));
    EXPECT_EQ(out, rawFrame.get());
    out->release();
    out = nullptr;
    EXPECT_EQ(libav->alive.load(), 0);
    EXPECT_FALSE(decoder->process(frame(IfFrame::VideoH265, true).get(), &out));
    EXPECT_FALSE(decoder->process(frame(IfFrame::VideoH265, true).get(), &out));
    EXPECT_EQ(libav->decodersMade, 2);
    EXPECT_FALSE(decoder->process(nullptr, &out));
    decoder->destroy();
}

TEST(QMediaCodecFactoryTest, EncoderPassesTextAndRefusesEncodedInput)
{
    Factory f;
    auto* libav = new FakeBackend(QStringLiteral("libav"), {}, { IfFrame::VideoMPEG4 });
    ASSERT_TRUE(f.factory.addBackend(libav));
    f.factory.init();
    IfMediaObject* encoder = f.factory.createEncoder(IfFrame::VideoMPEG4, nullptr);
    IfFrame* out = nullptr;
    EXPECT_FALSE(encoder->process(frame(IfFrame::VideoH264, true).get(), &out));
    EXPECT_TRUE(encoder->process(frame(IfFrame::RawVideo, true).get(), &out));
    out->release();
    out = nullptr;
    EXPECT_EQ(libav->alive.load(), 1);
    auto text = frame(IfFrame::VideoText, true);
    ASSERT_TRUE(encoder->process(text.get(), &out));
    EXPECT_EQ(out, text.get());
    out->release();
    EXPECT_EQ(libav->alive.load(), 0);
    encoder->destroy();
}

TEST(QMediaCodecFactoryTest, AsynchronousDecoderAndEncoder)
{
    for (bool decoding : { true, false }) {
        SCOPED_TRACE(decoding);
        Factory f;
        auto* libav = new FakeBackend(QStringLiteral("libav"), { IfFrame::VideoH264 }, { IfFrame::VideoMPEG4 });
        ASSERT_TRUE(f.factory.addBackend(libav));
        f.factory.init();
        QIfPtr<ResultCallback> callback(new ResultCallback);
        IfMediaObjectAsync* codec = nullptr;
        EXPECT_FALSE(f.factory.createDecoder(nullptr, callback.get(), nullptr));
        if (decoding)
            ASSERT_TRUE(f.factory.createDecoder(&codec, callback.get(), nullptr));
        else
            ASSERT_TRUE(f.factory.createEncoder(&codec, callback.get(), IfFrame::VideoMPEG4, nullptr));
        QIfPtr<IfMediaObjectAsync> holder = QIfPtr<IfMediaObjectAsync>::adopt(codec);
        const int input = decoding ? IfFrame::VideoH264 : IfFrame::RawVideo;
        EXPECT_TRUE(codec->push(frame(input, false, 0).get())); // decoder: dropped, waits for a key frame
        EXPECT_TRUE(codec->push(frame(input, true, 10).get()));
        EXPECT_TRUE(codec->push(frame(input, false, 20).get()));
        ASSERT_TRUE(callback->waitFor(3));
        EXPECT_EQ(callback->frames, decoding ? 2 : 3);
        holder.reset();
        f.pool.~QFakeThreadPool();
        new (&f.pool) QFakeThreadPool(1);
        EXPECT_EQ(libav->alive.load(), 0);
    }
}

TEST(QMediaCodecFactoryTest, ReleaseWhileTaskRunsIsSafeAndQueueIsCapped)
{
    Factory f;
    auto* libav = new FakeBackend(QStringLiteral("libav"), { IfFrame::VideoH264 });
    ASSERT_TRUE(f.factory.addBackend(libav));
    f.factory.init();
    QIfPtr<ResultCallback> callback(new ResultCallback);
    IfMediaObjectAsync* codec = nullptr;
    ASSERT_TRUE(f.factory.createDecoder(&codec, callback.get(), nullptr));

    ASSERT_TRUE(codec->push(frame(IfFrame::VideoH264, true, 0).get()));
    ASSERT_TRUE(callback->waitFor(1));
    auto* async = static_cast<QAsyncCodec*>(codec);

    // Frames without a key frame past the cap are dropped, oldest first.
    QAssertCapture capture;
    for (int i = 1; i <= 300; ++i)
        codec->push(frame(IfFrame::VideoH264, false, i).get());
    EXPECT_LE(async->queuedFrames(), QAsyncCodec::MaxQueuedFrames);
    // Released while frames are still being processed on the pool: the task's reference keeps it alive.
    codec->release();
    f.pool.~QFakeThreadPool();
    new (&f.pool) QFakeThreadPool(1);
    EXPECT_EQ(libav->alive.load(), 0);
}

namespace {
void ffmpegLog(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    av_vlog(nullptr, level, format, args);
    va_end(args);
}
} // namespace

// FFmpeg's own messages: panic and fatal ones become Qt warnings (the program's handler logs them)
// while "media.debugLog" is set, from the factory's construction to its end.
TEST(QMediaCodecFactoryTest, FfmpegLogFollowsTheDebugLogOption)
{
    const std::string fits(QMediaFfmpegLog::BufferSize - 1, 'f');
    const std::string fills(QMediaFfmpegLog::BufferSize, 'g');
    const std::string tooLong(QMediaFfmpegLog::BufferSize + 1, 'h');
    struct Case
    {
        const char* name;
        bool debugLog;
        int level;
        std::string text;
        QStringList expected;
    };
    const Case cases[] = {
        { "fatal", true, AV_LOG_FATAL, "fatal %d\n", { "fatal 7" } },
        { "panic", true, AV_LOG_PANIC, "panic %d", { "panic 7" } },
        { "a percent sign stays", true, AV_LOG_FATAL, "100%% %d\n\n", { "100% 7\n" } },
        { "error", true, AV_LOG_ERROR, "error %d", {} },
        { "warning", true, AV_LOG_WARNING, "warning %d", {} },
        { "switched off", false, AV_LOG_FATAL, "fatal %d", {} },
        { "fits the buffer", true, AV_LOG_FATAL, fits, { QString::fromStdString(fits) } },
        { "fills the buffer", true, AV_LOG_FATAL, fills, { QString::fromStdString(fills.substr(1)) } },
        { "too long", true, AV_LOG_FATAL, tooLong, {} },
        { "empty", true, AV_LOG_FATAL, "", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Factory f(FakeCmdLine { { QStringLiteral("media.debugLog"), c.debugLog } });
        QtMessageCapture warnings;
        ffmpegLog(c.level, c.text.c_str(), 7);
        EXPECT_EQ(warnings.texts(), c.expected);
    }
    // Removed with the factory.
    QtMessageCapture warnings;
    ffmpegLog(AV_LOG_FATAL, "after %d", 7);
    EXPECT_TRUE(warnings.texts().isEmpty());
    // The default is on.
    Factory f;
    EXPECT_TRUE(QMediaFfmpegLog::debugLog());
}
