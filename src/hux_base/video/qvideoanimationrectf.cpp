#include "video/qvideoanimationrectf.h"

#include "qassert.h"
#include "video/qvideoanimationvalue.h"

QVideoAnimationRectF::QVideoAnimationRectF(const qint64* timer)
    : m_timer(timer)
{
}

qint64 QVideoAnimationRectF::now() const
{
    return Q_ASSERTL(m_timer) ? readVideoTicks(m_timer) : m_start;
}

void QVideoAnimationRectF::animate(const QRectF& from, const QRectF& to, qint64 durationTicks)
{
    m_from = from;
    m_to = to;
    m_start = now();
    m_duration = durationTicks;
}

void QVideoAnimationRectF::animateTo(const QRectF& to, qint64 durationTicks)
{
    animate(rect(), to, durationTicks);
}

void QVideoAnimationRectF::clear()
{
    animate(QRectF(), QRectF(), 0);
}

void QVideoAnimationRectF::setRect(const QRectF& r)
{
    animate(r, r, 0);
}

QRectF QVideoAnimationRectF::rect() const
{
    const qint64 elapsed = now() - m_start;
    if (m_duration <= 0 || elapsed >= m_duration)
        return m_to;
    const double k = m_curve.valueForProgress(elapsed <= 0 ? 0.0 : double(elapsed) / double(m_duration));
    auto edge = [k](double a, double b) { return a + (b - a) * k; };
    QRectF r;
    r.setCoords(edge(m_from.left(), m_to.left()), edge(m_from.top(), m_to.top()),
                edge(m_from.right(), m_to.right()), edge(m_from.bottom(), m_to.bottom()));
    return r;
}
