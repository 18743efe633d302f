#include "interfaces/ifframe.h"
#include "qframeconverter.h"
#include "qframepixels.h"
#include "qframeresizer.h"
#include "qframeutils.h"
#include "qmediaframeallocator.h"
#include "qvideodecodermjpeg.h"

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

// libswscale's vectorised writers fill whole blocks of pixels, past a row's end. Every destination the
// code hands it is checked here with guard bytes right behind it, at every remainder of 8, 16 and 32
// pixels: a write into them would land in whatever the heap keeps there.

namespace {

constexpr int Guard = 256;
constexpr uchar GuardByte = 0xA5;
constexpr int Rows = 6;

// Moving colours, so that no block of the writers is skipped as flat.
void fillPicture(IfFrame* frame)
{
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? frame->meta()->cx() / 2 : frame->meta()->cx();
        const int h = plane ? frame->meta()->cy() / 2 : frame->meta()->cy();
        uchar* p = frame->data() + frame->raw()->offset(plane);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p[qint64(y) * frame->raw()->stride(plane) + x] = uchar(x * 7 + y * 13 + plane * 50);
    }
}

// The bytes behind a buffer of the code's own layout.
class Guarded
{
public:
    explicit Guarded(qint64 size)
        : m_size(size)
        , m_bytes(size_t(size + Guard), 0)
    {
        std::memset(m_bytes.data() + size, GuardByte, Guard);
    }
    uchar* data() { return m_bytes.data(); }
    // Offset of the first guard byte that was written, or -1.
    int written() const
    {
        for (int i = 0; i < Guard; ++i)
            if (m_bytes[size_t(m_size + i)] != GuardByte)
                return i;
        return -1;
    }

private:
    qint64 m_size;
    std::vector<uchar> m_bytes;
};

// The engine's allocator, whose raw pictures have guard bytes in the padding behind their planes.
class GuardingAllocator : public QMediaFrameAllocator
{
public:
    bool allocateVideo(IfFrame** out, int cx, int cy, int border) override
    {
        if (!QMediaFrameAllocator::allocateVideo(out, cx, cy, border))
            return false;
        std::memset((*out)->data() + (*out)->size(), GuardByte, IfFrame::Padding);
        return true;
    }
};

// Offset of the first written guard byte behind a raw picture's planes, or -1; the padding is zeroed
// again for the frame's next user.
int writtenBehind(IfFrame* frame)
{
    int at = -1;
    for (int i = 0; i < IfFrame::Padding && at < 0; ++i)
        if (frame->data()[frame->size() + i] != GuardByte)
            at = i;
    frame->setSize(frame->size());
    return at;
}

IfFrame* picture(IfFrameAllocator* allocator, int cx, int cy)
{
    IfFrame* frame = nullptr;
    if (!allocator->allocateVideo(&frame, cx, cy, 0))
        return nullptr;
    frame->setSize(frame->size());
    fillPicture(frame);
    return frame;
}

