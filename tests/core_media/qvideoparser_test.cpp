#include "qvideoparser.h"

#include "assertcapture.h"
#include "qmediaframeallocator.h"
#include "qvideoparserobserver.h"

#include <gtest/gtest.h>

#include <QtCore/QByteArray>
#include <QtCore/QVector>

#include <vector>

namespace {

// What a delivered frame carried.
struct Got
{
    QByteArray bytes;
    int type = 0;
    qint64 time = 0;
    int cx = 0;
    int cy = 0;
    int codec = 0;
    int channel = 0;
    int flags = 0;
};

class Collector : public QVideoParserObserver
{
public:
    void videoFrame(IfFrame* frame) override
    {
        IfFrameMeta* m = frame->meta();
        frames.push_back({ QByteArray(reinterpret_cast<const char*>(frame->data()), frame->size()),
            m->frameType(), m->time(), m->cx(), m->cy(), m->codec(), m->deviceChannel(), m->flags() });
    }
    QVector<Got> frames;
};

// Writes the bits of an H.264 NAL unit, with emulation prevention, behind its header byte.
class Bits
{
public:
    void u(int count, quint32 v)
    {
        for (int i = count - 1; i >= 0; --i) {
            m_cur = quint8((m_cur << 1) | ((v >> i) & 1));
            if (++m_n == 8) {
                m_out.push_back(m_cur);
                m_cur = 0;
                m_n = 0;
            }
        }
    }
    void ue(quint32 v)
    {
        const quint32 x = v + 1;
        int len = 0;
        while ((x >> len) > 1)
            ++len;
        u(len, 0);
        u(len + 1, x);
    }
    void se(int v) { ue(v <= 0 ? quint32(-2 * v) : quint32(2 * v - 1)); }
    QByteArray nal(quint8 header, int filler = 0)
    {
        u(1, 1);
        while (m_n)
            u(1, 0);
        for (int i = 0; i < filler; ++i)
            m_out.push_back(0xA5);
        QByteArray r(1, char(header));
        int zeros = 0;
        for (quint8 b : m_out) {
            if (zeros >= 2 && b <= 3) {
                r.append(char(3));
                zeros = 0;
            }
            r.append(char(b));
            zeros = b == 0 ? zeros + 1 : 0;
        }
        return r;
    }

private:
    std::vector<quint8> m_out;
    quint8 m_cur = 0;
    int m_n = 0;
};

const QByteArray SC("\0\0\1", 3);

QByteArray sps(int width, int height, bool fields = false, int level = 30)
{
    Bits b;
    b.u(8, 77);
    b.u(8, 0);
    b.u(8, quint32(level));
    b.ue(0);
    b.ue(0); // log2_max_frame_num - 4
    b.ue(2); // picture order count type
    b.ue(1); // reference frames
    b.u(1, 0);
    b.ue(quint32(width / 16 - 1));
    b.ue(quint32((fields ? height / 32 : height / 16) - 1));
    b.u(1, fields ? 0 : 1);
    if (fields)
        b.u(1, 0);
    b.u(1, 1);
    b.u(1, 0);
    b.u(1, 0);
    return b.nal(0x67);
}

QByteArray pps()
{
    Bits b;
    b.ue(0);
    b.ue(0);
    b.u(1, 0);
    b.u(1, 0);
    b.ue(0);
    b.ue(0);
    b.ue(0);
    b.u(1, 0);
    b.u(2, 0);
    b.se(0);
    b.se(0);
    b.se(0);
    b.u(1, 0);
    b.u(1, 0);
    b.u(1, 0);
    return b.nal(0x68);
}

// field: 0 frame, 1 top, 2 bottom (the stream's SPS must then allow fields).
QByteArray slice(bool intra, int frameNum, int field = 0, int filler = 24)
{
    Bits b;
    b.ue(0);
    b.ue(intra ? 7 : 5);
    b.ue(0);
    b.u(4, quint32(frameNum));
    if (field) {
        b.u(1, 1);
        b.u(1, field == 2 ? 1 : 0);
    }
    if (intra) {
        b.ue(0);
        b.u(1, 0);
        b.u(1, 0);
    } else {
        b.u(1, 0);
        b.u(1, 0);
        b.u(1, 0);
    }
    b.se(0);
    return b.nal(intra ? 0x65 : 0x41, filler);
}

const QByteArray Aud = QByteArray("\x09\xF0", 2);

class VideoParserTest : public ::testing::Test
{
protected:
    void make(int codec) { parser.reset(new QVideoParser(&out, &allocator, 7, codec)); }
    bool feed(const QByteArray& chunk, qint64 time = 0)
    {
        return parser->parse(reinterpret_cast<const unsigned char*>(chunk.constData()), chunk.size(), time);
    }

