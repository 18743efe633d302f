#include "colourpatches.h"
#include "interfaces/ifframe.h"
#include "qframeconverter.h"
#include "qframepixels.h"
#include "qmediaframeallocator.h"
#include "rawpicture.h"
#include "requiretool.h"

#include <QtCore/QRect>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using colourpatches::Height;
using colourpatches::name;
using colourpatches::near;
using colourpatches::Width;

// The RGB road: each conversion of one converter (RGB24, RGBA, a rectangle scaled, its contexts
// made again at another size) turns a picture into RGB in the matrix and range the picture names,
// as ffmpeg's scaler does in those, one picture after another in other colours.
TEST(FrameConverterColours, PicturesBecomeTheRgbFfmpegMakesInTheirMatrixAndRange)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "ffmpeg is not installed";
    QTemporaryDir dir;
    QMediaFrameAllocator allocator;
    IfFrame* frame = rawPicture(&allocator, colourpatches::packed420(), Width, Height, 16);
    ASSERT_TRUE(frame);
    QFrameConverter converter;
    QString error;
    const QByteArray bt601
        = colourpatches::ffmpegRgb(dir.path(), IfFrameMeta::MatrixBt601, IfFrameMeta::RangeLimited, &error);
    ASSERT_FALSE(bt601.isEmpty()) << error.toStdString();
    for (const colourpatches::ColourCase& c : colourpatches::colourCases()) {
        SCOPED_TRACE(c.name);
        const QByteArray expected = colourpatches::ffmpegRgb(dir.path(), c.asMatrix, c.asRange, &error);
        ASSERT_FALSE(expected.isEmpty()) << error.toStdString();
        frame->meta()->setColourMatrix(c.matrix);
        frame->meta()->setColourRange(c.range);

        QImage rgb24 = QFramePixels::image(Width, Height, QImage::Format_RGB888);
        ASSERT_TRUE(converter.toRgb24(frame, rgb24.bits(), rgb24.bytesPerLine()));
        QImage rgba = QFramePixels::image(Width, Height, QImage::Format_RGBA8888);
        ASSERT_TRUE(converter.toRgba(frame, rgba.bits(), rgba.bytesPerLine()));
        // Halved, and at the picture's own size through the same context made again.
        QImage half = QFramePixels::image(Width / 2, Height / 2, QImage::Format_RGBA8888);
        ASSERT_TRUE(converter.toRgba(
            frame, QRect(0, 0, Width, Height), half.size(), half.bits(), half.bytesPerLine()));
        QImage whole = QFramePixels::image(Width, Height, QImage::Format_RGBA8888);
        ASSERT_TRUE(converter.toRgba(
            frame, QRect(0, 0, Width, Height), whole.size(), whole.bits(), whole.bytesPerLine()));

        int apart = 0;
        for (int i = 0; i < colourpatches::values().size(); ++i) {
            SCOPED_TRACE(i);
            const QPoint p = colourpatches::centre(i);
            const QColor want = colourpatches::at(expected, p);
            EXPECT_TRUE(near(rgb24.pixelColor(p), want, 1))
                << name(rgb24.pixelColor(p)) << " for " << name(want);
            EXPECT_TRUE(near(rgba.pixelColor(p), want, 1))
                << name(rgba.pixelColor(p)) << " for " << name(want);
            EXPECT_TRUE(near(half.pixelColor(p / 2), want, 2))
                << name(half.pixelColor(p / 2)) << " for " << name(want);
            EXPECT_TRUE(near(whole.pixelColor(p), want, 2))
                << name(whole.pixelColor(p)) << " for " << name(want);
            const QColor old = colourpatches::at(bt601, p);
            apart = qMax(apart, qMax(std::abs(want.red() - old.red()), std::abs(want.green() - old.green())));
        }
        // The case tells the matrices and ranges apart.
        if (c.distinct) {
            EXPECT_GE(apart, 10);
        }
    }
    frame->release();
}

} // namespace
