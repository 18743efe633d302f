#include "requiretool.h"
#include "ippfixture.h"
#include "qmediabackendipp.h"
#include "qmediabackendlibav.h"
#include "qmediaframeallocator.h"
#include "qvideodecoderipp.h"
#include "qvideoencoderh264.h"
#include "qvideoencodermjpeg.h"
#include "qvideoencodermpeg4_ipp.h"

#include <QtCore/QFile>
#include <QtCore/QSize>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace ippfixture;

namespace {

class IppVideoTest : public ::testing::Test
{
protected:
    void TearDown() override { EXPECT_EQ(m_allocator.usedFrames(), 0); }

    // Encodes count pictures; every input gives one packet.
    QList<IfFrame*> encode(IfMediaObject* encoder, int cx, int cy, int count, int first = 0)
    {
        QList<IfFrame*> packets;
        for (int n = first; n < first + count; ++n) {
            IfFrame* input = picture(&m_allocator, cx, cy, n);
            EXPECT_NE(input, nullptr);
            IfFrame* packet = nullptr;
            EXPECT_TRUE(encoder->process(input, &packet)) << n;
            if (packet) {
                EXPECT_EQ(packet->meta()->time(), input->meta()->time());
                packets.append(packet);
            }
            input->release();
        }
        return packets;
    }

    static void release(QList<IfFrame*>& frames)
    {
        for (IfFrame* frame : frames)
            frame->release();
        frames.clear();
    }

