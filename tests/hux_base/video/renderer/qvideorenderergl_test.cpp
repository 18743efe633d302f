#include "video/renderer/qvideorenderergl.h"

#include "videorenderergltestkit.h"
#include "assertcapture.h"
#include "colourpatches.h"
#include "fakeapp.h"
#include "fakedecoder.h"
#include "fakehux.h"
#include "interfaces/ifvideostream.h"
#include "objects/qcoreobjectmanager.h"
#include "tasks/qcoretaskscheduler.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "channels/qvideochannel.h"
#include "video/qvideodisplay.h"
#include "video/layers/qvideolayercamera.h"
#include "video/layers/qvideolayerbackground.h"
#include "app/qdealerdata.h"
#include "videotestlayout.h"
#include "videotestpicture.h"
#include "interfaces/windowmanagerinterface.h"
#include "interfaces/ifframe.h"
#include "qframeconverter.h"
#include "qframepixels.h"
#include "qmediaframe.h"
#include "qmediaframeallocator.h"
#include "video/renderer/qvideofisheyeptztextureyuv.h"
#include "video/renderer/qvideofisheyetextureyuv.h"
#include "video/renderer/qvideorenderergltexturergb.h"
#include "video/renderer/qvideorenderergltextureyuv.h"
#include "video/renderer/qvideoutils.h"
#include "glchildprocess.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSemaphore>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QImage>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFramebufferObject>
#include <QtGui/QOpenGLTextureBlitter>
#include <QtGui/QSurfaceFormat>
#include <QtTest/QTest>
#include <QtWidgets/QOpenGLWidget>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace videoglkit;

