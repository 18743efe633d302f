#include "requiretool.h"
#include "interfaces/ifframe.h"
#include "qaudiodecoderg711.h"
#include "qaudioencoderg711.h"
#include "qmediabackendlibav.h"
#include "qmediaframeallocator.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Law
{
    const char* name;
    int codec;
    const char* soxEncoding;
    // The codec's input precision: 14 bits for µ-law, 13 for A-law.
    int step;
};

const Law laws[] = {
    { "ULaw", IfFrame::AudioG711U, "u-law", 4 },
    { "ALaw", IfFrame::AudioG711A, "a-law", 8 },
};

class G711SoxTest : public ::testing::TestWithParam<Law>
{
protected:
    void SetUp() override
    {
        m_sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
        if (m_sox.isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "sox is not installed";
        ASSERT_TRUE(m_dir.isValid());
    }

    // sox without dither, raw 8 kHz mono on both sides.
    QByteArray sox(const QByteArray& input, const QStringList& from, const QStringList& to)
    {
        const QString in = m_dir.filePath("in.raw");
        const QString out = m_dir.filePath("out.raw");
        QFile file(in);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(input);
        file.close();
        QProcess process;
        const QStringList common { "-r", "8000", "-c", "1", "-t", "raw" };
        process.start(m_sox,
            QStringList { "-D" } + common + from + QStringList { in } + common + to + QStringList { out });
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
        QFile result(out);
        if (!result.open(QIODevice::ReadOnly))
            return QByteArray();
        return result.readAll();
    }

    QString m_sox;
    QTemporaryDir m_dir;
};

TEST_P(G711SoxTest, DecodingMatchesSoxForEveryByte)
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    const QByteArray expected
        = sox(bytes, { "-e", GetParam().soxEncoding, "-b", "8" }, { "-e", "signed", "-b", "16", "-L" });
    QAudioDecoderG711 decoder(GetParam().codec, nullptr);
    QByteArray samples;
    ASSERT_TRUE(decoder.convert(bytes.constData(), bytes.size(), &samples));
    ASSERT_EQ(samples.size(), 512);
    EXPECT_EQ(samples, expected);
}

