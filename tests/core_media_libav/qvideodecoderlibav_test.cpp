#include "colourpatches.h"
#include "fakecmdline.h"
#include "interfaces/ifframe.h"
#include "libavfixture.h"
#include "messagecapture.h"
#include "qframeconverter.h"
#include "qframepixels.h"
#include "qmediabackendlibav.h"
#include "qmediaframeallocator.h"
#include "qvideodecoderh263.h"
#include "qvideodecoderlibav.h"
#include "requiretool.h"

#include <QtCore/QFile>
#include <QtCore/QSize>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

using namespace libavfixture;

namespace {

struct MediaObjectDeleter
{
    void operator()(IfMediaObject* object) const
    {
        if (object)
            object->destroy();
    }
};
using MediaObjectPtr = std::unique_ptr<IfMediaObject, MediaObjectDeleter>;

struct Decoded
{
    QList<QByteArray> sums;
    // Whether every plane start and stride had the alignment libavcodec wants on this CPU.
    QList<bool> aligned;
    QList<QByteArray> planes;
    QList<int> flags;
    QList<QSize> sizes;
    int falses = 0;
    bool error = false;
};

void take(IfFrame* frame, Decoded* out)
{
    out->sums.append(md5(packedPlanes(frame)));
    const quintptr align = quintptr(av_cpu_max_align());
    bool aligned = true;
    for (int i = 0; i < 3; ++i) {
        aligned = aligned && quintptr(frame->data() + frame->raw()->offset(i)) % align == 0
            && quintptr(frame->raw()->stride(i)) % align == 0;
    }
    out->aligned.append(aligned);
    out->planes.append(packedPlanes(frame));
    out->flags.append(frame->meta()->flags());
    out->sizes.append(QSize(frame->meta()->cx(), frame->meta()->cy()));
    EXPECT_EQ(frame->meta()->codec(), IfFrame::RawVideo);
    EXPECT_EQ(frame->meta()->frameType(), IfFrameMeta::KeyFrame);
    frame->release();
}

// Feeds every packet, then flushes until the decoder has nothing left.
Decoded decode(IfMediaObject* decoder, IfFrameAllocator* allocator, const QList<Packet>& packets, int codec,
    int cx, int cy)
{
    Decoded out;
    for (const Packet& packet : packets) {
        IfFrame* input = makeInput(allocator, packet, codec, cx, cy);
        if (!input)
            continue;
        IfFrame* frame = nullptr;
        if (decoder->process(input, &frame) && frame)
            take(frame, &out);
        else if (!frame)
            ++out.falses;
        out.error = out.error || decoder->hasError();
        input->release();
    }
    IfFrame* frame = nullptr;
    while (decoder->flush(&frame)) {
        EXPECT_NE(frame, nullptr);
        if (frame)
            take(frame, &out);
        frame = nullptr;
    }
    return out;
}

class LibAvDecoderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (ffmpeg().isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "ffmpeg is not installed";
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override
    {
        // Every picture went back to the pools: no reference leaked through FFmpeg's buffers.
        EXPECT_EQ(m_allocator.usedFrames(), 0);
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QMediaFrameAllocator m_allocator;
};

struct StreamCase
{
    const char* name;
    int codec;
    int cx;
    int cy;
    const char* file;
    QStringList encoder;
    QStringList reference;
    bool multithreaded;
    bool woven;
};

class LibAvStreamTest : public LibAvDecoderTest, public ::testing::WithParamInterface<StreamCase>
{
};

const StreamCase streamCases[] = {
    { "H264", IfFrame::VideoH264, 352, 288, "a.h264",
        { "-c:v", "libx264", "-bf", "0", "-pix_fmt", "yuv420p" }, {}, false, false },
    { "H264Threads", IfFrame::VideoH264, 352, 288, "a.h264", { "-c:v", "libx264", "-pix_fmt", "yuv420p" }, {},
        true, false },
    { "H264Cropped", IfFrame::VideoH264, 320, 180, "a.h264",
        { "-c:v", "libx264", "-bf", "0", "-pix_fmt", "yuv420p" }, {}, false, false },
    { "H265", IfFrame::VideoH265, 352, 288, "a.hevc",
        { "-c:v", "libx265", "-x265-params", "bframes=0:log-level=error", "-pix_fmt", "yuv420p" }, {}, false,
        false },
    { "MPEG4", IfFrame::VideoMPEG4, 352, 288, "a.m4v", { "-c:v", "mpeg4" }, {}, false, false },
    { "Mjpeg420", IfFrame::VideoMjpeg, 352, 288, "a.mjpeg", { "-c:v", "mjpeg", "-pix_fmt", "yuvj420p" }, {},
        false, false },
    { "H263", IfFrame::VideoH263, 352, 288, "a.h263", { "-c:v", "h263" }, {}, false, false },
    { "H263Fields", IfFrame::VideoH263, 704, 576, "a.h263", { "-c:v", "h263" }, { "-vf", "il=l=i:c=i" },
        false, true },
};

TEST_P(LibAvStreamTest, DecodesTheSamePicturesAsFfmpeg)
{
    const StreamCase& c = GetParam();
    const QString file = path(QString::fromLatin1(c.file));
    ASSERT_TRUE(generate(file, c.cx, c.cy, 10, c.encoder));
    const QList<QByteArray> expected = frameMd5(file, c.reference);
    ASSERT_EQ(expected.size(), 10);
    const QList<Packet> packets = readPackets(file);
    ASSERT_FALSE(packets.isEmpty());

    FakeCmdLine options { { "media.multithreadedCodec", c.multithreaded } };
    QMediaBackendLibAV backend(&options);
    MediaObjectPtr decoder(backend.createDecoder(QMediaCodecInfo { c.codec, c.cx, c.cy, 0 }, &m_allocator));
    ASSERT_TRUE(decoder);
    const Decoded out = decode(decoder.get(), &m_allocator, packets, c.codec, c.cx, c.cy);
    EXPECT_FALSE(out.error);
    EXPECT_EQ(out.sums, expected);
    for (int i = 0; i < out.flags.size(); ++i) {
        EXPECT_EQ(out.flags[i], c.woven ? IfFrameMeta::WovenFields : 0);
        EXPECT_EQ(out.sizes[i], QSize(c.cx, c.cy));
        // Woven pictures are copies in the allocator's own layout; decoded ones are FFmpeg's buffers.
        if (!c.woven) {
            EXPECT_TRUE(out.aligned[i]) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, LibAvStreamTest, ::testing::ValuesIn(streamCases),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

} // namespace

namespace {

TEST_F(LibAvDecoderTest, Mjpeg422ComesOutAs420LikeFfmpegScales)
{
    const QString file = path("b.mjpeg");
    ASSERT_TRUE(generate(file, 352, 288, 5, { "-c:v", "mjpeg", "-pix_fmt", "yuvj422p" }));
    const QByteArray expected = rawVideo(file, { "-sws_flags", "fast_bilinear" });
    const int pictureBytes = 352 * 288 * 3 / 2;
    ASSERT_EQ(expected.size(), 5 * pictureBytes);
    QMediaBackendLibAV backend(nullptr);
    MediaObjectPtr decoder(
        backend.createDecoder(QMediaCodecInfo { IfFrame::VideoMjpeg, 352, 288, 0 }, &m_allocator));
    const Decoded out = decode(decoder.get(), &m_allocator, readPackets(file), IfFrame::VideoMjpeg, 352, 288);
    ASSERT_EQ(out.planes.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(out.sizes[i], QSize(352, 288));
        EXPECT_GE(psnr(out.planes[i], expected.mid(i * pictureBytes, pictureBytes)), 45.0) << i;
    }
}

// H.264 pictures in layouts other than 8-bit 4:2:0 come out as 4:2:0 of their own size, as ffmpeg's
// scaler with the same flags makes them: odd sizes (4:4:4 takes them), one pixel, more bits a sample,
// a full range that only the stream's flag tells, and RGB planes.
TEST_F(LibAvDecoderTest, H264InOtherLayoutsComesOutAs420LikeFfmpegScales)
{
    const struct
    {
        const char* name;
        QSize size;
        QStringList encoder;
    } cases[] = {
        { "4:2:2", QSize(352, 288), { "-c:v", "libx264", "-bf", "0", "-pix_fmt", "yuv422p" } },
        { "4:4:4", QSize(321, 241), { "-c:v", "libx264", "-bf", "0", "-pix_fmt", "yuv444p" } },
        { "4:4:4 of one pixel", QSize(1, 1), { "-c:v", "libx264", "-bf", "0", "-pix_fmt", "yuv444p" } },
        { "4:4:4 2047 wide", QSize(2047, 683), { "-c:v", "libx264", "-bf", "0", "-pix_fmt", "yuv444p" } },
        { "10-bit 4:2:0", QSize(352, 288), { "-c:v", "libx264", "-bf", "0", "-pix_fmt", "yuv420p10le" } },
        { "full-range 10-bit 4:4:4", QSize(321, 241),
            { "-c:v", "libx264", "-bf", "0", "-pix_fmt", "yuv444p10le", "-color_range", "pc" } },
        { "RGB", QSize(321, 241), { "-c:v", "libx264rgb", "-bf", "0", "-pix_fmt", "bgr24" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path("c.h264");
        const int cx = c.size.width();
        const int cy = c.size.height();
        ASSERT_TRUE(generate(file, cx, cy, 5, c.encoder));
        const QByteArray expected = rawVideo(file, { "-sws_flags", "fast_bilinear" });
        const int pictureBytes = cx * cy + 2 * ((cx + 1) / 2) * ((cy + 1) / 2);
        ASSERT_EQ(expected.size(), 5 * pictureBytes);
        QMediaBackendLibAV backend(nullptr);
        MediaObjectPtr decoder(backend.createDecoder(QMediaCodecInfo { IfFrame::VideoH264, cx, cy, 0 }, &m_allocator));
        const QList<Packet> packets = readPackets(file);
        ASSERT_EQ(packets.size(), 5);
        const Decoded out = decode(decoder.get(), &m_allocator, packets, IfFrame::VideoH264, cx, cy);
        EXPECT_FALSE(out.error);
        ASSERT_EQ(out.planes.size(), 5);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(out.sizes[i], c.size);
            EXPECT_GE(psnr(out.planes[i], expected.mid(i * pictureBytes, pictureBytes)), 45.0) << i;
        }
    }
}

// A decoder whose receive frame holds a picture of a layout libswscale does not take (NV16, which no
// decoder of the back end makes today), as a decoder of a new FFmpeg might hand it.
class PictureInLayout : public QVideoDecoderLibAV
{
public:
    PictureInLayout(IfFrameAllocator* allocator, AVPixelFormat format)
        : QVideoDecoderLibAV(IfFrame::VideoH264, allocator, 0)
    {
        m_picture = av_frame_alloc();
        m_picture->format = format;
        m_picture->width = 64;
        m_picture->height = 48;
        av_frame_get_buffer(m_picture, 0);
    }
};

// Such a picture is logged once, with the codec and the format, and each one gives the views the
// text naming the format in its place.
TEST_F(LibAvDecoderTest, APictureLibswscaleCannotTakeIsNamedOnceAndItsTextShownInItsPlace)
{
    QtMessageCapture messages;
    PictureInLayout decoder(&m_allocator, AV_PIX_FMT_NV16);
    for (int picture = 0; picture < 3; ++picture) {
        IfFrame* out = nullptr;
        ASSERT_TRUE(decoder.output(nullptr, &out));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->meta()->codec(), IfFrame::VideoText);
        // The allocator's text frames hold UTF-16 with a closing zero.
        EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(out->data())),
            QStringLiteral("The picture format nv16 cannot be shown"));
        out->release();
    }
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("h264 decoder: The picture format nv16 cannot be shown") });
}

TEST_F(LibAvDecoderTest, FlushHandsOutHeldBackPicturesThenStartsClean)
{
    const QString file = path("d.h264");
    // B-frames without low delay: the decoder holds pictures back for reordering.
    ASSERT_TRUE(generate(file, 352, 288, 10, { "-c:v", "libx264", "-bf", "3", "-pix_fmt", "yuv420p" }));
    const QList<QByteArray> expected = frameMd5(file);
    FakeCmdLine options { { "media.lowDelayCodec", false } };
    QMediaBackendLibAV backend(&options);
    MediaObjectPtr decoder(
        backend.createDecoder(QMediaCodecInfo { IfFrame::VideoH264, 352, 288, 0 }, &m_allocator));
    const QList<Packet> packets = readPackets(file);
    Decoded out;
    for (const Packet& packet : packets) {
        IfFrame* input = makeInput(&m_allocator, packet, IfFrame::VideoH264, 352, 288);
        IfFrame* frame = nullptr;
        if (decoder->process(input, &frame))
            take(frame, &out);
        input->release();
    }
    const int beforeFlush = out.sums.size();
    EXPECT_LT(beforeFlush, 10);
    IfFrame* frame = nullptr;
    int flushed = 0;
    while (decoder->flush(&frame)) {
        ASSERT_NE(frame, nullptr);
        take(frame, &out);
        frame = nullptr;
        ++flushed;
    }
    EXPECT_EQ(flushed, 10 - beforeFlush);
    EXPECT_EQ(out.sums, expected);
    EXPECT_FALSE(decoder->flush(&frame));
    EXPECT_FALSE(decoder->hasError());
    // The stream again from its key frame decodes on the drained decoder.
    const Decoded again = decode(decoder.get(), &m_allocator, packets, IfFrame::VideoH264, 352, 288);
    EXPECT_EQ(again.sums, expected);
}

TEST_F(LibAvDecoderTest, SizeChangeInTheMiddleOfAStream)
{
    const QString large = path("e1.h264");
    const QString small = path("e2.h264");
    const QStringList encoder { "-c:v", "libx264", "-bf", "0", "-pix_fmt", "yuv420p" };
    ASSERT_TRUE(generate(large, 352, 288, 4, encoder));
    ASSERT_TRUE(generate(small, 176, 144, 4, encoder));
    QMediaBackendLibAV backend(nullptr);
    MediaObjectPtr decoder(
        backend.createDecoder(QMediaCodecInfo { IfFrame::VideoH264, 352, 288, 0 }, &m_allocator));
    Decoded first = decode(decoder.get(), &m_allocator, readPackets(large), IfFrame::VideoH264, 352, 288);
    Decoded second = decode(decoder.get(), &m_allocator, readPackets(small), IfFrame::VideoH264, 176, 144);
    EXPECT_EQ(first.sums, frameMd5(large));
    EXPECT_EQ(second.sums, frameMd5(small));
    for (const QSize& size : qAsConst(second.sizes))
        EXPECT_EQ(size, QSize(176, 144));
}

struct CorruptCase
{
    const char* name;
    int codec;
    const char* file;
    QStringList encoder;
};

class LibAvCorruptTest : public LibAvDecoderTest, public ::testing::WithParamInterface<CorruptCase>
{
};

const CorruptCase corruptCases[] = {
    { "H264", IfFrame::VideoH264, "f.h264", { "-c:v", "libx264", "-bf", "0" } },
    { "H265", IfFrame::VideoH265, "f.hevc",
        { "-c:v", "libx265", "-x265-params", "bframes=0:log-level=error" } },
    { "MPEG4", IfFrame::VideoMPEG4, "f.m4v", { "-c:v", "mpeg4" } },
    { "H263", IfFrame::VideoH263, "f.h263", { "-c:v", "h263" } },
    { "Mjpeg", IfFrame::VideoMjpeg, "f.mjpeg", { "-c:v", "mjpeg", "-pix_fmt", "yuvj420p" } },
};

// Garbage, a truncated picture and a picture with its middle overwritten: no crash, nothing leaked,
// and after a reset the stream decodes again.
TEST_P(LibAvCorruptTest, CorruptBitstreamOnlySetsTheErrorState)
{
    const CorruptCase& c = GetParam();
    const QString file = path(QString::fromLatin1(c.file));
    ASSERT_TRUE(generate(file, 352, 288, 3,
        c.encoder + QStringList { "-pix_fmt", c.codec == IfFrame::VideoMjpeg ? "yuvj420p" : "yuv420p" }));
    const QList<Packet> packets = readPackets(file);
    ASSERT_FALSE(packets.isEmpty());
    QMediaBackendLibAV backend(nullptr);
    MediaObjectPtr decoder(backend.createDecoder(QMediaCodecInfo { c.codec, 352, 288, 0 }, &m_allocator));

    QList<Packet> bad;
    Packet garbage;
    for (int i = 0; i < 4000; ++i)
        garbage.data.append(char((i * 7919) >> 3));
    bad.append(garbage);
    Packet truncated = packets.first();
    truncated.data.truncate(truncated.data.size() / 3);
    bad.append(truncated);
    Packet scribbled = packets.first();
    for (int i = scribbled.data.size() / 4; i < scribbled.data.size() / 2; ++i)
        scribbled.data[i] = char(0xFF - i);
    bad.append(scribbled);
    Decoded out;
    QList<bool> errors;
    QList<bool> results;
    for (const Packet& packet : qAsConst(bad)) {
        IfFrame* input = makeInput(&m_allocator, packet, c.codec, 352, 288);
        IfFrame* frame = nullptr;
        results.append(decoder->process(input, &frame));
        if (frame)
            take(frame, &out);
        errors.append(decoder->hasError());
        input->release();
    }
    // FFmpeg conceals damaged pictures; garbage it refuses, and the common decoder keeps that as its
    // error (the Motion JPEG decoder reports none).
    EXPECT_FALSE(results[0]);
    EXPECT_EQ(errors[0], c.codec != IfFrame::VideoMjpeg);
    for (const QSize& size : qAsConst(out.sizes))
        EXPECT_EQ(size, QSize(352, 288));

    decoder->reset();
    EXPECT_FALSE(decoder->hasError());
    const Decoded good = decode(decoder.get(), &m_allocator, packets, c.codec, 352, 288);
    EXPECT_EQ(good.sums, frameMd5(file));
}

INSTANTIATE_TEST_SUITE_P(Streams, LibAvCorruptTest, ::testing::ValuesIn(corruptCases),
    [](const ::testing::TestParamInfo<CorruptCase>& info) { return info.param.name; });

} // namespace