namespace {

// 32 x 16 pixels, each its own colour, the top and bottom rows far apart: a flipped or shifted copy
// shows.
QImage rampPicture()
{
    QImage ramp(32, 16, QImage::Format_RGBA8888);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            ramp.setPixelColor(x, y, QColor(x * 8, y * 16, 250 - x * 3 - y * 5));
    return ramp;
}

// The pixels in which two pictures of one size differ.
int differentPixels(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

// The drawing tests run in a child of this program under Xvfb (Mesa), once on desktop OpenGL and
// once on OpenGL ES; the child's cases are disabled in ordinary runs.
class VideoRendererGlDrawChild : public ::testing::Test
{
protected:
    static constexpr int W = 320;
    static constexpr int H = 240;

    void SetUp() override
    {
        kind = qgetenv("HUX_GL_CHILD");
        ASSERT_TRUE(useGlChildKind()) << "run by VideoRendererGlDraw.OnDesktopAndEs under Xvfb";
        share.setFormat(QSurfaceFormat::defaultFormat());
        ASSERT_TRUE(share.create());
        renderer = std::make_unique<QVideoRendererGl>(&share, &widget);
        renderer->resize(QSize(W, H), 1);
        renderer->initialize();
        ASSERT_TRUE(renderer->context());
        ASSERT_EQ(renderer->isOpenGLES(), kind.startsWith("es"));
        ASSERT_TRUE(renderer->shadersSupported());
        renderer->clear(Qt::black);
    }
    void TearDown() override
    {
        if (renderer)
            renderer->release();
    }
    QColor at(int x, int y)
    {
        const QImage image = renderer->readBack();
        return image.pixelColor(x, y);
    }

    QByteArray kind;
    QOpenGLContext share;
    QWidget widget;
    std::unique_ptr<QVideoRendererGl> renderer;
};

TEST_F(VideoRendererGlDrawChild, DISABLED_PrimitivesLandOnTheirPixels)
{
    const QColor red(255, 0, 0), green(0, 255, 0);
    struct Case
    {
        const char* name;
        std::function<void(QVideoRendererGl&)> draw;
        QList<QPoint> lit;
        QList<QPoint> dark;
    };
    const qint16 scaled[4] = { 0, 0, 5000, 10000 };
    const QList<Case> cases = {
        { "line end grows by a pixel", [&](QVideoRendererGl& r) { r.drawLine(QPoint(0, 5), QPoint(9, 5), green, 1); },
          { { 0, 5 }, { 9, 5 } }, { { 12, 5 }, { 5, 8 } } },
        { "filled rectangle", [&](QVideoRendererGl& r) { r.fillRect(QRect(10, 10, 20, 20), green); },
          { { 11, 11 }, { 28, 28 } }, { { 32, 32 }, { 8, 20 } } },
        { "two of seven triangle points ignored",
          [&](QVideoRendererGl& r) {
              r.fillTriangles({ { 0, 0 }, { 40, 0 }, { 0, 40 }, { 100, 0 }, { 140, 0 }, { 100, 40 }, { 200, 200 } },
                              green);
          },
          { { 5, 5 }, { 105, 5 } }, { { 60, 5 }, { 199, 199 }, { 35, 35 } } },
        { "rectangle outline", [&](QVideoRendererGl& r) { r.drawRect(QRect(50, 50, 40, 30), green); },
          { { 50, 60 }, { 70, 50 } }, { { 70, 65 } } },
        { "scaled polyline in 1/10000 of its rectangle",
          [&](QVideoRendererGl& r) { r.drawPolylineScaled(scaled, 2, green, QRect(100, 100, 200, 100)); },
          { { 150, 150 } }, { { 250, 150 }, { 150, 120 } } },
        { "closed polyline", [&](QVideoRendererGl& r) { r.drawPolyline({ { 10, 100 }, { 60, 100 }, { 60, 140 } }, green, 1, true); },
          { { 30, 100 }, { 60, 120 }, { 35, 120 } }, { { 20, 130 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->clear(red);
        c.draw(*renderer);
        const QImage image = renderer->readBack();
        // A line along a pixel boundary may light the pixel on either side of it.
        auto lit = [&](QPoint p) {
            for (QPoint q : { p, p - QPoint(1, 0), p - QPoint(0, 1) })
                if (image.pixelColor(q).rgb() == green.rgb())
                    return true;
            return false;
        };
        for (const QPoint& p : c.lit)
            EXPECT_TRUE(lit(p)) << p.x() << "," << p.y() << " " << qPrintable(describe(image.pixelColor(p)));
        for (const QPoint& p : c.dark)
            EXPECT_EQ(image.pixelColor(p), QColor(255, 0, 0)) << p.x() << "," << p.y() << " "
                                                                 << qPrintable(describe(image.pixelColor(p)));
    }
}

// The scene is opaque: its clear, and everything blended over it, leave alpha at 255 (the widget
// copies the scene as it is).
TEST_F(VideoRendererGlDrawChild, DISABLED_ClearIsOpaqueAndPointsNeedAPointSet)
{
    renderer->clear(QColor(255, 0, 0));
    EXPECT_EQ(at(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(at(W - 1, H - 1), QColor(255, 0, 0));
    renderer->drawPoints(Qt::white);
    EXPECT_EQ(at(50, 50), QColor(255, 0, 0)) << "no point set yet";
    renderer->setPoints({ { 50, 50 }, { 100, 20 } });
    renderer->drawPoints(Qt::white);
    renderer->fillRect(QRect(200, 100, 40, 40), QColor(0, 0, 255, 128));
    const QImage image = renderer->readBack();
    for (QPoint p : { QPoint(50, 50), QPoint(100, 20) })
        EXPECT_EQ(image.pixelColor(p).rgb(), QColor(Qt::white).rgb()) << p.x();
    EXPECT_EQ(image.pixelColor(60, 60), QColor(255, 0, 0));
    const QColor blended = image.pixelColor(220, 120);
    EXPECT_TRUE(near(blended, QColor(127, 0, 128), 2)) << qPrintable(describe(blended));
    EXPECT_EQ(blended.alpha(), 255);
    EXPECT_TRUE(renderer->description().startsWith(QStringLiteral("OpenGL platform: ")));
}

TEST_F(VideoRendererGlDrawChild, DISABLED_ResizeScalesTheViewportNotTheCoordinates)
{
    renderer->resize(QSize(800, 600), 2);
    EXPECT_EQ(renderer->size(), QSize(800, 600));
    renderer->clear(Qt::black);
    renderer->fillRect(QRect(400, 300, 400, 300), Qt::blue);
    const QImage image = renderer->readBack();
    ASSERT_EQ(image.size(), QSize(1600, 1200));
    EXPECT_EQ(image.pixelColor(1200, 900).rgb(), QColor(Qt::blue).rgb());
    EXPECT_EQ(image.pixelColor(790, 590), QColor(0, 0, 0));
}

// An opaque fill of whole pixels is made as a clear of them: the same pixels as the drawn fill, at
// the edges, outside the view and at two device pixels a pixel.
TEST_F(VideoRendererGlDrawChild, DISABLED_OpaqueFillsCoverTheSamePixelsAsDrawnOnes)
{
    const QRect rects[] = { QRect(10, 20, 30, 40), QRect(0, 0, W, H), QRect(-5, -7, 20, 30),
                            QRect(W - 3, H - 2, 10, 10), QRect(W + 5, 0, 10, 10), QRect(3, 3, 1, 1) };
    for (const int ratio : { 1, 2 }) {
        renderer->resize(QSize(W, H), ratio);
        for (const QRect& rect : rects) {
            SCOPED_TRACE(
                QStringLiteral("%1 at ratio %2").arg(QVariant(rect).toString()).arg(ratio).toStdString());
            renderer->clear(Qt::black);
            renderer->fillRect(QRectF(rect), QColor(0, 200, 0));
            renderer->fillRect(QRect(60, 60, 20, 20), QColor(255, 0, 0, 128));
            const QImage drawn = renderer->readBack();
            renderer->clear(Qt::black);
            renderer->fillRect(rect, QColor(0, 200, 0));
            renderer->fillRect(QRect(60, 60, 20, 20), QColor(255, 0, 0, 128));
            const QImage cleared = renderer->readBack();
            ASSERT_EQ(cleared.size(), QSize(W, H) * ratio);
            EXPECT_TRUE(cleared == drawn);
        }
    }
}

TEST_F(VideoRendererGlDrawChild, DISABLED_RgbTextureUploadsDrawsAndRefuses)
{
    QAssertCapture asserts;
    EXPECT_EQ(renderer->createTextureRGB(0, 10), nullptr);
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(cx > 0 && cy > 0)")));

    std::unique_ptr<VideoRendererTextureRGBInterface> texture(renderer->createTextureRGB(100, 50));
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->textureSize(), QSize(100, 50));
    // Rows of their own colour, 512 bytes apart for a 400-byte row.
    QByteArray padded(512 * 50, '\0');
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            uchar* p = reinterpret_cast<uchar*>(padded.data()) + y * 512 + x * 4;
            p[0] = uchar(y * 5);
            p[1] = uchar(x * 2);
            p[2] = 200;
            p[3] = 255;
        }
    const uchar* bytes = reinterpret_cast<const uchar*>(padded.constData());
    struct Refused
    {
        const char* name;
        const uchar* data;
        int bytesPerLine;
        QSize size;
    };
    for (const Refused& r : { Refused { "null data", nullptr, 512, QSize(100, 50) },
                              Refused { "rows shorter than the width", bytes, 392, QSize(100, 50) },
                              Refused { "no bytes per line", bytes, 0, QSize(100, 50) },
                              Refused { "larger than the texture", bytes, 512, QSize(101, 50) } }) {
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(texture->update(r.data, r.bytesPerLine, r.size));
    }
    ASSERT_TRUE(texture->update(bytes, 512, QSize(100, 50)));
    ASSERT_TRUE(texture->draw(QPoint(10, 20), 1.0));
    QImage image = renderer->readBack();
    for (QPoint p : { QPoint(0, 0), QPoint(40, 10), QPoint(99, 49) })
        EXPECT_TRUE(near(image.pixelColor(10 + p.x(), 20 + p.y()), QColor(p.y() * 5, p.x() * 2, 200), 1))
            << p.x() << "," << p.y() << " " << qPrintable(describe(image.pixelColor(10 + p.x(), 20 + p.y())));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(0, 0, 0));

    // An RGB32 image is reported and converted; half opacity blends over black.
    QImage rgb32(40, 40, QImage::Format_RGB32);
    rgb32.fill(QColor(0, 0, 255));
    renderer->clear(Qt::black);
    EXPECT_TRUE(texture->update(rgb32));
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(image.format() == QImage::Format_RGBA8888)")));
    EXPECT_EQ(texture->size(), QSize(40, 40));
    texture->draw(QRect(0, 0, 40, 40), 0.5);
    image = renderer->readBack();
    EXPECT_TRUE(near(image.pixelColor(20, 20), QColor(0, 0, 128), 2)) << qPrintable(describe(image.pixelColor(20, 20)));
}

// A picture whose rows go up in memory (bottom row first, as the texture stores them) is uploaded as
// it lies, in one call: with room after each row on desktop OpenGL (its row length), packed
// everywhere; OpenGL ES has no row length and takes padded rows through the kept packed copy. It
// shows as the same picture as its rows given top row first.
TEST_F(VideoRendererGlDrawChild, DISABLED_RgbRowsGoingUpInMemoryShowTheSamePicture)
{
    constexpr int Cx = 50, Cy = 20;
    std::unique_ptr<VideoRendererTextureRGBInterface> texture(renderer->createTextureRGB(Cx, Cy));
    auto* gl = dynamic_cast<QVideoRendererGlTextureRGB*>(texture.get());
    ASSERT_TRUE(gl);
    const auto colour = [](int x, int y) { return QColor(x * 5, y * 12, 100 + x); };
    // The same picture three ways: top row first with room, bottom row first with room and packed.
    const auto rows = [&](int stride, bool up) {
        std::vector<uchar> bytes(size_t(stride) * Cy, 0);
        for (int y = 0; y < Cy; ++y)
            for (int x = 0; x < Cx; ++x) {
                uchar* p = bytes.data() + size_t(up ? Cy - 1 - y : y) * size_t(stride) + size_t(x) * 4;
                const QColor c = colour(x, y);
                p[0] = uchar(c.red());
                p[1] = uchar(c.green());
                p[2] = uchar(c.blue());
                p[3] = 255;
            }
        return bytes;
    };
    const std::vector<uchar> down = rows(256, false), up = rows(256, true), packedUp = rows(Cx * 4, true);
    const auto shown = [&](const uchar* data, int bytesPerLine) {
        renderer->clear(Qt::black);
        EXPECT_TRUE(texture->update(data, bytesPerLine, QSize(Cx, Cy)));
        EXPECT_TRUE(texture->draw(QRectF(0, 0, Cx, Cy), 1.0));
        return renderer->readBack().copy(0, 0, Cx, Cy);
    };
    const QImage topFirst = shown(down.data(), 256);
    EXPECT_TRUE(gl->copiedRows());
    for (QPoint p : { QPoint(0, 0), QPoint(30, 7), QPoint(Cx - 1, Cy - 1) })
        EXPECT_TRUE(near(topFirst.pixelColor(p), colour(p.x(), p.y()), 1)) << qPrintable(describe(topFirst.pixelColor(p)));
    int calls = gl->uploadCalls();
    EXPECT_TRUE(shown(up.data() + (Cy - 1) * 256, -256) == topFirst);
    EXPECT_EQ(gl->uploadCalls(), calls + 1);
    EXPECT_EQ(gl->copiedRows(), renderer->isOpenGLES());
    calls = gl->uploadCalls();
    EXPECT_TRUE(shown(packedUp.data() + (Cy - 1) * Cx * 4, -Cx * 4) == topFirst);
    EXPECT_EQ(gl->uploadCalls(), calls + 1);
    EXPECT_FALSE(gl->copiedRows());
    // Rows going up but shorter than the width are refused like any others.
    EXPECT_FALSE(texture->update(up.data() + (Cy - 1) * 256, -(Cx * 4 - 4), QSize(Cx, Cy)));
}

// A picture drawn pixel for pixel (sampled nearest, and without blending when opaque) lands texel for
// texel; drawn off whole pixels it is still filtered. Translucent pixels blend, as the latest upload
// says: a texture that became opaque stops blending, and blends again once a pixel is translucent.
TEST_F(VideoRendererGlDrawChild, DISABLED_RgbPicturesPixelForPixelAndTheirBlending)
{
    std::unique_ptr<VideoRendererTextureRGBInterface> texture(renderer->createTextureRGB(32, 16));
    ASSERT_TRUE(texture);
    auto* gl = dynamic_cast<QVideoRendererGlTextureRGB*>(texture.get());
    ASSERT_TRUE(gl);
    // Red climbs 8 a column, green 16 a row: neighbours differ enough to tell a blend of two.
    QImage ramp(32, 16, QImage::Format_RGBA8888);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            ramp.setPixelColor(x, y, QColor(x * 8, y * 16, 200 - x - y));
    ASSERT_TRUE(texture->update(ramp));
    EXPECT_TRUE(gl->isOpaque());

    renderer->clear(QColor(255, 0, 0));
    ASSERT_TRUE(texture->draw(QPoint(13, 7), 1.0));
    QImage image = renderer->readBack();
    int different = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            different += image.pixelColor(13 + x, 7 + y) != ramp.pixelColor(x, y) ? 1 : 0;
    EXPECT_EQ(different, 0) << "texel for texel";
    EXPECT_EQ(image.pixelColor(12, 7), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(45, 23), QColor(255, 0, 0));

    // Half a pixel to the right: each pixel is the mean of two columns (nearest gives one of them).
    renderer->clear(QColor(255, 0, 0));
    ASSERT_TRUE(texture->draw(QRectF(100.5, 50, 32, 16), 1.0));
    image = renderer->readBack();
    for (int column : { 5, 20 }) {
        const QColor c = image.pixelColor(100 + column, 55);
        EXPECT_TRUE(near(c, QColor(column * 8 - 4, 5 * 16, 200 - column - 5), 2))
            << column << " " << qPrintable(describe(c));
    }
    // Drawn at the same size again, texel for texel.
    renderer->clear(QColor(255, 0, 0));
    ASSERT_TRUE(texture->draw(QRect(0, 0, 32, 16), 1.0));
    EXPECT_EQ(renderer->readBack().pixelColor(20, 5), ramp.pixelColor(20, 5));

    const struct
    {
        const char* what;
        QColor picture;
        QColor odd; // the pixel (3, 2), if valid
        double opacity;
        bool opaque;
        QColor shown;
        QColor shownOdd;
    } cases[] = {
        { "translucent", QColor(0, 0, 255, 128), QColor(), 1.0, false, QColor(127, 0, 128), QColor(127, 0, 128) },
        { "opaque", QColor(0, 255, 0), QColor(), 1.0, true, QColor(0, 255, 0), QColor(0, 255, 0) },
        { "opaque at half opacity", QColor(0, 255, 0), QColor(), 0.5, true, QColor(127, 128, 0), QColor(127, 128, 0) },
        { "one translucent pixel", QColor(0, 255, 0), QColor(0, 0, 255, 128), 1.0, false, QColor(0, 255, 0),
          QColor(127, 0, 128) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QImage picture(8, 8, QImage::Format_RGBA8888);
        picture.fill(c.picture);
        if (c.odd.isValid())
            picture.setPixelColor(3, 2, c.odd);
        ASSERT_TRUE(texture->update(picture));
        EXPECT_EQ(gl->isOpaque(), c.opaque);
        renderer->clear(QColor(255, 0, 0));
        ASSERT_TRUE(texture->draw(QPoint(40, 40), c.opacity));
        image = renderer->readBack();
        EXPECT_TRUE(near(image.pixelColor(45, 45), c.shown, 2)) << qPrintable(describe(image.pixelColor(45, 45)));
        EXPECT_TRUE(near(image.pixelColor(43, 42), c.shownOdd, 2)) << qPrintable(describe(image.pixelColor(43, 42)));
        EXPECT_EQ(image.pixelColor(45, 45).alpha(), 255) << "the scene stays opaque";
    }
}

// A texture is opaque when every pixel of its picture has alpha 255, whatever the other channels, the
// width, the padding after a row's pixels (not part of the picture) and the rows' direction.
TEST_F(VideoRendererGlDrawChild, DISABLED_OpacityIsEveryPicturePixelsAlpha)
{
    std::unique_ptr<VideoRendererTextureRGBInterface> texture(renderer->createTextureRGB(40, 8));
    ASSERT_TRUE(texture);
    auto* gl = dynamic_cast<QVideoRendererGlTextureRGB*>(texture.get());
    ASSERT_TRUE(gl);
    const struct
    {
        const char* what;
        int width;
        int height;
        int padding; // bytes after each row's pixels, alpha 0 in them
        bool up; // rows going up in memory
        int oddX; // the pixel given oddAlpha, -1 for none
        int oddY;
        int oddAlpha;
        bool opaque;
    } cases[] = {
        { "one opaque pixel", 1, 1, 0, false, -1, 0, 0, true },
        { "one translucent pixel", 1, 1, 0, false, 0, 0, 254, false },
        { "opaque, odd width, padded rows", 33, 5, 12, false, -1, 0, 0, true },
        { "opaque, rows going up, padded", 33, 5, 8, true, -1, 0, 0, true },
        { "the first pixel clear", 33, 5, 0, false, 0, 0, 0, false },
        { "the last pixel of the last row 254", 33, 5, 4, false, 32, 4, 254, false },
        { "a middle pixel 127, rows going up", 40, 8, 0, true, 17, 3, 127, false },
        { "the last pixel of the first row, rows going up", 7, 3, 4, true, 6, 0, 1, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int stride = c.width * 4 + c.padding;
        std::vector<uchar> bytes(size_t(stride) * size_t(c.height), 0);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                uchar* p = bytes.data() + size_t(y) * size_t(stride) + size_t(x) * 4;
                // Colour channels of every value, white and black among them: only alpha counts.
                p[0] = uchar(x * 37 + y);
                p[1] = uchar((x + y) % 2 ? 255 : 0);
                p[2] = uchar(255 - x);
                p[3] = x == c.oddX && y == c.oddY ? uchar(c.oddAlpha) : 255;
            }
        // Rows going up: the top row is the last in memory.
        const uchar* top = bytes.data();
        std::vector<uchar> reversed;
        if (c.up) {
            reversed.resize(bytes.size());
            for (int y = 0; y < c.height; ++y)
                std::memcpy(reversed.data() + size_t(c.height - 1 - y) * size_t(stride),
                            bytes.data() + size_t(y) * size_t(stride), size_t(stride));
            top = reversed.data() + size_t(c.height - 1) * size_t(stride);
        }
        ASSERT_TRUE(texture->update(top, c.up ? -stride : stride, QSize(c.width, c.height)));
        EXPECT_EQ(gl->isOpaque(), c.opaque);
    }
}

// An opaque picture drawn pixel for pixel at opacity 1 is copied (a framebuffer blit), and the copy
// is the drawn picture, pixel for pixel: inside the scene, at its corners, partly outside it and at a
// pixel ratio of 2. Anything else is still drawn: at half opacity, translucent, scaled, off whole
// pixels. Without blits (the "es2" child) everything is drawn, to the same pixels.
class VideoRendererGlCopyChild : public VideoRendererGlDrawChild
{
};

TEST_F(VideoRendererGlCopyChild, DISABLED_OpaquePicturesCopiedAsTheyAreDrawn)
{
    const bool blits = kind != "es2";
    EXPECT_EQ(renderer->canCopyOpaque(), blits);
    std::unique_ptr<VideoRendererTextureRGBInterface> texture(renderer->createTextureRGB(32, 16));
    ASSERT_TRUE(texture);
    const QImage ramp = rampPicture();
    ASSERT_TRUE(texture->update(ramp));
    // The scene after one draw, copied or drawn as the switch says; counts whether it was copied.
    const auto scene = [&](bool copies, const std::function<void()>& draw, bool* copied = nullptr) {
        renderer->setOpaqueCopies(copies);
        renderer->clear(QColor(255, 0, 0));
        const int before = renderer->opaqueCopyCount();
        draw();
        if (copied)
            *copied = renderer->opaqueCopyCount() != before;
        renderer->setOpaqueCopies(true);
        return renderer->readBack();
    };
    const struct
    {
        const char* what;
        QRectF rect;
        double opacity;
        bool copied;
    } cases[] = {
        { "inside", QRectF(13, 7, 32, 16), 1.0, true },
        { "top left corner", QRectF(0, 0, 32, 16), 1.0, true },
        { "bottom right corner", QRectF(W - 32, H - 16, 32, 16), 1.0, true },
        { "partly outside, bottom right", QRectF(W - 10, H - 5, 32, 16), 1.0, true },
        { "partly outside, top left", QRectF(-7, -3, 32, 16), 1.0, true },
        { "half opacity", QRectF(13, 7, 32, 16), 0.5, false },
        { "scaled", QRectF(13, 7, 64, 32), 1.0, false },
        { "off whole pixels", QRectF(13.5, 7, 32, 16), 1.0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool copied = false;
        const QImage fast = scene(true, [&] { ASSERT_TRUE(texture->draw(c.rect, c.opacity)); }, &copied);
        EXPECT_EQ(copied, c.copied && blits);
        const QImage drawn = scene(false, [&] { ASSERT_TRUE(texture->draw(c.rect, c.opacity)); });
        ASSERT_EQ(fast.size(), QSize(W, H));
        EXPECT_EQ(differentPixels(fast, drawn), 0);
        if (c.opacity == 1.0 && c.rect.width() == 32 && c.rect.x() == std::floor(c.rect.x())) {
            const QRect placed = c.rect.toRect();
            const QRect target = placed & QRect(0, 0, W, H);
            const QImage expected = ramp.copy(target.translated(-placed.topLeft()));
            EXPECT_EQ(
                differentPixels(fast.copy(target).convertToFormat(QImage::Format_RGBA8888), expected), 0)
                << "texel for texel";
            for (QPoint outside : { placed.topLeft() - QPoint(1, 1), placed.bottomRight() + QPoint(1, 1) }) {
                if (QRect(0, 0, W, H).contains(outside)) {
                    EXPECT_EQ(fast.pixelColor(outside), QColor(255, 0, 0)) << "nothing beyond the picture";
                }
            }
        }
    }
    // The scaled picture keeps its orientation: its top left and bottom right corners.
    const QImage scaled = scene(true, [&] { texture->draw(QRect(100, 100, 64, 32), 1.0); });
    EXPECT_EQ(scaled.pixelColor(100, 100).rgb(), ramp.pixelColor(0, 0).rgb());
    EXPECT_EQ(scaled.pixelColor(163, 131).rgb(), ramp.pixelColor(31, 15).rgb());

    // A translucent pixel: the picture blends, over the red under it.
    QImage translucent = ramp.copy();
    translucent.setPixelColor(3, 2, QColor(0, 0, 255, 128));
    ASSERT_TRUE(texture->update(translucent));
    bool copied = true;
    const QImage blended = scene(true, [&] { texture->draw(QPoint(40, 40), 1.0); }, &copied);
    EXPECT_FALSE(copied);
    EXPECT_TRUE(near(blended.pixelColor(43, 42), QColor(127, 0, 128), 2))
        << qPrintable(describe(blended.pixelColor(43, 42)));
    EXPECT_EQ(blended.pixelColor(50, 50).rgb(), ramp.pixelColor(10, 10).rgb());

    // At a pixel ratio of 2 a 32 x 16 picture fills 16 x 8 units pixel for pixel.
    ASSERT_TRUE(texture->update(ramp));
    renderer->resize(QSize(W / 2, H / 2), 2);
    const QImage fast = scene(true, [&] { texture->draw(QRect(5, 3, 16, 8), 1.0); }, &copied);
    EXPECT_EQ(copied, blits);
    const QImage drawn = scene(false, [&] { texture->draw(QRect(5, 3, 16, 8), 1.0); });
    EXPECT_EQ(differentPixels(fast, drawn), 0);
    EXPECT_EQ(differentPixels(fast.copy(10, 6, 32, 16).convertToFormat(QImage::Format_RGBA8888), ramp), 0);
}

// The clears and opaque fills under a copied picture are drawn only once something is drawn that a
// copy cannot be (where the copy is the driver's memory copy, it would first wait for them to be
// drawn), leaving out the copied pixels: the scene is the same as drawn in order, with a fill after
// a copy covering it, a blended fill over it, a copy after a draw, and a clear after a copy.
TEST_F(VideoRendererGlCopyChild, DISABLED_ClearsUnderACopyWaitAndLeaveItsPixelsOut)
{
    const bool blits = kind != "es2";
    std::unique_ptr<VideoRendererTextureRGBInterface> texture(renderer->createTextureRGB(32, 16));
    ASSERT_TRUE(texture);
    const QImage ramp = rampPicture();
    ASSERT_TRUE(texture->update(ramp));
    const auto scene = [&](bool copies, const std::function<void()>& draw, int* ahead) {
        renderer->setOpaqueCopies(copies);
        const int before = renderer->copiesAheadOfClears();
        renderer->clear(QColor(255, 0, 0));
        draw();
        const QImage image = renderer->readBack();
        *ahead = renderer->copiesAheadOfClears() - before;
        renderer->setOpaqueCopies(true);
        return image;
    };
    const auto layers = [&] {
        renderer->fillRect(QRect(10, 5, 60, 30), QColor(Qt::black));
        ASSERT_TRUE(texture->draw(QRectF(20, 10, 32, 16), 1.0));
        renderer->fillRect(QRect(24, 12, 8, 8), QColor(Qt::green));
        renderer->fillRect(QRect(40, 12, 20, 10), QColor(0, 0, 255, 128));
        ASSERT_TRUE(texture->draw(QRectF(100, 40, 32, 16), 1.0));
    };
    int ahead = -1;
    const QImage copied = scene(true, layers, &ahead);
    EXPECT_EQ(ahead, blits ? 1 : 0) << "only the first copy comes before clears that wait";
    int none = -1;
    const QImage drawn = scene(false, layers, &none);
    EXPECT_EQ(none, 0);
    ASSERT_EQ(copied.size(), QSize(W, H));
    EXPECT_EQ(differentPixels(copied, drawn), 0);
    EXPECT_EQ(copied.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(copied.pixelColor(11, 6), QColor(Qt::black));
    EXPECT_EQ(copied.pixelColor(25, 13), QColor(Qt::green)) << "the fill after the copy is over it";
    EXPECT_EQ(copied.pixelColor(21, 11).rgb(), ramp.pixelColor(1, 1).rgb());
    EXPECT_EQ(copied.pixelColor(101, 41).rgb(), ramp.pixelColor(1, 1).rgb());

    // A clear after a copy covers it.
    const QImage cleared = scene(
        true,
        [&] {
            ASSERT_TRUE(texture->draw(QRectF(20, 10, 32, 16), 1.0));
            renderer->clear(QColor(0, 0, 255));
        },
        &ahead);
    EXPECT_EQ(cleared.pixelColor(21, 11), QColor(0, 0, 255));
    EXPECT_EQ(cleared.pixelColor(0, 0), QColor(0, 0, 255));
}

// Every drawing call of the renderer lies above the clears and opaque fills made before it, which
// wait (a clear, a copy over it, a fill under the probe): drawn late, a fill would cover it.
TEST_F(VideoRendererGlCopyChild, DISABLED_EveryDrawLiesAboveTheClearsBeforeIt)
{
    std::unique_ptr<VideoRendererTextureRGBInterface> copied(renderer->createTextureRGB(32, 16));
    std::unique_ptr<VideoRendererTextureRGBInterface> scaled(renderer->createTextureRGB(8, 8));
    std::unique_ptr<VideoRendererTextureYUVInterface> yuv(renderer->createTextureYUV(64, 64));
    ASSERT_TRUE(copied && scaled && yuv);
    ASSERT_TRUE(copied->update(rampPicture()));
    QImage white(8, 8, QImage::Format_RGBA8888);
    white.fill(Qt::white);
    ASSERT_TRUE(scaled->update(white));
    Picture green(64, 64, 64, 32);
    green.fill(145, 54, 34);
    ASSERT_TRUE(yuv->update(green.frame));
    const QColor drawn(0, 255, 0), fill(0, 0, 255);
    const QPoint probe(120, 120);
    const qint16 diagonal[4] = { 0, 0, 10000, 10000 };
    const struct
    {
        const char* what;
        std::function<void()> draw;
        QColor shown;
    } cases[] = {
        { "line", [&] { renderer->drawLine(QPointF(100, 120), QPointF(140, 120), drawn, 3); }, drawn },
        { "fill off whole pixels", [&] { renderer->fillRect(QRectF(110.5, 110.5, 20, 20), drawn); }, drawn },
        { "translucent fill", [&] { renderer->fillRect(QRect(110, 110, 20, 20), QColor(0, 255, 0, 128)); },
          QColor(0, 128, 127) },
        { "triangles", [&] { renderer->fillTriangles({ { 100, 100 }, { 160, 100 }, { 100, 160 } }, drawn); }, drawn },
        { "scaled polyline", [&] { renderer->drawPolylineScaled(diagonal, 2, drawn, QRect(100, 100, 40, 40)); },
          drawn },
        { "polyline", [&] { renderer->drawPolyline({ { 100, 100 }, { 140, 140 } }, drawn, 3, false); }, drawn },
        { "outline", [&] { renderer->drawRect(QRect(120, 100, 30, 30), drawn); }, drawn },
        { "points",
          [&] {
              renderer->setPoints({ QPointF(probe) });
              renderer->drawPoints(drawn);
          },
          drawn },
        // The grid's middle row, half green.
        { "calibration", [&] { renderer->drawCalibration(QMatrix4x4(), QPointF(50, 50)); }, QColor(0, 128, 127) },
        { "scaled picture", [&] { ASSERT_TRUE(scaled->draw(QRect(110, 110, 20, 20), 1.0)); }, Qt::white },
        { "YUV picture", [&] { ASSERT_TRUE(yuv->draw(QPoint(100, 100), 1.0)); }, drawn },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        renderer->clear(QColor(255, 0, 0));
        ASSERT_TRUE(copied->draw(QRectF(20, 10, 32, 16), 1.0));
        renderer->fillRect(QRect(100, 100, 80, 80), fill);
        c.draw();
        const QImage image = renderer->readBack();
        // A line or a point may light the pixels on either side of its own.
        bool shown = false;
        for (int dy = -1; dy <= 1 && !shown; ++dy)
            for (int dx = -1; dx <= 1 && !shown; ++dx)
                shown = near(image.pixelColor(probe + QPoint(dx, dy)), c.shown, 5);
        EXPECT_TRUE(shown) << qPrintable(describe(image.pixelColor(probe)));
        EXPECT_EQ(image.pixelColor(175, 175), fill) << "the fill under it";
        EXPECT_EQ(image.pixelColor(21, 11).rgb(), rampPicture().pixelColor(1, 1).rgb()) << "the copy";
        EXPECT_EQ(image.pixelColor(5, 200), QColor(255, 0, 0)) << "the clear";
    }
}

TEST_F(VideoRendererGlDrawChild, DISABLED_YuvColourBarsMatchTheProcessorConversion)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bars.yuv"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                   QStringLiteral("-i"), QStringLiteral("smptebars=size=320x240"), QStringLiteral("-frames:v"),
                   QStringLiteral("1"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-f"),
                   QStringLiteral("rawvideo"), path });
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().constData();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray packed = file.readAll();
    ASSERT_EQ(packed.size(), W * H * 3 / 2);
    // Padded rows, so the stride path is part of it.
    Picture picture(W, H, W + 64, W / 2 + 32);
    const char* src = packed.constData();
    for (int p = 0; p < 3; ++p) {
        const int w = p ? W / 2 : W, h = p ? H / 2 : H;
        for (int y = 0; y < h; ++y, src += w)
            std::memcpy(picture.plane(p) + y * picture.frame->raw()->stride(p), src, size_t(w));
    }
    // Over memory with the room libswscale writes past a row's end.
    QImage expected = QFramePixels::image(W, H, QImage::Format_RGBA8888);
    QFrameConverter converter;
    ASSERT_TRUE(converter.toRgba(picture.frame, expected.bits(), expected.bytesPerLine()));

    std::unique_ptr<VideoRendererTextureYUVInterface> texture(renderer->createTextureYUV(W, H));
    ASSERT_TRUE(texture->update(picture.frame));
    EXPECT_EQ(texture->size(), QSize(W - 2, H - 2));
    ASSERT_TRUE(texture->draw(QPoint(0, 0), 1.0));
    const QImage image = renderer->readBack();
    // The seven bars of the top part, and the lower strips.
    for (int row : { 60, 170, 215 })
        for (int bar = 0; bar < 7; ++bar) {
            const int x = W * (2 * bar + 1) / 14;
            SCOPED_TRACE(QStringLiteral("bar %1 row %2").arg(bar).arg(row).toStdString());
            EXPECT_TRUE(near(image.pixelColor(x, row), expected.pixelColor(x, row), 3))
                << qPrintable(describe(image.pixelColor(x, row))) << " vs "
                << qPrintable(describe(expected.pixelColor(x, row)));
        }
}

// The YUV shader shows a picture in the matrix and range it names, as ffmpeg's scaler converts it
// in those (one that names neither as BT.601 of limited range): drawn pixel for pixel, enlarged, and
// through a fisheye pass of a flat picture. One texture, one picture after another in other colours.
TEST_F(VideoRendererGlDrawChild, DISABLED_YuvPicturesShowInTheColoursTheyName)
{
    using colourpatches::Height;
    using colourpatches::Width;
    QTemporaryDir dir;
    // Padded rows, so that the stride path is part of it.
    Picture picture(Width, Height, Width + 32, Width / 2 + 16);
    const QByteArray packed = colourpatches::packed420();
    colourpatches::copyPacked420(packed, picture.frame);
    std::unique_ptr<VideoRendererTextureYUVInterface> texture(renderer->createTextureYUV(Width, Height));
    ASSERT_TRUE(texture);
    // A flat picture of the BT.709 green for the fisheye pass.
    const colourpatches::Yuv green = colourpatches::values().at(5);
    Picture flat(W, H, W, W / 2);
    flat.fill(green.y, green.u, green.v);
    std::unique_ptr<VideoRendererTextureYUVInterface> fisheye(
        renderer->createFisheyeTexture(QSize(W, H), false, QPointF(0.5, 0.5), 0, 0));
    ASSERT_TRUE(fisheye);
    for (const colourpatches::ColourCase& c : colourpatches::colourCases()) {
        SCOPED_TRACE(c.name);
        QString error;
        const QByteArray expected = colourpatches::ffmpegRgb(dir.path(), c.asMatrix, c.asRange, &error);
        ASSERT_FALSE(expected.isEmpty()) << error.toStdString();
        picture.frame->meta()->setColourMatrix(c.matrix);
        picture.frame->meta()->setColourRange(c.range);
        ASSERT_TRUE(texture->update(picture.frame));
        renderer->clear(Qt::black);
        ASSERT_TRUE(texture->draw(QPoint(0, 0), 1.0));
        const QPoint enlarged(0, 100);
        ASSERT_TRUE(texture->draw(QRect(enlarged, texture->size() * 2), 1.0));
        QImage image = renderer->readBack();
        for (int i = 0; i < colourpatches::values().size(); ++i) {
            SCOPED_TRACE(i);
            const QPoint p = colourpatches::centre(i);
            const QColor want = colourpatches::at(expected, p);
            EXPECT_TRUE(near(image.pixelColor(p), want, 3)) << qPrintable(describe(image.pixelColor(p))) << " for "
                                                            << qPrintable(describe(want));
            const QColor big = image.pixelColor(enlarged + 2 * p);
            EXPECT_TRUE(near(big, want, 3)) << qPrintable(describe(big)) << " for " << qPrintable(describe(want));
        }

        flat.frame->meta()->setColourMatrix(c.matrix);
        flat.frame->meta()->setColourRange(c.range);
        ASSERT_TRUE(fisheye->update(flat.frame));
        renderer->clear(Qt::black);
        ASSERT_TRUE(fisheye->draw(QRect(0, 0, W, H), 1.0));
        image = renderer->readBack();
        const QColor want = colourpatches::at(expected, colourpatches::centre(5));
        EXPECT_TRUE(near(image.pixelColor(W / 2, H / 2), want, 3))
            << "fisheye " << qPrintable(describe(image.pixelColor(W / 2, H / 2))) << " for " << qPrintable(describe(want));
    }
}

TEST_F(VideoRendererGlDrawChild, DISABLED_YuvUploadsAcceptOnlyPlanesInsideTheFrame)
{
    renderer->resize(QSize(1920, 1080), 1);
    std::unique_ptr<QVideoRendererGlTextureYUV> texture(
        dynamic_cast<QVideoRendererGlTextureYUV*>(renderer->createTextureYUV(1920, 1080)));
    ASSERT_TRUE(texture);

    // A 2048-byte luma stride: one upload a plane on desktop OpenGL, rows one by one on ES.
    Picture wide(1920, 1080, 2048, 1024);
    wide.fill(81, 90, 240); // red
    ASSERT_TRUE(texture->update(wide.frame));
    EXPECT_EQ(texture->size(), QSize(1918, 1078));
    EXPECT_EQ(texture->lastUploadCalls(), kind == "es" ? 1080 + 540 + 540 : 3);
    renderer->clear(Qt::black);
    texture->draw(QPoint(0, 0), 1.0);
    EXPECT_TRUE(near(at(1000, 500), QColor(255, 0, 0), 3)) << qPrintable(describe(at(1000, 500)));

    Picture small(1280, 720, 1280, 640);
    small.fill(145, 54, 34); // green
    ASSERT_TRUE(texture->update(small.frame));
    EXPECT_EQ(texture->size(), QSize(1278, 718));
    EXPECT_EQ(texture->lastUploadCalls(), 3);

    struct Hostile
    {
        const char* name;
        std::function<void(Picture&)> spoil;
    };
    const QList<Hostile> hostile = {
        { "taller than the texture", [](Picture& p) { p.frame->meta()->setCy(1088); } },
        { "not a raw picture", [](Picture& p) { p.frame->meta()->setCodec(IfFrame::VideoH264); } },
        { "luma stride below the width", [](Picture& p) { p.frame->raw()->setStride(0, 1000); } },
        { "chroma plane past the buffer", [](Picture& p) { p.frame->raw()->setOffset(2, p.frame->capacity() - 100); } },
        { "negative offset", [](Picture& p) { p.frame->raw()->setOffset(1, -4); } },
        { "huge stride", [](Picture& p) { p.frame->raw()->setStride(0, 0x7fffffff); } },
        { "zero width", [](Picture& p) { p.frame->meta()->setCx(0); } },
    };
    for (const Hostile& h : hostile) {
        SCOPED_TRACE(h.name);
        Picture p(1280, 720, 1280, 640);
        p.fill(41, 240, 110);
        h.spoil(p);
        EXPECT_FALSE(texture->update(p.frame));
        EXPECT_EQ(texture->size(), QSize(1278, 718)) << "the previous picture stays";
    }
    EXPECT_FALSE(texture->update(nullptr));
    renderer->clear(Qt::black);
    texture->draw(QPoint(0, 0), 1.0);
    EXPECT_TRUE(near(at(600, 300), QColor(0, 255, 0), 4)) << qPrintable(describe(at(600, 300)));
    EXPECT_EQ(at(1500, 900), QColor(0, 0, 0)) << "outside the 1278 x 718 picture";
}

TEST_F(VideoRendererGlDrawChild, DISABLED_VideoUtilsCropScaleAndUpload)
{
    const int yuv[4][3] = { { 81, 90, 240 }, { 145, 54, 34 }, { 41, 240, 110 }, { 210, 16, 146 } };
    const QColor colours[4] = { QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 255, 0) };
    QMediaFrameAllocator allocator;
    IfFrame* frame = nullptr;
    ASSERT_TRUE(allocator.allocateVideo(&frame, 1920, 1080, 0));
    for (int p = 0; p < 3; ++p) {
        const int w = p ? 960 : 1920, h = p ? 540 : 1080;
        uchar* plane = frame->data() + frame->raw()->offset(p);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                plane[y * frame->raw()->stride(p) + x] = uchar(yuv[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)][p]);
    }
    QVideoUtils utils(&allocator);
    std::unique_ptr<VideoRendererTextureYUVInterface> yuvTexture(renderer->createTextureYUV(160, 120));
    std::unique_ptr<VideoRendererTextureRGBInterface> rgbTexture(renderer->createTextureRGB(100, 60));
    struct Case
    {
        const char* name;
        QRect rect;
        bool rgb;
        int quadrant;
    };
    for (const Case& c : { Case { "top right as YUV", QRect(5000, 0, 5000, 5000), false, 1 },
                           Case { "bottom left as RGB", QRect(0, 5000, 5000, 5000), true, 2 },
                           Case { "bottom right as YUV", QRect(5000, 5000, 5000, 5000), false, 3 } }) {
        SCOPED_TRACE(c.name);
        renderer->clear(Qt::black);
        if (c.rgb) {
            ASSERT_TRUE(utils.updateTextureRGB(frame, c.rect, rgbTexture.get()));
            EXPECT_EQ(rgbTexture->size(), QSize(100, 60));
            rgbTexture->draw(QPoint(0, 0), 1.0);
        } else {
            ASSERT_TRUE(utils.updateTextureYUV(frame, c.rect, yuvTexture.get()));
            EXPECT_EQ(yuvTexture->size(), QSize(158, 118));
            yuvTexture->draw(QPoint(0, 0), 1.0);
        }
        const QImage image = renderer->readBack();
        for (QPoint p : { QPoint(10, 10), QPoint(50, 30), QPoint(90, 50) })
            EXPECT_TRUE(near(image.pixelColor(p), colours[c.quadrant], 6)) << qPrintable(describe(image.pixelColor(p)));
    }
    // Text frames and rectangles outside the picture are refused; the texture keeps its picture.
    EXPECT_FALSE(utils.updateTextureYUV(frame, QRect(5000, 5000, 6000, 5000), yuvTexture.get()));
    EXPECT_FALSE(utils.updateTextureRGB(nullptr, QRect(0, 0, 10000, 10000), rgbTexture.get()));
    frame->meta()->setCodec(IfFrame::VideoText);
    EXPECT_FALSE(utils.updateTextureYUV(frame, QRect(0, 0, 10000, 10000), yuvTexture.get()));
    frame->release();
}

TEST_F(VideoRendererGlDrawChild, DISABLED_FisheyeCircleAndViewParameters)
{
    QAssertCapture asserts;
    std::unique_ptr<VideoRendererTextureYUVInterface> made(
        renderer->createFisheyeTexture(QSize(W, H), false, QPointF(0.5, 0.5), 0, 0));
    auto* fisheye = dynamic_cast<QVideoFisheyeTextureYUV*>(made.get());
    ASSERT_TRUE(fisheye);
    EXPECT_EQ(fisheye->renderCount(), 0) << "no picture yet, and setCircle came before the mesh";
    EXPECT_EQ(fisheye->circleRect(), QRectF(0, 0, 1, 1)) << "the largest centred ellipse box: the whole picture";

    fisheye->setCircle(QPointF(0.5, 0.5), 1.5, -0.2);
    EXPECT_EQ(fisheye->marginX(), 0.999);
    EXPECT_EQ(fisheye->marginY(), 0.0);
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(marginX >= 0.0 && marginX < 1.0)")));
    const int renders = fisheye->renderCount();
    EXPECT_EQ(renders, 1);
    fisheye->setCircle(QPointF(0.5, 0.5), 1.5, -0.2);
    EXPECT_EQ(fisheye->renderCount(), renders) << "the stored circle does not draw again";
    fisheye->setCircle(QPointF(0, 0), 0.1, 0.1);
    EXPECT_EQ(fisheye->marginX(), 0.999) << "a null centre changes nothing";
    fisheye->setCircle(QPointF(0.25, 0.5), 0.5, 0);
    // cx = 80: rx = 0.5 * min(80, 240) = 40; cy = 120: ry = 120.
    EXPECT_EQ(fisheye->circleRect(), QRectF(40.0 / 320, 0, 80.0 / 320, 1));
    fisheye->setInverted(true);
    EXPECT_EQ(fisheye->renderCount(), renders + 2);
    fisheye->setInverted(true);
    EXPECT_EQ(fisheye->renderCount(), renders + 2);

    std::unique_ptr<VideoRendererTextureYUVInterface> madePtz(
        renderer->createFisheyePTZTexture(QSize(W, H), true, QPointF(0.5, 0.5), 0, 0));
    auto* ptz = dynamic_cast<QVideoFisheyePTZTextureYUV*>(madePtz.get());
    ASSERT_TRUE(ptz);
    EXPECT_EQ(ptz->viewMatrix(), QVideoFisheyePTZTextureYUV::matrixFor(0, 1, 0, false)) << "relative after construction";
    struct Step
    {
        const char* name;
        std::function<void()> act;
        double pan, tilt, zoom;
    };
    const QList<Step> steps = {
        { "inverted tilt", [&] { ptz->setPanTilt(0.2, 0.3); }, 0.2, 0.7, 0 },
        { "inverted move lowers", [&] { ptz->movePanTilt(0, 0.1); }, 0.2, 0.6, 0 },
        { "pan wraps", [&] { ptz->setPanTilt(1.25, 0.5); }, 0.25, 0.5, 0 },
        { "negative pan wraps", [&] { ptz->setPanTilt(-0.25, 0.5); }, 0.75, 0.5, 0 },
        { "tilt clamps", [&] { ptz->setPanTilt(0.1, -0.7); }, 0.1, 1, 0 },
        { "zoom clamps", [&] { ptz->setZoom(2); }, 0.1, 1, 1 },
        { "zoom moves", [&] { ptz->moveZoom(-0.25); }, 0.1, 1, 0.75 },
        { "pan moves round", [&] { ptz->movePanTilt(0.95, 0); }, 0.05, 1, 0.75 },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_NEAR(ptz->pan(), s.pan, 1e-9);
        EXPECT_NEAR(ptz->tilt(), s.tilt, 1e-9);
        EXPECT_NEAR(ptz->zoom(), s.zoom, 1e-9);
    }
    EXPECT_EQ(ptz->viewMatrix(), QVideoFisheyePTZTextureYUV::matrixFor(0.05, 1, 0.75, false));
    ptz->setZoom(0.5);
    EXPECT_EQ(ptz->viewMatrix(), QVideoFisheyePTZTextureYUV::matrixFor(0.05, 1, 0.5, true));
}

TEST_F(VideoRendererGlDrawChild, DISABLED_FisheyeQuadrantsUnwrapIntoFourBands)
{
    const QColor colours[4] = { QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 255, 0) };
    // YUV of the four colours (limited range).
    const int yuv[4][3] = { { 81, 90, 240 }, { 145, 54, 34 }, { 41, 240, 110 }, { 210, 16, 146 } };
    Picture picture(W, H, W, W / 2);
    // Quadrants: 0 top left, 1 top right, 2 bottom left, 3 bottom right.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int q = (y >= H / 2 ? 2 : 0) + (x >= W / 2 ? 1 : 0);
            picture.plane(0)[y * W + x] = uchar(yuv[q][0]);
            if (x % 2 == 0 && y % 2 == 0) {
                picture.plane(1)[(y / 2) * (W / 2) + x / 2] = uchar(yuv[q][1]);
                picture.plane(2)[(y / 2) * (W / 2) + x / 2] = uchar(yuv[q][2]);
            }
        }
    std::unique_ptr<VideoRendererTextureYUVInterface> made(
        renderer->createFisheyeTexture(QSize(W, H), false, QPointF(0.5, 0.5), 0, 0));
    auto* fisheye = dynamic_cast<QVideoFisheyeTextureYUV*>(made.get());
    ASSERT_TRUE(fisheye);
    QVideoFisheyePTZTextureYUV* none = nullptr;
    EXPECT_EQ(dynamic_cast<QVideoFisheyePTZTextureYUV*>(made.get()), none);
    ASSERT_TRUE(made->update(picture.frame));
    EXPECT_EQ(fisheye->renderCount(), 1);
    renderer->clear(Qt::black);
    ASSERT_TRUE(made->draw(QRect(0, 0, W, H), 1.0));
    const QImage image = renderer->readBack();
    // The turn runs from the top of the circle over the left, the bottom and the right: top left,
    // bottom left, bottom right, top right, each a quarter of the width.
    const int order[4] = { 0, 2, 3, 1 };
    const int row = H / 2;
    auto bandOf = [&](int x) {
        for (int q = 0; q < 4; ++q)
            if (near(image.pixelColor(x, row), colours[q], 40))
                return q;
        return -1;
    };
    for (int band = 0; band < 4; ++band) {
        SCOPED_TRACE(band);
        const int left = band * W / 4, right = (band + 1) * W / 4;
        for (int x = left + 3; x < right - 3; x += 4)
            EXPECT_EQ(bandOf(x), order[band]) << "x " << x << " " << qPrintable(describe(image.pixelColor(x, row)));
    }
    // The edges between the bands lie where the strip formula puts them, within 2 pixels.
    for (int edge = 1; edge < 4; ++edge) {
        const int x = edge * W / 4;
        EXPECT_EQ(bandOf(x - 3), order[edge - 1]);
        EXPECT_EQ(bandOf(x + 2), order[edge]);
    }
    const QImage own = fisheye->framebufferImage();
    EXPECT_EQ(own.size(), QSize(W, H));
}

} // namespace

