#include "requiretool.h"
#include "interfaces/ifframe.h"
#include "libavfixture.h"
#include "qmediabackendlibav.h"
#include "qmediaframeallocator.h"
#include "qvideodecoderlibav.h"
#include "qvideoencodermpeg4.h"

#include "fakecmdline.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace libavfixture;

namespace {

class Mpeg4EncoderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (ffmpeg().isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "ffmpeg is not installed";
    }
    void TearDown() override { EXPECT_EQ(m_allocator.usedFrames(), 0); }

    // testsrc pictures as raw frames of the allocator's own layout.
    QList<IfFrame*> pictures(int cx, int cy, int count)
    {
        QByteArray raw;
        const QString source = QStringLiteral("testsrc=size=%1x%2:rate=25").arg(cx).arg(cy);
        EXPECT_TRUE(run({ "-f", "lavfi", "-i", source, "-frames:v", QString::number(count), "-pix_fmt",
                            "yuv420p", "-f", "rawvideo", "-" },
            &raw));
        const int bytes = cx * cy * 3 / 2;
        EXPECT_EQ(raw.size(), bytes * count);
        QList<IfFrame*> frames;
        for (int n = 0; n < count && raw.size() >= (n + 1) * bytes; ++n) {
            IfFrame* frame = nullptr;
            EXPECT_TRUE(m_allocator.allocateVideo(&frame, cx, cy, 16));
            const char* packed = raw.constData() + qint64(n) * bytes;
            for (int i = 0; i < 3; ++i) {
                const int w = i ? cx / 2 : cx;
                const int h = i ? cy / 2 : cy;
                for (int y = 0; y < h; ++y) {
                    std::memcpy(frame->data() + frame->raw()->offset(i) + qint64(y) * frame->raw()->stride(i),
                        packed, size_t(w));
                    packed += w;
                }
            }
            frame->meta()->setTime(1000 + n);
            frame->meta()->setFrameType(n == 0 ? IfFrameMeta::KeyFrame : 0);
            frames.append(frame);
        }
        return frames;
    }

    QMediaFrameAllocator m_allocator;
};

TEST_F(Mpeg4EncoderTest, EncodesWhatTheDecoderGivesBackAndReopensOnASizeChange)
{
    QMediaBackendLibAV backend(nullptr);
    IfMediaObject* encoder
        = backend.createEncoder(QMediaCodecInfo { IfFrame::VideoMPEG4, 0, 0, 0 }, &m_allocator);
    ASSERT_NE(encoder, nullptr);
    auto* mpeg4 = dynamic_cast<QVideoEncoderMPEG4*>(encoder);
    ASSERT_NE(mpeg4, nullptr);
    QVideoDecoderMPEG4 decoder(&m_allocator);

    const QList<IfFrame*> large = pictures(352, 288, 3);
    const QList<IfFrame*> small = pictures(176, 144, 2);
    int n = 0;
    for (IfFrame* input : large + small) {
        IfFrame* encoded = nullptr;
        ASSERT_TRUE(encoder->process(input, &encoded)) << n;
        ASSERT_NE(encoded, nullptr);
        EXPECT_EQ(encoded->meta()->codec(), IfFrame::VideoMPEG4);
        EXPECT_EQ(encoded->meta()->time(), input->meta()->time());
        EXPECT_EQ(encoded->meta()->frameType(), input->meta()->frameType());
        EXPECT_EQ(mpeg4->presentationCounter(), n < 3 ? n + 1 : n - 2);
        if (n == 3) {
            // The decoder starts again at the new size's first picture.
            decoder.reset();
            encoded->meta()->setFrameType(IfFrameMeta::KeyFrame);
        }
        IfFrame* decoded = nullptr;
        ASSERT_TRUE(decoder.process(encoded, &decoded)) << n;
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(decoded->meta()->cx(), input->meta()->cx());
        EXPECT_GE(psnr(packedPlanes(decoded), packedPlanes(input)), 25.0) << n;
        decoded->release();
        encoded->release();
        ++n;
    }
    IfFrame* none = nullptr;
    EXPECT_FALSE(encoder->flush(&none));
    EXPECT_FALSE(encoder->process(nullptr, &none));
    for (IfFrame* frame : large + small)
        frame->release();
    encoder->destroy();
}

TEST_F(Mpeg4EncoderTest, RefusesPlaneTablesOutsideTheBuffer)
{
    QVideoEncoderMPEG4 encoder(&m_allocator);
    IfFrame* frame = nullptr;
    ASSERT_TRUE(m_allocator.allocateVideo(&frame, 64, 64, 0));
    frame->raw()->setOffset(2, frame->size());
    IfFrame* out = nullptr;
    EXPECT_FALSE(encoder.process(frame, &out));
    EXPECT_EQ(out, nullptr);
    frame->release();
    // libavcodec reads 33 x 9 chroma samples of a 65 x 17 picture: a last plane with room for only
    // 8 rows is refused, the allocator's own layout is taken.
    QVideoEncoderMPEG4 odd(&m_allocator);
    ASSERT_TRUE(m_allocator.allocateVideo(&frame, 65, 17, 0));
    std::memset(frame->data(), 128, size_t(frame->size()));
    frame->meta()->setFrameType(IfFrameMeta::KeyFrame);
    const int whole = frame->raw()->offset(2);
    frame->raw()->setOffset(2, frame->size() - 8 * frame->raw()->stride(2));
    EXPECT_FALSE(odd.process(frame, &out));
    EXPECT_EQ(out, nullptr);
    frame->raw()->setOffset(2, whole);
    EXPECT_TRUE(odd.process(frame, &out));
    ASSERT_NE(out, nullptr);
    out->release();
    frame->release();
}

} // namespace