    QMediaFrameAllocator m_allocator;
    QMediaBackendIPP m_backend;
};

TEST_F(IppVideoTest, BackendNamesAndCodecTable)
{
    EXPECT_EQ(m_backend.id(), QStringLiteral("ipp"));
    EXPECT_EQ(m_backend.title(), QStringLiteral("Intel IPP"));
    EXPECT_FALSE(m_backend.isHardware());
    for (int codec : { int(IfFrame::VideoMPEG4), int(IfFrame::VideoMjpeg), int(IfFrame::VideoH264),
             int(IfFrame::AudioG726_32), int(IfFrame::AudioG726_24) }) {
        for (bool encoder : { false, true }) {
            const QMediaCodecInfo info { codec, 0, 0, 8000 };
            IfMediaObject* object = encoder ? m_backend.createEncoder(info, &m_allocator)
                                            : m_backend.createDecoder(info, &m_allocator);
            ASSERT_NE(object, nullptr) << codec;
            IfMediaObjectEx* ex = nullptr;
            EXPECT_EQ(object->queryInterface(IfMediaObjectEx::IID, reinterpret_cast<void**>(&ex)), codec < 0);
            EXPECT_FALSE(object->hasError());
            IfFrame* out = nullptr;
            EXPECT_FALSE(object->flush(&out));
            EXPECT_FALSE(object->process(nullptr, &out));
            object->destroy();
        }
    }
    for (int codec :
        { int(IfFrame::VideoH263), int(IfFrame::VideoH265), int(IfFrame::AudioG711U), 0, 12345 }) {
        EXPECT_EQ(m_backend.createDecoder(QMediaCodecInfo { codec, 0, 0, 0 }, &m_allocator), nullptr);
        EXPECT_EQ(m_backend.createEncoder(QMediaCodecInfo { codec, 0, 0, 0 }, &m_allocator), nullptr);
    }
}

TEST_F(IppVideoTest, H264IsBaselineWithAnIdrEveryThirtyFramesAndNoBFrames)
{
    QVideoEncoderH264 encoder(&m_allocator);
    QList<IfFrame*> packets = encode(&encoder, 320, 240, 65);
    ASSERT_EQ(packets.size(), 65);
    QByteArray stream;
    for (int n = 0; n < packets.size(); ++n) {
        EXPECT_EQ(packets[n]->meta()->codec(), IfFrame::VideoH264);
        EXPECT_EQ(packets[n]->meta()->frameType(), n % 30 == 0 ? 1 : 2) << n;
        stream.append(reinterpret_cast<const char*>(packets[n]->data()), packets[n]->size());
    }
    release(packets);
    EXPECT_TRUE(encoder.initialised());

    const QString ffprobe = tool("ffprobe");
    if (ffprobe.isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "ffprobe is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.h264"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(stream);
    file.close();
    QByteArray info;
    ASSERT_TRUE(run(ffprobe,
        { "-v", "error", "-select_streams", "v:0", "-show_entries",
            "stream=codec_name,profile,has_b_frames,width,height", "-of", "default=noprint_wrappers=1",
            path },
        QByteArray(), &info));
    EXPECT_TRUE(info.contains("codec_name=h264")) << info.constData();
    EXPECT_TRUE(info.contains("Baseline")) << info.constData();
    EXPECT_TRUE(info.contains("has_b_frames=0")) << info.constData();
    EXPECT_TRUE(info.contains("width=320") && info.contains("height=240")) << info.constData();
    QByteArray frames;
    ASSERT_TRUE(run(ffprobe,
        { "-v", "error", "-select_streams", "v:0", "-show_entries", "frame=key_frame,pict_type", "-of",
            "csv=p=0", path },
        QByteArray(), &frames));
    QList<QByteArray> lines;
    // Frame lines start with "key_frame,pict_type"; side-data lines come in between.
    for (const QByteArray& line : frames.split('\n'))
        if (line.size() >= 3 && (line[0] == '0' || line[0] == '1') && line[1] == ',')
            lines.append(line.left(3));
    ASSERT_EQ(lines.size(), 65) << frames.constData();
    for (int n = 0; n < lines.size(); ++n)
        EXPECT_EQ(lines[n], n % 30 == 0 ? QByteArray("1,I") : QByteArray("0,P")) << n;
}

// The markers of a baseline JPEG up to the scan.
struct JpegHeader
{
    int restartInterval = -1;
    int width = 0;
    int height = 0;
    QList<int> sampling;
    bool baseline = false;
};

JpegHeader readHeader(const QByteArray& jpeg)
{
    JpegHeader header;
    const auto byte = [&jpeg](int i) { return i < jpeg.size() ? int(quint8(jpeg[i])) : 0; };
    if (byte(0) != 0xFF || byte(1) != 0xD8)
        return header;
    int i = 2;
    while (i + 4 <= jpeg.size() && byte(i) == 0xFF) {
        const int marker = byte(i + 1);
        const int length = byte(i + 2) << 8 | byte(i + 3);
        const int body = i + 4;
        if (marker == 0xDD && length == 4)
            header.restartInterval = byte(body) << 8 | byte(body + 1);
        if (marker == 0xC0) {
            header.baseline = byte(body) == 8;
            header.height = byte(body + 1) << 8 | byte(body + 2);
            header.width = byte(body + 3) << 8 | byte(body + 4);
            for (int c = 0; c < byte(body + 5); ++c)
                header.sampling.append(byte(body + 7 + 3 * c));
        }
        if (marker == 0xDA)
            break;
        i += 2 + length;
    }
    return header;
}

TEST_F(IppVideoTest, MjpegIsBaseline420WithRestartInterval1024)
{
    IfMediaObject* encoder
        = m_backend.createEncoder(QMediaCodecInfo { IfFrame::VideoMjpeg, 0, 0, 0 }, &m_allocator);
    ASSERT_NE(encoder, nullptr);
    IfMediaObject* decoder
        = m_backend.createDecoder(QMediaCodecInfo { IfFrame::VideoMjpeg, 0, 0, 0 }, &m_allocator);
    // Sizes that are not whole MCUs are edge-extended; a new size starts the encoder afresh. An odd
    // size has a chroma sample for its last pixel.
    for (const QSize size : { QSize(320, 240), QSize(100, 58), QSize(65, 17) }) {
        IfFrame* input = picture(&m_allocator, size.width(), size.height(), 3);
        IfFrame* jpeg = nullptr;
        ASSERT_TRUE(encoder->process(input, &jpeg));
        ASSERT_NE(jpeg, nullptr);
        EXPECT_EQ(jpeg->meta()->codec(), IfFrame::VideoMjpeg);
        EXPECT_EQ(jpeg->meta()->time(), input->meta()->time());
        EXPECT_EQ(static_cast<QVideoEncoderMjpeg*>(encoder)->width(), size.width());
        const JpegHeader header
            = readHeader(QByteArray(reinterpret_cast<const char*>(jpeg->data()), jpeg->size()));
        EXPECT_EQ(header.restartInterval, 1024);
        EXPECT_TRUE(header.baseline);
        EXPECT_EQ(header.width, size.width());
        EXPECT_EQ(header.height, size.height());
        EXPECT_EQ(header.sampling, (QList<int> { 0x22, 0x11, 0x11 }));

        IfFrame* decoded = nullptr;
        ASSERT_TRUE(decoder->process(jpeg, &decoded));
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(decoded->meta()->codec(), IfFrame::RawVideo);
        EXPECT_EQ(decoded->meta()->cx(), size.width());
        EXPECT_EQ(decoded->meta()->cy(), size.height());
        EXPECT_GT(psnr(packedPlanes(decoded), packedPlanes(input)), 28);
        input->release();
        jpeg->release();
        decoded->release();
    }

    // Width 0, an empty buffer and encoded input are refused.
    IfFrame* bad = picture(&m_allocator, 64, 64, 0);
    IfFrame* out = nullptr;
    bad->meta()->setCx(0);
    EXPECT_FALSE(encoder->process(bad, &out));
    bad->meta()->setCx(64);
    bad->meta()->setCodec(IfFrame::VideoH264);
    EXPECT_FALSE(encoder->process(bad, &out));
    bad->meta()->setCodec(IfFrame::RawVideo);
    bad->raw()->setStride(0, 1 << 20);
    EXPECT_FALSE(encoder->process(bad, &out));
    EXPECT_EQ(out, nullptr);
    bad->release();
    encoder->destroy();
    decoder->destroy();
}

TEST_F(IppVideoTest, Mpeg4RoundTripsAndReopensOnASizeChange)
{
    QVideoEncoderMPEG4_IPP encoder(&m_allocator);
    QVideoDecoderMPEG4_IPP decoder(&m_allocator);
    int decodedCount = 0;
    for (const QSize size : { QSize(352, 288), QSize(176, 144) }) {
        QList<IfFrame*> packets = encode(&encoder, size.width(), size.height(), 32);
        ASSERT_EQ(packets.size(), 32);
        EXPECT_EQ(encoder.width(), size.width());
        for (int n = 0; n < packets.size(); ++n) {
            EXPECT_EQ(packets[n]->meta()->codec(), IfFrame::VideoMPEG4);
            // The encoder keeps the input's frame type.
            EXPECT_EQ(packets[n]->meta()->frameType(), n == 0 ? 1 : 2);
            packets[n]->meta()->setCx(size.width());
            packets[n]->meta()->setCy(size.height());
            IfFrame* decoded = nullptr;
            ASSERT_TRUE(decoder.process(packets[n], &decoded)) << n;
            if (!decoded)
                continue;
            ++decodedCount;
            EXPECT_EQ(decoder.width(), size.width());
            IfFrame* reference = picture(&m_allocator, size.width(), size.height(), n);
            EXPECT_EQ(decoded->meta()->cx(), size.width());
            EXPECT_GT(psnr(packedPlanes(decoded), packedPlanes(reference)), 30) << n;
            reference->release();
            decoded->release();
        }
        release(packets);
    }
    EXPECT_GT(decodedCount, 60);
}

// Both back ends decode the same packets into the same pictures.
class IppDecoderMatch : public IppVideoTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(IppDecoderMatch, DecodersGiveTheSamePicturesAsTheFfmpegBackend)
{
    const int codec = GetParam();
    IfMediaObject* encoder = m_backend.createEncoder(QMediaCodecInfo { codec, 0, 0, 0 }, &m_allocator);
    ASSERT_NE(encoder, nullptr);
    QList<IfFrame*> packets = encode(encoder, 320, 240, 40);
    encoder->destroy();
    ASSERT_EQ(packets.size(), 40);
    QMediaBackendLibAV libav(nullptr);
    IfMediaObject* theirs = libav.createDecoder(QMediaCodecInfo { codec, 320, 240, 0 }, &m_allocator);
    IfMediaObject* ours = m_backend.createDecoder(QMediaCodecInfo { codec, 320, 240, 0 }, &m_allocator);
    ASSERT_NE(theirs, nullptr);
    ASSERT_NE(ours, nullptr);
    QList<QByteArray> theirPictures;
    QList<QByteArray> ourPictures;
    for (IfFrame* packet : packets) {
        IfFrame* a = nullptr;
        IfFrame* b = nullptr;
        theirs->process(packet, &a);
        ASSERT_TRUE(ours->process(packet, &b));
        if (a) {
            theirPictures.append(packedPlanes(a));
            a->release();
        }
        if (b) {
            EXPECT_EQ(b->meta()->time(), packet->meta()->time());
            // The input's frame type, not the decoder's own idea of it.
            EXPECT_EQ(b->meta()->frameType(), packet->meta()->frameType());
            EXPECT_EQ(b->meta()->codec(), IfFrame::RawVideo);
            ourPictures.append(packedPlanes(b));
            b->release();
        }
    }
    EXPECT_GE(ourPictures.size(), 38);
    EXPECT_EQ(ourPictures, theirPictures);
    release(packets);
    theirs->destroy();
    ours->destroy();
}

INSTANTIATE_TEST_SUITE_P(Codecs, IppDecoderMatch,
    ::testing::Values(int(IfFrame::VideoH264), int(IfFrame::VideoMPEG4), int(IfFrame::VideoMjpeg)));

TEST_F(IppVideoTest, H264DecoderWaitsForAPictureAndFollowsSizeChanges)
{
    QVideoEncoderH264 encoder(&m_allocator);
    QList<IfFrame*> packets = encode(&encoder, 320, 240, 2);
    ASSERT_EQ(packets.size(), 2);
    // The parameter sets alone, before the first slice: no picture yet, and no error.
    const QByteArray first(reinterpret_cast<const char*>(packets[0]->data()), packets[0]->size());
    int slice = -1;
    for (int i = 0; i + 4 < first.size(); ++i)
        if (first[i] == 0 && first[i + 1] == 0 && first[i + 2] == 1 && (first[i + 3] & 0x1F) == 5) {
            slice = i > 0 && first[i - 1] == 0 ? i - 1 : i;
            break;
        }
    ASSERT_GT(slice, 0);
    IfFrame* headers = nullptr;
    ASSERT_TRUE(m_allocator.allocate(slice, &headers));
    std::memcpy(headers->data(), first.constData(), size_t(slice));
    headers->meta()->copy(packets[0]->meta());
    headers->meta()->setCx(320);
    headers->meta()->setCy(240);
    QVideoDecoderH264_IPP decoder(&m_allocator);
    IfFrame* out = nullptr;
    EXPECT_TRUE(decoder.process(headers, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(decoder.hasError());
    headers->release();
    for (IfFrame* packet : packets) {
        packet->meta()->setCx(320);
        packet->meta()->setCy(240);
        ASSERT_TRUE(decoder.process(packet, &out));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->meta()->cx(), 320);
        out->release();
    }
    release(packets);

    // A new announced size starts the decoder afresh before the frame is decoded.
    QList<IfFrame*> small = encode(&encoder, 160, 120, 1, 100);
    ASSERT_EQ(small.size(), 1);
    small[0]->meta()->setCx(160);
    small[0]->meta()->setCy(120);
    ASSERT_TRUE(decoder.process(small[0], &out));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(decoder.width(), 160);
    EXPECT_EQ(out->meta()->cx(), 160);
    out->release();
    release(small);

    // Garbage is an error; reset forgets the decoder.
    IfFrame* garbage = nullptr;
    ASSERT_TRUE(m_allocator.allocate(64, &garbage));
    std::memset(garbage->data(), 0xA5, 64);
    garbage->meta()->setCodec(IfFrame::VideoH264);
    garbage->meta()->setCx(160);
    garbage->meta()->setCy(120);
    EXPECT_FALSE(decoder.process(garbage, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(decoder.hasError());
    EXPECT_TRUE(decoder.initialised());
    // The MJPEG decoder starts afresh after an error.
    QVideoDecoderMjpeg_IPP mjpeg(&m_allocator);
    garbage->meta()->setCodec(IfFrame::VideoMjpeg);
    EXPECT_FALSE(mjpeg.process(garbage, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(mjpeg.initialised());
    garbage->release();
    decoder.reset();
    EXPECT_FALSE(decoder.initialised());
}

} // namespace