// Outside the GL: the meshes, the view angles and the power of two.
TEST(VideoFisheyeMesh, CountsAndPoleValues)
{
    const QVector<float> strip = QVideoFisheyeMesh::panoramaVertices();
    const QVector<quint32> stripIdx = QVideoFisheyeMesh::panoramaIndices();
    ASSERT_EQ(strip.size(), 1026 * 5);
    ASSERT_EQ(stripIdx.size(), 3072);
    EXPECT_EQ(stripIdx.mid(0, 6), (QVector<quint32> { 0, 513, 514, 0, 514, 1 }));
    EXPECT_EQ(*std::max_element(stripIdx.begin(), stripIdx.end()), 1025u);
    for (int j = 0; j <= 512; j += 128) {
        SCOPED_TRACE(j);
        // The bottom row samples the centre.
        EXPECT_NEAR(strip[j * 5 + 3], 0.5, 1e-6);
        EXPECT_NEAR(strip[j * 5 + 4], 0.5, 1e-6);
        EXPECT_NEAR(strip[j * 5 + 0], j * 2.0 / 512 - 1, 1e-6);
        EXPECT_EQ(strip[j * 5 + 1], -1.f);
    }
    // The top row: the rim, starting at the top of the circle and turning over the left.
    const float* top = &strip[513 * 5];
    EXPECT_NEAR(top[3], 0.5, 1e-6);
    EXPECT_NEAR(top[4], 0.0, 1e-6);
    EXPECT_NEAR(top[128 * 5 + 3], 0.0, 1e-6);
    EXPECT_NEAR(top[128 * 5 + 4], 0.5, 1e-6);
    EXPECT_NEAR(top[256 * 5 + 4], 1.0, 1e-6);
    EXPECT_NEAR(top[512 * 5 + 4], 0.0, 1e-6);

    const QVector<float> hemi = QVideoFisheyeMesh::hemisphereVertices();
    const QVector<quint32> hemiIdx = QVideoFisheyeMesh::hemisphereIndices();
    ASSERT_EQ(hemi.size(), 1105 * 5);
    ASSERT_EQ(hemiIdx.size(), 6144);
    EXPECT_EQ(*std::max_element(hemiIdx.begin(), hemiIdx.end()), 1104u);
    for (int j = 0; j < 65; j += 16) {
        SCOPED_TRACE(j);
        EXPECT_NEAR(hemi[j * 5 + 2], 1.0, 1e-6) << "the pole";
        EXPECT_NEAR(hemi[j * 5 + 3], 0.5, 1e-6);
        EXPECT_NEAR(hemi[j * 5 + 4], 0.5, 1e-6);
        // The rim lies on the unit circle of the picture, u mirrored.
        const float* rim = &hemi[(16 * 65 + j) * 5];
        EXPECT_NEAR(rim[2], 0.0, 1e-6);
        const double a = j * 2 * M_PI / 64;
        EXPECT_NEAR(rim[3], (1 - std::cos(a)) * 0.5, 1e-5);
        EXPECT_NEAR(rim[4], (std::sin(a) + 1) * 0.5, 1e-5);
    }
    // Halfway down: 45 degrees from the axis gives half the radius.
    const float* mid = &hemi[(8 * 65) * 5];
    EXPECT_NEAR(mid[3], 0.25, 1e-5);
    EXPECT_NEAR(mid[4], 0.5, 1e-5);
}

