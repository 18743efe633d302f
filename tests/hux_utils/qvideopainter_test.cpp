#include "qvideopainter.h"

#include "assertcapture.h"
#include "interfaces/videodisplayinterface.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

namespace {

// A texture that keeps every upload; it may refuse them.
class FakeTexture : public VideoRendererTextureInterface
{
public:
    explicit FakeTexture(QSize size) : m_size(size) { }
    QSize size() const override { return m_size; }
    bool update(const QImage& image) override
    {
        uploads << image.copy();
        return accept;
    }
    QList<QImage> uploads;
    bool accept = true;

private:
    QSize m_size;
};

bool allTransparent(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(0, 0, 0, 0))
                return false;
    return true;
}

} // namespace

TEST(VideoPainterTest, UploadsOnceAtEndInTheTexturesSizeAndFormat)
{
    FakeTexture texture(QSize(8, 4));
    {
        QVideoPainter painter(&texture);
        EXPECT_TRUE(painter.isActive());
        EXPECT_TRUE(painter.testRenderHint(QPainter::Antialiasing));
        EXPECT_TRUE(painter.testRenderHint(QPainter::TextAntialiasing));
        EXPECT_TRUE(painter.testRenderHint(QPainter::SmoothPixmapTransform));
        painter.fillRect(QRect(0, 0, 2, 2), QColor(255, 0, 0));
        EXPECT_TRUE(texture.uploads.isEmpty()) << "never half a drawing";
    } // destruction uploads
    ASSERT_EQ(texture.uploads.size(), 1);
    const QImage& image = texture.uploads.first();
    EXPECT_EQ(image.size(), QSize(8, 4));
    EXPECT_EQ(image.format(), QImage::Format_RGBA8888);
    EXPECT_EQ(image.pixelColor(1, 1), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(5, 3), QColor(0, 0, 0, 0));
}

TEST(VideoPainterTest, EmptyDrawingIsTransparentAndSecondEndDoesNothing)
{
    FakeTexture texture(QSize(3, 3));
    QVideoPainter painter;
    EXPECT_FALSE(painter.isBound());
    painter.end();
    painter.begin(&texture);
    painter.end();
    painter.end();
    ASSERT_EQ(texture.uploads.size(), 1);
    EXPECT_TRUE(allTransparent(texture.uploads.first()));
}

TEST(VideoPainterTest, BeginAgainUploadsTheFirstDrawingAndFillReplacesPixels)
{
    FakeTexture first(QSize(2, 2)), second(QSize(4, 1));
    QVideoPainter painter(&first);
    painter.fill(QColor(0, 0, 255, 128));
    painter.begin(&second);
    ASSERT_EQ(first.uploads.size(), 1);
    EXPECT_EQ(first.uploads.first().pixelColor(0, 0), QColor(0, 0, 255, 128));
    painter.fill(QColor(10, 20, 30));
    painter.fill(Qt::transparent); // clears, not blends
    painter.end();
    ASSERT_EQ(second.uploads.size(), 1);
    EXPECT_TRUE(allTransparent(second.uploads.first()));
}

TEST(VideoPainterTest, NullTextureAndRefusedUploadAreReported)
{
    QAssertCapture asserts;
    {
        QVideoPainter painter(nullptr);
        EXPECT_FALSE(painter.isBound());
        EXPECT_FALSE(painter.isActive());
    }
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(texture)")));

    FakeTexture refusing(QSize(2, 2));
    refusing.accept = false;
    {
        QVideoPainter painter(&refusing);
    }
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_VERIFY(m_texture->update(m_image))")));
    EXPECT_EQ(refusing.uploads.size(), 1);
}