    QMediaFrameAllocator allocator;
    Collector out;
    std::unique_ptr<QVideoParser> parser;
};

TEST_F(VideoParserTest, BareNalUnitsGetStartCodesAndTheStreamItsSize)
{
    make(IfFrame::VideoH264);
    const QByteArray s = sps(64, 48), p = pps(), i = slice(true, 0), pr = slice(false, 1);
    for (const QByteArray& unit : { s, p, i, pr, Aud })
        feed(unit, 1000);
    ASSERT_EQ(out.frames.size(), 2);
    // The first picture starts with its own SPS and goes out as it came, units behind start codes.
    EXPECT_EQ(out.frames[0].bytes, SC + s + SC + p + SC + i);
    EXPECT_EQ(out.frames[0].type, 1);
    EXPECT_EQ(out.frames[1].bytes, SC + pr);
    EXPECT_EQ(out.frames[1].type, 2);
    for (const Got& g : out.frames) {
        EXPECT_EQ(g.cx, 64);
        EXPECT_EQ(g.cy, 48);
        EXPECT_EQ(g.codec, IfFrame::VideoH264);
        EXPECT_EQ(g.channel, 7);
        EXPECT_EQ(g.flags & 0x10, 0x10);
        EXPECT_EQ(g.time, 1000);
    }
    EXPECT_EQ(parser->sps(), SC + s);
    EXPECT_EQ(parser->pps(), SC + p);
}

TEST_F(VideoParserTest, IntraPicturesBeforeTheSetsAreDroppedAndLaterOnesGetThem)
{
    make(IfFrame::VideoH264);
    QAssertCapture asserts;
    const QByteArray s = sps(64, 48), p = pps();
    feed(SC + slice(true, 0));
    feed(SC + slice(false, 1));
    EXPECT_TRUE(out.frames.isEmpty());
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(frameSize > 0)"));

    const QByteArray withSets = SC + s + SC + p + SC + slice(true, 0);
    const QByteArray bare = SC + slice(true, 0, 0, 40);
    const QByteArray ownSps = SC + s + SC + slice(true, 0, 0, 30);
    feed(withSets, 10);
    feed(bare, 20);
    feed(ownSps, 30);
    feed(SC + Aud, 40);
    ASSERT_EQ(out.frames.size(), 3);
    EXPECT_EQ(out.frames[0].bytes, withSets);
    EXPECT_EQ(out.frames[1].bytes, SC + s + SC + p + bare);
    EXPECT_EQ(out.frames[2].bytes, ownSps);
    EXPECT_EQ(out.frames[1].time, 20);
    EXPECT_EQ(out.frames[2].time, 30);
}

TEST_F(VideoParserTest, ADifferentSpsClearsTheCachedSize)
{
    make(IfFrame::VideoH264);
    const QByteArray small = sps(64, 48), large = sps(128, 96), p = pps();
    feed(SC + small + SC + p + SC + slice(true, 0) + SC + Aud);
    ASSERT_EQ(out.frames.size(), 1);
    EXPECT_EQ(parser->width(), 64);

    feed(SC + small);
    EXPECT_EQ(parser->width(), 64) << "the same SPS again keeps the size";
    feed(SC + large);
    EXPECT_EQ(parser->width(), 0);
    EXPECT_EQ(parser->height(), 0);
    EXPECT_EQ(parser->sps(), SC + large);
    feed(SC + p + SC + slice(true, 0) + SC + Aud);
    ASSERT_EQ(out.frames.size(), 2);
    EXPECT_EQ(out.frames[1].cx, 128);
    EXPECT_EQ(out.frames[1].cy, 96);
}

TEST_F(VideoParserTest, PicturesOfUnknownSizeAreDropped)
{
    make(IfFrame::VideoH264);
    QAssertCapture asserts;
    for (int n = 1; n < 5; ++n)
        EXPECT_TRUE(feed(SC + slice(false, n)) || n == 1);
    EXPECT_TRUE(out.frames.isEmpty());
    EXPECT_EQ(asserts.count(), 0);
}

TEST_F(VideoParserTest, EmptyAndNullChunksChangeNothing)
{
    make(IfFrame::VideoH264);
    EXPECT_FALSE(parser->parse(reinterpret_cast<const unsigned char*>("x"), 0, 0));
    EXPECT_FALSE(parser->parse(reinterpret_cast<const unsigned char*>("x"), -5, 0));
    EXPECT_FALSE(parser->parse(nullptr, 10, 0));
    EXPECT_TRUE(parser->sps().isEmpty());
    // Had the empty chunk left a start code behind, this bare unit would be cut differently.
    const QByteArray s = sps(64, 48), p = pps(), i = slice(true, 0);
    for (const QByteArray& unit : { s, p, i, Aud })
        feed(unit);
    ASSERT_EQ(out.frames.size(), 1);
    EXPECT_EQ(out.frames[0].bytes, SC + s + SC + p + SC + i);
}

TEST_F(VideoParserTest, FieldsAreJoinedWithTheTimeAndTypeOfTheFirst)
{
    make(IfFrame::VideoH264);
    const QByteArray s = sps(64, 64, true), p = pps();
    const QByteArray top = SC + s + SC + p + SC + slice(true, 0, 1);
    const QByteArray bottom = SC + slice(true, 0, 2, 33);
    EXPECT_FALSE(feed(top, 100));
    EXPECT_TRUE(feed(bottom, 140));
    feed(SC + Aud, 180);
    ASSERT_EQ(out.frames.size(), 1);
    EXPECT_EQ(out.frames[0].bytes, top + bottom);
    EXPECT_EQ(out.frames[0].type, 1);
    EXPECT_EQ(out.frames[0].time, 100);
    EXPECT_EQ(out.frames[0].cx, 64);
    EXPECT_EQ(out.frames[0].cy, 64);
}

TEST_F(VideoParserTest, ABottomFieldWithTheSpsGoesFirst)
{
    make(IfFrame::VideoH264);
    const QByteArray s = sps(64, 64, true), p = pps();
    // The sets arrive first, the pair later: the top field without them, the bottom one with them.
    feed(SC + s + SC + p + SC + slice(true, 0, 1) + SC + slice(true, 0, 2));
    const QByteArray top = SC + slice(true, 0, 1, 50);
    const QByteArray bottom = SC + s + SC + p + SC + slice(true, 0, 2, 60);
    feed(top, 500);
    ASSERT_EQ(out.frames.size(), 1);
    feed(bottom, 540);
    feed(SC + Aud);
    ASSERT_EQ(out.frames.size(), 2);
    EXPECT_EQ(out.frames[1].bytes, bottom + top);
    EXPECT_EQ(out.frames[1].time, 500);
}

TEST_F(VideoParserTest, APendingFieldSurvivesTheBufferGrowing)
{
    make(IfFrame::VideoH264);
    const QByteArray s = sps(64, 64, true), p = pps();
    const QByteArray top = SC + s + SC + p + SC + slice(true, 0, 1);
    const QByteArray bottom = SC + slice(true, 0, 2);
    feed(top, 100);
    feed(bottom, 110);
    // The top field is pending while this long chunk makes the working buffer move.
    const QByteArray next = SC + slice(false, 1, 1, 300000);
    feed(next, 120);
    ASSERT_EQ(out.frames.size(), 1);
    EXPECT_EQ(out.frames[0].bytes, top + bottom);
}

// The NAL units of a 64 x 64 H.265 intra picture (made with x265): VPS, SPS, PPS and the slice.
const unsigned char HevcVps[] = { 0x40, 0x01, 0x0c, 0x01, 0xff, 0xff, 0x04, 0x08, 0x00, 0x00, 0x03, 0x00,
    0x9f, 0xa8, 0x00, 0x00, 0x03, 0x00, 0x00, 0x1e, 0xba, 0x02, 0x40 };
const unsigned char HevcSps[] = { 0x42, 0x01, 0x01, 0x04, 0x08, 0x00, 0x00, 0x03, 0x00, 0x9f, 0xa8, 0x00,
    0x00, 0x03, 0x00, 0x00, 0x1e, 0xa0, 0x20, 0x81, 0x05, 0x96, 0xea, 0x49, 0x32, 0xbc, 0x05, 0xa0, 0x20,
    0x00, 0x00, 0x03, 0x00, 0x20, 0x00, 0x00, 0x03, 0x03, 0x21 };
const unsigned char HevcPps[] = { 0x44, 0x01, 0xc1, 0x72, 0xb0, 0x22, 0x40 };
const unsigned char HevcSlice[] = { 0x28, 0x01, 0xaf, 0x78, 0xeb, 0xae, 0xfb, 0xfe, 0x75, 0x57, 0xcb, 0x4f };

template <size_t N> QByteArray bytes(const unsigned char (&a)[N])
{
    return QByteArray(reinterpret_cast<const char*>(a), int(N));
}

TEST_F(VideoParserTest, H265ParameterSetsAreCachedAndPutInFront)
{
    make(IfFrame::VideoH265);
    QAssertCapture asserts;
    const QByteArray vps = SC + bytes(HevcVps), sps265 = SC + bytes(HevcSps), pps265 = SC + bytes(HevcPps),
                     slice265 = SC + bytes(HevcSlice);
    const QByteArray whole = vps + sps265 + pps265 + slice265;
    // Before any set a picture has neither a known type nor a size: dropped.
    feed(slice265);
    feed(whole, 10);
    EXPECT_EQ(parser->vps(), vps);
    EXPECT_EQ(parser->sps(), sps265);
    EXPECT_EQ(parser->pps(), pps265);
    feed(slice265, 20);
    // NAL units of types 7 and 8 are slices in H.265, not parameter sets.
    feed(SC + QByteArray("\x0E\x01\xAA\xBB\xCC", 5));
    feed(SC + QByteArray("\x10\x01\xAA\xBB\xCC", 5));
    EXPECT_EQ(parser->sps(), sps265);
    EXPECT_EQ(parser->pps(), pps265);
    feed(whole, 30);
    ASSERT_GE(out.frames.size(), 2);
    EXPECT_EQ(out.frames[0].bytes, whole);
    EXPECT_EQ(out.frames[0].time, 10);
    const Got& bare = out.frames[1];
    EXPECT_EQ(bare.bytes, whole);
    EXPECT_EQ(bare.time, 20);
    EXPECT_EQ(bare.type, 1);
    EXPECT_EQ(bare.cx, 64);
    EXPECT_EQ(bare.cy, 64);
    EXPECT_EQ(bare.codec, IfFrame::VideoH265);
}

// One 32 x 16 MPEG-4 intra picture with its stream headers (made with FFmpeg's encoder).
const unsigned char Mpeg4Intra[] = { 0x00, 0x00, 0x01, 0xb0, 0x01, 0x00, 0x00, 0x01, 0xb5, 0x89, 0x13, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x20, 0x00, 0xc4, 0x8d, 0x88, 0x00, 0xcd, 0x01, 0x04, 0x02, 0x14,
    0x63, 0x00, 0x00, 0x01, 0xb2, 0x4c, 0x61, 0x76, 0x63, 0x35, 0x39, 0x2e, 0x33, 0x37, 0x2e, 0x31, 0x30,
    0x30, 0x00, 0x00, 0x01, 0xb3, 0x00, 0x10, 0x07, 0x00, 0x00, 0x01, 0xb6, 0x10, 0x63, 0xf1, 0xb6, 0xdf,
    0xc6, 0xdb, 0x7e };

TEST_F(VideoParserTest, AnMpeg4IntraPictureGetsItsSize)
{
    make(IfFrame::VideoMPEG4);
    const QByteArray picture = bytes(Mpeg4Intra);
    feed(picture, 10);
    feed(picture, 50);
    feed(QByteArray("\0\0\1\xB0", 4), 90);
    ASSERT_EQ(out.frames.size(), 2);
    for (const Got& g : out.frames) {
        EXPECT_EQ(g.bytes, picture);
        EXPECT_EQ(g.type, 1);
        EXPECT_EQ(g.cx, 32);
        EXPECT_EQ(g.cy, 16);
        EXPECT_EQ(g.codec, IfFrame::VideoMPEG4);
    }
    EXPECT_EQ(out.frames[1].time, 50);
}

// A 128 x 96 H.263 intra picture (bytes 0 to 324) and a predicted one (made with FFmpeg's encoder).
const unsigned char H263Pair[] = { 0x00, 0x00, 0x80, 0x02, 0x04, 0x1f, 0x26, 0xfc, 0xfc, 0xfc, 0xfd, 0xff,
    0xff, 0x37, 0xe7, 0xe7, 0xe7, 0xef, 0xff, 0xf9, 0xbf, 0x3f, 0x3f, 0x3f, 0x7f, 0xff, 0xcd, 0xf9, 0xf9,
    0xf9, 0xfb, 0xff, 0xfe, 0x6f, 0xcf, 0xcf, 0xcf, 0xdf, 0xff, 0xf3, 0x7e, 0x7e, 0x7e, 0x7e, 0xff, 0xff,
    0x9b, 0xf3, 0xf3, 0xf3, 0xf7, 0xff, 0xfc, 0xdf, 0x9f, 0x9f, 0x9f, 0xbf, 0xff, 0xe6, 0xfc, 0xfc, 0xfc,
    0xfd, 0xff, 0xff, 0x37, 0xe7, 0xe7, 0xe7, 0xef, 0xff, 0xf9, 0xbf, 0x3f, 0x3f, 0x3f, 0x7f, 0xff, 0xcd,
    0xf9, 0xf9, 0xf9, 0xfb, 0xff, 0xfe, 0x6f, 0xcf, 0xcf, 0xcf, 0xdf, 0xff, 0xf3, 0x7e, 0x7e, 0x7e, 0x7e,
    0xff, 0xff, 0x9b, 0xf3, 0xf3, 0xf3, 0xf7, 0xff, 0xfc, 0xdf, 0x9f, 0x9f, 0x9f, 0xbf, 0xff, 0xe6, 0xfc,
    0xfc, 0xfc, 0xfd, 0xff, 0xff, 0x37, 0xe7, 0xe7, 0xe7, 0xef, 0xff, 0xf9, 0xbf, 0x3f, 0x3f, 0x3f, 0x7f,
    0xff, 0xcd, 0xf9, 0xf9, 0xf9, 0xfb, 0xff, 0xfe, 0x6f, 0xcf, 0xcf, 0xcf, 0xdf, 0xff, 0xf3, 0x7e, 0x7e,
    0x7e, 0x7e, 0xff, 0xff, 0x9b, 0xf3, 0xf3, 0xf3, 0xf7, 0xff, 0xfc, 0xdf, 0x9f, 0x9f, 0x9f, 0xbf, 0xff,
    0xe6, 0xfc, 0xfc, 0xfc, 0xfd, 0xff, 0xff, 0x37, 0xe7, 0xe7, 0xe7, 0xef, 0xff, 0xf9, 0xbf, 0x3f, 0x3f,
    0x3f, 0x7f, 0xff, 0xcd, 0xf9, 0xf9, 0xf9, 0xfb, 0xff, 0xfe, 0x6f, 0xcf, 0xcf, 0xcf, 0xdf, 0xff, 0xf3,
    0x7e, 0x7e, 0x7e, 0x7e, 0xff, 0xff, 0x9b, 0xf3, 0xf3, 0xf3, 0xf7, 0xff, 0xfc, 0xdf, 0x9f, 0x9f, 0x9f,
    0xbf, 0xff, 0xe6, 0xfc, 0xfc, 0xfc, 0xfd, 0xff, 0xff, 0x37, 0xe7, 0xe7, 0xe7, 0xef, 0xff, 0xf9, 0xbf,
    0x3f, 0x3f, 0x3f, 0x7f, 0xff, 0xcd, 0xf9, 0xf9, 0xf9, 0xfb, 0xff, 0xfe, 0x6f, 0xcf, 0xcf, 0xcf, 0xdf,
    0xff, 0xf3, 0x7e, 0x7e, 0x7e, 0x7e, 0xff, 0xff, 0x9b, 0xf3, 0xf3, 0xf3, 0xf7, 0xff, 0xfc, 0xdf, 0x9f,
    0x9f, 0x9f, 0xbf, 0xff, 0xe6, 0xfc, 0xfc, 0xfc, 0xfd, 0xff, 0xff, 0x37, 0xe7, 0xe7, 0xe7, 0xef, 0xff,
    0xf9, 0xbf, 0x3f, 0x3f, 0x3f, 0x7f, 0xff, 0xcd, 0xf9, 0xf9, 0xf9, 0xfb, 0xff, 0xfe, 0x6f, 0xcf, 0xcf,
    0xcf, 0xdf, 0xff, 0xf3, 0x7e, 0x7e, 0x7e, 0x7e, 0xff, 0xff, 0x9b, 0xf3, 0xf3, 0xf3, 0xf7, 0xff, 0xfc,
    0xdf, 0x9f, 0x9f, 0x9f, 0xbf, 0xff, 0xc0, 0x00, 0x00, 0x80, 0x06, 0x06, 0x1f, 0x3f, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xc0 };

TEST_F(VideoParserTest, H263PicturesTakeTheirTypeFromTheDecoder)
{
    make(IfFrame::VideoH263);
    const QByteArray pair = bytes(H263Pair);
    feed(pair.left(325), 10);
    feed(pair.mid(325), 50);
    feed(pair.left(325), 90);
    ASSERT_EQ(out.frames.size(), 2);
    EXPECT_EQ(out.frames[0].bytes, pair.left(325));
    EXPECT_EQ(out.frames[0].type, 1);
    EXPECT_EQ(out.frames[1].bytes, pair.mid(325));
    EXPECT_EQ(out.frames[1].type, 2);
    for (const Got& g : out.frames) {
        EXPECT_EQ(g.cx, 128);
        EXPECT_EQ(g.cy, 96);
    }
}

TEST_F(VideoParserTest, AStreamThatNeverYieldsIsResetAtTheLimit)
{
    make(IfFrame::VideoH264);
    QAssertCapture asserts;
    feed(SC + sps(64, 48) + SC + pps());
    const QByteArray junk(1 << 20, char(0xFF));
    int n = 0;
    while (!asserts.contains("Q_ASSERTL(m_buffer.size() <= BUFFER_MAX_SIZE)") && n < 40) {
        feed(junk);
        ++n;
    }
    EXPECT_EQ(n, 17);
    EXPECT_TRUE(parser->sps().isEmpty());
    EXPECT_TRUE(parser->pps().isEmpty());
    // The parser works again after the reset.
    out.frames.clear();
    feed(SC + sps(64, 48) + SC + pps() + SC + slice(true, 0) + SC + Aud);
    EXPECT_EQ(out.frames.size(), 1);
}

TEST_F(VideoParserTest, AnUnknownCodecLeavesTheParserIdle)
{
    QAssertCapture asserts;
    make(3);
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(m_parserCtx)"));
    EXPECT_FALSE(feed(SC + sps(64, 48)));
    EXPECT_TRUE(parser->sps().isEmpty());
}

} // namespace