TEST(VideoFisheyeMesh, ViewAnglesAndMatrix)
{
    struct Case
    {
        double tilt, zoom;
        bool absolute;
        float pole;
    };
    for (const Case& c : { Case { 1, 0, true, 45 }, Case { 1, 0, false, 45 }, Case { 0.25, 0, true, 22.5f },
                           Case { 0.25, 0, false, 11.25f }, Case { 1, 1, true, 88.5f }, Case { 0.5, 1, false, 44.25f },
                           Case { 0, 0.5, true, 0 } }) {
        SCOPED_TRACE(testing::Message() << c.tilt << " " << c.zoom << " " << c.absolute);
        EXPECT_FLOAT_EQ(QVideoFisheyePTZTextureYUV::poleAngle(c.tilt, c.zoom, c.absolute), c.pole);
    }
    EXPECT_FLOAT_EQ(QVideoFisheyePTZTextureYUV::zoomAngle(1), 87.f);
    EXPECT_FLOAT_EQ(QVideoFisheyePTZTextureYUV::zoomAngle(0.5), 45.f);
    EXPECT_FLOAT_EQ(QVideoFisheyePTZTextureYUV::zoomAngle(0), 0.f);

    QMatrix4x4 expected;
    expected.perspective(90.f - 45.f, 1.f, 0.f, 1.f);
    expected.rotate(180.f - 45.f, 1.f, 0.f, 0.f);
    expected.rotate(90.f, 0.f, 0.f, 1.f);
    EXPECT_EQ(QVideoFisheyePTZTextureYUV::matrixFor(0.25, 0.5, 0.5, true), expected);
    // Looking straight at the lens centre: the pole lands in the middle of the view.
    const QVector4D pole = QVideoFisheyePTZTextureYUV::matrixFor(0, 0, 0, true) * QVector4D(0, 0, 1, 1);
    EXPECT_NEAR(pole.x() / pole.w(), 0, 1e-6);
    EXPECT_NEAR(pole.y() / pole.w(), 0, 1e-6);
}

