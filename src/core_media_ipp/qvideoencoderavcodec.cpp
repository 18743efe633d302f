#include "qvideoencoderavcodec.h"

#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"

#include <QtCore/QDebug>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>

QVideoEncoderAvcodec::QVideoEncoderAvcodec(int codec, IfFrameAllocator* allocator)
    : m_codec(codec)
    , m_allocator(allocator)
{
}

QVideoEncoderAvcodec::~QVideoEncoderAvcodec() { reset(); }

bool QVideoEncoderAvcodec::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfMediaObject, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

void QVideoEncoderAvcodec::reset()
{
    avcodec_free_context(&m_context);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    m_cx = 0;
    m_cy = 0;
}

int QVideoEncoderAvcodec::frameType(const AVPacket* /*packet*/, int inputType) const { return inputType; }

bool QVideoEncoderAvcodec::open(int cx, int cy)
{
    reset();
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName());
    if (!encoder)
        return false;
    m_context = avcodec_alloc_context3(encoder);
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_context || !m_frame || !m_packet) {
        reset();
        return false;
    }
    m_context->width = cx;
    m_context->height = cy;
    m_context->pix_fmt = AV_PIX_FMT_YUV420P;
    m_context->time_base = AVRational { 1, 30 };
    m_context->framerate = AVRational { 30, 1 };
    m_context->thread_count = 1;
    m_context->gop_size = 30;
    m_context->max_b_frames = 0;
    if (!configure(m_context) || avcodec_open2(m_context, encoder, nullptr) < 0) {
        reset();
        return false;
    }
    m_frame->format = AV_PIX_FMT_YUV420P;
    m_frame->width = cx;
    m_frame->height = cy;
    m_frame->pts = -1;
    m_cx = cx;
    m_cy = cy;
    return true;
}

bool QVideoEncoderAvcodec::process(IfFrame* input, IfFrame** output)
{
    if (!input || !output || !m_allocator)
        return false;
    *output = nullptr;
    IfFrameMeta* meta = input->meta();
    IfFrameRaw* raw = input->raw();
    if (!meta || !raw || !input->data() || meta->codec() != IfFrame::RawVideo)
        return false;
    const int cx = meta->cx();
    const int cy = meta->cy();
    // The encoders work on whole chroma samples.
    if (cx < 2 || cy < 2 || (cx & 1) || (cy & 1))
        return false;
    // The plane table comes with the frame: it must stay inside the buffer.
    for (int i = 0; i < 3; ++i) {
        const qint64 w = i ? cx / 2 : cx;
        const qint64 h = i ? cy / 2 : cy;
        const qint64 stride = raw->stride(i);
        const qint64 offset = raw->offset(i);
        if (stride < w || offset < 0 || offset + (h - 1) * stride + w > input->size())
            return false;
    }
    if ((!m_context || cx != m_cx || cy != m_cy) && !open(cx, cy))
        return false;
    for (int i = 0; i < 3; ++i) {
        m_frame->data[i] = input->data() + raw->offset(i);
        m_frame->linesize[i] = raw->stride(i);
    }
    m_frame->pts += 1;
    // A fixed-quantiser encoder takes the quantiser from each picture.
    m_frame->quality = m_context->global_quality;
    const int sent = avcodec_send_frame(m_context, m_frame);
    for (int i = 0; i < 3; ++i)
        m_frame->data[i] = nullptr;
    if (sent < 0) {
        qDebug() << errorText();
        return false;
    }
    const int received = avcodec_receive_packet(m_context, m_packet);
    if (received == AVERROR(EAGAIN))
        return true;
    if (received < 0 || m_packet->size <= 0) {
        av_packet_unref(m_packet);
        qDebug() << errorText();
        return false;
    }
    IfFrame* frame = nullptr;
    if (!m_allocator->allocate(m_packet->size, &frame)) {
        av_packet_unref(m_packet);
        return false;
    }
    std::memcpy(frame->data(), m_packet->data, size_t(m_packet->size));
    frame->meta()->copy(meta);
    frame->meta()->setCodec(m_codec);
    frame->meta()->setFrameType(frameType(m_packet, meta->frameType()));
    av_packet_unref(m_packet);
    *output = frame;
    return true;
}

bool QVideoEncoderAvcodec::flush(IfFrame** output)
{
    if (output)
        *output = nullptr;
    return false;
}
