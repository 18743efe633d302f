#include "qvideodecoderlibav.h"

#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "qpicturecolour.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>

#include <climits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/cpu.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>

namespace {

qint64 alignUp(qint64 value, qint64 align) { return (value + align - 1) / align * align; }

void releaseFrame(void* opaque, uint8_t* /*data*/) { static_cast<IfFrame*>(opaque)->release(); }

// What libavcodec needs of a picture buffer on this CPU: the padded size it may write, the alignment
// of every plane start and of every stride.
struct BufferNeeds
{
    int width = 0;
    int height = 0;
    int align = 16;
    int strideAlign[3] = { 16, 16, 16 };
};

BufferNeeds bufferNeeds(AVCodecContext* context, const AVFrame* picture)
{
    BufferNeeds needs;
    needs.width = picture->width;
    needs.height = picture->height;
    int linesizeAlign[AV_NUM_DATA_POINTERS] = {};
    avcodec_align_dimensions2(context, &needs.width, &needs.height, linesizeAlign);
    needs.align = std::max<int>(16, int(av_cpu_max_align()));
    for (int i = 0; i < 3; ++i)
        needs.strideAlign[i] = std::max(needs.align, linesizeAlign[i]);
    return needs;
}

// Whether a frame's plane table leaves libavcodec the room and alignment it needs.
bool layoutFits(IfFrame* frame, const BufferNeeds& needs)
{
    IfFrameRaw* raw = frame->raw();
    if (!raw)
        return false;
    const quintptr base = quintptr(frame->data());
    for (int i = 0; i < 3; ++i) {
        const int stride = raw->stride(i);
        const qint64 offset = raw->offset(i);
        const qint64 end = i < 2 ? raw->offset(i + 1) : frame->size();
        const qint64 w = i ? (needs.width + 1) >> 1 : needs.width;
        const qint64 h = i ? (needs.height + 1) >> 1 : needs.height;
        if (stride <= 0 || stride % needs.strideAlign[i] || (base + quintptr(offset)) % quintptr(needs.align))
            return false;
        if (stride < w || offset + (h - 1) * stride + w > end)
            return false;
    }
    return true;
}

// A stride that is a multiple of 2 KiB puts the rows of a column into the same few cache sets, which
// slows the decoders' vertical filters; one more alignment step spreads them.
qint64 spreadStride(qint64 stride, qint64 align) { return stride % 2048 == 0 ? stride + align : stride; }

// A 4:2:0 picture from the same pools with every plane start and stride aligned as libavcodec needs
// and a border of at least Border pixels around each plane.
bool allocateAligned(IfFrameAllocator* allocator, const BufferNeeds& needs, int cx, int cy, IfFrame** out)
{
    const int border = QVideoDecoderLibAV::Border;
    const qint64 align = needs.align;
    const qint64 left = alignUp(border, align);
    const qint64 wC = (needs.width + 1) >> 1;
    const qint64 hC = (needs.height + 1) >> 1;
    const qint64 sY = spreadStride(alignUp(left + needs.width + border, needs.strideAlign[0]), needs.strideAlign[0]);
    const qint64 alignC = std::max(needs.strideAlign[1], needs.strideAlign[2]);
    const qint64 sC = spreadStride(alignUp(left + wC + border, alignC), alignC);
    const qint64 zY = (needs.height + 2 * border) * sY;
    const qint64 zC = (hC + 2 * border) * sC;
    const qint64 total = zY + 2 * zC + align;
    if (total > INT_MAX - IfFrame::Padding)
        return false;
    IfFrame* frame = nullptr;
    if (!allocator->allocate(int(total), &frame))
        return false;
    IfFrameRaw* raw = frame->raw();
    IfFrameMeta* meta = frame->meta();
    if (!raw || !meta || !frame->data()) {
        frame->release();
        return false;
    }
    // The pools align their buffers already; this only guards an allocator that does not.
    const qint64 pad = qint64((align - qint64(quintptr(frame->data()) % quintptr(align))) % align);
    meta->setCodec(IfFrame::RawVideo);
    meta->setCx(cx);
    meta->setCy(cy);
    raw->setStride(0, int(sY));
    raw->setStride(1, int(sC));
    raw->setStride(2, int(sC));
    raw->setOffset(0, int(pad + border * sY + left));
    raw->setOffset(1, int(pad + zY + border * sC + left));
    raw->setOffset(2, int(pad + zY + zC + border * sC + left));
    *out = frame;
    return true;
}

} // namespace

QVideoDecoderLibAV::QVideoDecoderLibAV(int codec, IfFrameAllocator* allocator, int options)
    : m_allocator(allocator)
    , m_options(options)
    , m_codec(codec)
{
}

