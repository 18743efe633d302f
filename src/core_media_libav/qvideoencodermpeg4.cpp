#include "qvideoencodermpeg4.h"

#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "qassert.h"
#include "qmediaframeallocator.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>

QVideoEncoderMPEG4::QVideoEncoderMPEG4(IfFrameAllocator* allocator)
    : m_allocator(allocator)
{
    Q_ASSERTL(m_allocator);
}

QVideoEncoderMPEG4::~QVideoEncoderMPEG4() { close(); }

bool QVideoEncoderMPEG4::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfMediaObject, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

qint64 QVideoEncoderMPEG4::presentationCounter() const { return m_frame ? m_frame->pts : 0; }

void QVideoEncoderMPEG4::close()
{
    avcodec_free_context(&m_context);
    av_frame_free(&m_frame);
    m_cx = 0;
    m_cy = 0;
}

bool QVideoEncoderMPEG4::open(int cx, int cy)
{
    close();
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!encoder)
        return false;
    m_context = avcodec_alloc_context3(encoder);
    m_frame = av_frame_alloc();
    if (!m_context || !m_frame) {
        close();
        return false;
    }
    m_context->width = cx;
    m_context->height = cy;
    m_context->bit_rate = 1000000;
    m_context->bit_rate_tolerance = 20000000;
    m_context->time_base = AVRational { 1, 30 };
    m_context->pix_fmt = AV_PIX_FMT_YUV420P;
    m_context->gop_size = 10;
    m_context->max_b_frames = 0;
    m_context->flags |= AV_CODEC_FLAG_QSCALE;
    m_context->qmin = 8;
    m_context->qmax = 8;
    // A fixed quantiser takes its value from the picture's quality.
    m_context->global_quality = FF_QP2LAMBDA * 8;
    m_frame->format = AV_PIX_FMT_YUV420P;
    m_frame->width = cx;
    m_frame->height = cy;
    m_frame->pts = 0;
    if (avcodec_open2(m_context, encoder, nullptr) < 0) {
        close();
        return false;
    }
    m_cx = cx;
    m_cy = cy;
    return true;
}

bool QVideoEncoderMPEG4::process(IfFrame* input, IfFrame** output)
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
    if (cx < 1 || cy < 1)
        return false;
    // The plane table comes with the frame: it must stay inside the buffer.
    for (int i = 0; i < 3; ++i) {
        const qint64 w = QMediaFrameAllocator::planeSide(i, cx);
        const qint64 h = QMediaFrameAllocator::planeSide(i, cy);
        const qint64 stride = raw->stride(i);
        const qint64 offset = raw->offset(i);
        if (stride < w || offset < 0 || offset + (h - 1) * stride + w > input->size())
            return false;
    }
    if ((!m_context || cx != m_cx || cy != m_cy) && !open(cx, cy))
        return false;
    if (!Q_ASSERTL(m_frame))
        return false;
    for (int i = 0; i < 3; ++i) {
        m_frame->data[i] = input->data() + raw->offset(i);
        m_frame->linesize[i] = raw->stride(i);
    }
    m_frame->pts += 1;
    m_frame->quality = m_context->global_quality;
    const int sent = avcodec_send_frame(m_context, m_frame);
    for (int i = 0; i < 3; ++i)
        m_frame->data[i] = nullptr;
    if (sent < 0)
        return false;
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return false;
    bool ok = false;
    IfFrame* frame = nullptr;
    if (avcodec_receive_packet(m_context, packet) == 0 && packet->size > 0
        && m_allocator->allocate(packet->size, &frame)) {
        std::memcpy(frame->data(), packet->data, size_t(packet->size));
        frame->meta()->copy(meta);
        frame->meta()->setCodec(IfFrame::VideoMPEG4);
        *output = frame;
        ok = true;
    }
    av_packet_free(&packet);
    return ok;
}

bool QVideoEncoderMPEG4::flush(IfFrame** output)
{
    if (output)
        *output = nullptr;
    return false;
}
