#include "video/layers/qvideolayerptz.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/admininterface.h"
#include "interfaces/cmdlineinterface.h"
#include "general/qptzmessages.h"
#include "ifapp.h"
#include "interfaces/ifchannelstate.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "ifunknown.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ptzmanagerinterface.h"
#include "qassert.h"
#include "callbacks/qcorecallback.h"
#include "actions/qcreateptzpanoramaaction.h"
#include "kols/qkolsmessages.h"
#include "qvideopainter.h"
#include "interfaces/videorendererglinterface.h"

#include <QtCore/QMutexLocker>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPen>
#include <QtGui/QPainter>
#include <QtGui/QStaticText>
#include <QtGui/QTransform>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>

namespace {

const QRect WholePicture(0, 0, 10000, 10000);

struct ButtonKind
{
    const char* face;
    QPoint offset;
};

// Indexed by button kind: the eight directions, zoom in, zoom out, the preset menu.
const ButtonKind Kinds[QVideoLayerPtz::ButtonCount] = {
    { "icons:up.png", { 28, 0 } },         { "icons:down.png", { 28, 56 } },
    { "icons:left.png", { 0, 28 } },       { "icons:right.png", { 56, 28 } },
    { "icons:up_left.png", { 0, 0 } },     { "icons:up_right.png", { 56, 0 } },
    { "icons:down_left.png", { 0, 56 } },  { "icons:down_right.png", { 56, 56 } },
    { "icons:zoom_in.png", { 0, 88 } },    { "icons:zoom_out.png", { 56, 88 } },
    { nullptr, { 28, 88 } },
};

int axisSpeed(double offset, int extent)
{
    if (extent == 0)
        return 0;
    const double v = offset / extent * 2000.0;
    return std::clamp(int(v), -1000, 1000);
}

} // namespace

QVideoLayerPtz::QVideoLayerPtz(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display)
    : m_app(app)
    , m_widget(widget)
    , m_display(display)
    , m_renderer(display ? display->glRenderer() : nullptr)
    , m_buttons(ButtonCount)
{
    Q_ASSERTL(m_display);
    if (InputDeviceContextInterface* input = m_app ? m_app->input() : nullptr) {
        if (auto* object = dynamic_cast<QObject*>(input))
            connect(object, SIGNAL(setContextInvoked(InputContext)), this, SLOT(inputContextChanged(InputContext)));
        m_ptzMode = input->context() == InputContextPtz ? 1 : 0;
    }
    m_mouseButtonTimer.setSingleShot(true);
    connect(&m_mouseButtonTimer, &QTimer::timeout, this, &QVideoLayerPtz::onMouseButtonTimer);
    CmdLineInterface* options = m_app ? m_app->cmdLine() : nullptr;
    m_wheelTimer.setSingleShot(true);
    m_wheelTimer.setInterval(options ? options->value(QStringLiteral("ptz.wheelTimeout"), 300).toInt() : 300);
    connect(&m_wheelTimer, &QTimer::timeout, this, &QVideoLayerPtz::stopZoom);
}

QVideoLayerPtz::~QVideoLayerPtz()
{
    dropPanoramaRequest();
}

PTZManagerInterface* QVideoLayerPtz::ptz() const
{
    return m_app ? m_app->ptz() : nullptr;
}

QPoint QVideoLayerPtz::speeds(const QPoint& p, const QRect& r)
{
    return QPoint(axisSpeed(double(p.x()) - r.width() / 2 - r.x(), r.width()),
                  axisSpeed(double(r.height() / 2) + r.y() - p.y(), r.height()));
}

QRect QVideoLayerPtz::buttonBox(const QRect& r)
{
    if (125 < r.height() / 2 && 95 < r.width() / 3)
        return QRect(r.right() - 95, r.bottom() - 125, 95, 125);
    return QRect();
}

QPoint QVideoLayerPtz::buttonOffset(int kind)
{
    return kind >= 0 && kind < ButtonCount ? Kinds[kind].offset : QPoint();
}

int QVideoLayerPtz::currentCameraArea(const QPoint& p) const
{
    const int area = m_display->areaAt(p);
    if (area < 0 || m_display->ptzType(area) == 0)
        return -1;
    CurrentItemInterface* current = m_app ? m_app->current() : nullptr;
    if (!current || m_display->areaName(area) != current->videoChannel())
        return -1;
    return area;
}