// The YUV road's sizes are even, at least 2 (its chroma planes are at half size); an RGBA picture
// has no half-size planes, so its sizes stay odd where they fall so (a picture fitted into an odd
// rectangle is made at that size and copied) and are at least 1.
TEST(QVideoUtilsTest, TargetSizes)
{
    struct Case
    {
        QSize frame;
        QRect rect;
        QSize texture;
        QSize yuv;
        QSize rgb;
    };
    const Case cases[] = {
        { { 1920, 1080 }, { 0, 0, 10000, 10000 }, { 640, 360 }, { 640, 360 }, { 640, 360 } },
        { { 1920, 1080 }, { 2500, 2500, 5000, 5000 }, { 1920, 1080 }, { 960, 540 }, { 960, 540 } },
        { { 1281, 721 }, { 0, 0, 10000, 10000 }, { 4096, 4096 }, { 1280, 720 }, { 1281, 721 } },
        { { 1920, 1080 }, { 0, 0, 1, 10000 }, { 1920, 1080 }, { 2, 1080 }, { 1, 1080 } },
        { { 1920, 1080 }, { 0, 0, 10000, 10000 }, { 641, 361 }, { 640, 360 }, { 641, 361 } },
        // 1920x1080 fitted into a 796x512 tile of a 2x2, and into a 1593x1026 view.
        { { 1920, 1080 }, { 0, 0, 10000, 10000 }, { 796, 447 }, { 796, 446 }, { 796, 447 } },
        { { 1920, 1080 }, { 0, 0, 10000, 10000 }, { 1593, 896 }, { 1592, 896 }, { 1593, 896 } },
        // A zoomed share smaller than the texture: the share.
        { { 1920, 1080 }, { 2500, 2500, 5000, 5000 }, { 1594, 896 }, { 960, 540 }, { 960, 540 } },
        // Hostile sizes: no overflow, no zero or negative side.
        { { 0x7fffffff, 0x7fffffff }, { 0, 0, 0x7fffffff, 0x7fffffff }, { 4095, 2047 }, { 4094, 2046 }, { 4095, 2047 } },
        { { -1920, 1080 }, { 0, 0, 10000, -5 }, { 100, 100 }, { 2, 2 }, { 1, 1 } },
        { { 1920, 1080 }, { 0, 0, 10000, 10000 }, { 0, 0 }, { 2, 2 }, { 1, 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.width() << "x" << c.frame.height() << " " << c.rect.width() << " in "
                                        << c.texture.width() << "x" << c.texture.height());
        EXPECT_EQ(QVideoUtils::targetSize(c.frame.width(), c.frame.height(), c.rect, c.texture), c.yuv);
        EXPECT_EQ(QVideoUtils::rgbTargetSize(c.frame.width(), c.frame.height(), c.rect, c.texture), c.rgb);
    }
}

TEST(QVideoLayerBackgroundTest, TextFramesAreReadInsideTheirData)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QString expected;
    };
    auto utf16 = [](const QString& t, bool terminated) {
        QByteArray b(reinterpret_cast<const char*>(t.utf16()), t.size() * 2);
        if (terminated)
            b.append(2, '\0');
        return b;
    };
    const Case cases[] = {
        { "terminated", utf16(QStringLiteral("No signal"), true), QStringLiteral("No signal") },
        { "stops at the first zero", utf16(QStringLiteral("ab"), true) + utf16(QStringLiteral("cd"), true),
          QStringLiteral("ab") },
        { "no terminator in the data", utf16(QStringLiteral("Connecting"), false), QStringLiteral("Connecting") },
        { "odd byte count", utf16(QStringLiteral("xy"), false) + QByteArray("z", 1), QStringLiteral("xy") },
        { "nothing used", QByteArray(), QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMediaFrame* frame = new QMediaFrame(nullptr, c.bytes.size() + 512);
        frame->addRef();
        std::memset(frame->data(), 'A', size_t(frame->capacity()));
        std::memcpy(frame->data(), c.bytes.constData(), size_t(c.bytes.size()));
        frame->setSize(c.bytes.size());
        frame->meta()->setCodec(IfFrame::VideoText);
        EXPECT_EQ(QVideoLayerBackground::textOf(frame), c.expected);
        frame->release();
    }
    EXPECT_EQ(QVideoLayerBackground::textOf(nullptr), QString());
    EXPECT_TRUE(QVideoLayerBackground::cropBorder(QImage(4, 10, QImage::Format_RGBA8888)).isNull());
    EXPECT_EQ(QVideoLayerBackground::cropBorder(QImage(10, 8, QImage::Format_RGBA8888)).size(), QSize(6, 4));
}