// sox rounds a sample to the codec's precision where the codec truncates it, so the tables are compared
// at every value of that precision.
TEST_P(G711SoxTest, EncodingMatchesSoxForEveryInputLevel)
{
    QByteArray samples;
    const int step = GetParam().step;
    for (int i = -32768; i < 32768; i += step) {
        const qint16 s = qint16(i);
        samples.append(reinterpret_cast<const char*>(&s), 2);
    }
    const QByteArray expected
        = sox(samples, { "-e", "signed", "-b", "16", "-L" }, { "-e", GetParam().soxEncoding, "-b", "8" });
    QAudioEncoderG711 encoder(GetParam().codec, nullptr);
    QByteArray bytes;
    ASSERT_TRUE(encoder.convert(samples.constData(), samples.size(), &bytes));
    ASSERT_EQ(bytes.size(), 65536 / step);
    ASSERT_EQ(expected.size(), bytes.size());
    int mismatches = 0;
    for (int i = 0; i < bytes.size() && mismatches < 10; ++i) {
        if (bytes[i] != expected[i]) {
            ++mismatches;
            ADD_FAILURE() << "sample " << (i * step - 32768) << ": " << int(quint8(bytes[i]))
                          << " instead of " << int(quint8(expected[i]));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Laws, G711SoxTest, ::testing::ValuesIn(laws),
    [](const ::testing::TestParamInfo<Law>& info) { return info.param.name; });

TEST(G711Test, ReferenceValues)
{
    EXPECT_EQ(QAudioDecoderG711::alawToLinear(0xD5), 8);
    EXPECT_EQ(QAudioDecoderG711::ulawToLinear(0xFF), 0);
    EXPECT_EQ(QAudioEncoderG711::linearToAlaw(0), 0xD5);
    EXPECT_EQ(QAudioEncoderG711::linearToUlaw(0), 0xFF);
    EXPECT_EQ(QAudioEncoderG711::linearToUlaw(32767), 0x80);
    EXPECT_EQ(QAudioEncoderG711::linearToUlaw(-32768), 0x00);
}

class G711FrameTest : public ::testing::Test
{
protected:
    IfFrame* audio(int codec, const QByteArray& bytes, int sampleRate)
    {
        IfFrame* frame = nullptr;
        EXPECT_TRUE(m_allocator.allocate(bytes.size(), &frame));
        std::memcpy(frame->data(), bytes.constData(), size_t(bytes.size()));
        frame->meta()->setCodec(codec);
        frame->meta()->setSampleRate(sampleRate);
        frame->meta()->setTime(123456);
        frame->meta()->setDeviceChannel(3);
        return frame;
    }

    void TearDown() override { EXPECT_EQ(m_allocator.usedFrames(), 0); }

    QMediaFrameAllocator m_allocator;
    QMediaBackendLibAV m_backend { nullptr };
};

TEST_F(G711FrameTest, DecoderMakesRawAudioWithTheInputsMeta)
{
    IfMediaObject* decoder
        = m_backend.createDecoder(QMediaCodecInfo { IfFrame::AudioG711A, 0, 0, 8000 }, &m_allocator);
    ASSERT_NE(decoder, nullptr);
    IfFrame* input = audio(IfFrame::AudioG711A, QByteArray("\xD5\xD5\x55", 3), 8000);
    IfFrame* output = nullptr;
    ASSERT_TRUE(decoder->process(input, &output));
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->meta()->codec(), IfFrame::RawAudio);
    EXPECT_EQ(output->meta()->samples(), 3);
    EXPECT_EQ(output->meta()->sampleRate(), 8000);
    EXPECT_EQ(output->meta()->time(), 123456);
    EXPECT_EQ(output->meta()->deviceChannel(), 3);
    ASSERT_EQ(output->size(), 6);
    qint16 samples[3];
    std::memcpy(samples, output->data(), 6);
    EXPECT_EQ(samples[0], 8);
    EXPECT_EQ(samples[2], -8);
    output->release();

    // Another codec's data is refused, as is a null input.
    IfFrame* other = audio(IfFrame::AudioG711U, QByteArray(4, '\0'), 8000);
    EXPECT_FALSE(decoder->process(other, &output));
    EXPECT_FALSE(decoder->process(nullptr, &output));
    EXPECT_FALSE(decoder->flush(&output));
    EXPECT_FALSE(decoder->hasError());
    other->release();
    input->release();
    decoder->destroy();
}

TEST_F(G711FrameTest, EncoderIgnoresAnOddLastByte)
{
    IfMediaObject* encoder
        = m_backend.createEncoder(QMediaCodecInfo { IfFrame::AudioG711U, 0, 0, 0 }, &m_allocator);
    ASSERT_NE(encoder, nullptr);
    const qint16 samples[2] = { 0, 32767 };
    QByteArray bytes(reinterpret_cast<const char*>(samples), 4);
    bytes.append('\x7F');
    IfFrame* input = audio(IfFrame::RawAudio, bytes, 16000);
    IfFrame* output = nullptr;
    ASSERT_TRUE(encoder->process(input, &output));
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->meta()->codec(), IfFrame::AudioG711U);
    EXPECT_EQ(output->meta()->samples(), 2);
    EXPECT_EQ(output->meta()->sampleRate(), 16000);
    EXPECT_EQ(output->meta()->frameType(), IfFrameMeta::KeyFrame);
    ASSERT_EQ(output->size(), 2);
    EXPECT_EQ(output->data()[0], 0xFF);
    EXPECT_EQ(output->data()[1], 0x80);
    output->release();

    IfFrame* encoded = audio(IfFrame::AudioG711U, QByteArray(4, '\0'), 8000);
    EXPECT_FALSE(encoder->process(encoded, &output));
    encoded->release();

    QByteArray converted;
    auto* simple = static_cast<IfMediaObjectEx*>(encoder);
    EXPECT_TRUE(simple->convert(bytes.constData(), bytes.size(), &converted));
    EXPECT_EQ(converted, QByteArray("\xFF\x80", 2));
    EXPECT_FALSE(simple->convert(bytes.constData(), bytes.size(), nullptr));
    EXPECT_FALSE(simple->convert(nullptr, 4, &converted));
    input->release();
    encoder->destroy();
}

} // namespace
