#include "video/qvideoanimationvalue.h"

#include "qassert.h"

#include <cmath>

QVideoAnimationValue::QVideoAnimationValue(const qint64* timer)
    : m_timer(timer)
{
}

qint64 QVideoAnimationValue::now() const
{
    // Without a counter every animation stands at its start (the owner is told by the assertion).
    return Q_ASSERTL(m_timer) ? readVideoTicks(m_timer) : m_start;
}

void QVideoAnimationValue::setSpeed(double unitsPerTick)
{
    m_speed = unitsPerTick > 0.0001 ? unitsPerTick : 0.0001;
    m_from = value();
    m_duration = qint64(std::fabs(m_to - m_from) / m_speed + 0.5);
}

void QVideoAnimationValue::animate(double from, double to)
{
    m_from = from;
    m_to = to;
    m_start = now();
    m_duration = qint64(std::fabs(to - from) / m_speed + 0.5);
}

void QVideoAnimationValue::animateTo(double to)
{
    animate(value(), to);
}

void QVideoAnimationValue::setValue(double v)
{
    animate(v, v);
}

double QVideoAnimationValue::value() const
{
    const qint64 elapsed = now() - m_start;
    if (m_duration <= 0 || elapsed >= m_duration)
        return m_to;
    const double progress = elapsed <= 0 ? 0.0 : double(elapsed) / double(m_duration);
    return m_from + (m_to - m_from) * m_curve.valueForProgress(progress);
}
