#pragma once

#include "ifmediaobject.h"
#include "qlibavpacket.h"
#include "qpictureconversion.h"

#include <QtCore/QList>

#include <climits>

struct AVCodec;
struct AVCodecContext;
struct AVFrame;
class IfFrameAllocator;

// The common FFmpeg video decoder. 4:2:0 pictures are decoded straight into allocator frames (with a
// 16-pixel border), so the decoded frame itself goes to the consumers; pictures of other layouts
// (4:2:2, 4:4:4, more bits a sample) are converted to 4:2:0, and one libswscale cannot take gives a
// status text naming its format in place of the picture.
class QVideoDecoderLibAV : public IfMediaObject
{
public:
    // Bits of the back end's options word.
    enum Option {
        LowDelay = 0x1,
        Multithreaded = 0x2,
    };
    static constexpr int Border = 16;

    QVideoDecoderLibAV(int codec, IfFrameAllocator* allocator, int options);
    ~QVideoDecoderLibAV() override;
    QVideoDecoderLibAV(const QVideoDecoderLibAV&) = delete;
    QVideoDecoderLibAV& operator=(const QVideoDecoderLibAV&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    bool process(IfFrame* input, IfFrame** output) override;
    bool flush(IfFrame** output) override;
    void reset() override;
    bool hasError() const override { return m_lastResult != 0; }

    // Turns the picture in the receive frame into the output frame; input may be null.
    virtual bool output(IfFrame* input, IfFrame** output);

    int codec() const { return m_codec; }
    int options() const { return m_options; }

    // The FFmpeg decoder of a codec value; 0 (AV_CODEC_ID_NONE) for one this back end does not decode.
    static int codecId(int codec);
    // Sets the coded size and the visible size (reduced by lowres); a size FFmpeg rejects becomes 0.
    static void setPictureSize(AVCodecContext* context, int cx, int cy);
    // The picture-buffer callback: 4:2:0 pictures go into allocator frames taken from the context's
    // opaque allocator, other formats into FFmpeg's own buffers.
    static int getBuffer(AVCodecContext* context, AVFrame* picture, int flags);
    // The allocator frame a picture was decoded into, or null for FFmpeg's own buffers.
    static IfFrame* pictureFrame(const AVFrame* picture);

protected:
    bool open(int cx, int cy);
    void close();
    void dropWaiting();
    // A picture that cannot be shown: logged once for each format, and the text frame in its place.
    bool unshown(int format, IfFrame** output);

    IfFrameAllocator* m_allocator;
    const AVCodec* m_decoder = nullptr;
    AVCodecContext* m_context = nullptr;
    AVFrame* m_picture = nullptr;
    QLibAVPacket m_packet;
    // The size given to the context at its opening.
    int m_cx = 0;
    int m_cy = 0;
    int m_lastResult = 0;
    bool m_open = false;
    const int m_options;
    const int m_codec;
    QList<IfFrame*> m_waiting;
    QPictureConversion m_conversion;
    int m_unshownFormat = INT_MIN; // none reported yet
};

// Whatever the back end's options: MPEG-4 Part 2 streams from cameras carry B-frames that low delay
// would show out of order.
class QVideoDecoderMPEG4 : public QVideoDecoderLibAV
{
public:
    explicit QVideoDecoderMPEG4(IfFrameAllocator* allocator);
};

class QVideoDecoderH264 : public QVideoDecoderLibAV
{
public:
    QVideoDecoderH264(IfFrameAllocator* allocator, int options);
};

class QVideoDecoderH265 : public QVideoDecoderLibAV
{
public:
    QVideoDecoderH265(IfFrameAllocator* allocator, int options);
};
