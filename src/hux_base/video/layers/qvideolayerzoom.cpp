#include "video/layers/qvideolayerzoom.h"

#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "interfaces/ifframe.h"
#include "qassert.h"
#include "video/renderer/qvideoutils.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QMutexLocker>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

const QRect WholePicture(0, 0, 10000, 10000);

bool isPartial(const QRect& zoom)
{
    return !zoom.isEmpty() && zoom != WholePicture;
}

int scaleEdge(int base, int extent, int value)
{
    return extent == 0 ? base : base + int(qint64(value) * extent / 10000);
}

} // namespace

QVideoLayerZoom::QVideoLayerZoom(HuxInterface* app, QWidget*, VideoDisplayInterfaceEx* display)
    : m_app(app)
    , m_utils(std::make_unique<QVideoUtils>(app && app->core() ? app->core()->frameAllocator() : nullptr))
    , m_renderer(display ? display->glRenderer() : nullptr)
    , m_display(display)
    , m_layout(display ? display->displayLayout() : nullptr)
{
    Q_ASSERTL(m_display);
    if (m_app && m_app->input()) {
        if (auto* input = dynamic_cast<QObject*>(m_app->input()))
            connect(input, SIGNAL(contextChanged(InputContext)), this, SLOT(inputContextChanged(InputContext)));
    }
    useLayout(m_layout);
    refreshLinkedZoomRects();
}

QVideoLayerZoom::~QVideoLayerZoom()
{
    dropMinimapFrame();
}

void QVideoLayerZoom::dropMinimapFrame()
{
    if (m_minimapFrame)
        m_minimapFrame->release();
    m_minimapFrame = nullptr;
    m_minimapFrameArea = -1;
}

QColor QVideoLayerZoom::linkColour(int area)
{
    static const Qt::GlobalColor colours[7] = { Qt::darkBlue, Qt::blue,       Qt::green, Qt::yellow,
                                                Qt::darkYellow, Qt::red, Qt::magenta };
    QColor c(colours[((area % 7) + 7) % 7]);
    c.setAlpha(80);
    return c;
}

QPoint QVideoLayerZoom::normalise(const QPoint& p, const QRect& r)
{
    const int w = r.right() - r.left();
    const int h = r.bottom() - r.top();
    return QPoint(w == 0 ? 0 : int(qint64(p.x() - r.left()) * 10000 / w),
                  h == 0 ? 0 : int(qint64(p.y() - r.top()) * 10000 / h));
}

QRect QVideoLayerZoom::normalise(const QRect& rect, const QRect& r)
{
    return QRect(normalise(rect.topLeft(), r), normalise(rect.bottomRight(), r));
}

QRect QVideoLayerZoom::map(const QRect& zoom, const QRect& r)
{
    const int w = r.right() - r.left();
    const int h = r.bottom() - r.top();
    return QRect(QPoint(scaleEdge(r.left(), w, zoom.left()), scaleEdge(r.top(), h, zoom.top())),
                 QPoint(scaleEdge(r.left(), w, zoom.right()), scaleEdge(r.top(), h, zoom.bottom())));
}

QRect QVideoLayerZoom::minimapRect(const QRect& r)
{
    QSize size = r.size().scaled(256, 196, Qt::KeepAspectRatio);
    const QSize most(int(r.width() * 0.3), int(r.height() * 0.3));
    if (size.width() > most.width() || size.height() > most.height())
        size = size.scaled(most, Qt::KeepAspectRatio);
    if (size.width() <= 32 || size.height() < 25)
        return QRect();
    return QRect(r.bottomRight() - QPoint(size.width() + 5, size.height() + 5), size);
}

QRect QVideoLayerZoom::overviewRect(const QRect& r)
{
    QSize size = QSize(4, 1).scaled(int(r.width() * 0.8), int(r.height() * 0.2), Qt::KeepAspectRatio);
    if (size.width() < 440 || size.height() < 110)
        size = QSize(440, 110);
    if (size.height() < r.height() / 3 && size.width() < r.width() - 20)
        return QRect(r.left() + 10, r.bottom() - size.height() - 10, size.width(), size.height());
    return QRect();
}

