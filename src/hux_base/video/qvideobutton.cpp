#include "video/qvideobutton.h"

#include "qassert.h"
#include "interfaces/videorendererglinterface.h"

#include <QtCore/QMutexLocker>
#include <QtGui/QCursor>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QToolTip>

QVideoButton::QVideoButton() = default;

QVideoButton::QVideoButton(QVideoButtonObserver* observer, int type, const QSize& size, const qint64* timer,
                           VideoRendererGlInterface* renderer)
{
    init(observer, type, size, timer, renderer);
}

QVideoButton::~QVideoButton() = default;

void QVideoButton::init(QVideoButtonObserver* observer, int type, const QSize& size, const qint64* timer,
                        VideoRendererGlInterface* renderer)
{
    Q_ASSERTL(timer);
    Q_ASSERTL(renderer);
    QMutexLocker lock(&m_mutex);
    m_type = type;
    m_size = size;
    m_timer = timer;
    m_geometry.setTimer(timer);
    m_geometry.setRect(QRectF(QRect(m_pos, m_size)));
    m_opacity.setTimer(timer);
    m_opacity.setSpeed(0.02);
    m_opacity.setValue(0);
    m_renderer = renderer;
    m_texture.reset(renderer ? renderer->createTextureRGB(size.width(), size.height()) : nullptr);
    m_observer = observer;
}

QRect QVideoButton::rect() const
{
    QMutexLocker lock(&m_mutex);
    return QRect(m_pos, m_size);
}

QRectF QVideoButton::drawnRect() const
{
    QMutexLocker lock(&m_mutex);
    return m_geometry.rect();
}

double QVideoButton::opacity() const
{
    QMutexLocker lock(&m_mutex);
    return m_opacity.value();
}

bool QVideoButton::isAnimating() const
{
    QMutexLocker lock(&m_mutex);
    return m_timer && (m_opacity.value() != m_opacity.target() || m_geometry.rect() != m_geometry.target());
}

bool QVideoButton::takesEventType(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return true;
    default:
        return false;
    }
}

bool QVideoButton::event(QEvent* event)
{
    if (!event || !takesEventType(event->type()))
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (!m_visible || mouse->button() != Qt::LeftButton || !rect().contains(mouse->pos()))
            return false;
        setPressed(true);
        return true;
    case QEvent::MouseButtonRelease: {
        if (!m_visible)
            return false;
        const bool inside = rect().contains(mouse->pos());
        if (!m_pressed)
            return false;
        m_pressed = false;
        updateTargets();
        if (m_observer)
            m_observer->buttonReleased(this);
        // A release outside still ends the press, but the tile below gets it.
        return inside;
    }
    case QEvent::MouseButtonDblClick:
        return m_visible && rect().contains(mouse->pos());
    case QEvent::MouseMove: {
        if (!m_visible)
            return false;
        const bool inside = rect().contains(mouse->pos());
        setHovered(inside);
        return inside;
    }
    default:
        return false;
    }
}

void QVideoButton::setHovered(bool hovered)
{
    const bool value = hovered && m_visible;
    if (value == m_hovered)
        return;
    m_hovered = value;
    if (!toolTip.isEmpty()) {
        if (value)
            QToolTip::showText(QCursor::pos(), toolTip);
        else
            QToolTip::hideText();
    }
    updateTargets();
}

void QVideoButton::setPressed(bool pressed)
{
    const bool value = pressed && m_visible;
    if (value == m_pressed)
        return;
    m_pressed = value;
    updateTargets();
    if (!m_observer)
        return;
    if (value)
        m_observer->buttonPressed(this);
    else
        m_observer->buttonReleased(this);
}

void QVideoButton::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    if (!visible) {
        setHovered(false);
        if (m_pressed) {
            m_pressed = false;
            updateTargets();
            if (m_observer)
                m_observer->buttonReleased(this);
        }
    }
    updateTargets();
}

void QVideoButton::setPosition(const QPoint& pos)
{
    QMutexLocker lock(&m_mutex);
    m_pos = pos;
    m_geometry.setRect(QRectF(QRect(m_pos, m_size)));
}

void QVideoButton::setGeometry(const QPoint& pos, const QSize& size)
{
    QMutexLocker lock(&m_mutex);
    m_pos = pos;
    m_size = size;
    m_geometry.setRect(QRectF(QRect(m_pos, m_size)));
}

void QVideoButton::setOpacities(double pressed, double hovered, double normal)
{
    QMutexLocker lock(&m_mutex);
    m_opacityPressed = pressed;
    m_opacityHovered = hovered;
    m_opacityNormal = normal;
}

void QVideoButton::updateTargets()
{
    QMutexLocker lock(&m_mutex);
    double opacity = 0;
    int grow = 0;
    if (m_visible) {
        opacity = m_pressed ? m_opacityPressed : m_hovered ? m_opacityHovered : m_opacityNormal;
        grow = m_pressed ? m_growPressed : m_hovered ? m_growHovered : m_growNormal;
    }
    // Without a timer (not yet initialised) the animations would read nothing: they wait for init.
    if (!m_timer)
        return;
    m_opacity.animateTo(opacity);
    m_geometry.animateTo(QRectF(QRect(m_pos, m_size).adjusted(-grow, -grow, grow, grow)), 5);
}

void QVideoButton::render()
{
    if (!Q_ASSERTL(m_texture))
        return;
    QRectF r;
    double opacity = 0;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_timer)
            return;
        r = m_geometry.rect();
        opacity = m_opacity.value();
    }
    if (opacity != 0 && !r.isEmpty())
        m_texture->draw(r, opacity);
}

void QVideoButton::releaseTexture()
{
    QMutexLocker lock(&m_mutex);
    m_texture.reset();
}