namespace {

struct UploadSizeCase
{
    QSize picture, videoRect, expected;
};

void expectUploadSizes(QSize (*size)(const QSize&, const QSize&), const std::vector<UploadSizeCase>& cases)
{
    for (const UploadSizeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << "x" << c.picture.height() << " in "
                                        << c.videoRect.width() << "x" << c.videoRect.height());
        EXPECT_EQ(size(c.picture, c.videoRect), c.expected);
    }
}

} // namespace

TEST(QVideoLayerCameraTest, UploadSizesFitEvenAndNeverEnlarge)
{
    expectUploadSizes(&QVideoLayerCamera::uploadSize, {
        { { 1920, 1080 }, { 400, 400 }, { 400, 226 } },
        { { 1920, 1080 }, { 99, 49 }, { 88, 50 } },
        { { 320, 240 }, { 1000, 1000 }, { 320, 240 } },
        { { 320, 240 }, { 1000, 200 }, { 266, 200 } },
        { { 641, 481 }, { 100, 100 }, { 100, 76 } },
        { { 0, 0 }, { 100, 100 }, { } },
        { { 640, 480 }, { 0, 100 }, { } },
        // Extreme aspect ratios: the short side stays 2 px, not 0.
        { { 4096, 2 }, { 400, 300 }, { 400, 2 } },
        { { 2, 2048 }, { 400, 300 }, { 2, 300 } },
        { { 4096, 1 }, { 401, 300 }, { 402, 2 } },
    });
}

