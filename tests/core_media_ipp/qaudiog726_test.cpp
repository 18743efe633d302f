#include "requiretool.h"
#include "assertcapture.h"
#include "ippfixture.h"
#include "qaudiodecoderg726.h"
#include "qaudioencoderg726.h"
#include "qg726state.h"
#include "qmediabackendipp.h"
#include "qmediaframeallocator.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace ippfixture;

namespace {

// A speech-like mix of two tones with a slow envelope.
QByteArray tones(int samples)
{
    QByteArray out(samples * 2, Qt::Uninitialized);
    auto* s = reinterpret_cast<qint16*>(out.data());
    for (int i = 0; i < samples; ++i) {
        const double t = i / 8000.0;
        const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 3 * t);
        s[i]
            = qint16(envelope * (6000 * std::sin(2 * M_PI * 440 * t) + 3000 * std::sin(2 * M_PI * 1250 * t)));
    }
    return out;
}

const qint16* samples(const QByteArray& bytes) { return reinterpret_cast<const qint16*>(bytes.constData()); }

struct SizeCase
{
    int codec;
    int inputBytes;
    int expected;
};

TEST(G726Sizes, DecoderSampleCounts)
{
    const SizeCase cases[] = {
        { IfFrame::AudioG726_24, 3, 8 },
        { IfFrame::AudioG726_24, 4, 10 },
        { IfFrame::AudioG726_24, 0, 0 },
        { IfFrame::AudioG726_24, 60, 160 },
        { IfFrame::AudioG726_32, 1, 2 },
        { IfFrame::AudioG726_32, 80, 160 },
        { IfFrame::AudioG726_32, 0, 0 },
    };
    for (const SizeCase& c : cases) {
        QAudioDecoderG726 decoder(c.codec, nullptr);
        EXPECT_EQ(decoder.outputCount(c.inputBytes), c.expected) << c.codec << " " << c.inputBytes;
        QByteArray payload(c.inputBytes, '\x5a');
        QByteArray pcm;
        ASSERT_TRUE(decoder.convert(payload.constData(), payload.size(), &pcm));
        EXPECT_EQ(pcm.size(), 2 * c.expected);
    }
}

TEST(G726Sizes, EncoderByteCountsCodeWholeGroupsOfEight)
{
    const SizeCase cases[] = {
        { IfFrame::AudioG726_24, 320, 60 },
        { IfFrame::AudioG726_32, 320, 80 },
        { IfFrame::AudioG726_24, 100, 18 },
        { IfFrame::AudioG726_32, 100, 24 },
        { IfFrame::AudioG726_32, 14, 0 },
        { IfFrame::AudioG726_24, 0, 0 },
    };
    for (const SizeCase& c : cases) {
        QAudioEncoderG726 encoder(c.codec, nullptr);
        EXPECT_EQ(encoder.outputCount(c.inputBytes), c.expected) << c.codec << " " << c.inputBytes;
        const QByteArray pcm = tones(c.inputBytes / 2);
        QByteArray coded;
        ASSERT_TRUE(encoder.convert(pcm.constData(), pcm.size(), &coded));
        EXPECT_EQ(coded.size(), c.expected);
    }
}

TEST(G726Packing, BitStreamStartsAtTheLeastSignificantBit)
{
    // 24 kbit/s: b0 = c0 | c1 << 3 | (c2 & 3) << 6; b1 = c2 >> 2 | c3 << 1 | c4 << 4 | (c5 & 1) << 7;
    // b2 = c5 >> 1 | c6 << 2 | c7 << 5.
    const quint8 codes24[8] = { 1, 2, 7, 4, 5, 6, 3, 0 };
    quint8 packed[3];
    QG726State::pack(codes24, 8, 3, packed);
    EXPECT_EQ(packed[0], quint8(1 | 2 << 3 | (7 & 3) << 6));
    EXPECT_EQ(packed[1], quint8(7 >> 2 | 4 << 1 | 5 << 4 | (6 & 1) << 7));
    EXPECT_EQ(packed[2], quint8(6 >> 1 | 3 << 2 | 0 << 5));
    quint8 back[8] = {};
    EXPECT_EQ(QG726State::unpack(packed, 3, 3, back), 8);
    EXPECT_EQ(
        QByteArray(reinterpret_cast<char*>(back), 8), QByteArray(reinterpret_cast<const char*>(codes24), 8));

    // 32 kbit/s: the low nibble first.
    const quint8 bytes32[2] = { 0x21, 0xf3 };
    quint8 codes32[4] = {};
    EXPECT_EQ(QG726State::unpack(bytes32, 2, 4, codes32), 4);
    EXPECT_EQ(codes32[0], 1);
    EXPECT_EQ(codes32[1], 2);
    EXPECT_EQ(codes32[2], 3);
    EXPECT_EQ(codes32[3], 15);

    // An incomplete group gives only the codes wholly inside the payload.
    quint8 partial[16] = {};
    EXPECT_EQ(QG726State::unpack(packed, 2, 3, partial), 5);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(partial), 5),
        QByteArray(reinterpret_cast<const char*>(codes24), 5));
}

