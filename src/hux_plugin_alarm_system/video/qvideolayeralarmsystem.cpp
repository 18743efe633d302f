#include "video/qvideolayeralarmsystem.h"

#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "channels/qchannelinfo.h"
#include "devices/qdevicechannelsettings.h"
#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifalarmsystemsensor.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/videorendererglinterface.h"
#include "qassert.h"
#include "qvideopainter.h"

#include <QtCore/QBitArray>
#include <QtCore/QElapsedTimer>

#include <cmath>

namespace {

constexpr int DescriptionChanged = 0x10;

qint64 steadyMsec()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

} // namespace

QVideoLayerAlarmSystem::QVideoLayerAlarmSystem(HuxInterface* app, QWidget*, VideoDisplayInterfaceEx* display)
    : m_app(app)
    , m_display(display)
    , m_renderer(display ? display->glRenderer() : nullptr)
    , m_clock(&steadyMsec)
{
}

QVideoLayerAlarmSystem::~QVideoLayerAlarmSystem()
{
    m_deviceCallbacks.reset();
    m_sensorCallbacks.reset();
    releaseAll();
}

void QVideoLayerAlarmSystem::releaseAll()
{
    m_channels.clear();
    for (IfDeviceInfo* device : qAsConst(m_devices)) {
        if (device)
            device->release();
    }
    m_devices.clear();
    for (const SensorInfo& info : qAsConst(m_sensors))
        info.sensor->release();
    m_sensors.clear();
    m_cells.clear();
    m_dirty = true;
}

bool QVideoLayerAlarmSystem::overlaysDisabled() const
{
    VideoDisplayFactoryInterface* video = m_app ? m_app->video() : nullptr;
    return video && video->disableOverlays();
}

void QVideoLayerAlarmSystem::start(IfTaskScheduler* queue)
{
    m_sensorCallbacks.reset(new QCoreCallback(queue, 0));
    m_deviceCallbacks.reset(new QCoreCallback(queue, 0));
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfDeviceManager* devices = core ? core->devices() : nullptr;
    if (devices && devices->notifier())
        m_deviceCallbacks->connect(devices->notifier(), this, &QVideoLayerAlarmSystem::onDevicesChanged);
}

void QVideoLayerAlarmSystem::stop()
{
    m_deviceCallbacks.reset();
    m_sensorCallbacks.reset();
    releaseAll();
}

void QVideoLayerAlarmSystem::areasChanged()
{
    if (m_sensorCallbacks)
        m_sensorCallbacks->disconnectAll();
    releaseAll();
    if (!m_display)
        return;
    m_cells.resize(size_t(qMax(0, m_display->areaCount())));
    for (int cell : m_display->videoAreas()) {
        if (!m_display->hasVideoChannel(cell) || m_display->isArchive(cell))
            continue;
        const QString name = m_display->areaName(cell);
        // A camera in two cells shows its texts in the later one.
        m_channels[name] = cell;
        updateCellGeometry(cell);
        const QString deviceId = QChannelInfo(name).device;
        if (deviceId.isEmpty() || m_devices.contains(deviceId))
            continue;
        addDevice(deviceId);
        if (IfDeviceInfo* device = m_devices.value(deviceId)) {
            for (const QString& child : device->children()) {
                if (!m_devices.contains(child))
                    addDevice(child);
            }
        }
    }
    const QList<IfDeviceInfo*> devices = m_devices.values();
    for (IfDeviceInfo* device : devices) {
        if (!device)
            continue;
        const QBitArray mask = device->mask(QStringLiteral("sensor"), 3, -1);
        for (int i = 0; i < mask.size(); ++i) {
            if (mask.testBit(i))
                addSensor(device->channelObject(QStringLiteral("sensor"), i, -1));
        }
    }
}

void QVideoLayerAlarmSystem::addDevice(const QString& deviceId)
{
    IfDeviceInfo* device = nullptr;
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (!core || !core->devices() || !Q_VERIFYL(m_app->core()->devices()->device(deviceId, &device)))
        device = nullptr;
    m_devices.insert(deviceId, device);
}

