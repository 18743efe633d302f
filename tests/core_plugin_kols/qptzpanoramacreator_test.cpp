#include "qptzpanoramacreator.h"

#include <QtCore/QByteArray>

#include <gtest/gtest.h>

namespace {

// A flat picture of one colour, with room for row padding.
struct Picture
{
    Picture(int w, int h, uchar yValue, uchar cbValue, uchar crValue, int pitch = 0)
        : width(w)
        , height(h)
        , lumaPitch(pitch ? pitch : w)
        , chromaPitch((lumaPitch + 1) / 2)
        , luma(lumaPitch * h, char(yValue))
        , cb(chromaPitch * ((h + 1) / 2), char(cbValue))
        , cr(chromaPitch * ((h + 1) / 2), char(crValue))
    {
    }
    bool addTo(QPtzPanoramaCreator& p, int x, int y) const
    {
        return p.addFrame(reinterpret_cast<const uchar*>(luma.constData()), reinterpret_cast<const uchar*>(cb.constData()),
            reinterpret_cast<const uchar*>(cr.constData()), lumaPitch, chromaPitch, width, height, x, y);
    }
    int width, height, lumaPitch, chromaPitch;
    QByteArray luma, cb, cr;
};

struct Rgb
{
    int r, g, b, a;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

Rgb pixel(const QPtzPanoramaCreator& p, int x, int y)
{
    QByteArray out(int(p.size()), '\0');
    p.copyTo(reinterpret_cast<uchar*>(out.data()), out.size());
    const int i = 4 * (y * p.cx() + x);
    return { uchar(out[i + 2]), uchar(out[i + 1]), uchar(out[i]), uchar(out[i + 3]) };
}

} // namespace

TEST(PtzPanorama, WeightMapRisesFromTheBorder)
{
    EXPECT_EQ(QPtzPanoramaCreator::weightMap(4, 4),
        (QVector<qint32> { 1, 1, 1, 1, 1, 4, 4, 1, 1, 4, 4, 1, 1, 1, 1, 1 }));
    // Odd sizes leave the middle column and row at 0.
    EXPECT_EQ(QPtzPanoramaCreator::weightMap(3, 2), (QVector<qint32> { 1, 0, 1, 1, 0, 1 }));
}

TEST(PtzPanorama, ColourConversion)
{
    struct Case
    {
        uchar y, cb, cr;
        Rgb rgb;
    };
    const Case cases[] = {
        { 16, 128, 128, { 16, 16, 16, 255 } },
        { 0, 128, 0, { 0, 91, 0, 255 } }, // R = -179 stored as 0
        { 255, 128, 255, { 255, 164, 255, 255 } }, // R = 433 stored as 255
        { 81, 90, 240, { 238, 14, 13, 255 } }, // a JPEG red
    };
    for (const Case& c : cases) {
        QPtzPanoramaCreator p(4, 4);
        ASSERT_TRUE(Picture(4, 4, c.y, c.cb, c.cr).addTo(p, 0, 0));
        EXPECT_EQ(pixel(p, 1, 1), c.rgb) << int(c.y) << "," << int(c.cb) << "," << int(c.cr);
    }
}

TEST(PtzPanorama, BlendingByWeight)
{
    QPtzPanoramaCreator p(8, 8);
    ASSERT_TRUE(Picture(4, 4, 16, 128, 128).addTo(p, 0, 0));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(p.weight(x, y), QPtzPanoramaCreator::weightMap(4, 4).at(y * 4 + x));
    // Border against border: the mean.
    ASSERT_TRUE(Picture(4, 4, 116, 128, 128).addTo(p, 3, 0));
    EXPECT_EQ(pixel(p, 3, 0).g, 66);
    EXPECT_EQ(p.weight(3, 0), 2);

    // Weight 9 against an accumulated 1 counts nine tenths.
    QPtzPanoramaCreator q(8, 8);
    ASSERT_TRUE(Picture(6, 6, 16, 128, 128).addTo(q, 2, 2)); // its border pixel at (2, 2)
    ASSERT_TRUE(Picture(6, 6, 216, 128, 128).addTo(q, 0, 0)); // its weight-9 pixel at (2, 2)
    EXPECT_EQ(q.weight(2, 2), 10);
    EXPECT_NEAR(pixel(q, 2, 2).g, 196, 1) << "16 x 0.1 + 216 x 0.9";
}

TEST(PtzPanorama, WrapsHorizontallyButNotVertically)
{
    QPtzPanoramaCreator p(100, 20);
    ASSERT_TRUE(Picture(40, 4, 200, 128, 128).addTo(p, 90, 0));
    for (int x = 0; x < 100; ++x)
        EXPECT_EQ(p.weight(x, 0) > 0, x >= 90 || x < 30) << x;

    QPtzPanoramaCreator q(10, 20);
    ASSERT_TRUE(Picture(4, 8, 200, 128, 128).addTo(q, 0, 15));
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(q.weight(0, y) > 0, y >= 15) << y;
}

TEST(PtzPanorama, RowPaddingNeverBlendsIn)
{
    // A 6-pixel picture in rows of 32 bytes whose padding is bright: only six columns change.
    Picture picture(6, 4, 16, 128, 128, 32);
    for (int row = 0; row < 4; ++row)
        for (int c = 6; c < 32; ++c)
            picture.luma[row * 32 + c] = char(250);
    QPtzPanoramaCreator p(20, 4);
    ASSERT_TRUE(picture.addTo(p, 0, 0));
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(p.weight(x, 1) > 0, x < 6) << x;
    EXPECT_EQ(pixel(p, 2, 1).g, 16);
}

TEST(PtzPanorama, SizeCopyAndRefusedInput)
{
    QPtzPanoramaCreator big(2048, 512);
    EXPECT_EQ(big.size(), 4194304);
    QByteArray out(int(big.size()), char(7));
    big.copyTo(reinterpret_cast<uchar*>(out.data()), out.size());
    for (int i = 0; i < 1048576; ++i) {
        ASSERT_EQ(out.mid(4 * i, 4), QByteArray::fromHex("000000ff")) << "black and opaque at " << i;
    }
    // A short buffer takes only the whole pixels that fit.
    QPtzPanoramaCreator small(2, 1);
    QByteArray shortOut(7, char(7));
    small.copyTo(reinterpret_cast<uchar*>(shortOut.data()), shortOut.size());
    EXPECT_EQ(shortOut, QByteArray::fromHex("000000ff070707"));

    const Picture picture(4, 4, 16, 128, 128);
    QPtzPanoramaCreator p(8, 8);
    EXPECT_FALSE(picture.addTo(p, 8, 0)) << "x at cx";
    EXPECT_FALSE(picture.addTo(p, -1, 0));
    EXPECT_FALSE(picture.addTo(p, 0, 8));
    EXPECT_FALSE(p.addFrame(nullptr, nullptr, nullptr, 4, 2, 4, 4, 0, 0));
    EXPECT_FALSE(p.addFrame(reinterpret_cast<const uchar*>(picture.luma.constData()),
        reinterpret_cast<const uchar*>(picture.cb.constData()), reinterpret_cast<const uchar*>(picture.cr.constData()), 3,
        2, 4, 4, 0, 0))
        << "a pitch below the width";
    EXPECT_EQ(QPtzPanoramaCreator(0, 10).size(), 0);
}
