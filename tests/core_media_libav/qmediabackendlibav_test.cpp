#include "fakecmdline.h"
#include "interfaces/ifframe.h"
#include "qmediabackendlibav.h"
#include "qmediaframeallocator.h"
#include "qvideodecoderlibav.h"

#include <gtest/gtest.h>

namespace {

TEST(MediaBackendLibAVTest, Identity)
{
    QMediaBackendLibAV backend(nullptr);
    EXPECT_EQ(backend.id(), QStringLiteral("libav"));
    EXPECT_EQ(backend.title(), QStringLiteral("LibAV"));
    EXPECT_FALSE(backend.isHardware());
}

TEST(MediaBackendLibAVTest, OptionsFromTheCommandLine)
{
    EXPECT_EQ(QMediaBackendLibAV(nullptr).options(), 0);
    FakeCmdLine none;
    EXPECT_EQ(QMediaBackendLibAV(&none).options(), int(QVideoDecoderLibAV::LowDelay));
    FakeCmdLine both { { "media.multithreadedCodec", true } };
    EXPECT_EQ(QMediaBackendLibAV(&both).options(),
        QVideoDecoderLibAV::LowDelay | QVideoDecoderLibAV::Multithreaded);
    FakeCmdLine threadsOnly { { "media.lowDelayCodec", false }, { "media.multithreadedCodec", "true" } };
    EXPECT_EQ(QMediaBackendLibAV(&threadsOnly).options(), int(QVideoDecoderLibAV::Multithreaded));
}

TEST(MediaBackendLibAVTest, MakesTheCodecsOfItsTableOnly)
{
    QMediaFrameAllocator allocator;
    FakeCmdLine threads { { "media.multithreadedCodec", true }, { "media.lowDelayCodec", false } };
    QMediaBackendLibAV backend(&threads);
    struct Case
    {
        int codec;
        bool decoder;
        bool encoder;
    };
    const Case cases[] = {
        { IfFrame::VideoMPEG4, true, true },
        { IfFrame::VideoMjpeg, true, false },
        { IfFrame::VideoH263, true, false },
        { IfFrame::VideoH264, true, false },
        { IfFrame::VideoH265, true, false },
        { IfFrame::AudioG711U, true, true },
        { IfFrame::AudioG711A, true, true },
        { IfFrame::RawVideo, false, false },
        { IfFrame::AudioAAC, false, false },
        { IfFrame::AudioG726_32, false, false },
        { 0, false, false },
        { 12345, false, false },
    };
    for (const Case& c : cases) {
        IfMediaObject* decoder
            = backend.createDecoder(QMediaCodecInfo { c.codec, 352, 288, 8000 }, &allocator);
        IfMediaObject* encoder = backend.createEncoder(QMediaCodecInfo { c.codec, 0, 0, 0 }, &allocator);
        EXPECT_EQ(decoder != nullptr, c.decoder) << c.codec;
        EXPECT_EQ(encoder != nullptr, c.encoder) << c.codec;
        if (auto* video = dynamic_cast<QVideoDecoderLibAV*>(decoder)) {
            EXPECT_EQ(video->codec(), c.codec);
            // The MPEG-4 decoder ignores the back end's options.
            EXPECT_EQ(video->options(),
                c.codec == IfFrame::VideoMPEG4 ? 0 : int(QVideoDecoderLibAV::Multithreaded));
        }
        if (decoder)
            decoder->destroy();
        if (encoder)
            encoder->destroy();
    }
}

TEST(MediaBackendLibAVTest, DecoderRefusesBadInputWithoutOpening)
{
    QMediaFrameAllocator allocator;
    QVideoDecoderH264 decoder(&allocator, 0);
    IfFrame* out = nullptr;
    EXPECT_FALSE(decoder.process(nullptr, &out));
    IfFrame* empty = nullptr;
    ASSERT_TRUE(allocator.allocate(16, &empty));
    empty->setSize(0);
    empty->meta()->setCodec(IfFrame::VideoH264);
    EXPECT_FALSE(decoder.process(empty, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(decoder.flush(&out));
    EXPECT_FALSE(decoder.flush(nullptr));
    decoder.reset();
    EXPECT_FALSE(decoder.hasError());
    empty->release();
}

} // namespace