TEST(G726Packing, EncodedPayloadsSurviveUnpackingBitForBit)
{
    for (int bits : { 3, 4 }) {
        QByteArray codes(800, Qt::Uninitialized);
        for (int i = 0; i < codes.size(); ++i)
            codes[i] = char((i * 7 + i / 3) & ((1 << bits) - 1));
        QByteArray packed(codes.size() * bits / 8, '\0');
        QG726State::pack(reinterpret_cast<const quint8*>(codes.constData()), codes.size(), bits,
            reinterpret_cast<quint8*>(packed.data()));
        QByteArray back(codes.size(), '\0');
        EXPECT_EQ(QG726State::unpack(reinterpret_cast<const quint8*>(packed.constData()), packed.size(), bits,
                      reinterpret_cast<quint8*>(back.data())),
            codes.size());
        EXPECT_EQ(back, codes) << bits;
    }
}

TEST(G726Codec, RoundTripKeepsTheSignalAcrossFrames)
{
    for (int codec : { IfFrame::AudioG726_32, IfFrame::AudioG726_24 }) {
        QMediaFrameAllocator allocator;
        QMediaBackendIPP backend;
        IfMediaObject* encoder = backend.createEncoder(QMediaCodecInfo { codec, 0, 0, 0 }, &allocator);
        IfMediaObject* decoder = backend.createDecoder(QMediaCodecInfo { codec, 0, 0, 8000 }, &allocator);
        ASSERT_NE(encoder, nullptr);
        ASSERT_NE(decoder, nullptr);
        const QByteArray pcm = tones(8000);
        QByteArray decoded;
        // 20 ms frames: the state carries over from one to the next.
        for (int offset = 0; offset < pcm.size(); offset += 320) {
            IfFrame* input = nullptr;
            ASSERT_TRUE(allocator.allocateAudio(&input, 160, 8000));
            std::memcpy(input->data(), pcm.constData() + offset, 320);
            input->meta()->setTime(5000 + offset / 16);
            IfFrame* coded = nullptr;
            ASSERT_TRUE(encoder->process(input, &coded));
            ASSERT_NE(coded, nullptr);
            EXPECT_EQ(coded->size(), codec == IfFrame::AudioG726_32 ? 80 : 60);
            EXPECT_EQ(coded->meta()->codec(), codec);
            EXPECT_EQ(coded->meta()->samples(), 160);
            EXPECT_EQ(coded->meta()->sampleRate(), 8000);
            EXPECT_EQ(coded->meta()->frameType(), 1);
            EXPECT_EQ(coded->meta()->time(), input->meta()->time());
            IfFrame* raw = nullptr;
            ASSERT_TRUE(decoder->process(coded, &raw));
            ASSERT_NE(raw, nullptr);
            EXPECT_EQ(raw->meta()->codec(), IfFrame::RawAudio);
            EXPECT_EQ(raw->meta()->samples(), 160);
            EXPECT_EQ(raw->meta()->sampleRate(), 8000);
            decoded.append(reinterpret_cast<const char*>(raw->data()), 320);
            input->release();
            coded->release();
            raw->release();
        }
        // The codec's own quality: some 20 dB at 32 kbit/s, less at 24.
        const double quality = snr(samples(pcm), samples(decoded), 8000);
        EXPECT_GT(quality, codec == IfFrame::AudioG726_32 ? 18 : 12) << codec;
        encoder->destroy();
        decoder->destroy();
        EXPECT_EQ(allocator.usedFrames(), 0);
    }
}