void QVideoLayerAlarmSystem::addSensor(const QString& sensorId)
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (!core || !core->objects())
        return;
    const QString camera = QDeviceChannelSettings(core, sensorId).channelData().camera;
    if (camera.isEmpty() || !m_channels.contains(camera))
        return;
    SensorInfo info;
    info.cell = m_channels.value(camera);
    if (!Q_VERIFYL(m_app->core()->objects()->object(sensorId, &info.sensor)) || !info.sensor)
        return;
    auto old = m_sensors.find(sensorId);
    if (old != m_sensors.end()) {
        old->sensor->release();
        m_sensors.erase(old);
    }
    m_sensors.insert(sensorId, info);
    if (m_sensorCallbacks)
        m_sensorCallbacks->connectEmpty(
            info.sensor->propertiesNotify(), this, &QVideoLayerAlarmSystem::onSensorChanged, sensorId);
    onSensorChanged(sensorId);
}

void QVideoLayerAlarmSystem::onSensorChanged(QString sensorId)
{
    const auto it = m_sensors.constFind(sensorId);
    if (it == m_sensors.constEnd() || it->cell < 0 || size_t(it->cell) >= m_cells.size())
        return;
    m_cells[size_t(it->cell)].sensorTexts[sensorId] = sensorTexts(it->sensor);
    updateCellTexts(it->cell);
}

QStringList QVideoLayerAlarmSystem::sensorTexts(IfAlarmSystemSensor* sensor)
{
    QStringList texts;
    for (const QString& name : sensor->propertyNames())
        texts << sensor->propertyText(name);
    return texts;
}

void QVideoLayerAlarmSystem::updateCellTexts(int cell)
{
    if (cell < 0 || size_t(cell) >= m_cells.size())
        return;
    CellOverlay& overlay = m_cells[size_t(cell)];
    QStringList all;
    for (const QStringList& texts : qAsConst(overlay.sensorTexts))
        all += texts;
    overlay.setTexts(all);
    m_dirty = true;
}

void QVideoLayerAlarmSystem::onDevicesChanged(IfDeviceInfo*, int flags)
{
    if (!(flags & DescriptionChanged))
        return;
    const QList<IfDeviceInfo*> devices = m_devices.values();
    for (IfDeviceInfo* device : devices) {
        if (!device)
            continue;
        const QBitArray mask = device->mask(QStringLiteral("sensor"), 3, -1);
        for (int i = 0; i < mask.size(); ++i) {
            if (!mask.testBit(i))
                continue;
            const QString name = device->channelObject(QStringLiteral("sensor"), i, -1);
            if (!m_sensors.contains(name))
                addSensor(name);
        }
    }
}

QSize QVideoLayerAlarmSystem::bandSize(const QRect& cell)
{
    const int w = cell.width();
    const int h = cell.height();
    return QSize(qMin(qRound(0.75 * w), 360), qMin(h / 20, 20));
}

QPoint QVideoLayerAlarmSystem::bandPosition(const QRect& cell, const QSize& band)
{
    return QPoint(cell.left() + (cell.width() - band.width()) / 2, cell.bottom() + int(-1.5 * band.height()));
}

void QVideoLayerAlarmSystem::updateCellGeometry(int cell)
{
    if (!m_display || cell < 0 || size_t(cell) >= m_cells.size())
        return;
    const QRect rect = m_display->areaRect(cell);
    const QSize band = bandSize(rect);
    CellOverlay& overlay = m_cells[size_t(cell)];
    const QSize before = overlay.texture ? overlay.texture->size() : QSize();
    const QPoint at = bandPosition(rect, band);
    overlay.resize(m_renderer, band.width(), band.height());
    const QSize after = overlay.texture ? overlay.texture->size() : QSize();
    if (after != before || at != overlay.position)
        m_dirty = true;
    overlay.position = at;
}