namespace {

// The engine's allocator, except that pictures without a border (the woven copies) cannot be had.
class NoCopyAllocator : public QMediaFrameAllocator
{
public:
    bool allocateVideo(IfFrame** out, int cx, int cy, int border) override
    {
        return border > 0 && QMediaFrameAllocator::allocateVideo(out, cx, cy, border);
    }
};

TEST_F(LibAvDecoderTest, FieldsWithoutAFrameToWeaveIntoSucceedWithoutOutput)
{
    const QString file = path("g.h263");
    ASSERT_TRUE(generate(file, 704, 576, 2, { "-c:v", "h263" }));
    NoCopyAllocator allocator;
    QVideoDecoderH263 decoder(&allocator, QVideoDecoderLibAV::LowDelay);
    for (const Packet& packet : readPackets(file)) {
        IfFrame* input = makeInput(&allocator, packet, IfFrame::VideoH263, 704, 576);
        IfFrame* frame = nullptr;
        EXPECT_TRUE(decoder.process(input, &frame));
        EXPECT_EQ(frame, nullptr);
        EXPECT_FALSE(decoder.hasError());
        input->release();
    }
    decoder.reset();
    EXPECT_EQ(allocator.usedFrames(), 0);
}

} // namespace

namespace {

// Pictures with plane starts and strides aligned for any CPU and room for any padding: the decoder must
// take them as they are.
class WideAllocator : public QMediaFrameAllocator
{
public:
    static constexpr int Stride = 1024;
    static constexpr int Rows = 640;

