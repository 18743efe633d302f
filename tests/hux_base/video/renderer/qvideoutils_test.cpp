#include "video/renderer/qvideoutils.h"

#include "interfaces/ifframe.h"
#include "qframepixels.h"
#include "qmediaframeallocator.h"
#include "videotestrenderer.h"

#include <gtest/gtest.h>

#include <QtGui/QColor>

namespace {

// A 1920x1080 picture of four solid quadrants: red, green above; blue, yellow below (BT.601 limited).
IfFrame* quadrants(QMediaFrameAllocator* allocator)
{
    const int yuv[4][3] = { { 81, 90, 240 }, { 145, 54, 34 }, { 41, 240, 110 }, { 210, 16, 146 } };
    IfFrame* frame = nullptr;
    if (!allocator->allocateVideo(&frame, 1920, 1080, 0))
        return nullptr;
    for (int p = 0; p < 3; ++p) {
        const int w = p ? 960 : 1920, h = p ? 540 : 1080;
        uchar* plane = frame->data() + frame->raw()->offset(p);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                plane[y * frame->raw()->stride(p) + x] = uchar(yuv[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)][p]);
    }
    return frame;
}

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 && std::abs(a.blue() - b.blue()) <= 6;
}

// The RGB path converts a picture in one pass into pixels it keeps: the texture is handed rows that go
// up in memory (bottom row first, as it stores them) with libswscale's room after each, the same
// memory for every picture, the picture the right way up and cut to the rectangle.
TEST(VideoUtilsRgb, OnePassIntoKeptPixelsBottomRowFirst)
{
    QMediaFrameAllocator allocator;
    IfFrame* frame = quadrants(&allocator);
    ASSERT_TRUE(frame);
    RecordingRenderer renderer;
    RecordingRenderer::TextureRGB texture(&renderer, 0, QSize(796, 448));
    QVideoUtils utils(&allocator);
    const QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255), yellow(255, 255, 0);

    ASSERT_TRUE(utils.updateTextureRGB(frame, QRect(0, 0, 10000, 10000), &texture));
    ASSERT_EQ(texture.picture.size(), QSize(796, 448));
    EXPECT_LE(texture.lastBytesPerLine, -QFramePixels::roomStride(796, 4));
    const uchar* pixels = texture.lastData;
    const struct
    {
        QPoint at;
        QColor colour;
    } corners[] = { { { 10, 10 }, red }, { { 785, 10 }, green }, { { 10, 437 }, blue }, { { 785, 437 }, yellow } };
    for (const auto& c : corners)
        EXPECT_TRUE(near(texture.picture.pixelColor(c.at), c.colour)) << c.at.x() << "," << c.at.y();

    // The next picture, and a cut of the bottom right quarter, in the same memory.
    ASSERT_TRUE(utils.updateTextureRGB(frame, QRect(0, 0, 10000, 10000), &texture));
    EXPECT_EQ(texture.lastData, pixels);
    ASSERT_TRUE(utils.updateTextureRGB(frame, QRect(5000, 5000, 5000, 5000), &texture));
    EXPECT_EQ(texture.lastData, pixels) << "a smaller picture reuses the pixels";
    EXPECT_EQ(texture.picture.size(), QSize(796, 448));
    for (const auto& c : corners)
        EXPECT_TRUE(near(texture.picture.pixelColor(c.at), yellow)) << c.at.x() << "," << c.at.y();

    // Outside the picture, a text frame and no texture are refused, the texture left as it was.
    const int updates = renderer.count("rgb update");
    EXPECT_FALSE(utils.updateTextureRGB(frame, QRect(5000, 5000, 6000, 5000), &texture));
    EXPECT_FALSE(utils.updateTextureRGB(frame, QRect(0, 0, 10000, 10000), nullptr));
    frame->meta()->setCodec(IfFrame::VideoText);
    EXPECT_FALSE(utils.updateTextureRGB(frame, QRect(0, 0, 10000, 10000), &texture));
    EXPECT_EQ(renderer.count("rgb update"), updates);
    frame->release();
}

} // namespace
