#pragma once

#include <QtCore/QEasingCurve>
#include <QtCore/QRectF>
#include <QtCore/QtGlobal>

// A rectangle animated in display ticks over a given number of ticks; each edge moves on its own.
class QVideoAnimationRectF
{
public:
    explicit QVideoAnimationRectF(const qint64* timer = nullptr);

    void setTimer(const qint64* timer) { m_timer = timer; }
    void setEasingCurve(const QEasingCurve& curve) { m_curve = curve; }
    void animate(const QRectF& from, const QRectF& to, qint64 durationTicks);
    void animateTo(const QRectF& to, qint64 durationTicks);
    void clear();
    void setRect(const QRectF& r);
    QRectF rect() const;
    // Where the running animation ends.
    QRectF target() const { return m_to; }

private:
    qint64 now() const;

    const qint64* m_timer;
    QRectF m_from;
    QRectF m_to;
    qint64 m_start = 0;
    qint64 m_duration = 0;
    QEasingCurve m_curve { QEasingCurve::Linear };
};
