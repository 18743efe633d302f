#include "requiretool.h"
#include "interfaces/ifframe.h"
#include "libavfixture.h"
#include "qframeresizer.h"
#include "qmediaframeallocator.h"
#include "rawpicture.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVector>

#include <gtest/gtest.h>

#include <algorithm>

using namespace libavfixture;

namespace {

class FrameResizerTest : public ::testing::Test
{
protected:
    void TearDown() override { EXPECT_EQ(m_allocator.usedFrames(), 0); }

    // A testsrc picture from ffmpeg, written to the temporary directory as well.
    QByteArray source(int cx, int cy)
    {
        m_input = m_dir.filePath(QStringLiteral("src%1x%2.yuv").arg(cx).arg(cy));
        QByteArray out;
        if (!run({ "-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1x%2").arg(cx).arg(cy), "-frames:v",
                "1", "-pix_fmt", "yuv420p", "-f", "rawvideo", m_input }))
            return out;
        QFile f(m_input);
        if (f.open(QIODevice::ReadOnly))
            out = f.readAll();
        return out;
    }
    // The same picture scaled by ffmpeg's scale filter.
    QByteArray ffmpegScaled(int cx, int cy, const QString& filter)
    {
        QByteArray out;
        run({ "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", m_size, "-i", m_input, "-vf", filter, "-pix_fmt",
                "yuv420p", "-f", "rawvideo", "-" },
            &out);
        Q_UNUSED(cx);
        Q_UNUSED(cy);
        return out;
    }

    QMediaFrameAllocator m_allocator;
    QTemporaryDir m_dir;
    QString m_input;
    QString m_size;
};

TEST_F(FrameResizerTest, ScalingMatchesFfmpegScale)
{
    if (ffmpeg().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "ffmpeg is not installed";
    struct Case
    {
        int w, h, cx, cy;
        const char* flags;
    };
    for (const Case c : { Case { 640, 480, 320, 240, "bicubic" }, Case { 352, 288, 704, 576, "bicubic" },
             Case { 1280, 720, 640, 480, "bicubic" }, Case { 1280, 720, 256, 144, "area" } }) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " -> " << c.cx << "x" << c.cy);
        const QByteArray yuv = source(c.w, c.h);
        ASSERT_EQ(yuv.size(), c.w * c.h * 3 / 2);
        m_size = QStringLiteral("%1x%2").arg(c.w).arg(c.h);
        const QByteArray expected = ffmpegScaled(
            c.cx, c.cy, QStringLiteral("scale=%1:%2:flags=%3").arg(c.cx).arg(c.cy).arg(c.flags));
        ASSERT_EQ(expected.size(), c.cx * c.cy * 3 / 2);

        IfFrame* in = rawPicture(&m_allocator, yuv, c.w, c.h, 16);
        ASSERT_TRUE(in);
        in->meta()->setTime(777);
        QFrameResizer resizer;
        IfFrame* out = nullptr;
        ASSERT_TRUE(resizer.scaleFrame(in, &m_allocator, &out, c.cx, c.cy, false));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->meta()->cx(), c.cx);
        EXPECT_EQ(out->meta()->cy(), c.cy);
        EXPECT_EQ(out->meta()->time(), 777);
        EXPECT_GT(psnr(packedPlanes(out), expected), 30.0);
        out->release();
        in->release();
    }
}

TEST_F(FrameResizerTest, ScaleFrameSizesAndPassThrough)
{
    IfFrame* in = nullptr;
    ASSERT_TRUE(m_allocator.allocateVideo(&in, 640, 480, 0));
    QFrameResizer resizer;
    IfFrame* out = nullptr;
    ASSERT_TRUE(resizer.scaleFrame(in, &m_allocator, &out, 641, 481, false));
    EXPECT_EQ(out, in);
    out->release();
    out = nullptr;
    EXPECT_FALSE(resizer.scaleFrame(in, &m_allocator, &out, 100, 1, false));
    EXPECT_FALSE(resizer.scaleFrame(in, nullptr, &out, 100, 100, false));
    EXPECT_FALSE(resizer.scaleFrame(nullptr, &m_allocator, &out, 100, 100, false));
    EXPECT_FALSE(resizer.scaleFrame(in, &m_allocator, nullptr, 100, 100, false));
    EXPECT_EQ(out, nullptr);
    ASSERT_TRUE(resizer.scaleFrame(in, &m_allocator, &out, 101, 75, true));
    EXPECT_EQ(out->meta()->cx(), 100);
    EXPECT_EQ(out->meta()->cy(), 74);
    out->release();
    out = nullptr;

    IfFrame* text = nullptr;
    ASSERT_TRUE(m_allocator.allocateText(&text, QStringLiteral("t")));
    ASSERT_TRUE(resizer.scaleFrame(text, &m_allocator, &out, 1, 1, false));
    EXPECT_EQ(out, text);
    out->release();
    text->release();
    in->release();
}

TEST_F(FrameResizerTest, InterpolationChoice)
{
    EXPECT_EQ(QFrameResizer::interpolation(1920, 1080, 352, 288, false), uint(QFrameResizer::SuperSampling));
    EXPECT_EQ(QFrameResizer::interpolation(1920, 1080, 640, 480, false), uint(QFrameResizer::Cubic));
    EXPECT_EQ(QFrameResizer::interpolation(1920, 1080, 352, 720, false), uint(QFrameResizer::Cubic));
    EXPECT_EQ(QFrameResizer::interpolation(1920, 1080, 640, 480, true),
        QFrameResizer::Cubic | QFrameResizer::SmoothEdge);
}

