// Format codes, frame prefixes, JPEG tests, frame builders, gates and the rate meter.
#include <gtest/gtest.h>

#include "fakestrongboxhost.h"
#include "frames/framebuilders.h"
#include "frames/frameprefix.h"
#include "frames/recordgates.h"
#include "testutil.h"

using namespace strongbox;

namespace {
std::vector<uint8_t> bytesOf(uint32_t code)
{
    return {uint8_t(code >> 24), uint8_t(code >> 16), uint8_t(code >> 8), uint8_t(code)};
}

// A JPEG start: SOI, a JFIF APP0 segment, optional extra segments, then a start-of-frame.
std::vector<uint8_t> jpegWithFrame(uint8_t sof, int width, int height, int components = 3)
{
    std::vector<uint8_t> d = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    d.insert(d.end(), {0xFF, 0xFE, 0x00, 0x04, 'h', 'i'});         // a comment to skip
    d.insert(d.end(), {0xFF, 0xFF});                               // fill bytes
    int len = 8 + 3 * components;
    d.insert(d.end(), {0xFF, sof, uint8_t(len >> 8), uint8_t(len), 8, uint8_t(height >> 8), uint8_t(height),
                       uint8_t(width >> 8), uint8_t(width), uint8_t(components)});
    for (int i = 0; i < components; ++i)
        d.insert(d.end(), {uint8_t(i + 1), 0x11, 0});
    d.insert(d.end(), {0xFF, 0xD9});
    return d;
}
} // namespace

TEST(FormatCode, GoldenBytesOfTheThreeForms)
{
    struct Case {
        int w, h, codec;
        std::vector<uint8_t> bytes;
        int backW, backH;
    } cases[] = {
        {320, 240, 1, {0x14, 0x0F, 0x01, 0x24}, 320, 240},
        {352, 288, 5, {0x16, 0x12, 0x05, 0x2D}, 352, 288},
        {360, 240, 5, {0x2D, 0x1E, 0x85, 0xD0}, 360, 240},   // 8-pixel form
        {4096, 2160, 8, {0x00, 0x0E, 0x21, 0x08}, 4096, 2160}, // older form
        {2050, 1000, 3, {0x80, 0x3E, 0x03, 0xC1}, 2048, 992},   // above 2040, not a multiple of 16
    };
    for (const Case& c : cases) {
        uint32_t code = EncodeFormatCode(c.w, c.h, c.codec);
        EXPECT_EQ(bytesOf(code), c.bytes) << c.w << "x" << c.h;
        int32_t codec = -1, w = -1, h = -1;
        DecodeFormatCode(code, codec, w, h);
        EXPECT_EQ(codec, c.codec);
        EXPECT_EQ(w, c.backW);
        EXPECT_EQ(h, c.backH);
    }
}

TEST(FormatCode, OlderFormMarksACodecThatEqualsTheSum)
{
    // 4096x2160: B3+B2+B1 = 0x2F; codec 0x2F would read as the newer form without bit 7.
    uint32_t code = EncodeFormatCode(4096, 2160, 0x2F);
    EXPECT_EQ(code & 0xFF, 0xAFu);
    int32_t codec, w, h;
    DecodeFormatCode(code, codec, w, h);
    EXPECT_EQ(codec, 0x2F);
    EXPECT_EQ(w, 4096);
    EXPECT_EQ(h, 2160);
}

TEST(FramePrefix, BuildAndRead)
{
    CFramePrefixDesc d;
    BuildPrefix(d, 1, 320, 240, 0x5A);
    ASSERT_EQ(d.prefix.size(), 8u);
    const uint8_t expected[8] = {0x24, 0x01, 0x0F, 0x14, 0, 0, 0, 0x5A};
    EXPECT_EQ(std::vector<uint8_t>(d.prefix.data(), d.prefix.data() + 8), std::vector<uint8_t>(expected, expected + 8));

    CFramePrefixDesc r;
    std::vector<uint8_t> payload(expected, expected + 8);
    payload.resize(20, 0x11);
    ReadPrefix(r, payload.data(), int32_t(payload.size()));
    EXPECT_EQ(r.codec, 1);
    EXPECT_EQ(r.width, 320);
    EXPECT_EQ(r.height, 240);
    EXPECT_EQ(r.flagsWord, 0x5A000000u);
    EXPECT_EQ(r.prefix.size(), 8u);

    CFramePrefixDesc none;
    BuildPrefix(none, 1, 0, 240, 1);
    EXPECT_EQ(none.prefix.size(), 0u);
    EXPECT_EQ(none.formatCode, 0u);
    BuildPrefix(none, 0, 320, 240, 1);
    EXPECT_EQ(none.prefix.size(), 0u);

    CFramePrefixDesc kept;
    kept.width = 7;
    ReadPrefix(kept, payload.data(), 7);
    ReadPrefix(kept, nullptr, 100);
    EXPECT_EQ(kept.width, 7) << "short or null data leaves the descriptor";
}

