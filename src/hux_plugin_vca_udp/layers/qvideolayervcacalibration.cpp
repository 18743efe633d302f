#include "layers/qvideolayervcacalibration.h"

#include "interfaces/admininterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/videorendererglinterface.h"
#include "qvcaudpchannelcontroller.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtGui/QMouseEvent>
#include <QtGui/QVector4D>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QWidget>

#include <cmath>

QVideoLayerVcaCalibration::QVideoLayerVcaCalibration(QVcaUdpChannelController* controller, HuxInterface* app,
    QWidget* widget, VideoDisplayInterfaceEx* display, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_app(app)
    , m_widget(widget)
    , m_display(display)
    , m_renderer(display ? display->glRenderer() : nullptr)
{
    if (controller)
        connect(controller, &QVcaUdpChannelController::calibrationChanged, this,
            &QVideoLayerVcaCalibration::updateChannelCalibration);
}

QMatrix4x4 QVideoLayerVcaCalibration::calibrationMatrix(const QVcaUdpCalibration& calibration)
{
    QMatrix4x4 m;
    m.perspective(float(calibration.fov), 1.0f, 0.1f, 1000.0f);
    m.rotate(-90.0f, 1.0f, 0.0f, 0.0f);
    m.rotate(float(calibration.tilt), 1.0f, 0.0f, 0.0f);
    m.translate(0.0f, 0.0f, float(-double(calibration.height) / 100.0));
    return m;
}

bool QVideoLayerVcaCalibration::groundPoint(
    const QMatrix4x4& matrix, const QSize& size, const QPointF& pixel, QPointF* out)
{
    if (size.width() <= 0 || size.height() <= 0)
        return false;
    bool invertible = false;
    const QMatrix4x4 inverse = matrix.inverted(&invertible);
    if (!invertible)
        return false;
    const float nx = float(2.0 * pixel.x() / size.width() - 1.0);
    const float ny = float(1.0 - 2.0 * pixel.y() / size.height());
    const QVector4D a4 = inverse * QVector4D(nx, ny, 0.0f, 1.0f);
    const QVector4D b4 = inverse * QVector4D(nx, ny, 1.0f, 1.0f);
    // A point at infinity has no place on the ground.
    if (a4.w() == 0.0f || b4.w() == 0.0f)
        return false;
    const QVector3D a = a4.toVector3D() / a4.w();
    const QVector3D b = b4.toVector3D() / b4.w();
    if (b.z() == a.z())
        return false;
    const float t = -a.z() / (b.z() - a.z());
    const float x = a.x() + t * (b.x() - a.x());
    const float y = a.y() + t * (b.y() - a.y());
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    if (out)
        *out = QPointF(x, y);
    return true;
}

VideoRendererGlInterface* QVideoLayerVcaCalibration::renderer()
{
    if (!m_renderer && m_display)
        m_renderer = m_display->glRenderer();
    return m_renderer;
}

bool QVideoLayerVcaCalibration::isLoggedIn() const
{
    return m_app && m_app->admin() && m_app->admin()->isLoggedIn();
}

QSize QVideoLayerVcaCalibration::pictureSize(int area) const
{
    const QRect r = m_display->videoRect(area);
    return QSize(r.right() - r.left() + 1, r.bottom() - r.top() + 1);
}

void QVideoLayerVcaCalibration::render()
{
    VideoRendererGlInterface* gl = renderer();
    if (!gl || !m_display)
        return;
    for (int area = 0; area < m_display->areaCount(); ++area) {
        const QString channel = m_display->areaName(area);
        auto it = m_calibrations.constFind(channel);
        if (channel.isEmpty() || it == m_calibrations.constEnd())
            continue;
        const QMatrix4x4 m = calibrationMatrix(*it);
        if (!m_groundPoints.contains(channel)) {
            const QRect r = m_display->videoRect(area);
            // Pixels are taken from the picture's top left, so an area away from the display's
            // origin maps like one at it.
            const QPointF centre((r.left() + r.right()) / 2 - r.left(), (r.top() + r.bottom()) / 2 - r.top());
            QPointF ground;
            // Without a ground point there is no figure to stand: the area waits for one.
            if (!groundPoint(m, pictureSize(area), centre, &ground))
                continue;
            m_groundPoints.insert(channel, ground);
        }
        gl->drawCalibration(m, m_groundPoints.value(channel));
    }
}

void QVideoLayerVcaCalibration::areasChanged()
{
    // Queued: the read may wait for the analytics manager, which the video thread must not.
    QMetaObject::invokeMethod(this, "reloadCalibrations", Qt::QueuedConnection);
}

void QVideoLayerVcaCalibration::reloadCalibrations()
{
    if (!m_controller || !m_display)
        return;
    // The areas from the display's published copy: no mutex.
    QStringList channels;
    for (int area = 0; area < m_display->areaCount(); ++area) {
        const QString channel = m_display->areaName(area);
        if (!channel.isEmpty() && !channels.contains(channel))
            channels << channel;
    }
    // Read without the mutex, so the display keeps drawing while the controller waits.
    QHash<QString, QVcaUdpCalibration> read;
    for (const QString& channel : channels) {
        if (!m_controller)
            return;
        read.insert(channel, m_controller->calibration(channel));
    }
    m_display->whenLocked(this, [this, read] {
        for (auto it = read.constBegin(); it != read.constEnd(); ++it)
            m_calibrations.insert(it.key(), it.value());
    });
}

void QVideoLayerVcaCalibration::updateChannelCalibration(const QString& videoChannel)
{
    if (videoChannel.isEmpty() || !m_controller || !m_display)
        return;
    const QVcaUdpCalibration calibration = m_controller->calibration(videoChannel);
    m_display->whenLocked(this, [this, videoChannel, calibration] { m_calibrations.insert(videoChannel, calibration); });
}

bool QVideoLayerVcaCalibration::handleEvent(QEvent* event)
{
    if (!m_display || !eventIsOneOf(event, { QEvent::MouseButtonPress, QEvent::Wheel }) || !isLoggedIn())
        return false;
    VideoDisplayLocker lock(m_display);
    if (!lock)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!(mouse->buttons() & Qt::LeftButton))
            return false;
        const int area = m_display->areaAt(mouse->pos());
        const QString channel = m_display->areaName(area);
        auto it = m_calibrations.constFind(channel);
        if (channel.isEmpty() || it == m_calibrations.constEnd())
            return false;
        const QRect r = m_display->videoRect(area);
        QPointF ground;
        if (groundPoint(
                calibrationMatrix(*it), pictureSize(area), QPointF(mouse->pos() - r.topLeft()), &ground))
            m_groundPoints.insert(channel, ground);
        return true;
    }
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint position = wheel->position().toPoint();
        const QString channel = m_display->areaName(m_display->areaAt(position));
        if (channel.isEmpty())
            return false;
        const QPoint delta = wheel->angleDelta();
        const int steps = delta.y() / 120;
        const int width = m_widget ? m_widget->width() : 0;
        // No width, no field-of-view step (it divides by the width).
        const bool fovStep = delta.x() != 0 && width > 0;
        if (steps == 0 && !fovStep)
            return true;
        // A channel this layer has not read yet starts from the controller's values, not zeros that
        // would overwrite the channel's tilt and field of view.
        QVcaUdpCalibration calibration;
        auto it = m_calibrations.constFind(channel);
        if (it != m_calibrations.constEnd())
            calibration = *it;
        else if (m_controller)
            calibration = m_controller->calibration(channel);
        else
            return true;
        if (steps != 0)
            calibration.height
                = int(qBound<qint64>(MinHeight, qint64(calibration.height) - 25 * qint64(steps), MaxHeight));
        if (fovStep)
            calibration.fov = int(
                qBound<qint64>(MinFov, qint64(calibration.fov) + qint64(delta.x()) * 360 / width, MaxFov));
        if (m_controller)
            m_controller->setCalibration(channel, calibration);
        else
            m_calibrations.insert(channel, calibration);
        return true;
    }
    return false;
}

bool QVideoLayerVcaCalibration::hasCalibration(const QString& channel) const
{
    VideoDisplayLocker lock(m_display);
    return lock ? m_calibrations.contains(channel) : false;
}

QVcaUdpCalibration QVideoLayerVcaCalibration::heldCalibration(const QString& channel) const
{
    VideoDisplayLocker lock(m_display);
    return lock ? m_calibrations.value(channel) : QVcaUdpCalibration();
}

bool QVideoLayerVcaCalibration::hasGroundPoint(const QString& channel) const
{
    VideoDisplayLocker lock(m_display);
    return lock ? m_groundPoints.contains(channel) : false;
}

QPointF QVideoLayerVcaCalibration::heldGroundPoint(const QString& channel) const
{
    VideoDisplayLocker lock(m_display);
    return lock ? m_groundPoints.value(channel) : QPointF();
}

QVideoLayerVcaCalibrationFactory::QVideoLayerVcaCalibrationFactory(QVcaUdpChannelController* controller)
    : m_controller(controller)
{
}

VideoLayerInterface* QVideoLayerVcaCalibrationFactory::create(
    HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display)
{
    return widget ? new QVideoLayerVcaCalibration(m_controller.data(), app, widget, display) : nullptr;
}