bool QVideoLayerPtz::handleEvent(QEvent* event)
{
    // Its buttons' events and the wheel take the mutex (see VideoLayerInterface::eventIsOneOf).
    if (!event || !(QVideoButton::takesEventType(event->type()) || event->type() == QEvent::Wheel))
        return false;
    VideoDisplayLocker lock(m_display);
    if (!lock) {
        // A late display's layer takes nothing; a release still stops what a press set moving.
        if (event->type() == QEvent::MouseButtonRelease && m_ptzMode.loadAcquire() != 0)
            stopWhileLate();
        return false;
    }
    for (const auto& b : m_buttons)
        if (b && b->event(event))
            return true;
    if (m_ptzMode.loadAcquire() == 0)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return press(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
        return release();
    case QEvent::MouseButtonDblClick:
        // A double click on an absolute-position camera never centres it.
        m_mouseButtonTimer.stop();
        return false;
    case QEvent::MouseMove:
        return move(static_cast<QMouseEvent*>(event));
    case QEvent::Wheel:
        return wheel(static_cast<QWheelEvent*>(event));
    default:
        return false;
    }
}

bool QVideoLayerPtz::press(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    const int area = currentCameraArea(event->pos());
    if (area < 0)
        return false;
    m_pressPos = event->pos();
    if (m_display->ptzType(area) == 2)
        m_mouseButtonTimer.start(200);
    else
        onMouseButtonTimer();
    return true;
}

void QVideoLayerPtz::stopWhileLate()
{
    m_mouseButtonTimer.stop();
    if (m_moving) {
        m_moving = false;
        m_display->whenLocked(this, [this] {
            m_arrowOpacity.animateTo(0);
            m_moveArea = -1;
            m_movePos = QPoint();
        });
    }
    if (PTZManagerInterface* manager = ptz()) {
        manager->move(0, 0);
        manager->zoom(0);
    }
}

void QVideoLayerPtz::onMouseButtonTimer()
{
    // A click that comes due over a late display is not acted on.
    VideoDisplayLocker lock(m_display);
    if (!lock)
        return;
    const int area = currentCameraArea(m_pressPos);
    if (area < 0)
        return;
    VideoDisplayLayoutInterface* layout = m_display->displayLayout();
    if (layout) {
        const QRect zoom = layout->zoom(area);
        if (!zoom.isNull() && zoom != WholePicture) {
            // The first click on a digitally zoomed tile only shows the whole picture again.
            layout->setZoom(area, WholePicture);
            return;
        }
    }
    PTZManagerInterface* manager = ptz();
    if (!manager)
        return;
    const QPoint s = speeds(m_pressPos, m_display->videoRect(area));
    if (m_display->ptzType(area) == 2) {
        if (m_panoramaActive && m_panoramaRect.contains(m_pressPos)) {
            const QPoint position = panoramaPosition(m_pressPos, m_panoramaRect, m_place);
            manager->setDomePos(position.x(), position.y());
            m_moving = false;
            return;
        }
        manager->setViewPos(s.x(), -s.y());
        clickMarker(m_pressPos);
        m_moving = false;
        return;
    }
    m_movePos = m_pressPos;
    m_moveArea = area;
    m_arrowOpacity.animateTo(0.8);
    m_moving = true;
    manager->move(s.x(), s.y());
}

bool QVideoLayerPtz::release()
{
    if (!m_moving)
        return false;
    m_arrowOpacity.animateTo(0);
    m_moveArea = -1;
    m_moving = false;
    m_movePos = QPoint();
    if (PTZManagerInterface* manager = ptz()) {
        manager->move(0, 0);
        manager->zoom(0);
    }
    return true;
}