TEST(G726Codec, BadCallsAnswerFalse)
{
    QMediaFrameAllocator allocator;
    QAssertCapture capture;
    QAudioEncoderG726 badEncoder(IfFrame::AudioG711U, &allocator);
    QAudioDecoderG726 badDecoder(IfFrame::AudioG711U, &allocator);
    const QByteArray pcm = tones(160);
    QByteArray out;
    EXPECT_FALSE(badEncoder.convert(pcm.constData(), pcm.size(), &out));
    EXPECT_FALSE(badEncoder.transcode(pcm.constData(), pcm.size(), out.data()));
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_VERIFY(m_state.valid())")));
    EXPECT_FALSE(badDecoder.convert(pcm.constData(), pcm.size(), &out));
    EXPECT_EQ(badEncoder.outputCount(320), 0);
    EXPECT_EQ(badDecoder.outputCount(80), 0);

    QAudioEncoderG726 encoder(IfFrame::AudioG726_32, &allocator);
    QAudioDecoderG726 decoder(IfFrame::AudioG726_32, &allocator);
    IfFrame* output = reinterpret_cast<IfFrame*>(&out);
    EXPECT_FALSE(encoder.process(nullptr, &output));
    EXPECT_FALSE(decoder.process(nullptr, &output));
    EXPECT_FALSE(encoder.convert(nullptr, 16, &out));
    EXPECT_FALSE(encoder.convert(pcm.constData(), -1, &out));
    EXPECT_FALSE(decoder.convert(pcm.constData(), 4, nullptr));

    // The decoder takes only its own codec; the encoder only raw audio.
    IfFrame* frame = nullptr;
    ASSERT_TRUE(allocator.allocate(40, &frame));
    frame->meta()->setCodec(IfFrame::AudioG726_24);
    EXPECT_FALSE(decoder.process(frame, &output));
    EXPECT_EQ(output, nullptr);
    EXPECT_FALSE(encoder.process(frame, &output));
    frame->meta()->setCodec(IfFrame::RawAudio);
    QAudioEncoderG726 unallocated(IfFrame::AudioG726_32, nullptr);
    EXPECT_FALSE(unallocated.process(frame, &output));
    frame->release();
    EXPECT_FALSE(encoder.flush(&output));
    EXPECT_FALSE(encoder.hasError());
}

class G726Interop : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        m_ffmpeg = tool("ffmpeg");
        if (m_ffmpeg.isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "ffmpeg is not installed";
    }
    QString m_ffmpeg;
};

TEST_P(G726Interop, FfmpegDecodesOurStreamAndWeDecodeItsStream)
{
    const int bits = GetParam();
    const int codec = bits == 4 ? IfFrame::AudioG726_32 : IfFrame::AudioG726_24;
    const QByteArray pcm = tones(16000);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    QAudioEncoderG726 encoder(codec, nullptr);
    QByteArray ours;
    ASSERT_TRUE(encoder.convert(pcm.constData(), pcm.size(), &ours));
    QByteArray theirDecoding;
    ASSERT_TRUE(run(m_ffmpeg,
        { "-hide_banner", "-loglevel", "error", "-f", "g726le", "-code_size", QString::number(bits),
            "-sample_rate", "8000", "-i", "-", "-f", "s16le", "-" },
        ours, &theirDecoding));
    ASSERT_EQ(theirDecoding.size(), pcm.size());
    QAudioDecoderG726 decoder(codec, nullptr);
    QByteArray ourDecoding;
    ASSERT_TRUE(decoder.convert(ours.constData(), ours.size(), &ourDecoding));
    // At 32 kbit/s both decoders agree closely; at 24 kbit/s FFmpeg's decoder drifts from ours but still
    // gives the signal back.
    if (bits == 4) {
        EXPECT_GT(snr(samples(theirDecoding), samples(ourDecoding), 16000), 30);
    }
    EXPECT_GT(snr(samples(pcm), samples(theirDecoding), 16000), bits == 4 ? 25 : 10);

    QByteArray theirs;
    ASSERT_TRUE(run(m_ffmpeg,
        { "-hide_banner", "-loglevel", "error", "-f", "s16le", "-ar", "8000", "-ac", "1", "-i", "-", "-c:a",
            "g726le", "-b:a", QString::number(bits * 8000), "-f", "g726le", "-" },
        pcm, &theirs));
    ASSERT_EQ(theirs.size(), pcm.size() / 2 * bits / 8);
    QAudioDecoderG726 other(codec, nullptr);
    QByteArray decoded;
    ASSERT_TRUE(other.convert(theirs.constData(), theirs.size(), &decoded));
    EXPECT_GT(snr(samples(pcm), samples(decoded), 16000), bits == 4 ? 24 : 15);
}

INSTANTIATE_TEST_SUITE_P(Rates, G726Interop, ::testing::Values(3, 4));

} // namespace
