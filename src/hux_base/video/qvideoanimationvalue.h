#pragma once

#include <QtCore/QEasingCurve>
#include <QtCore/QtGlobal>

// The display's tick counter as read off the display's own thread: the GUI thread's layers and
// animations read it while the display's thread moves it on (QVideoDisplayClock stores it the
// same way). Nothing else is published through it, so the read is relaxed.
inline qint64 readVideoTicks(const qint64* timer) { return __atomic_load_n(timer, __ATOMIC_RELAXED); }

// A number animated in display ticks: its value is computed from the display's tick counter when it
// is read, so it needs no timer of its own. The counter must be set before the first animation.
class QVideoAnimationValue
{
public:
    explicit QVideoAnimationValue(const qint64* timer = nullptr);

    void setTimer(const qint64* timer) { m_timer = timer; }
    void setEasingCurve(const QEasingCurve& curve) { m_curve = curve; }
    // Value units per tick, at least 0.0001; the running animation keeps its start tick and reaches
    // its target at the new speed from the current value.
    void setSpeed(double unitsPerTick);
    void animate(double from, double to);
    void animateTo(double to);
    void setValue(double v);
    double value() const;

    double speed() const { return m_speed; }
    // Where the running (or finished) animation ends.
    double target() const { return m_to; }
    qint64 duration() const { return m_duration; }

private:
    qint64 now() const;

    const qint64* m_timer;
    double m_from = 0;
    double m_to = 0;
    double m_speed = 0.05;
    qint64 m_start = 0;
    qint64 m_duration = 0;
    QEasingCurve m_curve { QEasingCurve::Linear };
};
