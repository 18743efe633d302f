#include "qaudiobackmixer.h"

#include "assertcapture.h"
#include "core_utils/qnullmediacodecfactory.h"
#include "fakeapp.h"
#include "interfaces/ifframe.h"
#include "ifmediaobject.h"
#include "qaudiobackmixerfactory.h"
#include "qmediacodecinfo.h"

#include <gtest/gtest.h>

#include <QtCore/QVector>

namespace {

// An 8-bit codec standing in for G.711: byte b is the sample (b - 128) * 256.
class ByteCodec : public IfMediaObjectEx
{
public:
    ByteCodec(bool encoder, int* destroyed)
        : m_encoder(encoder)
        , m_destroyed(destroyed)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfMediaObjectEx, IfMediaObject, IfUnknownDeleteable, IfUnknownInterface>(
            this, iid, out);
    }
    void destroy() override
    {
        ++*m_destroyed;
        delete this;
    }
    bool process(IfFrame*, IfFrame**) override { return false; }
    bool flush(IfFrame**) override { return false; }
    void reset() override { }
    bool hasError() const override { return false; }
    bool convert(const char* data, int size, QByteArray* output) override
    {
        if (!m_encoder) {
            output->resize(size * 2);
            qint16* out = reinterpret_cast<qint16*>(output->data());
            for (int i = 0; i < size; ++i)
                out[i] = qint16((int(quint8(data[i])) - 128) * 256);
            return true;
        }
        const qint16* in = reinterpret_cast<const qint16*>(data);
        output->resize(size / 2);
        for (int i = 0; i < size / 2; ++i)
            (*output)[i] = char(quint8(in[i] / 256 + 128));
        return true;
    }

private:
    const bool m_encoder;
    int* m_destroyed;
};

// A codec object that cannot convert bare blocks.
class BareCodec : public IfMediaObject
{
public:
    explicit BareCodec(int* destroyed)
        : m_destroyed(destroyed)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfMediaObject, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
    }
    void destroy() override
    {
        ++*m_destroyed;
        delete this;
    }
    bool process(IfFrame*, IfFrame**) override { return false; }
    bool flush(IfFrame**) override { return false; }
    void reset() override { }
    bool hasError() const override { return false; }

private:
    int* m_destroyed;
};

// Codecs of the byte codec only; counts what it makes and ends. A codec can answer a media object
// that lacks the byte interface. As the real factory: the forms by codec information give the back
// end's codec objects, the encoder by codec alone is the picture wrapper without block conversion.
class ByteCodecs : public QNullMediaCodecFactory
{
public:
    static constexpr int Byte = IfFrame::AudioG711U;
    static constexpr int Broken = IfFrame::AudioG711A;

    IfMediaObject* createDecoder(const QMediaCodecInfo& info, IfFrameAllocator*) override
    {
        ++decodersAsked;
        if (info.codec == Broken)
            return new BareCodec(&destroyed);
        return info.codec == Byte ? new ByteCodec(false, &destroyed) : nullptr;
    }
    IfMediaObject* createEncoder(const QMediaCodecInfo& info, IfFrameAllocator*) override
    {
        ++encodersAsked;
        lastEncoderRate = info.sampleRate;
        if (info.codec == Broken)
            return new BareCodec(&destroyed);
        return info.codec == Byte ? new ByteCodec(true, &destroyed) : nullptr;
    }
    IfMediaObject* createEncoder(int, IfFrameAllocator*) override
    {
        ++encodersAsked;
        return new BareCodec(&destroyed);
    }
    int decodersAsked = 0;
    int encodersAsked = 0;
    int lastEncoderRate = 0;
    int destroyed = 0;
};

QByteArray pcm(const QVector<qint16>& samples)
{
    return QByteArray(reinterpret_cast<const char*>(samples.constData()), samples.size() * 2);
}

QByteArray constant(int count, qint16 value) { return pcm(QVector<qint16>(count, value)); }

QVector<qint16> samplesOf(const QByteArray& bytes)
{
    QVector<qint16> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.constData(), size_t(out.size()) * 2);
    return out;
}

class AudioBackTest : public ::testing::Test
{
protected:
    void SetUp() override { app.setCodecs(&codecs); }

    FakeApp app;
    ByteCodecs codecs;
    qint64 now = 1000000;
};