// An RTP source says where each picture ends: every picture leaves at that moment, before any byte
// of the next one has come, also the last one before a pause. A byte stream (no ends told) keeps
// releasing a picture only when the next one begins.
TEST_F(VideoParserTest, APictureWhoseEndIsToldLeavesAtOnce)
{
    const QByteArray s = sps(64, 48), p = pps();
    const QList<QList<QByteArray>> pictures {
        { s, p, slice(true, 0) },
        { slice(false, 1) },
        { slice(false, 2, 0, 3000) },
        { s, p, slice(true, 0, 0, 100) },
    };
    for (const bool told : { true, false }) {
        SCOPED_TRACE(told ? "ends told" : "byte stream");
        out.frames.clear();
        make(IfFrame::VideoH264);
        for (int n = 0; n < pictures.size(); ++n) {
            for (const QByteArray& unit : pictures[n])
                feed(unit, 1000 + n);
            if (told) {
                EXPECT_TRUE(parser->endOfUnit(1000 + n));
            }
            // The pause: nothing more comes until the test goes on.
            ASSERT_EQ(out.frames.size(), told ? n + 1 : n);
            const Got& last = out.frames.isEmpty() ? Got() : out.frames.last();
            if (told || n > 0) {
                QByteArray whole;
                for (const QByteArray& unit : pictures[told ? n : n - 1])
                    whole += SC + unit;
                EXPECT_EQ(last.bytes, whole);
                EXPECT_EQ(last.time, told ? 1000 + n : 1000 + n - 1);
                EXPECT_EQ(last.type, pictures[told ? n : n - 1].size() > 1 ? 1 : 2);
                EXPECT_EQ(last.cx, 64);
            }
        }
        if (told) {
            EXPECT_FALSE(parser->endOfUnit(2000)) << "nothing left to end";
        }
    }
}