QRect QVideoLayerZoom::zoomStep(const QRect& zoom, int delta, bool* apply)
{
    // Both steps follow the width, so the rectangle keeps its shape while it shrinks.
    int dx = int(qint64(delta) * zoom.width() * 5 / 10000);
    int dy = dx;
    if (dx == 0)
        dx = dy = delta > 0 ? 1 : -1;
    const QRect z = zoom.adjusted(dx, dy, -dx, -dy);
    if (apply)
        *apply = delta < 0 || (z.width() > 1000 && z.height() > 1000);
    return z;
}

QRectF QVideoLayerZoom::bandRect(const QPoint& p0, const QPoint& pos, const QRect& r)
{
    const QPoint d = pos - p0;
    const QPoint room = r.bottomRight() - p0;
    QSize size = r.size().scaled(QSize(d.x(), d.y()), Qt::KeepAspectRatioByExpanding);
    if (room.x() < size.width() || room.y() < size.height())
        size = size.scaled(QSize(room.x(), room.y()), Qt::KeepAspectRatio);
    size = size.expandedTo(QSize(0, 0));
    return QRectF(QPointF(p0), QSizeF(size));
}

bool QVideoLayerZoom::isZoomContext() const
{
    return m_app && m_app->input() && m_app->input()->context() == InputContextZoom;
}

void QVideoLayerZoom::overrideCursor(Qt::CursorShape shape)
{
    if (QCursor* c = QGuiApplication::overrideCursor()) {
        if (c->shape() == shape)
            return;
        QGuiApplication::changeOverrideCursor(QCursor(shape));
        return;
    }
    QGuiApplication::setOverrideCursor(QCursor(shape));
}

void QVideoLayerZoom::restoreCursor(Qt::CursorShape shape)
{
    if (QCursor* c = QGuiApplication::overrideCursor(); c && c->shape() == shape)
        QGuiApplication::restoreOverrideCursor();
}