QVideoDecoderLibAV::~QVideoDecoderLibAV()
{
    close();
    dropWaiting();
}

bool QVideoDecoderLibAV::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfMediaObject, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

int QVideoDecoderLibAV::codecId(int codec)
{
    switch (codec) {
    case IfFrame::VideoMPEG4:
        return AV_CODEC_ID_MPEG4;
    case IfFrame::VideoMjpeg:
        return AV_CODEC_ID_MJPEG;
    case IfFrame::VideoH263:
        return AV_CODEC_ID_H263P;
    case IfFrame::VideoH264:
        return AV_CODEC_ID_H264;
    case IfFrame::VideoH265:
        return AV_CODEC_ID_HEVC;
    default:
        return AV_CODEC_ID_NONE;
    }
}

void QVideoDecoderLibAV::setPictureSize(AVCodecContext* context, int cx, int cy)
{
    if (av_image_check_size(unsigned(std::max(cx, 0)), unsigned(std::max(cy, 0)), 0, nullptr) < 0)
        cx = cy = 0;
    context->coded_width = cx;
    context->coded_height = cy;
    context->width = AV_CEIL_RSHIFT(cx, context->lowres);
    context->height = AV_CEIL_RSHIFT(cy, context->lowres);
}

int QVideoDecoderLibAV::getBuffer(AVCodecContext* context, AVFrame* picture, int flags)
{
    if (context->pix_fmt != AV_PIX_FMT_YUV420P && context->pix_fmt != AV_PIX_FMT_YUVJ420P)
        return avcodec_default_get_buffer2(context, picture, flags);
    auto* allocator = static_cast<IfFrameAllocator*>(context->opaque);
    if (!allocator || picture->width < 1 || picture->height < 1)
        return -1;
    const BufferNeeds needs = bufferNeeds(context, picture);
    IfFrame* frame = nullptr;
    if (!allocator->allocateVideo(&frame, picture->width, picture->height, Border))
        return -1;
    if (!layoutFits(frame, needs)) {
        // The pools' own layout does not give this CPU's alignment: same pools, aligned planes.
        frame->release();
        frame = nullptr;
        if (!allocateAligned(allocator, needs, picture->width, picture->height, &frame))
            return -1;
    }
    IfFrameRaw* raw = frame->raw();
    for (int i = 0; i < 3; ++i) {
        picture->data[i] = frame->data() + raw->offset(i);
        picture->linesize[i] = raw->stride(i);
    }
    picture->extended_data = picture->data;
    picture->opaque = frame;
    picture->buf[0] = av_buffer_create(frame->data(), frame->size(), releaseFrame, frame, 0);
    if (!picture->buf[0]) {
        frame->release();
        for (int i = 0; i < 3; ++i)
            picture->data[i] = nullptr;
        picture->opaque = nullptr;
        return AVERROR(ENOMEM);
    }
    return 0;
}

IfFrame* QVideoDecoderLibAV::pictureFrame(const AVFrame* picture)
{
    // Pictures in FFmpeg's own buffers may carry an opaque pointer of their own: trust only ours.
    if (!picture || !picture->opaque || !picture->buf[0]
        || av_buffer_get_opaque(picture->buf[0]) != picture->opaque)
        return nullptr;
    return static_cast<IfFrame*>(picture->opaque);
}