// Before the first told end the stream parser cuts (and what it holds back leaves with that end);
// after it only told ends cut. Told ends of an interlaced pair's fields join them.
TEST_F(VideoParserTest, ToldEndsMixWithFoundOnesAndFields)
{
    make(IfFrame::VideoH264);
    const QByteArray s = sps(64, 48), p = pps();
    feed(s);
    feed(p);
    feed(slice(true, 0));
    // No end told for the first picture: the second one's start cuts it.
    feed(slice(false, 1));
    ASSERT_EQ(out.frames.size(), 1);
    EXPECT_TRUE(parser->endOfUnit(0));
    ASSERT_EQ(out.frames.size(), 2);
    EXPECT_EQ(out.frames[1].bytes, SC + slice(false, 1));
    // From now on only told ends cut: a picture whose end is not told goes out with the next one.
    feed(slice(false, 2));
    feed(slice(false, 3));
    EXPECT_EQ(out.frames.size(), 2);
    EXPECT_TRUE(parser->endOfUnit(0));
    ASSERT_EQ(out.frames.size(), 3);
    EXPECT_EQ(out.frames[2].bytes, SC + slice(false, 2) + SC + slice(false, 3));

    make(IfFrame::VideoH264);
    out.frames.clear();
    const QByteArray fs = sps(64, 64, true);
    const QByteArray top = SC + fs + SC + p + SC + slice(true, 0, 1);
    const QByteArray bottom = SC + slice(true, 0, 2, 33);
    feed(top, 100);
    EXPECT_TRUE(parser->endOfUnit(100));
    EXPECT_TRUE(out.frames.isEmpty()) << "half a pair";
    feed(bottom, 140);
    EXPECT_TRUE(parser->endOfUnit(140));
    ASSERT_EQ(out.frames.size(), 1);
    EXPECT_EQ(out.frames[0].bytes, top + bottom);
    EXPECT_EQ(out.frames[0].time, 100);
    EXPECT_EQ(out.frames[0].cy, 64);
    feed(SC + slice(false, 1), 180);
    EXPECT_TRUE(parser->endOfUnit(180));
    ASSERT_EQ(out.frames.size(), 2);
}