TEST_F(FrameResizerTest, Regions)
{
    EXPECT_TRUE(QFrameResizer::isValidRegion({}));
    EXPECT_TRUE(QFrameResizer::isValidRegion({ 5000, 5000, 5000, 5000 }));
    EXPECT_FALSE(QFrameResizer::isValidRegion({ 10, 0, 9, 9999 }));
    EXPECT_FALSE(QFrameResizer::isValidRegion({ 0, 0, 10000, 9999 }));
    EXPECT_FALSE(QFrameResizer::isValidRegion({ -1, 0, 9999, 9999 }));

    // Each 2 x 2 block of luma (and each chroma sample) holds its own value, so a region's origin shows.
    const int W = 640, H = 480;
    QByteArray yuv(W * H * 3 / 2, 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            yuv[y * W + x] = char(((x / 2) * 3 + (y / 2) * 7) & 0xff);
    for (int i = 0; i < W * H / 2; ++i)
        yuv[W * H + i] = char(i % 251);
    IfFrame* in = rawPicture(&m_allocator, yuv, W, H, 8);
    ASSERT_TRUE(in);
    QFrameResizer resizer;
    IfFrame* out = nullptr;
    EXPECT_FALSE(resizer.scaleRegion(in, &m_allocator, &out, 63, 48, {}));
    EXPECT_FALSE(resizer.scaleRegion(in, &m_allocator, &out, 64, 48, { 0, 0, 10000, 1 }));
    EXPECT_EQ(out, nullptr);
    ASSERT_TRUE(resizer.scaleRegion(in, &m_allocator, &out, W, H, {}));
    EXPECT_EQ(out, in);
    out->release();
    out = nullptr;

    // A region too small to have a size becomes the 2 x 2 block at (320, 240).
    ASSERT_TRUE(resizer.scaleRegion(in, &m_allocator, &out, 4, 4, { 5000, 5000, 5000, 5000 }));
    const int luma = ((320 / 2) * 3 + (240 / 2) * 7) & 0xff;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(out->data()[out->raw()->offset(0) + y * out->raw()->stride(0) + x], luma);
    const int u = (120 * (W / 2) + 160) % 251;
    EXPECT_EQ(out->data()[out->raw()->offset(1)], u);
    out->release();
    out = nullptr;

    // The right half at the same size is a copy of its pixels.
    ASSERT_TRUE(resizer.scaleRegion(in, &m_allocator, &out, W / 2, H, { 5000, 0, 9999, 9999 }));
    const QByteArray half = packedPlanes(out);
    for (int y = 0; y < H; y += 37)
        for (int x = 0; x < W / 2; x += 13)
            ASSERT_EQ(quint8(half[y * (W / 2) + x]), quint8(yuv[y * W + W / 2 + x])) << x << "," << y;
    out->release();
    in->release();
}

TEST_F(FrameResizerTest, Plane16KeepsFlatAndRampValues)
{
    QFrameResizer resizer;
    QVector<quint16> src(64 * 32, 40000);
    QVector<quint16> dst(32 * 16, 0);
    resizer.scalePlane16(64, 32, src.constData(), 32, 16, dst.data());
    for (quint16 v : dst)
        ASSERT_NEAR(v, 40000, 2);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            src[y * 64 + x] = quint16(x * 1000);
    QVector<quint16> wide(128 * 32, 0);
    resizer.scalePlane16(64, 32, src.constData(), 128, 32, wide.data());
    for (int x = 8; x < 120; ++x)
        ASSERT_NEAR(wide[5 * 128 + x], (x + 0.5) / 2 * 1000 - 500, 600) << x;
    resizer.scalePlane16(64, 32, nullptr, 128, 32, wide.data()); // refused without a crash
}

// Fed a few source rows at a time, the resize gives the plane the whole resize gives, and reports
// the finished rows rising to the whole height, each reported row already written.
TEST_F(FrameResizerTest, Plane16InBandsIsThePlaneAtOnce)
{
    const struct
    {
        int srcWidth, srcHeight, dstWidth, dstHeight;
    } sizes[] = { { 80, 60, 1000, 1000 }, { 64, 32, 32, 16 }, { 7, 1, 50, 9 }, { 3, 5, 3, 5 } };
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.srcWidth << "x" << size.srcHeight << " to " << size.dstWidth << "x"
                                        << size.dstHeight);
        QVector<quint16> src(size.srcWidth * size.srcHeight);
        for (int i = 0; i < src.size(); ++i)
            src[i] = quint16((i * 7919) % 30000); // far from 0xfffe even where the cubic overshoots
        QFrameResizer resizer;
        QVector<quint16> whole(size.dstWidth * size.dstHeight, 0);
        resizer.scalePlane16(size.srcWidth, size.srcHeight, src.constData(), size.dstWidth, size.dstHeight, whole.data());
        const quint16 unwritten = 0xfffe; // no source value resizes to it here
        QVector<quint16> banded(whole.size(), unwritten);
        QVector<int> reports;
        resizer.scalePlane16(size.srcWidth, size.srcHeight, src.constData(), size.dstWidth, size.dstHeight,
            banded.data(), [&](int ready) {
                reports << ready;
                for (int x = 0; x < size.dstWidth; ++x)
                    ASSERT_NE(banded[(ready - 1) * size.dstWidth + x], unwritten) << "row " << ready - 1;
            });
        EXPECT_EQ(banded, whole);
        ASSERT_FALSE(reports.isEmpty());
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
        EXPECT_EQ(reports.last(), size.dstHeight);
    }
}

} // namespace
