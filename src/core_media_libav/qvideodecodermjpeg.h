#pragma once

#include "ifmediaobject.h"
#include "qlibavpacket.h"
#include "qpictureconversion.h"

struct AVCodec;
struct AVCodecContext;
struct AVFrame;
class IfFrameAllocator;

// Motion JPEG: 4:2:0 pictures are decoded straight into allocator frames; other samplings (4:2:2 and
// 4:4:4 from many cameras) are converted to 4:2:0.
class QVideoDecoderMjpeg : public IfMediaObject
{
public:
    explicit QVideoDecoderMjpeg(IfFrameAllocator* allocator);
    ~QVideoDecoderMjpeg() override;
    QVideoDecoderMjpeg(const QVideoDecoderMjpeg&) = delete;
    QVideoDecoderMjpeg& operator=(const QVideoDecoderMjpeg&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    bool process(IfFrame* input, IfFrame** output) override;
    bool flush(IfFrame** output) override;
    void reset() override { }
    bool hasError() const override { return false; }

private:
    bool open(int cx, int cy);
    void close();
    bool convert(IfFrame** frame);

    IfFrameAllocator* m_allocator;
    const AVCodec* m_decoder = nullptr;
    AVCodecContext* m_context = nullptr;
    AVFrame* m_picture = nullptr;
    QLibAVPacket m_packet;
    QPictureConversion m_conversion;
    int m_cx = 0;
    int m_cy = 0;
    bool m_open = false;
};