    bool allocateVideo(IfFrame** out, int cx, int cy, int /*border*/) override
    {
        IfFrame* frame = nullptr;
        if (cx > 512 || cy > 512 || !allocate(3 * Stride * Rows, &frame))
            return false;
        frame->meta()->setCodec(IfFrame::RawVideo);
        frame->meta()->setCx(cx);
        frame->meta()->setCy(cy);
        for (int i = 0; i < 3; ++i) {
            frame->raw()->setStride(i, Stride);
            frame->raw()->setOffset(i, i * Stride * Rows + 32 * Stride + 128);
        }
        *out = frame;
        return true;
    }
};

TEST_F(LibAvDecoderTest, AnAllocatorLayoutThatFitsIsUsedAsItIs)
{
    const QString file = path("h.h264");
    ASSERT_TRUE(generate(file, 352, 288, 3, { "-c:v", "libx264", "-bf", "0", "-pix_fmt", "yuv420p" }));
    WideAllocator allocator;
    {
        QVideoDecoderH264 decoder(&allocator, QVideoDecoderLibAV::LowDelay);
        const Decoded out = decode(&decoder, &allocator, readPackets(file), IfFrame::VideoH264, 352, 288);
        EXPECT_EQ(out.sums, frameMd5(file));
        IfFrame* input = makeInput(&allocator, readPackets(file).first(), IfFrame::VideoH264, 352, 288);
        decoder.reset();
        IfFrame* frame = nullptr;
        ASSERT_TRUE(decoder.process(input, &frame));
        EXPECT_EQ(frame->raw()->stride(0), WideAllocator::Stride);
        EXPECT_EQ(frame->raw()->offset(1), WideAllocator::Stride * (WideAllocator::Rows + 32) + 128);
        frame->release();
        input->release();
    }
    EXPECT_EQ(allocator.usedFrames(), 0);
}

// A Motion JPEG stream whose meta data gives another size than its pictures: the converted picture
// has the meta's size and nothing is written past it.
TEST_F(LibAvDecoderTest, Mjpeg422WithAWrongMetaSizeIsScaledToIt)
{
    const QString file = path("i.mjpeg");
    ASSERT_TRUE(generate(file, 352, 288, 2, { "-c:v", "mjpeg", "-pix_fmt", "yuvj422p" }));
    QMediaBackendLibAV backend(nullptr);
    MediaObjectPtr decoder(
        backend.createDecoder(QMediaCodecInfo { IfFrame::VideoMjpeg, 176, 144, 0 }, &m_allocator));
    const Decoded out = decode(decoder.get(), &m_allocator, readPackets(file), IfFrame::VideoMjpeg, 176, 144);
    ASSERT_EQ(out.sizes.size(), 2);
    EXPECT_EQ(out.sizes[0], QSize(176, 144));
    EXPECT_EQ(out.sizes[1], QSize(176, 144));
}

} // namespace

