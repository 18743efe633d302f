#include "qframemask.h"

#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "qassert.h"
#include "qframeutils.h"
#include "qmediaframeallocator.h"

QFrameMask::QFrameMask(IfFrameAllocator* allocator)
    : m_allocator(allocator)
{
}

bool QFrameMask::setMask(const QByteArray& mask)
{
    if (!mask.isEmpty() && mask.size() != Blocks * Blocks)
        return false;
    m_mask = mask;
    return true;
}

bool QFrameMask::apply(IfFrame* input, IfFrame** output, bool keepColour)
{
    if (!input || !output)
        return false;
    if (!Q_ASSERTL(*output == 0))
        return false;
    const bool raw = input->meta() && input->raw() && input->data()
        && input->meta()->codec() == IfFrame::RawVideo && input->meta()->cx() > 0 && input->meta()->cy() > 0;
    if (m_mask.isEmpty() || !raw) {
        input->addRef();
        *output = input;
        return true;
    }
    const int cx = input->meta()->cx();
    const int cy = input->meta()->cy();
    IfFrame* frame = nullptr;
    if (!m_allocator || !m_allocator->allocateVideo(&frame, cx, cy, 0) || !frame)
        return false;
    frame->meta()->copy(input->meta());
    frame->meta()->setCodec(IfFrame::RawVideo);
    frame->meta()->setCx(cx);
    frame->meta()->setCy(cy);
    bool ok = true;
    for (int plane = 0; plane < 3 && ok; ++plane) {
        m_plane.width = QMediaFrameAllocator::planeSide(plane, cx);
        m_plane.height = QMediaFrameAllocator::planeSide(plane, cy);
        m_plane.src = input->data() + input->raw()->offset(plane);
        m_plane.srcStride = input->raw()->stride(plane);
        m_plane.dst = frame->data() + frame->raw()->offset(plane);
        m_plane.dstStride = frame->raw()->stride(plane);
        m_plane.fill = plane ? 127 : 0;
        if (plane && !keepColour)
            ok = QFrameUtils::fillPlane(m_plane.dst, m_plane.dstStride, m_plane.width, m_plane.height, 127);
        else
            ok = processPlane();
    }
    if (!ok) {
        frame->release();
        return false;
    }
    *output = frame;
    return true;
}

bool QFrameMask::processPlane()
{
    const Plane& p = m_plane;
    const char* mask = m_mask.constData();
    for (int r = 0; r < Blocks; ++r) {
        const int y0 = r * p.height / Blocks;
        const int y1 = (r + 1) * p.height / Blocks;
        int c = 0;
        while (c < Blocks) {
            int i = c + 1;
            while (i < Blocks && mask[r * Blocks + i] == mask[r * Blocks + c])
                ++i;
            const int x0 = c * p.width / Blocks;
            const int x1 = i * p.width / Blocks;
            if (x1 > x0 && y1 > y0) {
                uchar* dst = p.dst + qint64(y0) * p.dstStride + x0;
                const bool ok = mask[r * Blocks + c]
                    ? QFrameUtils::fillPlane(dst, p.dstStride, x1 - x0, y1 - y0, p.fill)
                    : QFrameUtils::copyPlane(dst, p.dstStride, p.src + qint64(y0) * p.srcStride + x0,
                        p.srcStride, x1 - x0, y1 - y0);
                if (!ok)
                    return false;
            }
            c = i;
        }
    }
    return true;
}
