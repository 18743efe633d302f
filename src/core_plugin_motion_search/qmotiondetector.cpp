#include "qmotiondetector.h"

#include "interfaces/ifframe.h"

#include <algorithm>
#include <cstdlib>

QMotionDetector::QMotionDetector(IfFrameAllocator* allocator)
    : m_allocator(allocator)
{
}

QMotionDetector::~QMotionDetector() = default;

qint64 QMotionDetector::referenceTime() const
{
    return m_reference ? m_reference->meta()->time() : 0;
}

bool QMotionDetector::process(IfFrame* frame)
{
    if (!frame || !frame->meta() || frame->meta()->codec() != IfFrameMeta::RawVideo)
        return false;
    const qint64 time = frame->meta()->time();
    // The source jumped back: start over from this picture.
    if (m_reference && time < m_reference->meta()->time())
        m_reference.reset();
    if (!m_reference || isDue(m_reference->meta()->time(), time))
        return compute(frame);
    return false;
}

bool QMotionDetector::compute(IfFrame* frame)
{
    IfFrame* scaled = nullptr;
    if (!m_resizer.scaleFrame(frame, m_allocator, &scaled, Side, Side, false) || !scaled)
        return false;
    QIfPtr<IfFrame> held = QIfPtr<IfFrame>::adopt(scaled);
    // The scaled picture must hold whole planes of the size asked for, or it cannot be compared.
    if (!held->raw() || !held->data() || held->meta()->cx() != Side || held->meta()->cy() != Side)
        return false;
    if (m_reference)
        compare(held.get());
    m_reference = std::move(held);
    return true;
}

void QMotionDetector::compare(IfFrame* current)
{
    m_levels.fill(0);
    IfFrameRaw* now = current->raw();
    IfFrameRaw* old = m_reference->raw();
    const uchar* y1 = current->data() + now->offset(0);
    const uchar* u1 = current->data() + now->offset(1);
    const uchar* v1 = current->data() + now->offset(2);
    const uchar* y0 = m_reference->data() + old->offset(0);
    const uchar* u0 = m_reference->data() + old->offset(1);
    const uchar* v0 = m_reference->data() + old->offset(2);
    for (int r = 0; r < Side; ++r) {
        const uchar* ly1 = y1 + r * now->stride(0);
        const uchar* ly0 = y0 + r * old->stride(0);
        const uchar* lu1 = u1 + (r / 2) * now->stride(1);
        const uchar* lu0 = u0 + (r / 2) * old->stride(1);
        const uchar* lv1 = v1 + (r / 2) * now->stride(2);
        const uchar* lv0 = v0 + (r / 2) * old->stride(2);
        qint32* row = m_levels.data() + (r / 2) * Cells;
        for (int c = 0; c < Side; ++c) {
            const int dY = std::abs(int(ly1[c]) - int(ly0[c]));
            const int d1 = std::abs(int(lu1[c / 2]) - int(lu0[c / 2]));
            const int d2 = std::abs(int(lv1[c / 2]) - int(lv0[c / 2]));
            const int d = dY + d2 / 2 + d1 / 2;
            qint32& level = row[c / 2];
            level = std::min(std::max(level, d), 255);
        }
    }
}
