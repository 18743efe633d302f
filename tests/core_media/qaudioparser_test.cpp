#include "qaudioparser.h"

#include "assertcapture.h"
#include "qaudioparserobserver.h"
#include "qmediaframeallocator.h"
#include "texts/qtimestamp.h"

#include <gtest/gtest.h>

#include <QtCore/QByteArray>
#include <QtCore/QVector>

namespace {

struct Got
{
    QByteArray bytes;
    int codec, channel, type, samples, rate;
    qint64 time;
};

class Collector : public QAudioParserObserver
{
public:
    void audioFrame(IfFrame* frame) override
    {
        IfFrameMeta* m = frame->meta();
        frames.push_back({ QByteArray(reinterpret_cast<const char*>(frame->data()), frame->size()),
            m->codec(), m->deviceChannel(), m->frameType(), m->samples(), m->sampleRate(), m->time() });
    }
    QVector<Got> frames;
};

TEST(AudioParserTest, EachBlockBecomesOneFrame)
{
    struct Case
    {
        int codec;
        int samples; // -1: no frame
    } cases[] = {
        { IfFrame::RawAudio, 160 },
        { IfFrame::AudioG711U, 320 },
        { IfFrame::AudioG711A, 320 },
        { IfFrame::AudioG726_32, -1 },
        { IfFrame::AudioAAC, -1 },
    };
    QByteArray block(320, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i * 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codec);
        QMediaFrameAllocator allocator;
        Collector out;
        QAudioParser parser(&out, &allocator, 3, c.codec);
        parser.parse(reinterpret_cast<const unsigned char*>(block.constData()), block.size(), 8000, 12345);
        if (c.samples < 0) {
            EXPECT_TRUE(out.frames.isEmpty());
            continue;
        }
        ASSERT_EQ(out.frames.size(), 1);
        const Got& g = out.frames[0];
        EXPECT_EQ(g.bytes, block);
        EXPECT_EQ(g.samples, c.samples);
        EXPECT_EQ(g.codec, c.codec);
        EXPECT_EQ(g.channel, 3);
        EXPECT_EQ(g.type, 1);
        EXPECT_EQ(g.rate, 8000);
        EXPECT_EQ(g.time, 12345);
    }
}

TEST(AudioParserTest, NoTimeMeansNowAndBadBlocksMakeNothing)
{
    QMediaFrameAllocator allocator;
    Collector out;
    QAudioParser parser(&out, &allocator, 0, IfFrame::AudioG711U);
    const unsigned char block[4] = { 1, 2, 3, 4 };
    const qint64 before = QTimestamp::now();
    parser.parse(block, 4, 8000, 0);
    ASSERT_EQ(out.frames.size(), 1);
    EXPECT_GE(out.frames[0].time, before);
    EXPECT_LE(out.frames[0].time, QTimestamp::now());
    parser.parse(block, 0, 8000, 1);
    parser.parse(block, -4, 8000, 1);
    parser.parse(nullptr, 4, 8000, 1);
    EXPECT_EQ(out.frames.size(), 1);
}

TEST(AudioParserTest, AVideoCodecIsReported)
{
    QAssertCapture asserts;
    QMediaFrameAllocator allocator;
    Collector out;
    QAudioParser parser(&out, &allocator, 0, IfFrame::VideoH264);
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(m_codec < 0)"));
    const unsigned char block[4] = { 1, 2, 3, 4 };
    parser.parse(block, 4, 8000, 1);
    EXPECT_TRUE(out.frames.isEmpty());
}

} // namespace