TEST(FramePrefix, JpegPayloadHasNoPrefixAndItsOwnSize)
{
    auto jpeg = jpegWithFrame(0xC0, 1918, 1078);
    EXPECT_TRUE(IsJpegPicture(jpeg.data(), int32_t(jpeg.size())));
    CFramePrefixDesc d;
    d.codec = 5;
    ReadPrefix(d, jpeg.data(), int32_t(jpeg.size()));
    EXPECT_EQ(d.codec, 0);
    EXPECT_EQ(d.width, 1920);
    EXPECT_EQ(d.height, 1080);
    EXPECT_EQ(d.prefix.size(), 0u);
}

TEST(JpegSize, StartOfFrameCases)
{
    int32_t w, h;
    auto progressive = jpegWithFrame(0xC2, 640, 480);
    JpegSize(progressive.data(), int32_t(progressive.size()), w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    auto grey = jpegWithFrame(0xC0, 17, 9, 1);
    JpegSize(grey.data(), int32_t(grey.size()), w, h);
    EXPECT_EQ(w, 24);
    EXPECT_EQ(h, 16);
    auto twoComponents = jpegWithFrame(0xC0, 64, 64, 2);
    JpegSize(twoComponents.data(), int32_t(twoComponents.size()), w, h);
    EXPECT_EQ(w, 0);
    auto cut = jpegWithFrame(0xC0, 64, 64);
    cut.resize(cut.size() - 14);
    JpegSize(cut.data(), int32_t(cut.size()), w, h);
    EXPECT_EQ(w, 0) << "a segment cut short reads 0xFF past the end and fails its checks";
    const uint8_t notJpeg[4] = {0x00, 0xD8, 0xFF, 0xC0};
    JpegSize(notJpeg, 4, w, h);
    EXPECT_EQ(w, 0);
}

TEST(JpegSize, FfmpegPictureOf1918x1078Measures1920x1080)
{
    sbtest::TempDir dir;
    std::string file = dir.file("p.jpg");
    auto r = sbtest::run("ffmpeg -hide_banner -loglevel error -f lavfi -i color=c=blue:s=1918x1078 -frames:v 1 -y " +
                         sbtest::quote(file));
    ASSERT_EQ(r.status, 0);
    std::string data = sbtest::readFile(file);
    auto* p = reinterpret_cast<const uint8_t*>(data.data());
    ASSERT_TRUE(IsJpegPicture(p, int32_t(data.size())));
    int32_t w, h;
    JpegSize(p, int32_t(data.size()), w, h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
}

TEST(JpegAfterLengthField, SignatureBehindABitLength)
{
    CFramePrefixDesc small; // 0 x 0: a 16-bit field
    std::vector<uint8_t> d = {0x20, 0x00};  // 32 bits -> p = 4 + 3 = 7
    d.resize(7, 0);
    const uint8_t sig[10] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'};
    d.insert(d.end(), sig, sig + 10);
    d.push_back(0);
    EXPECT_TRUE(IsJpegAfterLengthField(small, d.data(), int32_t(d.size())));
    EXPECT_FALSE(IsJpegAfterLengthField(small, d.data(), 17)) << "needs n > p + 10";
    d[0] = 0;
    EXPECT_FALSE(IsJpegAfterLengthField(small, d.data(), int32_t(d.size()))) << "a zero length";

    CFramePrefixDesc large;
    large.width = 4000;
    large.height = 4000; // 250000 > 32000: a 32-bit field, p = s/8 + 5
    std::vector<uint8_t> e = {0x10, 0, 0, 0};
    e.resize(7, 0);
    e.insert(e.end(), sig, sig + 10);
    e.push_back(0);
    EXPECT_TRUE(IsJpegAfterLengthField(large, e.data(), int32_t(e.size())));
}

TEST(FrameBuilders, FrameAndTextFrame)
{
    FakeSbFrameAllocator alloc;
    const uint8_t items[3] = {1, 2, 3}, data[4] = {9, 8, 7, 6};
    IFrame* f = BuildFrameWithData(&alloc, 3, 123456789, 5, 1, 640, 480, 4, 1, 0x1FF, 11, 22, items, 3, data);
    ASSERT_NE(f, nullptr);
    auto* meta = static_cast<FakeSbFrameMeta*>(f->Meta());
    EXPECT_EQ(meta->fieldA, 3);
    EXPECT_EQ(meta->time, 123456789);
    EXPECT_EQ(meta->codec, 5);
    EXPECT_EQ(meta->frameType, 1);
    EXPECT_EQ(meta->width, 640);
    EXPECT_EQ(meta->flags, 0xFF);
    EXPECT_EQ(meta->fieldC, 11);
    EXPECT_EQ(meta->fieldB, 22);
    EXPECT_EQ(meta->items.size(), 3u);
    EXPECT_EQ(f->Data()[3], 6);
    f->Release();

    IFrame* t = BuildTextFrame(&alloc, 2, 55, "op:finish", 1, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Size(), 104);
    EXPECT_EQ(t->Meta()->FrameType(), 4);
    char text[255];
    ASSERT_TRUE(ReadTextFrame(t, text));
    EXPECT_STREQ(text, "op:finish");
    t->Release();

    std::string longText(150, 'x');
    IFrame* t3 = BuildTextFrame(&alloc, 2, 55, longText.c_str(), 0, 0);
    EXPECT_EQ(t3->Meta()->FrameType(), 3);
    ASSERT_TRUE(ReadTextFrame(t3, text));
    EXPECT_EQ(std::string(text), std::string(99, 'x'));
    t3->Data()[103] = 1;
    EXPECT_FALSE(ReadTextFrame(t3, text));
    EXPECT_STREQ(text, "");
    t3->Release();

    IFrame* wrongSize = BuildFrame(&alloc, 0, 0, 0, 3, 0, 0, 100, 0, 0, 0, 0, nullptr, 0);
    EXPECT_FALSE(ReadTextFrame(wrongSize, text));
    wrongSize->Release();

    alloc.refuse = true;
    EXPECT_EQ(BuildTextFrame(&alloc, 0, 0, "x", 0, 0), nullptr);
    EXPECT_EQ(alloc.live.load(), 0);
}

namespace {
struct GateFixture : ::testing::Test {
    IFrame* frame(int type, int64_t time = 0)
    {
        IFrame* f = alloc.Allocate(1);
        f->Meta()->SetType(0, type);
        f->Meta()->SetTime(time);
        frames.push_back(f);
        return f;
    }
    bool passes(IFrame* f, IFrame* out)
    {
        if (!out)
            return false;
        EXPECT_EQ(out, f);
        out->Release();
        return true;
    }
    ~GateFixture() override
    {
        for (IFrame* f : frames)
            f->Release();
        EXPECT_EQ(alloc.live.load(), 0);
    }
    FakeSbFrameAllocator alloc;
    std::vector<IFrame*> frames;
};
} // namespace

TEST_F(GateFixture, KeyFrameGateOpensAtKeyPicturesAndClosesAfterTextAndRaw)
{
    CKeyFrameGate g;
    IFrame* f = nullptr;
    struct Step {
        int type;
        bool passes;
    } steps[] = {{2, false}, {5, false}, {1, true}, {2, true}, {3, true}, {2, false}, {33, true}, {2, true},
                 {16, true}, {2, false}, {65, true}, {2, true}, {49, true}, {5, false}, {4, true}, {2, false}};
    for (const Step& s : steps) {
        f = frame(s.type);
        EXPECT_EQ(passes(f, g.Pass(f)), s.passes) << "type " << s.type;
    }
    auto* kept = static_cast<FakeSbFrame*>(frame(1));
    IFrame* out = g.Pass(kept);
    EXPECT_EQ(kept->refs(), 2) << "a passed frame has one added reference";
    out->Release();
}

TEST_F(GateFixture, DelayGateDropsForTheHoldAndRestartsAtAKeyPicture)
{
    const int64_t ms = 10000;
    CDelayGate g(5000 * ms);
    const int64_t t = 1000000 * ms;
    IFrame* f = frame(1, t);
    EXPECT_TRUE(passes(f, g.Pass(f)));
    g.Hold();
    EXPECT_EQ(g.resumeTime(), t + 5000 * ms);
    f = frame(1, t + 1000 * ms);
    EXPECT_FALSE(passes(f, g.Pass(f)));
    f = frame(1, t + 5000 * ms);
    EXPECT_FALSE(passes(f, g.Pass(f))) << "up to and including the resume time";
    f = frame(2, t + 5001 * ms);
    EXPECT_FALSE(passes(f, g.Pass(f))) << "after the hold only an opening type passes";
    EXPECT_EQ(g.resumeTime(), 0);
    f = frame(1, t + 5002 * ms);
    EXPECT_TRUE(passes(f, g.Pass(f)));
    f = frame(2, t + 5003 * ms);
    EXPECT_TRUE(passes(f, g.Pass(f)));
}

TEST(RateMeter, TwentySixFramesOverOneSecond)
{
    CRateMeter m;
    m.Init(5, 25);
    const int64_t start = 130000000000000000LL;
    for (int i = 0; i < 25; ++i)
        EXPECT_FALSE(m.Add(10000, start + int64_t(i) * 10000000 / 25));
    EXPECT_TRUE(m.Add(10000, start + 10000000));
    EXPECT_EQ(m.bitsPerSecond(), 2080000);
    EXPECT_EQ(m.framesPerSecond(), 26);
    EXPECT_FALSE(m.Add(10000, start + 20000000)) << "a new measurement starts empty";
}

TEST(RateMeter, WindowEndsAMeasurementAndTimeGoingBackClears)
{
    CRateMeter m;
    m.Init(1, 1000);
    const int64_t s = 130000000000000000LL;
    EXPECT_FALSE(m.Add(100, s));
    EXPECT_FALSE(m.Add(100, s + 5000000));
    EXPECT_TRUE(m.Add(100, s + 10000001)) << "past the window";
    EXPECT_FALSE(m.Add(100, s + 20000000));
    EXPECT_FALSE(m.Add(100, s + 10000000)) << "earlier than the first sample: cleared";
    EXPECT_FALSE(m.Add(100, s + 30000000));
    EXPECT_TRUE(m.Add(100, s + 50000000));
    EXPECT_EQ(m.bitsPerSecond(), 800); // 200 bytes over 2 s
}