struct PushCase
{
    const char* name;
    int codec;
    int rate;
    QByteArray data;
    bool accepted;
    int buffered;
};

TEST_F(AudioBackTest, BlocksAreDecodedOrRefused)
{
    const QList<PushCase> cases {
        { "raw PCM", IfFrame::RawAudio, 8000, constant(160, 5), true, 160 },
        { "codec 0 is raw PCM too", 0, 8000, constant(160, 5), true, 160 },
        { "an odd byte count", IfFrame::RawAudio, 8000, QByteArray(161, 1), false, 0 },
        { "no data", IfFrame::RawAudio, 8000, QByteArray(), false, 0 },
        { "8-bit codec decodes to one sample a byte", ByteCodecs::Byte, 8000, QByteArray(80, char(200)), true,
            80 },
        { "a codec without a decoder", IfFrame::AudioAAC, 8000, QByteArray(80, 1), false, 0 },
        { "a decoder without the byte interface", ByteCodecs::Broken, 8000, QByteArray(80, 1), false, 0 },
        { "the lowest rate", IfFrame::RawAudio, 4000, constant(10, 1), true, 10 },
        { "the highest rate", IfFrame::RawAudio, 96000, constant(10, 1), true, 10 },
        { "below 4 kHz", IfFrame::RawAudio, 3999, constant(10, 1), false, 0 },
        { "above 96 kHz", IfFrame::RawAudio, 96001, constant(10, 1), false, 0 },
        { "rate 0", IfFrame::RawAudio, 0, constant(10, 1), false, 0 },
    };
    for (const PushCase& c : cases) {
        SCOPED_TRACE(c.name);
        QAssertCapture capture;
        QAudioBackBuffer buffer(&app, "s");
        buffer.setClock([this] { return now; });
        EXPECT_EQ(buffer.push(c.codec, c.rate, c.data.constData(), c.data.size(), 0), c.accepted);
        EXPECT_EQ(buffer.bufferedSamples(), c.buffered);
        EXPECT_EQ(buffer.lastPushTime(), c.accepted ? now : 0);
    }
}