bool QVideoDecoderLibAV::open(int cx, int cy)
{
    m_decoder = avcodec_find_decoder(AVCodecID(codecId(m_codec)));
    if (!m_decoder)
        return false;
    m_picture = av_frame_alloc();
    m_context = avcodec_alloc_context3(m_decoder);
    if (!m_picture || !m_context) {
        close();
        return false;
    }
    setPictureSize(m_context, cx, cy);
    m_cx = cx;
    m_cy = cy;
    m_context->pix_fmt = AV_PIX_FMT_YUV420P;
    if (m_options & Multithreaded) {
        m_context->thread_count = 4;
        m_context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    } else {
        m_context->thread_count = 1;
        m_context->thread_type = 0;
    }
    if (m_options & LowDelay)
        m_context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    if (m_decoder->capabilities & AV_CODEC_CAP_DR1) {
        m_context->get_buffer2 = getBuffer;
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
    m_lastResult = 0;
    m_open = true;
    return true;
}

void QVideoDecoderLibAV::close()
{
    avcodec_free_context(&m_context);
    av_frame_free(&m_picture);
    m_open = false;
}

void QVideoDecoderLibAV::dropWaiting()
{
    for (IfFrame* frame : qAsConst(m_waiting))
        frame->release();
    m_waiting.clear();
}

bool QVideoDecoderLibAV::process(IfFrame* input, IfFrame** output)
{
    if (!input || !output)
        return false;
    *output = nullptr;
    IfFrameMeta* meta = input->meta();
    if (!meta)
        return false;
    if (!m_open && !open(meta->cx(), meta->cy()))
        return false;
    dropWaiting();
    // The size the frames declare is the context's only at its opening: set on an open context, the
    // decoder allocated its pictures at it and decoded the stream's own size into them. The stream
    // says its size itself.
    m_lastResult = m_packet.set(input) ? avcodec_send_packet(m_context, m_packet.get()) : AVERROR_INVALIDDATA;
    m_packet.clear();
    if (m_lastResult != 0)
        return false;
    m_lastResult = avcodec_receive_frame(m_context, m_picture);
    if (m_lastResult == 0) {
        const bool ok = this->output(input, output);
        av_frame_unref(m_picture);
        return ok;
    }
    if (m_lastResult == AVERROR(EAGAIN))
        m_lastResult = 0;
    return false;
}

bool QVideoDecoderLibAV::output(IfFrame* input, IfFrame** output)
{
    IfFrame* frame = pictureFrame(m_picture);
    const bool decoded = frame;
    if (frame) {
        // Cropping moves the plane starts inside the buffer.
        IfFrameRaw* raw = frame->raw();
        for (int i = 0; i < 3; ++i)
            raw->setOffset(i, int(m_picture->data[i] - frame->data()));
        frame->addRef();
    } else {
        // A 4:2:0 picture outside the allocator's frames is none of ours: its buffer was refused.
        const int format = m_picture->format;
        if (format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P)
            return false;
        if (!QPictureConversion::converts(format))
            return unshown(format, output);
        if (!m_conversion.convert(m_picture, m_allocator, m_picture->width, m_picture->height, &frame))
            return false;
    }
    IfFrameMeta* meta = frame->meta();
    if (input && input->meta())
        meta->copy(input->meta());
    meta->setCodec(IfFrame::RawVideo);
    if (decoded)
        QPictureColour::describe(m_picture, meta);
    else
        QPictureConversion::describe(m_picture, meta);
    if (m_picture->width > 0)
        meta->setCx(m_picture->width);
    if (m_picture->height > 0)
        meta->setCy(m_picture->height);
    if (m_picture->pts != AV_NOPTS_VALUE)
        meta->setTime(m_picture->pts);
    meta->setFrameType(IfFrameMeta::KeyFrame);
    *output = frame;
    return true;
}

bool QVideoDecoderLibAV::unshown(int format, IfFrame** output)
{
    const char* name = av_get_pix_fmt_name(AVPixelFormat(format));
    const QString text = QCoreApplication::translate("QVideoDecoderLibAV", "The picture format %1 cannot be shown")
                             .arg(name ? QString::fromLatin1(name) : QString::number(format));
    // Once for each format of the stream; the views say it with every picture.
    if (format != m_unshownFormat) {
        m_unshownFormat = format;
        const QString codec = QLatin1String(avcodec_get_name(AVCodecID(codecId(m_codec))));
        qWarning().noquote() << QStringLiteral("%1 decoder: %2").arg(codec, text);
    }
    IfFrame* frame = nullptr;
    if (!m_allocator || !m_allocator->allocateText(&frame, text) || !frame)
        return false;
    *output = frame;
    return true;
}

bool QVideoDecoderLibAV::flush(IfFrame** output)
{
    if (!output)
        return false;
    *output = nullptr;
    if (m_open) {
        if (avcodec_send_packet(m_context, nullptr) == 0) {
            int result = 0;
            while ((result = avcodec_receive_frame(m_context, m_picture)) == 0) {
                IfFrame* frame = nullptr;
                if (this->output(nullptr, &frame))
                    m_waiting.append(frame);
                av_frame_unref(m_picture);
            }
            m_lastResult = result == AVERROR_EOF ? 0 : result;
        }
        avcodec_flush_buffers(m_context);
    }
    if (m_waiting.isEmpty())
        return false;
    *output = m_waiting.takeFirst();
    return true;
}

void QVideoDecoderLibAV::reset()
{
    close();
    m_cx = 0;
    m_cy = 0;
    m_lastResult = 0;
    dropWaiting();
}

QVideoDecoderMPEG4::QVideoDecoderMPEG4(IfFrameAllocator* allocator)
    : QVideoDecoderLibAV(IfFrame::VideoMPEG4, allocator, 0)
{
}

QVideoDecoderH264::QVideoDecoderH264(IfFrameAllocator* allocator, int options)
    : QVideoDecoderLibAV(IfFrame::VideoH264, allocator, options)
{
}

QVideoDecoderH265::QVideoDecoderH265(IfFrameAllocator* allocator, int options)
    : QVideoDecoderLibAV(IfFrame::VideoH265, allocator, options)
{
}
