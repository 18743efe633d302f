#include "interfaces/ifframe.h"
#include "libavfixture.h"
#include "qassert.h"
#include "qframemask.h"
#include "qmediaframeallocator.h"
#include "rawpicture.h"

#include <gtest/gtest.h>

using namespace libavfixture;

namespace {

void quietSink(const char*, const char*, int) { }

class FrameMaskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QByteArray yuv(W * H * 3 / 2, 0);
        for (int i = 0; i < yuv.size(); ++i)
            yuv[i] = char(30 + i % 200);
        m_yuv = yuv;
        m_input = rawPicture(&m_allocator, yuv, W, H, 16);
    }
    void TearDown() override
    {
        m_input->release();
        EXPECT_EQ(m_allocator.usedFrames(), 0);
    }
    uchar at(IfFrame* f, int plane, int x, int y)
    {
        return f->data()[f->raw()->offset(plane) + y * f->raw()->stride(plane) + x];
    }

    static constexpr int W = 320, H = 240;
    QMediaFrameAllocator m_allocator;
    QByteArray m_yuv;
    IfFrame* m_input = nullptr;
};

TEST_F(FrameMaskTest, FirstBlockBlanked)
{
    QFrameMask mask(&m_allocator);
    QByteArray bits(256, 0);
    bits[0] = 1;
    ASSERT_TRUE(mask.setMask(bits));
    for (const bool keep : { true, false }) {
        SCOPED_TRACE(keep);
        IfFrame* out = nullptr;
        ASSERT_TRUE(mask.apply(m_input, &out, keep));
        ASSERT_NE(out, m_input);
        for (int y = 0; y < H; y += 3)
            for (int x = 0; x < W; x += 3) {
                const bool blank = x < W / 16 && y < H / 16;
                ASSERT_EQ(at(out, 0, x, y), blank ? 0 : at(m_input, 0, x, y)) << x << "," << y;
            }
        for (int plane = 1; plane < 3; ++plane)
            for (int y = 0; y < H / 2; y += 2)
                for (int x = 0; x < W / 2; x += 2) {
                    const bool blank = x < W / 32 && y < H / 32;
                    ASSERT_EQ(at(out, plane, x, y), keep && !blank ? at(m_input, plane, x, y) : 127);
                }
        out->release();
    }
}

TEST_F(FrameMaskTest, PassThroughAndErrors)
{
    qSetAssertSink(quietSink);
    QFrameMask mask(&m_allocator);
    IfFrame* out = nullptr;
    ASSERT_TRUE(mask.apply(m_input, &out, true));
    EXPECT_EQ(out, m_input); // no mask
    out->release();
    out = nullptr;
    EXPECT_FALSE(mask.setMask(QByteArray(100, 1)));
    EXPECT_TRUE(mask.mask().isEmpty());
    ASSERT_TRUE(mask.setMask(QByteArray(256, 1)));
    IfFrame* text = nullptr;
    ASSERT_TRUE(m_allocator.allocateText(&text, QStringLiteral("t")));
    ASSERT_TRUE(mask.apply(text, &out, true));
    EXPECT_EQ(out, text);
    out->release();
    EXPECT_FALSE(mask.apply(nullptr, &out, true));
    EXPECT_FALSE(mask.apply(m_input, nullptr, true));
    out = text; // a holder that is not empty is refused and left alone
    EXPECT_FALSE(mask.apply(m_input, &out, true));
    EXPECT_EQ(out, text);
    text->release();
    out = nullptr;
    ASSERT_TRUE(mask.apply(m_input, &out, true));
    EXPECT_EQ(packedPlanes(out).left(W * H), QByteArray(W * H, 0));
    out->release();
    qSetAssertSink(nullptr);
}

} // namespace