void QVideoLayerAlarmSystem::resized()
{
    if (!m_display)
        return;
    for (int cell : m_display->videoAreas()) {
        if (m_display->hasVideoChannel(cell))
            updateCellGeometry(cell);
    }
}

bool QVideoLayerAlarmSystem::wantsRedraw()
{
    if (m_dirty || overlaysDisabled() != m_drawnDisabled)
        return true;
    if (m_drawnDisabled || !m_display)
        return false;
    const qint64 now = m_clock();
    for (int cell : m_display->videoAreas()) {
        if (cell >= 0 && size_t(cell) < m_cells.size() && m_cells[size_t(cell)].rotationDue(now))
            return true;
    }
    return false;
}

void QVideoLayerAlarmSystem::render()
{
    m_dirty = false;
    m_drawnDisabled = overlaysDisabled();
    if (m_drawnDisabled || !m_display)
        return;
    const qint64 now = m_clock();
    for (int cell : m_display->videoAreas()) {
        if (cell >= 0 && size_t(cell) < m_cells.size())
            m_cells[size_t(cell)].draw(now);
    }
}

void QVideoLayerAlarmSystem::CellOverlay::setTexts(const QStringList& list)
{
    texts = list;
    if (current >= texts.size())
        current = 0;
    redraw();
}

void QVideoLayerAlarmSystem::CellOverlay::resize(VideoRendererGlInterface* renderer, int width, int height)
{
    if (texture && texture->size() == QSize(width, height))
        return;
    texture.reset();
    // A cell too small for a band gets none, rather than a texture of no size.
    if (renderer && width > 0 && height > 0)
        texture.reset(renderer->createTextureRGB(width, height));
    redraw();
}

void QVideoLayerAlarmSystem::CellOverlay::redraw()
{
    if (!texture)
        return;
    const QSize size = texture->size();
    QVideoPainter painter(texture.get());
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(qMax(1, int(0.4 * size.height())));
    font.setWeight(75);
    painter.setFont(font);
    painter.setPen(QColor(0, 128, 196, 255));
    painter.setBackground(QBrush(QColor(0, 0, 0, 128)));
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.drawText(QRect(0, 0, size.width(), size.height()), Qt::AlignHCenter | Qt::AlignVCenter,
        texts.value(current));
}

bool QVideoLayerAlarmSystem::CellOverlay::rotationDue(qint64 now) const
{
    return !texts.isEmpty() && (started < 0 || now - started > RotationMsec);
}

void QVideoLayerAlarmSystem::CellOverlay::draw(qint64 now)
{
    if (texts.isEmpty())
        return;
    if (started < 0)
        started = now;
    if (now - started > RotationMsec) {
        current = (current + 1) % texts.size();
        redraw();
        started = now;
    }
    if (texture)
        texture->draw(position, 1.0);
}

QStringList QVideoLayerAlarmSystem::cellTexts(int cell) const
{
    return cell >= 0 && size_t(cell) < m_cells.size() ? m_cells[size_t(cell)].texts : QStringList();
}

int QVideoLayerAlarmSystem::currentText(int cell) const
{
    return cell >= 0 && size_t(cell) < m_cells.size() ? m_cells[size_t(cell)].current : -1;
}

QSize QVideoLayerAlarmSystem::textureSize(int cell) const
{
    if (cell < 0 || size_t(cell) >= m_cells.size() || !m_cells[size_t(cell)].texture)
        return QSize();
    return m_cells[size_t(cell)].texture->size();
}

QPoint QVideoLayerAlarmSystem::bandPosition(int cell) const
{
    return cell >= 0 && size_t(cell) < m_cells.size() ? m_cells[size_t(cell)].position : QPoint();
}

VideoLayerInterface* QVideoLayerAlarmSystemFactory::create(
    HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display)
{
    return widget ? new QVideoLayerAlarmSystem(app, widget, display) : nullptr;
}