bool QVideoLayerPtz::move(QMouseEvent* event)
{
    const QPoint pos = event->pos();
    const int area = m_display->areaAt(pos);
    if (m_moving) {
        // Over no tile, or over a picture without width or height, there is nothing to compute
        // speeds from: the camera keeps its last speeds.
        const QRect r = area < 0 ? QRect() : m_display->videoRect(area);
        if (r.width() > 0 && r.height() > 0) {
            const QPoint s = speeds(pos, r);
            if (PTZManagerInterface* manager = ptz())
                manager->move(s.x(), s.y());
        }
        m_movePos = pos;
        return true;
    }
    if (currentCameraArea(pos) < 0) {
        hideButtons();
        return false;
    }
    const QRect r = m_display->videoRect(area);
    const QRect box = buttonBox(r);
    const QRect strip = panoramaStrip(r);
    if (m_display->ptzType(area) != 2 || !strip.contains(pos)) {
        if (box.contains(pos))
            showButtons(box);
        else
            hideButtons();
        hidePanorama();
        return false;
    }
    // A finished panorama that could not be loaded again is not offered for clicks.
    if (!m_panoramaActive && m_panoramaFinished && m_display->areaName(area) == m_panoramaChannel)
        hidePanorama();
    else
        showPanorama(strip, area);
    hideButtons();
    return false;
}

bool QVideoLayerPtz::wheel(QWheelEvent* event)
{
    PTZManagerInterface* manager = ptz();
    if (!manager || !manager->isPTZ())
        return false;
    m_wheelTimer.start();
    if (!m_zoomIdle)
        return false;
    m_zoomIdle = false;
    const int d = event->angleDelta().y();
    const int s = manager->speed();
    wheelMarker(event->position().toPoint(), d > 0);
    manager->zoom(d > 0 ? s : -s);
    return true;
}

void QVideoLayerPtz::stopZoom()
{
    // The zoom's stop and its idle mark are the GUI thread's own: no mutex, also while late.
    if (PTZManagerInterface* manager = ptz())
        manager->zoom(0);
    m_zoomIdle = true;
}

void QVideoLayerPtz::clickMarker(const QPoint& p)
{
    m_clickMarkerRect.animate(QRectF(p.x(), p.y(), 0, 0), QRectF(p.x() - 32, p.y() - 32, 64, 64), 15);
    m_clickMarkerOpacity.setValue(1.5);
    m_clickMarkerOpacity.animateTo(0);
}

void QVideoLayerPtz::wheelMarker(const QPoint& p, bool inward)
{
    const QRectF small(QPointF(p), QSizeF(0, 0));
    const QRectF big(p.x() - 32, p.y() - 32, 64, 64);
    if (inward) {
        m_wheelMarkerRect.animate(small, big, 30);
        m_wheelMarkerOpacity.setValue(1.5);
        m_wheelDirection = 1;
    } else {
        m_wheelMarkerRect.animate(big, small, 30);
        m_wheelMarkerOpacity.setValue(1.0);
        m_wheelDirection = -1;
    }
    m_wheelMarkerOpacity.animateTo(0);
}

void QVideoLayerPtz::showButtons(const QRect& box)
{
    if (m_buttonsShown)
        return;
    m_buttonsShown = true;
    const QPoint origin = box.topLeft() + QPoint(4, 4);
    for (int i = 0; i < ButtonCount; ++i) {
        if (!m_buttons[i])
            continue;
        m_buttons[i]->setPosition(origin + Kinds[i].offset);
        m_buttons[i]->setVisible(true);
    }
}

void QVideoLayerPtz::hideButtons()
{
    if (!m_buttonsShown)
        return;
    m_buttonsShown = false;
    for (const auto& b : m_buttons)
        if (b)
            b->setVisible(false);
}

void QVideoLayerPtz::buttonPressed(QVideoButton* button)
{
    if (button && button->type() == PresetButton) {
        showPresetMenu(button->rect().topLeft() + QPoint(12, 12));
        return;
    }
    PTZManagerInterface* manager = ptz();
    if (!manager || !button)
        return;
    const int s = manager->speed();
    switch (button->type()) {
    case 0: manager->moveTilt(s); break;
    case 1: manager->moveTilt(-s); break;
    case 2: manager->movePan(-s); break;
    case 3: manager->movePan(s); break;
    case 4: manager->move(-s, s); break;
    case 5: manager->move(s, s); break;
    case 6: manager->move(-s, -s); break;
    case 7: manager->move(s, -s); break;
    case 8: manager->zoom(s); break;
    case 9: manager->zoom(-s); break;
    default: break;
    }
}