bool QVideoLayerZoom::handleEvent(QEvent* event)
{
    Q_ASSERTL(m_display->isGuiThread());
    if (!eventIsOneOf(event,
            { QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseMove, QEvent::Wheel }))
        return false;
    // A late display's zoom takes no input.
    VideoDisplayLocker lock(m_display);
    if (!lock || !isZoomContext())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return press(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
        return release(static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove:
        return move(static_cast<QMouseEvent*>(event));
    case QEvent::Wheel:
        return wheel(static_cast<QWheelEvent*>(event));
    default:
        return false;
    }
}

void QVideoLayerZoom::selectArea(int area)
{
    if (m_display->hasVideoChannel(area) && m_app && m_app->current())
        m_app->current()->setVideoChannel(m_display->areaName(area));
}

void QVideoLayerZoom::hideMinimap()
{
    m_minimapOpacity.animateTo(0);
    m_minimapShown = false;
}

void QVideoLayerZoom::hideOverview()
{
    m_overviewOpacity.animateTo(0);
    restoreCursor(Qt::CrossCursor);
}

void QVideoLayerZoom::showMinimap(int area)
{
    if (!m_minimapShown && m_display->hasVideoChannel(area)) {
        const QRect r = minimapRect(m_display->videoRect(area));
        if (!r.isEmpty()) {
            m_minimapShown = true;
            m_minimapRect = r;
            if (area != m_minimapArea) {
                m_minimapValid = false;
                m_minimapArea = area;
            }
        }
    }
    m_minimapOpacity.animateTo(1);
}

void QVideoLayerZoom::pointFisheye(int area, const QPoint& p, const QRect& q)
{
    if (!m_layout || q.width() == 0 || q.height() == 0)
        return;
    m_layout->setFisheyePan(area, 1.0 - double(p.x() - q.x()) / q.width());
    m_layout->setFisheyeTilt(area, double(p.y() - q.y()) / q.height());
}

QPair<int, int> QVideoLayerZoom::hitLinked(const QPoint& pos) const
{
    const int a = m_display->areaAt(pos);
    if (a < 0)
        return { -1, -1 };
    const QPoint p = normalise(pos, m_display->videoRect(a));
    int best = -1;
    int bestDistance = 0;
    for (const auto& entry : m_linkedZoomRects.value(a)) {
        if (!entry.second.contains(p))
            continue;
        const int distance = (entry.second.center() - p).manhattanLength();
        if (best < 0 || distance < bestDistance) {
            best = entry.first;
            bestDistance = distance;
        }
    }
    return { a, best };
}

bool QVideoLayerZoom::press(QMouseEvent* event)
{
    Q_ASSERTL(m_display->isGuiThread());
    const QPoint pos = event->pos();
    const int a = m_display->areaAt(pos);
    if (a < 0 || !m_layout)
        return false;
    const QRect r = m_display->videoRect(a);
    if (event->button() == Qt::RightButton) {
        m_layout->setZoom(a, QRect());
        return true;
    }
    if (event->button() != Qt::LeftButton)
        return false;
    if (m_display->fisheyeType(a) == 0) {
        if (minimapRect(r).contains(pos) && m_minimapOpacity.value() == 1.0) {
            if (m_layout->isZoom(a)) {
                m_minimapDrag = true;
                showMinimap(a);
                moveMinimap(pos);
            }
            selectArea(a);
            overrideCursor(Qt::ClosedHandCursor);
            return true;
        }
        if (m_layout->isZoom(a)) {
            hideMinimap();
            if (m_display->hasVideoChannel(a)) {
                m_panStart = normalise(pos, r);
                m_panActive = true;
                m_panZoom = m_layout->zoom(a);
                m_activeArea = a;
                selectArea(a);
            }
            overrideCursor(Qt::ClosedHandCursor);
            return true;
        }
        const QPair<int, int> hit = hitLinked(pos);
        if (hit.second >= 0) {
            hideMinimap();
            m_linkArea = hit.first;
            m_linkTarget = hit.second;
            m_linkDrag = true;
            // Not consumed: the layers below still see the press.
            return false;
        }
        hideMinimap();
        if (m_display->hasVideoChannel(a)) {
            m_bandRect.setRect(QRectF(QPointF(pos), QSizeF(1, 1)));
            m_activeArea = a;
            m_bandActive = true;
            selectArea(a);
        }
        return true;
    }
    m_fisheyeArea = a;
    selectArea(a);
    const auto panorama = m_panoramaAreaRects.constFind(a);
    if (panorama != m_panoramaAreaRects.constEnd()) {
        for (int b : panorama->second)
            pointFisheye(b, pos, panorama->first);
    } else if (m_overviewRect.contains(pos)) {
        pointFisheye(a, pos, m_overviewRect);
    } else {
        m_fisheyeDragStart = pos;
        overrideCursor(Qt::ClosedHandCursor);
    }
    return true;
}

bool QVideoLayerZoom::release(QMouseEvent* event)
{
    Q_ASSERTL(m_display->isGuiThread());
    const QPoint pos = event->pos();
    restoreCursor(Qt::ClosedHandCursor);
    if (!m_fisheyeDragStart.isNull()) {
        m_fisheyeDragStart = QPoint();
        return true;
    }
    if (m_bandActive) {
        endBand(pos);
        return true;
    }
    if (m_panActive) {
        movePicture(pos);
        m_panStart = QPoint();
        m_panZoom = QRect();
        m_panActive = false;
        return true;
    }
    if (m_linkDrag) {
        moveLinked(pos);
        m_linkArea = m_linkTarget = -1;
        m_linkDrag = false;
        return true;
    }
    if (m_minimapDrag) {
        moveMinimap(pos);
        m_minimapDrag = false;
        return true;
    }
    return false;
}

bool QVideoLayerZoom::move(QMouseEvent* event)
{
    Q_ASSERTL(m_display->isGuiThread());
    const QPoint pos = event->pos();
    const int a = m_display->areaAt(pos);
    const QRect r = m_display->videoRect(a);
    if (m_display->fisheyeType(a) != 0) {
        m_fisheyeArea = a;
    } else {
        m_fisheyeArea = -1;
        hideOverview();
    }
    if (m_fisheyeArea >= 0 && m_layout) {
        if (m_layout->isFisheyePanoramaView(a)) {
            m_overviewOpacity.animateTo(0);
            if (m_panoramaAreaRects.contains(a))
                overrideCursor(Qt::CrossCursor);
            else
                restoreCursor(Qt::CrossCursor);
            return false;
        }
        if (m_fisheyeDragStart.isNull()) {
            const bool linked = a < m_panoramaLinked.size() && m_panoramaLinked.at(a) != 0;
            const QRect overview = overviewRect(r);
            if (linked || !overview.contains(pos)) {
                hideOverview();
                return false;
            }
            m_overviewRect = overview;
            m_overviewOpacity.animateTo(1);
            overrideCursor(Qt::CrossCursor);
            return true;
        }
        if (r.width() > 0) {
            const double dx = double(pos.x() - m_fisheyeDragStart.x()) / r.width();
            if (std::fabs(dx) > 0.01) {
                m_layout->setFisheyePan(a, std::fmod(m_layout->fisheyePan(a) + dx + 1, 1));
                m_fisheyeDragStart.setX(pos.x());
            }
        }
        if (r.height() > 0) {
            const double dy = double(m_fisheyeDragStart.y() - pos.y()) / r.height();
            if (std::fabs(dy) > 0.01) {
                m_layout->setFisheyeTilt(a, std::clamp(m_layout->fisheyeTilt(a) + dy, 0.0, 1.0));
                m_fisheyeDragStart.setY(pos.y());
            }
        }
        return true;
    }
    if (m_bandActive) {
        updateBand(pos);
        return true;
    }
    if (m_linkDrag) {
        moveLinked(pos);
        return true;
    }
    if (m_panActive) {
        movePicture(pos);
        return true;
    }
    if (m_minimapDrag) {
        moveMinimap(pos);
        return true;
    }
    if (!minimapRect(r).contains(pos)) {
        hideMinimap();
        return false;
    }
    if (!m_layout || !m_layout->isZoom(a))
        return false;
    showMinimap(a);
    return true;
}

bool QVideoLayerZoom::wheel(QWheelEvent* event)
{
    Q_ASSERTL(m_display->isGuiThread());
    const QPoint pos = event->position().toPoint();
    const int a = m_display->areaAt(pos);
    const int delta = event->angleDelta().y();
    if (!m_layout)
        return false;
    if (m_display->fisheyeType(a) != 0) {
        if (m_layout->isFisheyePanoramaView(a) || delta == 0)
            return false;
        m_fisheyeArea = a;
        selectArea(a);
        m_layout->setFisheyeZoom(a, std::clamp(m_layout->fisheyeZoom(a) + delta / 2880.0, 0.0, 1.0));
        return true;
    }
    if (m_bandActive || m_panActive || m_minimapDrag)
        return false;
    const QPair<int, int> hit = hitLinked(pos);
    const int c = hit.second >= 0 ? hit.second : a;
    selectArea(c);
    m_activeArea = c;
    if (c < 0 || !m_display->hasVideoChannel(c))
        return false;
    bool apply = false;
    const QRect z = zoomStep(m_layout->zoom(c), delta, &apply);
    if (apply)
        m_layout->setZoom(c, z);
    return true;
}

void QVideoLayerZoom::updateBand(const QPoint& pos)
{
    if (m_activeArea < 0 || m_activeArea >= m_display->areaCount())
        return;
    const QPoint p0 = m_bandRect.target().topLeft().toPoint();
    m_bandOpacity.animateTo(1);
    m_bandRect.animateTo(bandRect(p0, pos, m_display->videoRect(m_activeArea)), 10);
}

void QVideoLayerZoom::endBand(const QPoint& pos)
{
    updateBand(pos);
    if (m_activeArea >= 0 && m_activeArea < m_display->areaCount() && m_layout) {
        const QRect band = m_bandRect.target().toRect();
        if (band.width() > 10 && band.height() > 10)
            m_layout->setZoom(m_activeArea, normalise(band, m_display->videoRect(m_activeArea)));
    }
    m_bandRect.setRect(QRectF());
    m_bandOpacity.setValue(0);
    m_activeArea = -1;
    m_bandActive = false;
}

void QVideoLayerZoom::movePicture(const QPoint& pos)
{
    if (!m_layout)
        return;
    const QPoint p = normalise(pos, m_display->videoRect(m_activeArea));
    const QPoint d = m_panStart - p;
    const QPoint shift(int(m_panZoom.width() / 10000.0 * d.x()), int(m_panZoom.height() / 10000.0 * d.y()));
    m_layout->setZoom(m_activeArea, m_panZoom.translated(shift));
}

void QVideoLayerZoom::moveLinked(const QPoint& pos)
{
    if (m_linkArea < 0 || m_linkTarget < 0 || !m_layout)
        return;
    QRect z = m_layout->zoom(m_linkTarget);
    z.moveCenter(normalise(pos, m_display->videoRect(m_linkArea)));
    m_layout->setZoom(m_linkTarget, z);
}

void QVideoLayerZoom::moveMinimap(const QPoint& pos)
{
    if (!m_layout)
        return;
    QRect z = m_layout->zoom(m_minimapArea);
    z.moveCenter(normalise(pos, m_minimapRect));
    m_layout->setZoom(m_minimapArea, z);
}

void QVideoLayerZoom::refreshLinkedZoomRects()
{
    Q_ASSERTL(m_display->isGuiThread());
    m_linkedZoomRects.clear();
    if (!isZoomContext() || !m_layout)
        return;
    const int count = m_display->areaCount();
    m_linkedZoomRects.resize(count);
    for (int i = 0; i < count; ++i) {
        if (!m_display->hasVideoChannel(i) || m_layout->isZoom(i))
            continue;
        const QString name = m_display->areaName(i);
        for (int j = 0; j < count; ++j)
            if (j != i && m_display->areaName(j) == name && m_layout->isZoom(j))
                m_linkedZoomRects[i].append({ j, m_layout->zoom(j) });
    }
}

void QVideoLayerZoom::refreshPanoramaAreaRects()
{
    QMutexLocker lock(m_display->mutex());
    m_changed = true;
    m_panoramaAreaRects.clear();
    const int count = m_display->areaCount();
    m_panoramaLinked = QByteArray(count, 0);
    if (!m_layout)
        return;
    for (int i = 0; i < count; ++i) {
        if (!m_layout->isFisheyePanoramaView(i))
            continue;
        const QString name = m_display->areaName(i);
        QList<int> linked;
        for (int j = 0; j < count; ++j) {
            if (j != i && m_display->areaName(j) == name && !m_layout->isFisheyePanoramaView(j)) {
                linked << j;
                m_panoramaLinked[j] = 1;
            }
        }
        if (!linked.isEmpty())
            m_panoramaAreaRects.insert(i, { m_display->areaRect(i), linked });
    }
}

void QVideoLayerZoom::inputContextChanged(InputContext)
{
    m_display->whenLocked(this, [this] {
        m_changed = true;
        hideMinimap();
        refreshLinkedZoomRects();
    });
}

void QVideoLayerZoom::zoomChanged(int area, const QRect& zoom)
{
    m_display->whenLocked(this, [this, area, zoom] {
        // The position bars, the marks and the minimap's red part follow the layout's zoom.
        m_changed = true;
        if (area >= 0 && area < m_zoomRects.size())
            m_zoomRects[area] = zoom;
        refreshLinkedZoomRects();
    });
}

void QVideoLayerZoom::onFisheyeViewChanged()
{
    m_display->whenLocked(this, [this] { refreshPanoramaAreaRects(); });
}

void QVideoLayerZoom::start(IfTaskScheduler*)
{
    Q_ASSERTL(m_display->isVideoThread());
    const qint64* timer = m_display->timer();
    m_bandRect.setTimer(timer);
    m_bandOpacity.setTimer(timer);
    m_minimapOpacity.setTimer(timer);
    m_overviewOpacity.setTimer(timer);
    m_bandRect.setEasingCurve(QEasingCurve::OutCirc);
    m_bandOpacity.setSpeed(0.05);
    m_minimapOpacity.setSpeed(0.02);
    m_overviewOpacity.setSpeed(0.02);
    m_overviewOpacity.setEasingCurve(QEasingCurve::OutCirc);
    if (m_renderer)
        m_minimapTexture.reset(m_renderer->createTextureRGB(256, 196));
    m_fisheyePanoramaManager = nullptr;
    for (int i = 0; i < m_display->layerCount() && !m_fisheyePanoramaManager; ++i)
        if (auto* object = dynamic_cast<QObject*>(m_display->layer(i)))
            m_fisheyePanoramaManager = qobject_cast<VideoFisheyePanoramaManagerInterface*>(object);
    Q_ASSERTL(m_fisheyePanoramaManager);
}

void QVideoLayerZoom::frame(int area, IfFrame* frame)
{
    Q_ASSERTL(m_display->isVideoThread());
    if (!frame || !frame->meta())
        return;
    // A status text ends the stream's pictures: the next ones are not measured against them.
    if (frame->meta()->codec() == IfFrame::VideoText && area == m_minimapPaceArea)
        m_minimapPace.forget();
    if (frame->meta()->codec() != IfFrame::RawVideo)
        return;
    // A minimap shown again starts a pace of its own: what came before it went is no measure.
    if (m_minimapOpacity.value() == 0)
        m_minimapPaceArea = -1;
    if (area != m_minimapArea || m_minimapOpacity.value() == 0 || !m_minimapTexture)
        return;
    if (area != m_minimapPaceArea) {
        m_minimapPace = QVideoPicturePace();
        m_minimapPaceArea = area;
    }
    frame->addRef();
    dropMinimapFrame();
    m_minimapFrame = frame;
    m_minimapFrameArea = area;
    m_minimapTurn = m_minimapPace.came(frame->meta()->time(), now());
}

qint64 QVideoLayerZoom::now() const
{
    return m_pictureClock ? m_pictureClock() : QVideoPicturePace::steadyNow();
}

bool QVideoLayerZoom::minimapHeldBack() const
{
    return m_minimapFrame && m_minimapFrameArea == m_minimapPaceArea
        && !m_minimapPace.mayShow(m_minimapFrame->meta()->time(), m_minimapTurn, now());
}

void QVideoLayerZoom::uploadMinimap()
{
    if (!m_minimapFrame)
        return;
    // Only for the area the minimap still shows, while it shows, once its place in the pace came (a
    // newer picture replaces it meanwhile).
    if (m_minimapFrameArea == m_minimapArea && m_minimapOpacity.value() != 0 && m_minimapTexture) {
        if (minimapHeldBack())
            return;
        m_minimapValid = true;
        ++m_minimapUploads;
        Q_ASSERTL(m_utils->updateTextureRGB(m_minimapFrame, WholePicture, m_minimapTexture.get()));
        m_minimapPace.showing(m_minimapFrame->meta()->time(), m_minimapTurn, now());
    }
    dropMinimapFrame();
}

bool QVideoLayerZoom::wantsRedraw()
{
    const bool redraw = m_changed || (m_minimapFrame && !minimapHeldBack()) || m_bandRect.rect() != m_bandRect.target()
        || m_bandOpacity.value() != m_bandOpacity.target() || m_minimapOpacity.value() != m_minimapOpacity.target()
        || m_overviewOpacity.value() != m_overviewOpacity.target();
    m_changed = false;
    return redraw;
}

void QVideoLayerZoom::render()
{
    Q_ASSERTL(m_display->isVideoThread());
    if (!m_renderer)
        return;
    uploadMinimap();
    // Minimap with its shadow, and the zoomed part once it is fully shown.
    const double x = m_minimapOpacity.value();
    if (m_minimapArea >= 0 && !m_minimapRect.isEmpty() && x != 0) {
        m_renderer->fillRect(m_minimapRect.translated(2, 2), QColor(0, 0, 0, int(x * 64)));
        m_renderer->fillRect(m_minimapRect.translated(1, 1), QColor(0, 0, 0, int(x * 96)));
        if (m_minimapValid && m_minimapTexture)
            m_minimapTexture->draw(m_minimapRect, x);
        const QRect zoom = m_layout ? m_layout->zoom(m_minimapArea) : QRect();
        if (isPartial(zoom) && x == 1.0)
            m_renderer->fillRect(map(zoom, m_minimapRect), QColor(255, 0, 0, 96));
    }
    // The rubber band darkens the area around it.
    const QRect b = m_bandRect.rect().toRect();
    if (m_bandActive && !b.isNull()) {
        const QRect a = m_display->videoRect(m_activeArea);
        const QColor shade(0, 0, 0, int(m_bandOpacity.value() * 128));
        m_renderer->fillRect(QRect(QPoint(a.left() + 1, a.top() + 1), QPoint(b.left(), a.bottom())), shade);
        m_renderer->fillRect(QRect(QPoint(b.right() + 1, a.top() + 1), QPoint(a.right(), a.bottom())), shade);
        m_renderer->fillRect(QRect(QPoint(b.left() + 1, a.top() + 1), QPoint(b.right(), b.top())), shade);
        m_renderer->fillRect(QRect(QPoint(b.left() + 1, b.bottom() + 1), QPoint(b.right(), a.bottom())), shade);
        m_renderer->drawRect(b.adjusted(0, 0, -1, -1), QColor(255, 255, 255, 128));
    }
    // Position bars of zoomed areas.
    for (int i = 0; i < m_zoomRects.size(); ++i) {
        if (!m_display->hasVideoChannel(i) || !isPartial(m_zoomRects.at(i)))
            continue;
        const QRect r = m_display->videoRect(i);
        const QRect z = map(m_zoomRects.at(i), r);
        QRect horizontal = r;
        horizontal.setTop(r.bottom() - 5);
        horizontal.translate(0, -2);
        horizontal.setLeft(z.left());
        horizontal.setRight(z.right());
        QRect vertical = r;
        vertical.setLeft(r.right() - 5);
        vertical.translate(-2, 0);
        vertical.setTop(z.top());
        vertical.setBottom(z.bottom());
        m_renderer->fillRect(horizontal, QColor(0, 0, 0, 128));
        m_renderer->fillRect(vertical, QColor(0, 0, 0, 128));
    }
    // Where other areas of the same camera are zoomed.
    for (int i = 0; i < m_linkedZoomRects.size(); ++i)
        for (const auto& entry : m_linkedZoomRects.at(i))
            m_renderer->fillRect(map(entry.second, m_display->videoRect(i)), linkColour(entry.first));
    // The fisheye overview strip.
    if (m_overviewRect.isNull() || m_fisheyeArea < 0 || !m_fisheyePanoramaManager)
        return;
    VideoRendererTextureYUVInterface* panorama = m_fisheyePanoramaManager->panoramaTexture(m_fisheyeArea);
    if (!panorama)
        return;
    const double o = m_overviewOpacity.value();
    if (o > 0)
        panorama->draw(m_overviewRect, o);
    else if (m_overviewOpacity.target() <= 0)
        // Gone once faded out; one that only starts to fade in is kept.
        m_overviewRect = QRect();
}

void QVideoLayerZoom::useLayout(VideoDisplayLayoutInterface* layout)
{
    m_layout = layout;
    QObject* source = layout ? layout->signalSource() : nullptr;
    if (source == m_layoutSource)
        return;
    if (m_layoutSource)
        disconnect(m_layoutSource, nullptr, this, nullptr);
    m_layoutSource = source;
    if (!source)
        return;
    connect(source, SIGNAL(zoomChanged(int, const QRect&)), this, SLOT(zoomChanged(int, const QRect&)));
    connect(source, SIGNAL(fisheyeViewChanged(int, bool)), this, SLOT(onFisheyeViewChanged()));
}

void QVideoLayerZoom::areasChanged()
{
    Q_ASSERTL(m_display->isVideoThread());
    // The display factory makes its layers before the display gets its layout: the layout is
    // taken (and followed) at every rebuild, under the display's lock like every reader of it.
    useLayout(m_display->displayLayout());
    hideMinimap();
    dropMinimapFrame();
    m_minimapPaceArea = -1;
    const int count = m_display->areaCount();
    m_zoomRects.resize(count);
    for (int i = 0; i < count; ++i)
        m_zoomRects[i] = m_layout ? m_layout->zoom(i) : WholePicture;
    refreshPanoramaAreaRects();
}

void QVideoLayerZoom::stop()
{
    Q_ASSERTL(m_display->isVideoThread());
    dropMinimapFrame();
    m_minimapTexture.reset();
}