namespace {

// The engine's allocator with guard bytes right behind the size it gives each frame (its padding and
// far beyond): libavcodec's writes are not seen by the sanitizers. Every frame it hands out is kept
// until the guards are read.
class GuardedAllocator : public QMediaFrameAllocator
{
public:
    static constexpr int Guard = 256 * 1024;
    static constexpr uchar GuardByte = 0xA5;

    ~GuardedAllocator() override { releaseAll(); }
    bool allocate(int size, IfFrame** out) override
    {
        if (!QMediaFrameAllocator::allocate(size + Guard, out))
            return false;
        (*out)->setSize(size);
        std::memset((*out)->data() + size, GuardByte, size_t(Guard + IfFrame::Padding));
        (*out)->addRef();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frames.append(*out);
        return true;
    }
    // How many frames had a guard byte written behind their size.
    int overrun()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int n = 0;
        for (IfFrame* frame : qAsConst(m_frames)) {
            const uchar* guard = frame->data() + frame->size();
            n += std::any_of(guard, guard + Guard + IfFrame::Padding, [](uchar b) { return b != GuardByte; }) ? 1 : 0;
        }
        return n;
    }
    int handedOut()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames.size();
    }
    void releaseAll()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (IfFrame* frame : qAsConst(m_frames))
            frame->release();
        m_frames.clear();
    }