QList<QAction*> QVideoLayerPtz::actions(const QPoint&, int area)
{
    // The mode is atomic and the areas the display's published copy: no mutex.
    QList<QAction*> list;
    if (!m_app || !m_app->admin() || !m_app->admin()->isLoggedIn() || m_ptzMode.loadAcquire() != 1)
        return list;
    if (m_display->ptzType(area) != 2)
        return list;
    const QString name = m_display->areaName(area);
    auto* create = new QCreatePtzPanoramaAction(m_app, name);
    connect(create, &QCreatePtzPanoramaAction::panoramaCreationStarted, this, &QVideoLayerPtz::panoramaCreationStarted);
    list << create << new QStopCreatingPtzPanoramaAction(m_app, name);
    return list;
}

void QVideoLayerPtz::panoramaCreationStarted()
{
    m_display->whenLocked(this, [this] {
        m_panoramaFinished = false;
        m_panoramaActive = true;
    });
}

void QVideoLayerPtz::showPresetMenu(const QPoint& p)
{
    if (!m_presetMenu)
        m_presetMenu = std::make_unique<QMenu>();
    m_presetMenu->clear();
    const QString name = m_app && m_app->current() ? m_app->current()->videoChannel() : QString();
    IfObjectManager* objects = m_app && m_app->core() ? m_app->core()->objects() : nullptr;
    IfObjectProxy* proxy = nullptr;
    if (name.isEmpty() || !objects || !objects->object(name, IfObjectProxy::IID, reinterpret_cast<void**>(&proxy)) ||
        !proxy)
        return;
    const QIfPtr<IfObjectProxy> held = QIfPtr<IfObjectProxy>::adopt(proxy);
    // The channel keeps the last preset list its provider published.
    QMap<qint32, QString> presets;
    if (const QIfPtr<IfChannelState> states = held.query<IfChannelState>()) {
        IfPtzPresetListState* state = nullptr;
        if (states->state(&state) && state) {
            presets = state->data().presets;
            state->release();
        }
    }
    QList<qint32> numbers = presets.keys();
    if (numbers.isEmpty()) {
        CmdLineInterface* options = m_app->cmdLine();
        const int count = options ? options->value(QStringLiteral("presets"), 10).toInt() : 10;
        for (int n = 0; n < count; ++n)
            numbers << n;
    }
    ActionManagerInterface* actions = m_app->actions();
    for (qint32 n : qAsConst(numbers))
        if (QAction* action = actions ? actions->createAction(m_presetMenu.get(),
                                                              QStringLiteral("PtzPreset.recall.%1").arg(n), QContextData())
                                      : nullptr)
            m_presetMenu->addAction(action);
    m_presetMenu->popup(m_widget ? m_widget->mapToGlobal(p) : p);
}

void QVideoLayerPtz::buttonReleased(QVideoButton*)
{
    if (PTZManagerInterface* manager = ptz()) {
        manager->move(0, 0);
        manager->zoom(0);
    }
}

void QVideoLayerPtz::inputContextChanged(InputContext context)
{
    m_ptzMode = context == InputContextPtz ? 1 : 0;
    m_display->whenLocked(this, [this, context] {
        if (context != InputContextPtz) {
            hidePanorama();
            hideButtons();
        } else {
            // The icons shrink back from twice their size at every choice of the context.
            m_ptzIconRect.animate(QRectF(0, 0, 32, 32), QRectF(0, 0, 16, 16), 15);
        }
    });
}

