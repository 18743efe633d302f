#include "video/layers/qvideolayergrideditor.h"

#include "qassert.h"
#include "layouts/qgridlayoutsettings.h"
#include "video/qvideodisplaygridlayout.h"
#include "interfaces/videorendererglinterface.h"

#include <QtCore/QMutexLocker>
#include <QtGui/QColor>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QWidget>

QVideoLayerGridEditor::QVideoLayerGridEditor(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display)
    : m_app(app)
    , m_widget(widget)
    , m_renderer(display ? display->glRenderer() : nullptr)
    , m_display(display)
{
    Q_ASSERTL(m_display);
}

QGridLayoutSettings* QVideoLayerGridEditor::settings() const
{
    auto* adapter = m_display ? dynamic_cast<QVideoDisplayGridLayout*>(m_display->displayLayout()) : nullptr;
    return adapter ? adapter->settings() : nullptr;
}

bool QVideoLayerGridEditor::isEnabled() const
{
    QGridLayoutSettings* layout = settings();
    return layout && m_display->isAdminMode() && m_display->gridSize() != QSize(1, 1) &&
           !layout->id().contains(QLatin1String("allCameras"));
}

QSize QVideoLayerGridEditor::displaySize() const
{
    // The view gives the display its widget's size.
    return m_widget ? m_widget->size() : QSize();
}

QVideoLayerGridEditor::Mode QVideoLayerGridEditor::hitTest(const QRect& r, const QPoint& pos)
{
    if (QRect(r.bottomRight() - QPoint(2, 2), QSize(10, 10)).contains(pos))
        return Corner;
    if (QRect(r.topRight() - QPoint(2, 0), QSize(5, r.height())).contains(pos))
        return RightEdge;
    if (QRect(r.bottomLeft() - QPoint(0, 2), QSize(r.width(), 5)).contains(pos))
        return BottomEdge;
    return Idle;
}

QRect QVideoLayerGridEditor::resized(const QRect& r, Mode mode, const QPoint& pos, const QSize& display,
                                     const QSize& grid)
{
    QRect out = r;
    // The edge snaps to the nearest cell boundary; a display without size moves nothing.
    if ((mode == RightEdge || mode == Corner) && display.width() > 0)
        out.setRight(int(double(grid.width()) * pos.x() / display.width() + 0.5) - 1);
    if ((mode == BottomEdge || mode == Corner) && display.height() > 0)
        out.setBottom(int(double(grid.height()) * pos.y() / display.height() + 0.5) - 1);
    return out;
}

void QVideoLayerGridEditor::setHandleCursor(Mode mode)
{
    if (!m_widget)
        return;
    switch (mode) {
    case Corner:
        m_widget->setCursor(Qt::SizeFDiagCursor);
        break;
    case RightEdge:
        m_widget->setCursor(Qt::SizeHorCursor);
        break;
    case BottomEdge:
        m_widget->setCursor(Qt::SizeVerCursor);
        break;
    case Idle:
        m_widget->unsetCursor();
        break;
    }
}

void QVideoLayerGridEditor::abandon()
{
    // The edit is the GUI thread's own; the highlight the video thread draws goes under the mutex,
    // a late display's once it is back.
    m_mode = Idle;
    m_rect = QRect();
    m_area = -1;
    setHandleCursor(Idle);
    m_display->whenLocked(this, [this] {
        m_highlightChanged = m_highlightChanged || !m_highlight.target().isNull();
        m_highlight.clear();
    });
}

bool QVideoLayerGridEditor::handleEvent(QEvent* event)
{
    if (!eventIsOneOf(event,
            { QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseButtonRelease, QEvent::Leave }))
        return false;
    // An edit ends also over a late display; a press or a move needs its mutex (the highlight).
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        if (m_mode == Idle)
            return false;
        const int area = m_area;
        const QRect rect = m_rect;
        abandon();
        // The layout emits its grid change, and the display rebuilds its areas.
        if (QGridLayoutSettings* layout = settings())
            layout->setRect(area, rect);
        return true;
    }
    case QEvent::Leave:
        if (m_mode != Idle)
            abandon();
        return true;
    default:
        break;
    }
    VideoDisplayLocker lock(m_display);
    if (!lock)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        if (!isEnabled())
            return false;
        const QPoint pos = static_cast<QMouseEvent*>(event)->pos();
        for (int i = 0; i < m_display->areaCount(); ++i) {
            const Mode mode = hitTest(m_display->areaRect(i), pos);
            if (mode == Idle)
                continue;
            m_mode = mode;
            setHandleCursor(mode);
            m_rect = m_display->areaGridRect(i);
            m_area = i;
            m_highlight.setRect(m_display->mapFromGrid(m_rect));
            m_highlightChanged = true;
            return true;
        }
        return false;
    }
    case QEvent::MouseMove: {
        const QPoint pos = static_cast<QMouseEvent*>(event)->pos();
        if (m_mode == Idle) {
            if (!isEnabled() || m_display->areaCount() == 0)
                return false;
            for (int i = 0; i < m_display->areaCount(); ++i) {
                const Mode mode = hitTest(m_display->areaRect(i), pos);
                if (mode == Idle) {
                    setHandleCursor(Idle);
                    continue;
                }
                setHandleCursor(mode);
                return true;
            }
            return false;
        }
        const QRect r = resized(m_rect, m_mode, pos, displaySize(), m_display->gridSize());
        if (!r.isValid() || r == m_rect)
            return true;
        QGridLayoutSettings* layout = settings();
        if (layout && layout->checkRect(m_area, r)) {
            m_rect = r;
            m_highlight.animateTo(m_display->mapFromGrid(r), 10);
        }
        return true;
    }
    default:
        return false;
    }
}

void QVideoLayerGridEditor::start(IfTaskScheduler*)
{
    m_highlight.setTimer(m_display->timer());
    m_highlight.setEasingCurve(QEasingCurve::OutCirc);
}

bool QVideoLayerGridEditor::wantsRedraw()
{
    return m_highlightChanged || m_highlight.rect() != m_highlight.target();
}

void QVideoLayerGridEditor::render()
{
    m_highlightChanged = false;
    const QRectF r = m_highlight.rect();
    if (r.isNull() || !m_renderer)
        return;
    m_renderer->fillRect(r, QColor(0, 255, 0, 32));
    const QColor frame(0, 255, 0, 128);
    m_renderer->drawRect(r, frame);
    m_renderer->drawRect(r.adjusted(1, 1, -1, -1), frame);
    m_renderer->drawRect(r.adjusted(-1, -1, 1, 1), frame);
}

QVideoLayerGridEditor::Mode QVideoLayerGridEditor::mode() const
{
    return m_mode;
}

int QVideoLayerGridEditor::area() const
{
    return m_area;
}

QRect QVideoLayerGridEditor::gridRect() const
{
    return m_rect;
}

QRectF QVideoLayerGridEditor::highlight() const
{
    VideoDisplayLocker lock(m_display);
    return lock ? m_highlight.rect() : QRectF();
}