TEST_F(AudioBackTest, ADecoderIsAskedForOncePerCodec)
{
    QAudioBackBuffer buffer(&app, "s");
    const QByteArray block(40, char(128));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(buffer.push(ByteCodecs::Byte, 8000, block.constData(), block.size(), 0));
    EXPECT_EQ(codecs.decodersAsked, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(buffer.push(IfFrame::AudioAAC, 8000, block.constData(), block.size(), 0));
    EXPECT_EQ(codecs.decodersAsked, 2);
    EXPECT_EQ(codecs.destroyed, 1);
    EXPECT_TRUE(buffer.push(ByteCodecs::Byte, 8000, block.constData(), block.size(), 0));
    EXPECT_EQ(codecs.decodersAsked, 3);
    EXPECT_TRUE(buffer.push(IfFrame::RawAudio, 8000, block.constData(), block.size(), 0));
    EXPECT_EQ(codecs.destroyed, 2);

    QAssertCapture capture;
    EXPECT_FALSE(buffer.push(ByteCodecs::Broken, 8000, block.constData(), block.size(), 0));
    EXPECT_TRUE(capture.contains("Q_VERIFY(decoder->query(&m_decoder))"));
    EXPECT_EQ(codecs.destroyed, 3);
    QByteArray out;
    EXPECT_FALSE(buffer.readEncoded(ByteCodecs::Broken, 8000, 10, &out));
    EXPECT_TRUE(capture.contains("Q_VERIFY(encoder->query(&m_encoder))"));
    EXPECT_EQ(codecs.destroyed, 4);
}

struct BoundCase
{
    const char* name;
    int rate;
    int bufferTime;
    int maxBufferBytes;
    QList<int> blocks; // samples per pushed block, block i holding the value i + 1
    int kept;
    qint16 oldestKept;
};

// Each talker keeps the newest sound, at least a read block, at most what it allows — and never,
// whatever it asks, more than the larger of its last clip and about two seconds.
TEST_F(AudioBackTest, EachTalkerIsBounded)
{
    const QList<BoundCase> cases {
        { "the talker's limit", 8000, 0, 3200, { 1000, 1000 }, 1600, 1 },
        { "a read block is kept even past the talker's limit", 8000, 500, 3200, { 3000, 3000 }, 4000, 1 },
        { "a hostile limit is cut to two seconds", 8000, 0, 1 << 30, { 8000, 8000, 8000 }, 16000, 2 },
        { "no limit at all is two seconds too", 8000, 0, 0, { 8000, 8000, 8000 }, 16000, 2 },
        { "a whole long clip plays", 8000, 0, 80000, { 40000 }, 40000, 1 },
        { "a long clip after another keeps only the newest", 8000, 0, 80000, { 20000, 40000 }, 40000, 2 },
        { "two seconds at a high rate", 48000, 0, 1 << 30, { 96000, 96000 }, 96000, 2 },
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        QAudioBackBuffer buffer(&app, "s");
        buffer.setBufferTime(c.bufferTime);
        for (int i = 0; i < c.blocks.size(); ++i) {
            const QByteArray block = constant(c.blocks[i], qint16(i + 1));
            ASSERT_TRUE(
                buffer.push(IfFrame::RawAudio, c.rate, block.constData(), block.size(), c.maxBufferBytes));
        }
        EXPECT_EQ(buffer.bufferedSamples(), c.kept);
        const QVector<qint16> first = samplesOf(buffer.read(1, c.rate));
        ASSERT_EQ(first.size(), 1);
        EXPECT_EQ(first[0], c.oldestKept);
        EXPECT_EQ(samplesOf(buffer.read(c.kept - 1, c.rate)).last(), qint16(c.blocks.size()));
    }
}

TEST_F(AudioBackTest, BuffersAreReadAtTheReadersRate)
{
    QAudioBackBuffer buffer(&app, "s");
    // Before any sound: silence of the asked length.
    EXPECT_EQ(buffer.read(100, 8000), constant(100, 0));

    QVector<qint16> ramp(160);
    for (int i = 0; i < 160; ++i)
        ramp[i] = qint16(i * 10);
    const QByteArray block = pcm(ramp);
    ASSERT_TRUE(buffer.push(IfFrame::RawAudio, 8000, block.constData(), block.size(), 0));
    // Twice the rate: 80 buffered samples become 160.
    const QVector<qint16> up = samplesOf(buffer.read(160, 16000));
    ASSERT_EQ(up.size(), 160);
    EXPECT_EQ(up.last(), 790);
    EXPECT_EQ(buffer.bufferedSamples(), 80);
    // Half the rate: 80 samples become 40.
    const QVector<qint16> down = samplesOf(buffer.read(40, 4000));
    ASSERT_EQ(down.size(), 40);
    EXPECT_EQ(down.last(), 1590);
    EXPECT_TRUE(buffer.isEmpty());
    // Past the end: padded with silence, and the buffer stays empty.
    EXPECT_EQ(buffer.read(50, 8000), constant(50, 0));
    EXPECT_TRUE(buffer.isEmpty());

    // A new rate drops what is buffered at the old one.
    ASSERT_TRUE(buffer.push(IfFrame::RawAudio, 8000, block.constData(), block.size(), 0));
    const QByteArray other = constant(10, 7);
    ASSERT_TRUE(buffer.push(IfFrame::RawAudio, 16000, other.constData(), other.size(), 0));
    EXPECT_EQ(buffer.bufferedSamples(), 10);
    EXPECT_EQ(buffer.sampleRate(), 16000);
}

TEST_F(AudioBackTest, EncodedReadsNeedAnAudioCodecAndSaneSizes)
{
    QAudioBackBuffer buffer(&app, "s");
    QByteArray out("keep");
    EXPECT_FALSE(buffer.readEncoded(0, 8000, 10, &out));
    EXPECT_FALSE(buffer.readEncoded(IfFrame::VideoH264, 8000, 10, &out));
    EXPECT_FALSE(buffer.readEncoded(IfFrame::RawAudio, 3999, 10, &out));
    EXPECT_FALSE(buffer.readEncoded(IfFrame::RawAudio, 8000, 0, &out));
    EXPECT_FALSE(buffer.readEncoded(IfFrame::RawAudio, 8000, 80001, &out));
    EXPECT_FALSE(buffer.readEncoded(IfFrame::RawAudio, 8000, 10, nullptr));
    EXPECT_EQ(out, QByteArray("keep"));
    const QByteArray block = constant(10, 256 * 5);
    ASSERT_TRUE(buffer.push(IfFrame::RawAudio, 8000, block.constData(), block.size(), 0));
    ASSERT_TRUE(buffer.readEncoded(ByteCodecs::Byte, 8000, 10, &out));
    EXPECT_EQ(out, QByteArray(10, char(133)));
    EXPECT_FALSE(buffer.readEncoded(IfFrame::AudioAAC, 8000, 10, &out));
    EXPECT_FALSE(buffer.readEncoded(IfFrame::AudioAAC, 8000, 10, &out));
    EXPECT_EQ(codecs.encodersAsked, 2);
}

struct MixCase
{
    const char* name;
    QList<qint16> talkers;
    qint16 mixed;
};

TEST_F(AudioBackTest, TalkersAreSummedAndClipped)
{
    const QList<MixCase> cases {
        { "nobody talks", {}, 0 },
        { "one talker", { 1234 }, 1234 },
        { "two add up", { 1000, 2000 }, 3000 },
        { "opposite signs", { 20000, -5000 }, 15000 },
        { "loud sum clips at the top instead of wrapping", { 30000, 10000 }, 32767 },
        { "loud sum clips at the bottom instead of wrapping", { -30000, -10000 }, -32768 },
        { "one over the top", { 32767, 1 }, 32767 },
        { "one under the bottom", { -32768, -1 }, -32768 },
        { "twenty loud talkers",
            QList<qint16>() << qint16(32767) << qint16(32767) << qint16(32767) << qint16(32767)
                            << qint16(32767) << qint16(32767) << qint16(32767) << qint16(32767)
                            << qint16(32767) << qint16(32767) << qint16(32767) << qint16(32767)
                            << qint16(32767) << qint16(32767) << qint16(32767) << qint16(32767)
                            << qint16(32767) << qint16(32767) << qint16(32767) << qint16(32767),
            32767 },
    };
    for (const MixCase& c : cases) {
        SCOPED_TRACE(c.name);
        QAudioBackMixer mixer(&app);
        for (int i = 0; i < c.talkers.size(); ++i) {
            const QString id = QString("t%1").arg(i);
            mixer.addSource(id, QString(), QString());
            ASSERT_TRUE(mixer.push(id, IfFrame::RawAudio, 8000, constant(80, c.talkers[i]), 0));
        }
        QByteArray out;
        ASSERT_TRUE(mixer.read(IfFrame::RawAudio, 8000, 80, &out));
        EXPECT_EQ(samplesOf(out), QVector<qint16>(80, c.mixed));
    }
}

TEST_F(AudioBackTest, MixingFollowsEachTalkersRateAndLength)
{
    QAudioBackMixer mixer(&app);
    mixer.addSource("slow", "alice", "a");
    mixer.addSource("fast", "bob", "b");
    mixer.addSource("quiet", "carol", "c");
    ASSERT_TRUE(mixer.push("slow", IfFrame::RawAudio, 8000, constant(40, 100), 0));
    ASSERT_TRUE(mixer.push("fast", ByteCodecs::Byte, 16000, QByteArray(160, char(129)), 0));
    QByteArray out;
    ASSERT_TRUE(mixer.read(IfFrame::RawAudio, 16000, 160, &out));
    const QVector<qint16> mixed = samplesOf(out);
    ASSERT_EQ(mixed.size(), 160);
    // The slow talker's 40 samples stretch over 80 of the reader's; then only the fast one is heard.
    EXPECT_EQ(mixed[40], 356);
    EXPECT_EQ(mixed[120], 256);
    EXPECT_TRUE(mixer.findSource("slow")->isEmpty());
    EXPECT_TRUE(mixer.findSource("quiet")->isEmpty());

    // Encoded into the reader's codec, one encoder for as long as the codec stays.
    ASSERT_TRUE(mixer.push("slow", IfFrame::RawAudio, 8000, constant(40, 256 * 3), 0));
    ASSERT_TRUE(mixer.read(ByteCodecs::Byte, 8000, 40, &out));
    EXPECT_EQ(out, QByteArray(40, char(131)));
    ASSERT_TRUE(mixer.read(ByteCodecs::Byte, 8000, 40, &out));
    EXPECT_EQ(codecs.encodersAsked, 1);
    EXPECT_EQ(codecs.lastEncoderRate, 8000);

    QAssertCapture capture;
    out = "keep";
    EXPECT_FALSE(mixer.read(IfFrame::AudioAAC, 8000, 40, &out));
    EXPECT_TRUE(capture.contains("Q_VERIFY(encoder && encoder->query(&m_encoder))"));
    EXPECT_FALSE(mixer.read(0, 8000, 40, &out));
    EXPECT_FALSE(mixer.read(IfFrame::RawAudio, 3999, 40, &out));
    EXPECT_FALSE(mixer.read(IfFrame::RawAudio, 96001, 40, &out));
    EXPECT_FALSE(mixer.read(IfFrame::RawAudio, 8000, 0, &out));
    EXPECT_FALSE(mixer.read(IfFrame::RawAudio, 8000, 40, nullptr));
    EXPECT_EQ(out, QByteArray("keep"));
}

TEST_F(AudioBackTest, SessionsAreKeptInOrderAndDropWhenIdle)
{
    QAudioBackMixer mixer(&app);
    mixer.setClock([this] { return now; });
    mixer.setBufferTime(50);
    mixer.addSource("a", "alice", "10.0.0.1");
    mixer.addSource("b", "bob", "10.0.0.2");
    mixer.addSource("a", "mallory", "10.0.0.9"); // an existing session keeps its sender
    EXPECT_EQ(mixer.sessionIds(), (QStringList { "a", "b" }));
    EXPECT_EQ(mixer.users(), (QStringList { "alice", "bob" }));
    EXPECT_EQ(mixer.address("a"), "10.0.0.1");
    EXPECT_EQ(mixer.user("nobody"), QString());
    EXPECT_EQ(mixer.findSource("b")->bufferTime(), 50);
    mixer.setBufferTime(80);
    EXPECT_EQ(mixer.source("c")->bufferTime(), 80);
    EXPECT_EQ(mixer.findSource("a")->bufferTime(), 80);
    EXPECT_FALSE(mixer.push("nobody", IfFrame::RawAudio, 8000, constant(10, 1), 0));

    ASSERT_TRUE(mixer.push("a", IfFrame::RawAudio, 8000, constant(80, 1), 0));
    now += 1500;
    ASSERT_TRUE(mixer.push("b", IfFrame::RawAudio, 8000, constant(80, 1), 0));
    QByteArray out;
    now += 500;
    // "a" still has sound, "b" is recent, "c" never talked.
    EXPECT_EQ(mixer.removeIdleSources(2000), QStringList { "c" });
    ASSERT_TRUE(mixer.read(IfFrame::RawAudio, 8000, 80, &out));
    EXPECT_EQ(mixer.removeIdleSources(2000), QStringList { "a" });
    now += 1499;
    EXPECT_TRUE(mixer.removeIdleSources(2000).isEmpty());
    now += 1;
    EXPECT_EQ(mixer.removeIdleSources(2000), QStringList { "b" });
    EXPECT_TRUE(mixer.isEmpty());

    mixer.addSource("d", "", "");
    mixer.removeSource("d");
    mixer.removeSource("d");
    EXPECT_EQ(mixer.count(), 0);
    mixer.addSource("e", "", "");
    mixer.clear();
    EXPECT_FALSE(mixer.contains("e"));
    mixer.setState(3);
    EXPECT_EQ(mixer.state(), 3);
}

TEST_F(AudioBackTest, TheFactoryMakesRealMixers)
{
    QAudioBackMixerFactory factory(&app);
    IfAudioBackMixerFactory* found = nullptr;
    ASSERT_TRUE(factory.query(&found));
    EXPECT_EQ(found, &factory);
    std::unique_ptr<IfAudioBackMixer> mixer(factory.createMixer());
    ASSERT_TRUE(dynamic_cast<QAudioBackMixer*>(mixer.get()));
    mixer->addSource("s", "u", "a");
    EXPECT_TRUE(mixer->push("s", IfFrame::RawAudio, 8000, constant(8, 1), 0));
    QByteArray out;
    EXPECT_TRUE(mixer->read(IfFrame::RawAudio, 8000, 8, &out));
    EXPECT_EQ(out, constant(8, 1));
}

} // namespace
