#pragma once

#include "interfaces/videodisplayinterface.h"

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <vector>

class IfAlarmSystemSensor;
class IfDeviceInfo;
class QCoreCallback;
class VideoRendererGlInterface;
class VideoRendererTextureRGBInterface;

// The property texts of alarm-system sensors (a temperature, ...) in a band near the bottom of each
// live cell that shows the camera linked to the sensor, one text at a time, the next every 5 s of
// render time. Everything but construction runs on the display's video thread; the device manager's
// and the sensors' notifications are queued to it.
class QVideoLayerAlarmSystem : public QObject, public VideoLayerInterface
{
    Q_OBJECT
    Q_INTERFACES(VideoLayerInterface)

public:
    static constexpr qint64 RotationMsec = 5000;
    using Clock = std::function<qint64()>;

    QVideoLayerAlarmSystem(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display);
    ~QVideoLayerAlarmSystem() override;

    void start(IfTaskScheduler* queue) override;
    bool wantsRedraw() override;
    void render() override;
    void resized() override;
    void areasChanged() override;
    void stop() override;

    // The render-time clock in milliseconds (a steady clock by default); tests set their own.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // A cell's band: its size (w, h) and top-left corner; a band of 0 width or height has none.
    static QSize bandSize(const QRect& cell);
    static QPoint bandPosition(const QRect& cell, const QSize& band);

    // Video thread, for tests: what a cell holds.
    QStringList cellTexts(int cell) const;
    int currentText(int cell) const;
    QSize textureSize(int cell) const;
    QPoint bandPosition(int cell) const;
    QStringList attachedSensors() const { return m_sensors.keys(); }

private:
    struct SensorInfo
    {
        IfAlarmSystemSensor* sensor = nullptr;
        int cell = -1;
    };
    struct CellOverlay
    {
        std::unique_ptr<VideoRendererTextureRGBInterface> texture;
        QStringList texts;
        int current = 0;
        qint64 started = -1;
        QPoint position;
        QMap<QString, QStringList> sensorTexts;

        void setTexts(const QStringList& list);
        void resize(VideoRendererGlInterface* renderer, int width, int height);
        void redraw();
        void draw(qint64 now);
        // Whether the next draw shows the next text (or the first).
        bool rotationDue(qint64 now) const;
    };

    void onDevicesChanged(IfDeviceInfo* device, int flags);
    void onSensorChanged(QString sensorId);
    void addDevice(const QString& deviceId);
    void addSensor(const QString& sensorId);
    void updateCellGeometry(int cell);
    void updateCellTexts(int cell);
    static QStringList sensorTexts(IfAlarmSystemSensor* sensor);
    void releaseAll();
    bool overlaysDisabled() const;

    HuxInterface* m_app = nullptr;
    VideoDisplayInterfaceEx* m_display = nullptr;
    VideoRendererGlInterface* m_renderer = nullptr;
    std::unique_ptr<QCoreCallback> m_deviceCallbacks;
    std::unique_ptr<QCoreCallback> m_sensorCallbacks;
    // A device id the manager does not know is kept with a null device, so it is asked once.
    QHash<QString, IfDeviceInfo*> m_devices;
    QHash<QString, int> m_channels;
    QMap<QString, SensorInfo> m_sensors;
    std::vector<CellOverlay> m_cells;
    Clock m_clock;
    // Something drawn changed since the last render: a text, a band, the cells.
    bool m_dirty = true;
    bool m_drawnDisabled = false;
};

// Gives every display with a widget its alarm-system layer.
class QVideoLayerAlarmSystemFactory : public QObject, public VideoLayerFactoryInterface
{
    Q_OBJECT

public:
    using QObject::QObject;
    VideoLayerInterface* create(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display) override;
};