TEST(QVideoLayerCameraTest, RgbUploadSizesAreTheRectangleExactlyAndNeverEnlargeBothSides)
{
    expectUploadSizes(&QVideoLayerCamera::rgbUploadSize, {
        // A view that stretches the picture: converted at the view's size, copied pixel for pixel.
        { { 1920, 1080 }, { 1594, 1026 }, { 1594, 1026 } },
        { { 1920, 1080 }, { 796, 512 }, { 796, 512 } },
        // A fitted rectangle (the aspect ratio kept) is already the picture's shape, odd sides too:
        // the 2x2's tiles of 796x512 and 797x513, one view of 1593x1026.
        { { 1920, 1080 }, { 1594, 896 }, { 1594, 896 } },
        { { 1920, 1080 }, { 796, 447 }, { 796, 447 } },
        { { 1920, 1080 }, { 797, 448 }, { 797, 448 } },
        { { 1920, 1080 }, { 1593, 896 }, { 1593, 896 } },
        { { 1920, 1080 }, { 99, 49 }, { 99, 49 } },
        // Larger on one side only: converted at the rectangle's size.
        { { 320, 240 }, { 1000, 200 }, { 1000, 200 } },
        // Larger on both sides: the picture as it is, OpenGL enlarges it.
        { { 320, 240 }, { 1000, 1000 }, { 320, 240 } },
        { { 320, 240 }, { 321, 1000 }, { 320, 240 } },
        { { 641, 481 }, { 1000, 1000 }, { 641, 481 } },
        { { 0, 0 }, { 100, 100 }, { } },
        { { 640, 480 }, { 0, 100 }, { } },
        { { 4096, 1 }, { 401, 1 }, { 401, 1 } },
    });
}