void QVideoLayerPtz::start(IfTaskScheduler*)
{
    const qint64* timer = m_display->timer();
    for (QVideoAnimationValue* v : { &m_wheelMarkerOpacity, &m_clickMarkerOpacity, &m_arrowOpacity }) {
        v->setTimer(timer);
        v->setSpeed(0.05);
    }
    m_wheelMarkerRect.setTimer(timer);
    m_clickMarkerRect.setTimer(timer);
    m_ptzIconRect.setTimer(timer);
    m_ptzIconRect.setRect(QRectF(0, 0, 16, 16));
    m_panoramaOpacity.setTimer(timer);
    m_panoramaOpacity.setSpeed(0.05);
    if (m_panoramaImage.isNull())
        initPanoramaImage();
    m_imageDirty = true;
    m_ptzIconTexture.reset(m_renderer ? m_renderer->createTextureRGB(32, 32) : nullptr);
    if (m_ptzIconTexture) {
        QVideoPainter painter(m_ptzIconTexture.get());
        painter.setPen(Qt::black);
        painter.setBrush(Qt::white);
        painter.drawRect(QRect(0, 0, 32, 32));
        painter.drawImage(QRect(3, 3, 26, 26), QImage(QStringLiteral("icons:ptz.png")));
    }
    // The markers' pictures come from the icon search path; a missing one leaves its texture blank.
    auto marker = [this](const char* icon) {
        std::unique_ptr<VideoRendererTextureRGBInterface> texture(m_renderer ? m_renderer->createTextureRGB(48, 48)
                                                                             : nullptr);
        if (texture) {
            QVideoPainter painter(texture.get());
            painter.fill(Qt::transparent);
            painter.drawImage(QRect(4, 4, 40, 40), QImage(QLatin1String(icon)));
        }
        return texture;
    };
    m_clickMarkerTexture = marker("icons:ptz_click.png");
    m_zoomInMarkerTexture = marker("icons:ptz_zoom_in.png");
    m_zoomOutMarkerTexture = marker("icons:ptz_zoom_out.png");
    m_arrowTexture.reset(m_renderer ? m_renderer->createTextureRGB(48, 48) : nullptr);
    m_arrowImage = QImage(48, 48, QImage::Format_RGBA8888);
    m_arrowImage.fill(Qt::transparent);
    {
        QPainter painter(&m_arrowImage);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(4, 4, 40, 40), QImage(QStringLiteral("icons:ptz_arrow.png")));
    }
    m_arrowPosCache = QPoint();
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons[i] = std::make_shared<QVideoButton>(this, i, QSize(24, 24), timer, m_renderer);
    m_buttonsShown = false;
    paintFaces();
}

void QVideoLayerPtz::paintFaces()
{
    for (int i = 0; i < ButtonCount; ++i) {
        if (!m_buttons[i] || !m_buttons[i]->texture())
            continue;
        QVideoPainter painter(m_buttons[i]->texture());
        painter.fill(Qt::transparent);
        QPen pen(QColor(96, 96, 96), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::black);
        painter.drawRect(QRect(1, 1, 22, 22));
        if (Kinds[i].face) {
            painter.drawImage(QRect(2, 2, 20, 20), QImage(QString::fromLatin1(Kinds[i].face)));
        } else {
            QFont font(QStringLiteral("Arial"));
            font.setPointSize(14);
            painter.setFont(font);
            painter.drawStaticText(QPoint(6, 1), QStaticText(QStringLiteral("P")));
        }
    }
}

void QVideoLayerPtz::drawPtzIcons(double opacity)
{
    if (!m_ptzIconTexture)
        return;
    const QRectF icon = m_ptzIconRect.rect();
    for (int area = 0; area < m_display->areaCount(); ++area)
        if (m_display->ptzType(area) != 0)
            m_ptzIconTexture->draw(icon.translated(m_display->videoRect(area).topLeft()), opacity);
}

bool QVideoLayerPtz::wantsRedraw()
{
    if (!m_renderer)
        return false;
    const int mode = m_ptzMode.loadAcquire();
    if (mode != m_drawnMode || m_ptzIconRect.rect() != m_ptzIconRect.target())
        return true;
    // A camera's PTZ kind is read from its channel, which can learn it after its first picture.
    const int count = m_display->areaCount();
    if (count != m_drawnKinds.size())
        return true;
    for (int area = 0; area < count; ++area)
        if (m_display->ptzType(area) != m_drawnKinds[area])
            return true;
    // Outside the PTZ context only the faint icons are drawn.
    if (mode == 0)
        return false;
    auto running = [](const QVideoAnimationValue& v) { return v.value() != v.target(); };
    auto moving = [](const QVideoAnimationRectF& r) { return r.rect() != r.target(); };
    if (moving(m_clickMarkerRect) || running(m_clickMarkerOpacity) || running(m_arrowOpacity)
        || running(m_panoramaOpacity) || (m_imageDirty && !m_panoramaImage.isNull())
        || m_panoramaActive != m_drawnPanoramaActive
        || (m_movePos != m_drawnMovePos && m_arrowOpacity.value() > 0))
        return true;
    if (m_wheelDirection != 0 && (moving(m_wheelMarkerRect) || running(m_wheelMarkerOpacity)))
        return true;
    for (const auto& b : m_buttons)
        if (b && b->texture() && b->isAnimating())
            return true;
    return false;
}