private:
    std::mutex m_mutex;
    QList<IfFrame*> m_frames;
};

// A decoder fed directly, whose frames declare another size now and then (every third packet
// 16x16): the decoder is open, and the pictures stay the stream's, each in a buffer of its own size.
// Every decoder of the back end that keeps a context open between packets (the other back end's
// wrappers start a new one of these at every change of size).
TEST_F(LibAvDecoderTest, DeclaredSizesThatChangeLeaveThePicturesToTheStream)
{
    const QStringList h264 { "-c:v", "libx264", "-bf", "0", "-pix_fmt", "yuv420p" };
    const QStringList h264Full { "-c:v", "libx264", "-bf", "0", "-pix_fmt", "yuv444p" };
    const QStringList hevc { "-c:v", "libx265", "-x265-params", "bframes=0:log-level=error", "-pix_fmt", "yuv420p" };
    const QStringList jpeg { "-c:v", "mjpeg", "-pix_fmt", "yuvj420p" };
    const QStringList jpeg422 { "-c:v", "mjpeg", "-pix_fmt", "yuvj422p" };
    const struct
    {
        const char* name;
        int codec;
        QSize size;
        const char* file;
        QStringList encoder;
        // Pictures converted to 4:2:0 (compared within 45 dB); the MJPEG decoder converts into the
        // declared size.
        bool converted;
    } cases[] = {
        { "H.264 640x480", IfFrame::VideoH264, QSize(640, 480), "s.h264", h264, false },
        { "H.264 4:4:4 321x241", IfFrame::VideoH264, QSize(321, 241), "s.h264", h264Full, true },
        { "H.264 4:4:4 2047x9", IfFrame::VideoH264, QSize(2047, 9), "s.h264", h264Full, true },
        { "H.265 640x480", IfFrame::VideoH265, QSize(640, 480), "s.hevc", hevc, false },
        { "MPEG-4 640x480", IfFrame::VideoMPEG4, QSize(640, 480), "s.m4v", { "-c:v", "mpeg4" }, false },
        { "H.263 352x288", IfFrame::VideoH263, QSize(352, 288), "s.h263", { "-c:v", "h263" }, false },
        // Below the 480 lines of a picture woven from its fields.
        { "H.263+ 400x300", IfFrame::VideoH263, QSize(400, 300), "s.h263", { "-c:v", "h263p" }, false },
        { "MJPEG 640x480", IfFrame::VideoMjpeg, QSize(640, 480), "s.mjpeg", jpeg, false },
        { "MJPEG 321x241", IfFrame::VideoMjpeg, QSize(321, 241), "s.mjpeg", jpeg, false },
        { "MJPEG 2047x9", IfFrame::VideoMjpeg, QSize(2047, 9), "s.mjpeg", jpeg, false },
        { "MJPEG 4:2:2 321x241", IfFrame::VideoMjpeg, QSize(321, 241), "s.mjpeg", jpeg422, true },
    };
    constexpr int Frames = 9;
    const QSize declared(16, 16);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.file));
        const int cx = c.size.width(), cy = c.size.height();
        ASSERT_TRUE(generate(file, cx, cy, Frames, c.encoder));
        const QList<QByteArray> sums = frameMd5(file);
        const QByteArray raw = rawVideo(file, { "-sws_flags", "fast_bilinear" });
        const int pictureBytes = cx * cy + 2 * ((cx + 1) / 2) * ((cy + 1) / 2);
        ASSERT_EQ(sums.size(), Frames);
        ASSERT_EQ(raw.size(), Frames * pictureBytes);
        const QList<Packet> packets = readPackets(file);
        ASSERT_EQ(packets.size(), Frames);

        GuardedAllocator allocator;
        {
            QMediaBackendLibAV backend(nullptr);
            MediaObjectPtr decoder(backend.createDecoder(QMediaCodecInfo { c.codec, cx, cy, 0 }, &allocator));
            ASSERT_TRUE(decoder);
            int shown = 0;
            for (int i = 0; i < Frames; ++i) {
                const bool lying = i % 3 == 2;
                const QSize said = lying ? declared : c.size;
                // Not from the guarded allocator: filling a frame zeroes its padding.
                IfFrame* input = makeInput(&m_allocator, packets[i], c.codec, said.width(), said.height());
                ASSERT_TRUE(input);
                IfFrame* frame = nullptr;
                decoder->process(input, &frame);
                input->release();
                if (!frame)
                    continue;
                ++shown;
                const QSize size(frame->meta()->cx(), frame->meta()->cy());
                const bool scaledToTheSaidSize = c.converted && c.codec == IfFrame::VideoMjpeg;
                EXPECT_EQ(size, scaledToTheSaidSize ? said : c.size) << i;
                if (size == c.size) {
                    const QByteArray planes = packedPlanes(frame);
                    if (c.converted)
                        EXPECT_GE(psnr(planes, raw.mid(i * pictureBytes, pictureBytes)), 45.0) << i;
                    else
                        EXPECT_EQ(md5(planes).toStdString(), sums[i].toStdString()) << i;
                }
                frame->release();
            }
            EXPECT_EQ(shown, Frames);
        }
        EXPECT_GE(allocator.handedOut(), Frames);
        EXPECT_EQ(allocator.overrun(), 0);
    }
}

} // namespace

