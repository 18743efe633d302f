#include "qlibavpacket.h"

#include "interfaces/ifframe.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

void releaseFrame(void* opaque, uint8_t*) { static_cast<IfFrame*>(opaque)->release(); }

} // namespace

static_assert(IfFrame::Padding >= AV_INPUT_BUFFER_PADDING_SIZE, "frame padding too small for FFmpeg");

QLibAVPacket::QLibAVPacket()
    : m_packet(av_packet_alloc())
{
}

QLibAVPacket::~QLibAVPacket() { av_packet_free(&m_packet); }

void QLibAVPacket::clear()
{
    if (m_packet)
        av_packet_unref(m_packet);
}

bool QLibAVPacket::set(IfFrame* frame)
{
    clear();
    if (!m_packet || !frame || !frame->data() || frame->size() <= 0)
        return false;
    const int size = frame->size();
    m_packet->data = frame->data();
    m_packet->size = size;
    // Frames keep zeroes behind their data; only a buffer with room for them can be lent to FFmpeg.
    if (frame->capacity() >= size + AV_INPUT_BUFFER_PADDING_SIZE) {
        frame->addRef();
        m_packet->buf = av_buffer_create(frame->data(), size_t(size), releaseFrame, frame, AV_BUFFER_FLAG_READONLY);
        if (!m_packet->buf)
            frame->release();
    }
    if (IfFrameMeta* meta = frame->meta()) {
        if (meta->frameType() == IfFrameMeta::KeyFrame)
            m_packet->flags |= AV_PKT_FLAG_KEY;
        m_packet->pts = meta->time();
    }
    return true;
}
