#include "qvideodecodermjpeg.h"

#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "qassert.h"
#include "qpicturecolour.h"
#include "qvideodecoderlibav.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

QVideoDecoderMjpeg::QVideoDecoderMjpeg(IfFrameAllocator* allocator)
    : m_allocator(allocator)
{
}

QVideoDecoderMjpeg::~QVideoDecoderMjpeg()
{
    close();
}

bool QVideoDecoderMjpeg::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfMediaObject, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

bool QVideoDecoderMjpeg::open(int cx, int cy)
{
    m_decoder = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    if (!m_decoder)
        return false;
    m_picture = av_frame_alloc();
    m_context = avcodec_alloc_context3(m_decoder);
    if (!m_picture || !m_context) {
        close();
        return false;
    }
    QVideoDecoderLibAV::setPictureSize(m_context, cx, cy);
    m_context->width = m_context->coded_width;
    m_context->height = m_context->coded_height;
    m_cx = cx;
    m_cy = cy;
    m_context->pix_fmt = AV_PIX_FMT_YUV420P;
    m_context->flags |= AV_CODEC_FLAG_LOW_DELAY;
#if FF_API_FLAG_TRUNCATED
    if (m_decoder->capabilities & AV_CODEC_CAP_TRUNCATED)
        m_context->flags |= AV_CODEC_FLAG_TRUNCATED;
#endif
    if (m_decoder->capabilities & AV_CODEC_CAP_DR1) {
        m_context->get_buffer2 = QVideoDecoderLibAV::getBuffer;
#if FF_API_THREAD_SAFE_CALLBACKS
        // The allocator serves any thread, so FFmpeg's decoding threads may ask for pictures directly.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        m_context->thread_safe_callbacks = 1;
        QT_WARNING_POP
#endif
        m_context->opaque = m_allocator;
    }
    if (avcodec_open2(m_context, m_decoder, nullptr) < 0) {
        close();
        return false;
    }
    m_open = true;
    return true;
}

void QVideoDecoderMjpeg::close()
{
    avcodec_free_context(&m_context);
    av_frame_free(&m_picture);
    m_open = false;
}

bool QVideoDecoderMjpeg::convert(IfFrame** out)
{
    const AVPixelFormat format = m_context->pix_fmt;
    if (format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_NONE)
        return false;
    // The picture is authoritative when the stream carries no usable size. Converting into the meta's
    // size (scaling only when the picture disagrees with it) keeps a lying size from writing past the
    // frame.
    const bool sized = m_cx > 0 && m_cy > 0;
    return m_conversion.convert(
        m_picture, m_allocator, sized ? m_cx : m_picture->width, sized ? m_cy : m_picture->height, out);
}

bool QVideoDecoderMjpeg::process(IfFrame* input, IfFrame** output)
{
    if (!input || !output)
        return false;
    *output = nullptr;
    IfFrameMeta* meta = input->meta();
    if (!meta)
        return false;
    if (!m_open && !open(meta->cx(), meta->cy()))
        return false;
    // Only the conversion takes the declared size: set on the open context, it made the decoder
    // allocate its pictures at that size and decode each JPEG's own into them.
    m_cx = meta->cx();
    m_cy = meta->cy();
    if (!Q_ASSERTL(avcodec_is_open(m_context)))
        return false;
    if (!input->data() || input->size() <= 0)
        return false;
    if (!m_packet.set(input))
        return false;
    const int sent = avcodec_send_packet(m_context, m_packet.get());
    m_packet.clear();
    if (sent != 0 || avcodec_receive_frame(m_context, m_picture) != 0)
        return false;
    IfFrame* frame = QVideoDecoderLibAV::pictureFrame(m_picture);
    bool converted = false;
    if (frame) {
        frame->addRef();
        IfFrameRaw* raw = frame->raw();
        for (int i = 0; i < 3; ++i)
            raw->setOffset(i, int(m_picture->data[i] - frame->data()));
    } else if (convert(&frame)) {
        converted = true;
    } else {
        av_frame_unref(m_picture);
        return false;
    }
    IfFrameMeta* out = frame->meta();
    out->copy(meta);
    out->setCodec(IfFrame::RawVideo);
    // A JPEG's own colours (BT.601, full range), or the conversion's.
    if (converted)
        QPictureConversion::describe(m_picture, out);
    else
        QPictureColour::describe(m_picture, out);
    const int cx = converted ? m_cx : m_picture->width;
    const int cy = converted ? m_cy : m_picture->height;
    if (cx > 0 && cy > 0) {
        out->setCx(cx);
        out->setCy(cy);
    } else if (converted) {
        out->setCx(m_picture->width);
        out->setCy(m_picture->height);
    }
    if (m_picture->pts != AV_NOPTS_VALUE)
        out->setTime(m_picture->pts);
    out->setFrameType(IfFrameMeta::KeyFrame);
    av_frame_unref(m_picture);
    *output = frame;
    return true;
}

bool QVideoDecoderMjpeg::flush(IfFrame** output)
{
    if (output)
        *output = nullptr;
    return false;
}