TEST(VideoRendererGlStatic, SoftwareRasterizersByName)
{
    const struct
    {
        const char* renderer;
        bool software;
    } cases[] = {
        { "llvmpipe (LLVM 15.0.6, 256 bits)", true },
        { "softpipe", true },
        { "Software Rasterizer", true },
        { "Mesa X11 swrast", true },
        { "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false },
        { "AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-9-amd64)", false },
        { "NVIDIA GeForce GTX 1650/PCIe/SSE2", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(QVideoRendererGl::isSoftwareRenderer(QByteArray(c.renderer)), c.software) << c.renderer;
}

// The YUV shader's factors are the matrices' published ones: BT.601 and BT.709 of limited range
// (255/219 luma, 255/224 chroma), BT.601 of full range as JPEG has it; an unnamed matrix and range
// are BT.601 and limited.
TEST(VideoRendererGlStatic, YuvFactorsAreTheMatricesOwn)
{
    const struct
    {
        const char* name;
        int matrix, range;
        double black, scale, crToRed, cbToGreen, crToGreen, cbToBlue;
    } cases[] = {
        { "unnamed", IfFrameMeta::MatrixUnnamed, IfFrameMeta::RangeUnnamed, 16 / 255.0, 1.164384, 1.596027, 0.391762,
          0.812968, 2.017232 },
        { "BT.601 limited", IfFrameMeta::MatrixBt601, IfFrameMeta::RangeLimited, 16 / 255.0, 1.164384, 1.596027,
          0.391762, 0.812968, 2.017232 },
        { "BT.709 limited", IfFrameMeta::MatrixBt709, IfFrameMeta::RangeLimited, 16 / 255.0, 1.164384, 1.792741,
          0.213249, 0.532909, 2.112402 },
        { "BT.601 full", IfFrameMeta::MatrixBt601, IfFrameMeta::RangeFull, 0, 1, 1.402, 0.344136, 0.714136, 1.772 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QVideoRendererGl::YuvColour y = QVideoRendererGl::yuvColour(c.matrix, c.range);
        EXPECT_NEAR(y.black, c.black, 1e-6);
        EXPECT_NEAR(y.lumaScale, c.scale, 1e-5);
        EXPECT_NEAR(y.crToRed, c.crToRed, 1e-5);
        EXPECT_NEAR(y.cbToGreen, c.cbToGreen, 1e-5);
        EXPECT_NEAR(y.crToGreen, c.crToGreen, 1e-5);
        EXPECT_NEAR(y.cbToBlue, c.cbToBlue, 1e-5);
    }
}

TEST(VideoRendererGlStatic, NextPowerOfTwo)
{
    const int cases[][2] = { { 0, 1 }, { 1, 1 }, { 2, 2 }, { 3, 4 }, { 100, 128 }, { 50, 64 }, { 1920, 2048 },
                             { 1 << 30, 1 << 30 }, { (1 << 30) + 1, 1 << 30 } };
    for (const auto& c : cases)
        EXPECT_EQ(QVideoRendererGl::nextPowerOfTwo(c[0]), c[1]) << c[0];
}

TEST(VideoRendererGlDraw, OnDesktopAndEs)
{
    XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().isEmpty()) << "Xvfb did not start";
    for (const char* kind : { "desktop", "es" }) {
        SCOPED_TRACE(kind);
        QProcessEnvironment env = xvfb.environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("xcb_glx"));
        env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
        env.insert(QStringLiteral("HUX_GL_CHILD"), QString::fromLatin1(kind));
        // Mesa's drivers are unloaded at exit, so the leak checker cannot name what they keep.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:abort_on_error=1"));
        const GlChildResult child = runGlChild(
            env, QStringLiteral("VideoRendererGlDrawChild.*:VideoRendererGlCopyChild.*:VideoRendererGlPresentChild.*"),
            180000);
        EXPECT_TRUE(child.passed(26)) << child.report().constData();
    }
}

// Contexts without framebuffer blits and fences (OpenGL ES 2.0): the widget's side falls back to
// drawing the picture and finishing its read, and opaque pictures are drawn instead of copied.
TEST(VideoRendererGlDraw, WithoutBlitsOrFences)
{
    XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().isEmpty()) << "Xvfb did not start";
    QProcessEnvironment env = desktopGlChildEnvironment(xvfb.environment());
    env.insert(QStringLiteral("HUX_GL_CHILD"), QStringLiteral("es2"));
    env.insert(QStringLiteral("MESA_GLES_VERSION_OVERRIDE"), QStringLiteral("2.0"));
    const GlChildResult child =
        runGlChild(env, QStringLiteral("VideoRendererGlPresentChild.*:VideoRendererGlCopyChild.*"), 180000);
    EXPECT_TRUE(child.passed(12)) << child.report().constData();
}
