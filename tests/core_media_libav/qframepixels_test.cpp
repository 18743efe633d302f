#include "interfaces/ifframe.h"
#include "ifmediaobject.h"
#include "qframeconverter.h"
#include "qframemask.h"
#include "qframepixels.h"
#include "qframeresizer.h"
#include "qframeutils.h"
#include "qmediaframeallocator.h"
#include "qvideodecoderlibav.h"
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
#include <libavutil/pixdesc.h>
}

// libswscale's vectorised writers fill whole blocks of pixels, past a row's end. Every destination the
// code hands it is checked here with guard bytes right behind it, at every remainder of 8, 16 and 32
// pixels: a write into them would land in whatever the heap keeps there. Raw pictures of odd size
// hold a chroma sample for their last pixel, which libswscale and libavcodec write.

namespace {

constexpr int Guard = 256;
constexpr uchar GuardByte = 0xA5;
// What the allocator's frames hold before a producer writes them.
constexpr uchar StaleByte = 0x5A;
constexpr int Rows = 6;

// Moving colours, so that no block of the writers is skipped as flat.
void fillPicture(IfFrame* frame)
{
    for (int plane = 0; plane < 3; ++plane) {
        const int w = QMediaFrameAllocator::planeSide(plane, frame->meta()->cx());
        const int h = QMediaFrameAllocator::planeSide(plane, frame->meta()->cy());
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

// The engine's allocator, whose frames are stale bytes up to the size it gave them and guard bytes in
// the padding right behind that: the planes' room as the allocator sizes it, for every producer's
// frame (raw pictures and the decoders' own aligned ones alike). Whoever fills a frame sets its size
// again, which zeroes the padding as a decoder expects of its input.
class GuardingAllocator : public QMediaFrameAllocator
{
public:
    bool allocate(int size, IfFrame** out) override
    {
        if (!QMediaFrameAllocator::allocate(size, out))
            return false;
        std::memset((*out)->data(), StaleByte, size_t(size));
        std::memset((*out)->data() + size, GuardByte, IfFrame::Padding);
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

// A sample of each chroma plane that no producer wrote: the first, or an empty size.
QSize staleChroma(IfFrame* frame)
{
    const int w = QMediaFrameAllocator::chromaSide(frame->meta()->cx());
    const int h = QMediaFrameAllocator::chromaSide(frame->meta()->cy());
    for (int plane = 1; plane < 3; ++plane) {
        const uchar* p = frame->data() + frame->raw()->offset(plane);
        // A stale byte may be a pixel; a whole stale last row or column is not.
        bool row = true, column = true;
        for (int x = 0; x < w; ++x)
            row = row && p[qint64(h - 1) * frame->raw()->stride(plane) + x] == StaleByte;
        for (int y = 0; y < h; ++y)
            column = column && p[qint64(y) * frame->raw()->stride(plane) + w - 1] == StaleByte;
        if (row || column)
            return QSize(column ? w - 1 : 0, row ? h - 1 : 0);
    }
    return QSize();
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

// One picture of moving colours through FFmpeg's encoder of the codec (or the one named); an encoder
// that holds pictures back gives it up at the end of its stream.
QByteArray encoded(AVCodecID id, AVPixelFormat format, int cx, int cy, const char* name = nullptr)
{
    QByteArray out;
    const AVCodec* codec = name ? avcodec_find_encoder_by_name(name) : avcodec_find_encoder(id);
    const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(format);
    AVCodecContext* context = codec && layout ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    if (context && frame && packet) {
        context->width = cx;
        context->height = cy;
        context->pix_fmt = format;
        context->time_base = { 1, 25 };
        context->gop_size = 1;
        context->max_b_frames = 0;
        context->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
        frame->format = format;
        frame->width = cx;
        frame->height = cy;
        // Samples of more than 8 bits keep within their depth.
        const int depth = layout->comp[0].depth;
        if (avcodec_open2(context, codec, nullptr) == 0 && av_frame_get_buffer(frame, 0) == 0) {
            for (int plane = 0; plane < 3 && frame->data[plane]; ++plane)
                for (int y = 0; y < (plane ? AV_CEIL_RSHIFT(cy, layout->log2_chroma_h) : cy); ++y)
                    for (int x = 0; x < frame->linesize[plane]; ++x)
                        frame->data[plane][y * frame->linesize[plane] + x]
                            = uchar(x * 5 + y * 3 + plane * 60) & (depth > 8 && x % 2 ? (1 << (depth - 8)) - 1 : 0xff);
            if (avcodec_send_frame(context, frame) == 0) {
                int received = avcodec_receive_packet(context, packet);
                if (received == AVERROR(EAGAIN) && avcodec_send_frame(context, nullptr) == 0)
                    received = avcodec_receive_packet(context, packet);
                if (received == 0)
                    out = QByteArray(reinterpret_cast<const char*>(packet->data), packet->size);
            }
        }
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return out;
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
    return encoded(AV_CODEC_ID_MJPEG, format, cx, cy);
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
        // Odd widths too: the display converts a picture fitted to its tile at the tile's exact size.
        for (int width = 1; width <= 66; ++width) {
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
        { "from an odd size", [](int w) { return QSize(w * 2 + 1, Rows * 2 + 1); }, all },
        { "a region of an odd size", [](int w) { return QSize(w + 3, Rows + 3); }, { 0, 0, 9999, 7000 } },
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
            EXPECT_EQ(staleChroma(output), QSize());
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

// A compressed picture in an input frame of the allocator, with the size its stream says.
IfFrame* compressed(IfFrameAllocator* allocator, const QByteArray& data, int codec, const QSize& said)
{
    IfFrame* input = nullptr;
    if (!allocator->allocate(data.size(), &input))
        return nullptr;
    std::memcpy(input->data(), data.constData(), size_t(data.size()));
    input->setSize(data.size());
    input->meta()->setCodec(codec);
    input->meta()->setFrameType(IfFrameMeta::KeyFrame);
    input->meta()->setCx(said.width());
    input->meta()->setCy(said.height());
    return input;
}

// Decodes one picture (taking the input) and checks that it kept to its frame and wrote every chroma
// sample.
void expectDecodedInItsFrame(IfMediaObject& decoder, IfFrame* input, const QSize& shown)
{
    ASSERT_TRUE(input);
    IfFrame* output = nullptr;
    EXPECT_TRUE(decoder.process(input, &output) || decoder.flush(&output));
    input->release();
    ASSERT_TRUE(output);
    EXPECT_EQ(output->meta()->cx(), shown.width());
    EXPECT_EQ(output->meta()->cy(), shown.height());
    EXPECT_EQ(writtenBehind(output), -1);
    EXPECT_EQ(staleChroma(output), QSize());
    output->release();
}

TEST_F(FramePixelsTest, DecodedJpegPicturesStayInTheirFrames)
{
    struct Format
    {
        const char* name;
        AVPixelFormat format;
    };
    const Format formats[] = {
        { "4:4:4", AV_PIX_FMT_YUVJ444P },
        { "4:2:2", AV_PIX_FMT_YUVJ422P },
        { "grey", AV_PIX_FMT_GRAY8 },
    };
    // A picture and the size its stream says: its own, one it disagrees with (scaled to), none (the
    // picture's own is taken).
    struct Case
    {
        QSize picture;
        QSize said;
    };
    std::vector<Case> cases;
    for (int height : { Rows, Rows + 1 }) {
        for (int width = 1; width <= 66; ++width) {
            const QSize picture(width, height);
            cases.push_back({ picture, picture });
            cases.push_back({ picture, picture + QSize(2, 2) });
            cases.push_back({ picture, QSize() });
        }
    }
    // Chroma rows of 33 samples in strides of 32 and 64; and pictures whose 4:2:0 planes rounded down
    // filled a 2 MiB block exactly, under their own size, none, and a meta one row short.
    for (const QSize& odd : { QSize(65, 17), QSize(129, 9) })
        cases.push_back({ odd, odd });
    cases.push_back({ QSize(2048, 683), QSize(2048, 683) });
    cases.push_back({ QSize(2048, 683), QSize() });
    cases.push_back({ QSize(2048, 684), QSize(2048, 683) });
    for (const Format& f : formats) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QString("%1 of %2x%3 said %4x%5")
                             .arg(f.name)
                             .arg(c.picture.width())
                             .arg(c.picture.height())
                             .arg(c.said.width())
                             .arg(c.said.height())
                             .toStdString());
            const QByteArray data = jpeg(c.picture.width(), c.picture.height(), f.format);
            ASSERT_FALSE(data.isEmpty());
            QVideoDecoderMjpeg decoder(&m_allocator);
            expectDecodedInItsFrame(decoder, compressed(&m_allocator, data, IfFrame::VideoMjpeg, c.said),
                c.said.isEmpty() ? c.picture : c.said);
        }
    }
}

// MPEG-4 pictures of a stream's own odd size, in frames of the allocator through get_buffer2.
TEST_F(FramePixelsTest, DecodedMpeg4PicturesOfOddSizeStayInTheirFrames)
{
    const QSize sizes[] = { QSize(65, 7), QSize(33, 17), QSize(129, 9), QSize(2048, 683), QSize(63, 63) };
    for (const QSize& size : sizes) {
        SCOPED_TRACE(QString("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        const QByteArray data = encoded(AV_CODEC_ID_MPEG4, AV_PIX_FMT_YUV420P, size.width(), size.height());
        ASSERT_FALSE(data.isEmpty());
        QVideoDecoderMPEG4 decoder(&m_allocator);
        expectDecodedInItsFrame(decoder, compressed(&m_allocator, data, IfFrame::VideoMPEG4, size), size);
    }
}

// H.264 pictures of layouts other than 8-bit 4:2:0 converted into frames of the allocator, at every
// remainder of libswscale's blocks where the layout takes the width (4:2:2 and 4:2:0 need even ones),
// and the cameras' odd sizes.
TEST_F(FramePixelsTest, ConvertedH264PicturesStayInTheirFrames)
{
    struct Layout
    {
        const char* name;
        AVPixelFormat format;
        const char* encoder;
        int widthStep;
        int heightStep;
    };
    const Layout layouts[] = {
        { "4:4:4", AV_PIX_FMT_YUV444P, "libx264", 1, 1 },
        { "4:2:2", AV_PIX_FMT_YUV422P, "libx264", 2, 1 },
        { "10-bit 4:2:0", AV_PIX_FMT_YUV420P10LE, "libx264", 2, 2 },
        { "10-bit 4:4:4", AV_PIX_FMT_YUV444P10LE, "libx264", 1, 1 },
        { "RGB", AV_PIX_FMT_BGR24, "libx264rgb", 1, 1 },
    };
    for (const Layout& l : layouts) {
        std::vector<QSize> sizes;
        for (int height : { Rows, Rows + 1 })
            for (int width = l.widthStep; width <= 66; width += l.widthStep)
                if (height % l.heightStep == 0)
                    sizes.push_back(QSize(width, height));
        if (l.widthStep == 1)
            for (const QSize& odd : { QSize(1, 1), QSize(321, 241), QSize(2047, 683) })
                sizes.push_back(odd);
        for (const QSize& size : sizes) {
            SCOPED_TRACE(QString("%1 of %2x%3").arg(l.name).arg(size.width()).arg(size.height()).toStdString());
            const QByteArray data = encoded(AV_CODEC_ID_H264, l.format, size.width(), size.height(), l.encoder);
            ASSERT_FALSE(data.isEmpty());
            QVideoDecoderH264 decoder(&m_allocator, 0);
            expectDecodedInItsFrame(decoder, compressed(&m_allocator, data, IfFrame::VideoH264, size), size);
        }
    }
}

TEST_F(FramePixelsTest, MaskedPicturesOfOddSizeAreWholeAndStayInTheirFrames)
{
    QByteArray mask(QFrameMask::Blocks * QFrameMask::Blocks, 0);
    mask[0] = 1;
    QFrameMask masker(&m_allocator);
    ASSERT_TRUE(masker.setMask(mask));
    const QSize sizes[] = { QSize(65, 7), QSize(33, 17), QSize(2048, 683), QSize(6, 6) };
    for (const QSize& size : sizes) {
        for (bool keepColour : { true, false }) {
            SCOPED_TRACE(QString("%1x%2, colour %3").arg(size.width()).arg(size.height()).arg(keepColour)
                             .toStdString());
            IfFrame* input = picture(&m_allocator, size.width(), size.height());
            ASSERT_TRUE(input);
            IfFrame* output = nullptr;
            ASSERT_TRUE(masker.apply(input, &output, keepColour));
            ASSERT_TRUE(output);
            EXPECT_NE(output, input);
            EXPECT_EQ(writtenBehind(output), -1);
            EXPECT_EQ(staleChroma(output), QSize());
            // The last chroma sample is the picture's own, or the grey of a picture without colour.
            const int w = QMediaFrameAllocator::chromaSide(size.width());
            const int h = QMediaFrameAllocator::chromaSide(size.height());
            for (int plane = 1; plane < 3; ++plane) {
                const qint64 in = input->raw()->offset(plane) + qint64(h - 1) * input->raw()->stride(plane) + w - 1;
                const qint64 out
                    = output->raw()->offset(plane) + qint64(h - 1) * output->raw()->stride(plane) + w - 1;
                EXPECT_EQ(output->data()[out], keepColour ? input->data()[in] : 127) << plane;
            }
            output->release();
            input->release();
        }
    }
}

TEST_F(FramePixelsTest, ClonedPicturesOfOddSizeKeepTheirLastChromaSamples)
{
    for (const QSize& size : { QSize(65, 7), QSize(33, 17), QSize(2048, 683) }) {
        SCOPED_TRACE(size.width());
        IfFrame* input = picture(&m_allocator, size.width(), size.height());
        ASSERT_TRUE(input);
        IfFrame* copy = nullptr;
        ASSERT_TRUE(QFrameUtils::clone(input, &copy, &m_allocator));
        EXPECT_EQ(staleChroma(copy), QSize());
        copy->release();
        input->release();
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