void QVideoLayerPtz::render()
{
    if (!m_renderer)
        return;
    m_drawnMode = m_ptzMode.loadAcquire();
    const int count = m_display->areaCount();
    m_drawnKinds.resize(count);
    for (int area = 0; area < count; ++area)
        m_drawnKinds[area] = m_display->ptzType(area);
    m_drawnPanoramaActive = m_panoramaActive;
    m_drawnMovePos = m_movePos;
    if (m_drawnMode == 0) {
        drawPtzIcons(0.4);
        return;
    }
    drawMarkers();
    // A crosshair in the middle of every continuous-speed picture, with a faint shadow.
    const QColor shadow(0, 0, 0, 64);
    for (int area = 0; area < m_display->areaCount(); ++area) {
        const int kind = m_display->ptzType(area);
        if (kind == 0 || kind == 2)
            continue;
        const QPoint c = m_display->videoRect(area).center();
        m_renderer->drawLine(QPoint(c.x() + 1, c.y() - 4), QPoint(c.x() + 1, c.y() + 6), shadow, 1.0f);
        m_renderer->drawLine(QPoint(c.x() - 4, c.y() + 1), QPoint(c.x() + 6, c.y() + 1), shadow, 1.0f);
        m_renderer->drawLine(QPoint(c.x(), c.y() - 5), QPoint(c.x(), c.y() + 5), Qt::yellow, 1.0f);
        m_renderer->drawLine(QPoint(c.x() - 5, c.y()), QPoint(c.x() + 5, c.y()), Qt::yellow, 1.0f);
    }
    drawPtzIcons(0.8);
    for (const auto& b : m_buttons)
        if (b && b->texture())
            b->render();
}

void QVideoLayerPtz::areasChanged()
{
    hideButtons();
}

void QVideoLayerPtz::stop()
{
    for (auto& b : m_buttons) {
        if (b)
            b->releaseTexture();
        b.reset();
    }
    m_buttonsShown = false;
    m_ptzIconTexture.reset();
    m_panoramaTexture.reset();
    m_clickMarkerTexture.reset();
    m_zoomInMarkerTexture.reset();
    m_zoomOutMarkerTexture.reset();
    m_arrowTexture.reset();
}

void QVideoLayerPtz::drawMarkers()
{
    // Opacities start above 1 so the markers stay solid for a while before they fade.
    auto draw = [](VideoRendererTextureRGBInterface* texture, const QRectF& r, double opacity) {
        if (texture && !r.isEmpty() && opacity > 0)
            texture->draw(r, qMin(1.0, opacity));
    };
    draw(m_clickMarkerTexture.get(), m_clickMarkerRect.rect(), m_clickMarkerOpacity.value());
    drawPanorama();
    if (m_wheelDirection != 0)
        draw(m_wheelDirection > 0 ? m_zoomInMarkerTexture.get() : m_zoomOutMarkerTexture.get(),
             m_wheelMarkerRect.rect(), m_wheelMarkerOpacity.value());
    drawArrow();
}

void QVideoLayerPtz::drawArrow()
{
    const double a = m_arrowOpacity.value();
    if (a <= 0 || m_movePos.isNull() || m_moveArea == -1 || !m_arrowTexture)
        return;
    if (m_movePos != m_arrowPosCache) {
        m_arrowPosCache = m_movePos;
        // The arrow points from the pointer towards the picture's centre.
        const QPoint d = m_display->videoRect(m_moveArea).center() - m_movePos;
        const QImage rotated = m_arrowImage.transformed(QTransform().rotateRadians(std::atan2(double(d.x()), double(-d.y()))),
                                                        Qt::SmoothTransformation);
        m_arrowTexture->update(rotated.copy((rotated.width() - 48) / 2, (rotated.height() - 48) / 2, 48, 48)
                                   .convertToFormat(QImage::Format_RGBA8888));
    }
    m_arrowTexture->draw(QRect(m_movePos - QPoint(24, 24), QSize(48, 48)), qMin(1.0, a));
}