namespace {

// The first picture a decoder gives for the packets, flushed out if need be; null when none.
IfFrame* firstPicture(IfMediaObject* decoder, IfFrameAllocator* allocator, const QList<Packet>& packets,
    int codec, int cx, int cy)
{
    IfFrame* frame = nullptr;
    for (const Packet& packet : packets) {
        IfFrame* input = makeInput(allocator, packet, codec, cx, cy);
        decoder->process(input, &frame);
        input->release();
        if (frame)
            return frame;
    }
    return decoder->flush(&frame) ? frame : nullptr;
}

// Streams that name their colours, and some that name none: each picture carries what its stream
// names (converted pictures the conversion's: limited range, their own matrix, BT.601 from RGB
// planes), and shows on the RGB road as ffmpeg shows the stream.
TEST_F(LibAvDecoderTest, PicturesCarryTheColoursTheirStreamNames)
{
    const QStringList bt709 { "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709" };
    const QStringList h264 { "-c:v", "libx264", "-qp", "0", "-bf", "0" };
    const QStringList jpeg { "-c:v", "mjpeg", "-q:v", "2" };
    const struct
    {
        const char* name;
        int codec;
        const char* file;
        QStringList encoder;
        int matrix;
        int range;
    } cases[] = {
        { "H.264 BT.709", IfFrame::VideoH264, "c.h264",
            h264 + bt709 + QStringList { "-pix_fmt", "yuv420p", "-color_range", "tv" },
            IfFrameMeta::MatrixBt709, IfFrameMeta::RangeLimited },
        { "H.264 BT.709 full range", IfFrame::VideoH264, "c.h264",
            h264 + bt709 + QStringList { "-pix_fmt", "yuv420p", "-color_range", "pc" },
            IfFrameMeta::MatrixBt709, IfFrameMeta::RangeFull },
        { "H.264 SMPTE 170M", IfFrame::VideoH264, "c.h264",
            h264 + QStringList { "-pix_fmt", "yuv420p", "-colorspace", "smpte170m", "-color_range", "tv" },
            IfFrameMeta::MatrixBt601, IfFrameMeta::RangeLimited },
        { "H.264 BT.2020", IfFrame::VideoH264, "c.h264",
            h264 + QStringList { "-pix_fmt", "yuv420p", "-colorspace", "bt2020nc", "-color_range", "tv" },
            IfFrameMeta::MatrixBt2020, IfFrameMeta::RangeLimited },
        { "H.264 untagged", IfFrame::VideoH264, "c.h264", h264 + QStringList { "-pix_fmt", "yuv420p" },
            IfFrameMeta::MatrixUnnamed, IfFrameMeta::RangeUnnamed },
        { "H.265 BT.709", IfFrame::VideoH265, "c.hevc",
            QStringList { "-c:v", "libx265", "-x265-params", "lossless=1:log-level=error", "-pix_fmt",
                "yuv420p", "-color_range", "tv" }
                + bt709,
            IfFrameMeta::MatrixBt709, IfFrameMeta::RangeLimited },
        { "MPEG-4 untagged", IfFrame::VideoMPEG4, "c.m4v", { "-c:v", "mpeg4", "-q:v", "2" },
            IfFrameMeta::MatrixUnnamed, IfFrameMeta::RangeUnnamed },
        // Converted into 4:2:0 of limited range.
        { "H.264 4:2:2 BT.709", IfFrame::VideoH264, "c.h264",
            h264 + bt709 + QStringList { "-pix_fmt", "yuv422p", "-color_range", "tv" },
            IfFrameMeta::MatrixBt709, IfFrameMeta::RangeLimited },
        { "H.264 10-bit BT.709", IfFrame::VideoH264, "c.h264",
            h264 + bt709 + QStringList { "-pix_fmt", "yuv420p10le", "-color_range", "tv" },
            IfFrameMeta::MatrixBt709, IfFrameMeta::RangeLimited },
        { "H.264 4:4:4 BT.709 full range", IfFrame::VideoH264, "c.h264",
            h264 + bt709 + QStringList { "-pix_fmt", "yuv444p", "-color_range", "pc" },
            IfFrameMeta::MatrixBt709, IfFrameMeta::RangeLimited },
        { "H.264 RGB planes", IfFrame::VideoH264, "c.h264",
            { "-c:v", "libx264rgb", "-qp", "0", "-pix_fmt", "bgr24" }, IfFrameMeta::MatrixBt601,
            IfFrameMeta::RangeLimited },
        // JPEG is BT.601 of full range.
        { "MJPEG", IfFrame::VideoMjpeg, "c.mjpeg", jpeg + QStringList { "-pix_fmt", "yuvj420p" },
            IfFrameMeta::MatrixBt601, IfFrameMeta::RangeFull },
        { "MJPEG 4:2:2", IfFrame::VideoMjpeg, "c.mjpeg", jpeg + QStringList { "-pix_fmt", "yuvj422p" },
            IfFrameMeta::MatrixBt601, IfFrameMeta::RangeLimited },
    };
    const QString patches = path("patches.yuv");
    {
        QFile file(patches);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(colourpatches::packed420());
    }
    const int cx = colourpatches::Width, cy = colourpatches::Height;
    QFrameConverter converter;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.file));
        QString error;
        ASSERT_TRUE(run(QStringList { "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s",
                            QStringLiteral("%1x%2").arg(cx).arg(cy), "-i", patches, "-frames:v", "1" }
                + c.encoder + QStringList { file },
            nullptr, &error))
            << error.toStdString();
        const QByteArray expected = colourpatches::ffmpegDecodedRgb(file, &error);
        ASSERT_EQ(expected.size(), cx * cy * 3) << error.toStdString();

        QMediaBackendLibAV backend(nullptr);
        MediaObjectPtr decoder(backend.createDecoder(QMediaCodecInfo { c.codec, cx, cy, 0 }, &m_allocator));
        IfFrame* frame = firstPicture(decoder.get(), &m_allocator, readPackets(file), c.codec, cx, cy);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->meta()->colourMatrix(), c.matrix);
        EXPECT_EQ(frame->meta()->colourRange(), c.range);
        QImage shown = QFramePixels::image(cx, cy, QImage::Format_RGB888);
        EXPECT_TRUE(converter.toRgb24(frame, shown.bits(), shown.bytesPerLine()));
        frame->release();
        for (int i = 0; i < colourpatches::values().size(); ++i) {
            const QPoint p = colourpatches::centre(i);
            const QColor want = colourpatches::at(expected, p);
            const QColor seen = shown.pixelColor(p);
            EXPECT_TRUE(colourpatches::near(seen, want, 3))
                << i << ": " << colourpatches::name(seen) << " for " << colourpatches::name(want);
        }
    }
}

} // namespace