QByteArray jpeg(int cx, int cy, AVPixelFormat format)
{
    QByteArray out;
    if (format == AV_PIX_FMT_GRAY8) {
        // FFmpeg's encoder makes no grey pictures; Qt's JPEG writer does.
        QImage grey(cx, cy, QImage::Format_Grayscale8);
        for (int y = 0; y < cy; ++y)
            for (int x = 0; x < cx; ++x)
                grey.scanLine(y)[x] = uchar(x * 5 + y * 3);
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        grey.save(&buffer, "JPG");
        return out;
    }
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    if (context && frame && packet) {
        context->width = cx;
        context->height = cy;
        context->pix_fmt = format;
        context->time_base = { 1, 25 };
        context->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
        frame->format = format;
        frame->width = cx;
        frame->height = cy;
        if (avcodec_open2(context, codec, nullptr) == 0 && av_frame_get_buffer(frame, 0) == 0) {
            for (int plane = 0; plane < 3 && frame->data[plane]; ++plane)
                for (int y = 0; y < cy; ++y)
                    for (int x = 0; x < frame->linesize[plane]; ++x)
                        frame->data[plane][y * frame->linesize[plane] + x] = uchar(x * 5 + y * 3 + plane * 60);
            if (avcodec_send_frame(context, frame) == 0 && avcodec_receive_packet(context, packet) == 0)
                out = QByteArray(reinterpret_cast<const char*>(packet->data), packet->size);
        }
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return out;
}

class FramePixelsTest : public ::testing::Test
{
protected:
    void TearDown() override { EXPECT_EQ(m_allocator.usedFrames(), 0); }

    GuardingAllocator m_allocator;
};

// A conversion into packed RGB: the destination's width and the call, given the buffer's top row and
// its stride.
struct RgbCase
{
    const char* name;
    int pixelBytes;
    bool bottomFirst;
    std::function<bool(QFrameConverter&, IfFrame*, int width, uchar*, int)> convert;
    // The source picture for a destination width.
    std::function<QSize(int width)> source;
};

TEST_F(FramePixelsTest, ConversionsToRgbStayInTheirRoom)
{
    auto same = [](int w) { return QSize(w, Rows); };
    auto wide = [](int w) { return QSize(w * 3 & ~1, Rows * 3); };
    auto narrow = [](int w) { return QSize(qMax(2, w / 2 & ~1), Rows / 2 & ~1); };
    auto large = [](int w) { return QSize(w * 4, Rows * 4); };
    auto scaled = [](QFrameConverter& c, IfFrame* f, int w, uchar* b, int s) {
        const QRect all(0, 0, f->meta()->cx(), f->meta()->cy());
        return c.toRgba(f, all, QSize(w, Rows), b, s);
    };
    const RgbCase cases[] = {
        { "rgb24", 3, false, [](QFrameConverter& c, IfFrame* f, int, uchar* b, int s) { return c.toRgb24(f, b, s); },
            same },
        { "rgba", 4, false, [](QFrameConverter& c, IfFrame* f, int, uchar* b, int s) { return c.toRgba(f, b, s); },
            same },
        { "rgba scaled down", 4, false, scaled, wide },
        { "rgba scaled down, bottom row first", 4, true, scaled, wide },
        { "rgba reduced by area", 4, true, scaled, large },
        { "rgba enlarged", 4, false, scaled, narrow },
        { "rgba enlarged, bottom row first", 4, true, scaled, narrow },
        { "rgba cut and scaled", 4, true,
            [](QFrameConverter& c, IfFrame* f, int w, uchar* b, int s) {
                return c.toRgba(f, QRect(2, 2, f->meta()->cx() - 4, f->meta()->cy() - 4), QSize(w, Rows), b, s);
            },
            [](int w) { return QSize(w * 2 + 4, Rows * 2 + 4); } },
    };
    for (const RgbCase& c : cases) {
        QFrameConverter converter;
        for (int width = 2; width <= 66; width += 2) {
            SCOPED_TRACE(QString("%1 at %2 pixels").arg(c.name).arg(width).toStdString());
            const QSize from = c.source(width);
            IfFrame* frame = picture(&m_allocator, from.width(), from.height());
            ASSERT_TRUE(frame);
            const int stride = QFramePixels::roomStride(width, c.pixelBytes);
            Guarded buffer(QFramePixels::roomBytes(width, Rows, c.pixelBytes));
            uchar* top = c.bottomFirst ? buffer.data() + qint64(Rows - 1) * stride : buffer.data();
            EXPECT_TRUE(c.convert(converter, frame, width, top, c.bottomFirst ? -stride : stride));
            EXPECT_EQ(buffer.written(), -1);
            frame->release();
        }
    }
}

TEST_F(FramePixelsTest, ConverterRefusesRowsWithoutRoom)
{
    IfFrame* frame = picture(&m_allocator, 34, Rows);
    ASSERT_TRUE(frame);
    QFrameConverter converter;
    Guarded buffer(QFramePixels::roomBytes(34, Rows, 4));
    EXPECT_FALSE(converter.toRgba(frame, buffer.data(), 34 * 4));
    EXPECT_FALSE(converter.toRgb24(frame, buffer.data(), 34 * 3));
    EXPECT_FALSE(converter.toRgba(frame, QRect(0, 0, 34, Rows), QSize(34, Rows), buffer.data(), -34 * 4));
    // Odd corners would cut the chroma planes between samples; a rectangle past the picture reads
    // outside it.
    EXPECT_FALSE(converter.toRgba(frame, QRect(1, 0, 32, Rows), QSize(34, Rows), buffer.data(), 256));
    EXPECT_FALSE(converter.toRgba(frame, QRect(2, 0, 34, Rows), QSize(34, Rows), buffer.data(), 256));
    EXPECT_EQ(buffer.written(), -1);
    EXPECT_TRUE(converter.toRgba(frame, buffer.data(), QFramePixels::roomStride(34, 4)));
    frame->release();
}

TEST_F(FramePixelsTest, PicturesToImagesStayInTheImages)
{
    for (int width = 2; width <= 66; width += 2) {
        SCOPED_TRACE(width);
        IfFrame* frame = picture(&m_allocator, width, Rows);
        ASSERT_TRUE(frame);
        // An image of Qt's own layout, over memory that ends with its last row.
        const int bytesPerLine = (width * 3 + 3) & ~3;
        Guarded bits(qint64(bytesPerLine) * Rows);
        QImage plain(bits.data(), width, Rows, bytesPerLine, QImage::Format_RGB888);
        EXPECT_TRUE(QFrameUtils::toImage(frame, &plain));
        EXPECT_EQ(bits.written(), -1);
        // The new image holds the same picture, and libswscale had its room there.
        const QImage image = QFrameUtils::toImage(frame);
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(QFramePixels::hasRoom(image));
        for (int y = 0; y < Rows; ++y)
            EXPECT_EQ(std::memcmp(image.constScanLine(y), plain.constScanLine(y), size_t(width * 3)), 0) << y;
        frame->release();
    }
}

TEST_F(FramePixelsTest, ScaledPlanesStayInTheirPictures)
{
    struct Case
    {
        const char* name;
        std::function<QSize(int width)> source;
        QFrameRegion region;
    };
    const QFrameRegion all;
    const Case cases[] = {
        { "enlarged", [](int w) { return QSize(qMax(2, w / 2 & ~1), Rows / 2 & ~1); }, all },
        { "reduced", [](int w) { return QSize(w * 2, Rows * 2); }, all },
        { "reduced by area", [](int w) { return QSize(w * 4, Rows * 4); }, all },
        { "a region", [](int w) { return QSize(w * 2 + 8, Rows * 2 + 8); }, { 1000, 1000, 8999, 8999 } },
    };
    for (const Case& c : cases) {
        QFrameResizer resizer;
        for (int width = 2; width <= 66; width += 2) {
            SCOPED_TRACE(QString("%1 to %2 pixels").arg(c.name).arg(width).toStdString());
            const QSize from = c.source(width);
            IfFrame* input = picture(&m_allocator, from.width(), from.height());
            ASSERT_TRUE(input);
            IfFrame* output = nullptr;
            ASSERT_TRUE(resizer.scaleRegion(input, &m_allocator, &output, width, Rows, c.region));
            ASSERT_TRUE(output);
            EXPECT_NE(output, input);
            EXPECT_EQ(writtenBehind(output), -1);
            output->release();
            input->release();
        }
    }
}

TEST_F(FramePixelsTest, SixteenBitPlanesStayInTheirRows)
{
    QFrameResizer resizer;
    for (int width = 2; width <= 66; ++width) {
        SCOPED_TRACE(width);
        std::vector<quint16> source(size_t(7 * 5));
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = quint16(i * 1000);
        Guarded buffer(qint64(width) * Rows * 2);
        ASSERT_TRUE(resizer.scalePlane16(7, 5, source.data(), width, Rows, reinterpret_cast<quint16*>(buffer.data())));
        EXPECT_EQ(buffer.written(), -1);
        Guarded banded(qint64(width) * Rows * 2);
        ASSERT_TRUE(resizer.scalePlane16(7, 5, source.data(), width, Rows, reinterpret_cast<quint16*>(banded.data()),
            [](int) {}));
        EXPECT_EQ(banded.written(), -1);
    }
}

TEST_F(FramePixelsTest, DecodedJpegPicturesStayInTheirFrames)
{
    struct Case
    {
        const char* name;
        AVPixelFormat format;
    };
    const Case cases[] = {
        { "4:4:4", AV_PIX_FMT_YUVJ444P },
        { "4:2:2", AV_PIX_FMT_YUVJ422P },
        { "grey", AV_PIX_FMT_GRAY8 },
    };
    for (const Case& c : cases) {
        for (int width = 2; width <= 66; width += 2) {
            SCOPED_TRACE(QString("%1 at %2 pixels").arg(c.name).arg(width).toStdString());
            const QByteArray data = jpeg(width, Rows, c.format);
            ASSERT_FALSE(data.isEmpty());
            // The stream's size as the picture's, and a size it disagrees with, which is scaled to.
            for (const QSize& said : { QSize(width, Rows), QSize(width + 2, Rows + 2) }) {
                QVideoDecoderMjpeg decoder(&m_allocator);
                IfFrame* input = nullptr;
                ASSERT_TRUE(m_allocator.allocate(data.size(), &input));
                std::memcpy(input->data(), data.constData(), size_t(data.size()));
                input->setSize(data.size());
                input->meta()->setCodec(IfFrame::VideoMjpeg);
                input->meta()->setCx(said.width());
                input->meta()->setCy(said.height());
                IfFrame* output = nullptr;
                EXPECT_TRUE(decoder.process(input, &output));
                input->release();
                ASSERT_TRUE(output);
                EXPECT_EQ(output->meta()->cx(), said.width());
                EXPECT_EQ(writtenBehind(output), -1);
                output->release();
            }
        }
    }
}

TEST(FramePixels, RoomCoversWholeBlocksAndRefusesHostileSizes)
{
    EXPECT_EQ(QFramePixels::roomStride(1594, 4) % QFramePixels::Alignment, 0);
    EXPECT_GE(QFramePixels::roomStride(1594, 4), 1600 * 4);
    EXPECT_GE(QFramePixels::roomStride(2, 3), 32 * 3);
    EXPECT_EQ(QFramePixels::roomStride(0, 4), 0);
    EXPECT_EQ(QFramePixels::roomStride(QFramePixels::MaxSide + 1, 4), 0);
    EXPECT_EQ(QFramePixels::roomBytes(64, 0, 4), 0);
    EXPECT_EQ(QFramePixels::roomBytes(64, 1 << 30, 4), 0);
    QFramePixels pixels;
    ASSERT_TRUE(pixels.reserve(1594, 896, 4));
    const uchar* first = pixels.data();
    EXPECT_EQ(pixels.capacity(), QFramePixels::roomBytes(1594, 896, 4));
    // A smaller picture reuses the memory.
    ASSERT_TRUE(pixels.reserve(796, 448, 4));
    EXPECT_EQ(pixels.data(), first);
    EXPECT_EQ(pixels.stride(), QFramePixels::roomStride(796, 4));
    EXPECT_FALSE(pixels.reserve(-1, 2, 4));
    EXPECT_EQ(pixels.data(), nullptr);
    const QImage image = QFramePixels::image(1594, 2, QImage::Format_RGB888);
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(QFramePixels::hasRoom(image));
    EXPECT_FALSE(QFramePixels::hasRoom(QImage(1594, 2, QImage::Format_RGB888)));
}

} // namespace
