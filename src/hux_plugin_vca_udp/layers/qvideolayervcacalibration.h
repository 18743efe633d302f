#pragma once

#include "interfaces/videodisplayinterface.h"
#include "vca/qvcachannelmessages.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QSize>
#include <QtGui/QMatrix4x4>

class QVcaUdpChannelController;
class VideoRendererGlInterface;

// Shows over each analysed channel's picture what its calibration means: a ground grid and a
// reference figure standing on it, projected through a camera of the calibration's height, tilt and
// field of view. A left press moves the figure, the wheel changes height (vertical) and field of
// view (horizontal); changes go to the controller, from which the dialog's widgets follow them.
// Drawing runs on the video thread with the display's mutex held; the GUI-thread handlers take it.
class QVideoLayerVcaCalibration : public QObject, public VideoLayerInterface
{
    Q_OBJECT
    Q_INTERFACES(VideoLayerInterface)

public:
    static constexpr int MinHeight = 1;
    static constexpr int MaxHeight = 100000;
    static constexpr int MinFov = 5;
    static constexpr int MaxFov = 150;

    // The controller may be null (the plugin has exited): nothing is loaded or written then. The
    // widget is kept only for its width (the wheel's field-of-view step).
    QVideoLayerVcaCalibration(QVcaUdpChannelController* controller, HuxInterface* app, QWidget* widget,
        VideoDisplayInterfaceEx* display, QObject* parent = nullptr);

    bool handleEvent(QEvent* event) override;
    void render() override;
    void areasChanged() override;

    // The virtual camera: perspective (fov, aspect 1, 0.1 .. 1000), turned to look along +y, tilted
    // down by tilt degrees, raised by height centimetres.
    static QMatrix4x4 calibrationMatrix(const QVcaUdpCalibration& calibration);
    // Where the ray through a pixel of a picture of the given size meets the ground (metres); false
    // when it meets none (a zero fourth component or a ray parallel to the ground).
    static bool groundPoint(const QMatrix4x4& matrix, const QSize& size, const QPointF& pixel, QPointF* out);

    bool hasController() const { return !m_controller.isNull(); }
    // Checks (mutex taken).
    bool hasCalibration(const QString& channel) const;
    QVcaUdpCalibration heldCalibration(const QString& channel) const;
    bool hasGroundPoint(const QString& channel) const;
    QPointF heldGroundPoint(const QString& channel) const;

public slots:
    void updateChannelCalibration(const QString& videoChannel);
    // GUI thread: reads the calibration of every channel shown.
    void reloadCalibrations();

private:
    VideoRendererGlInterface* renderer();
    bool isLoggedIn() const;
    // The size of the area's picture rectangle, as the projection normalises against it.
    QSize pictureSize(int area) const;

    QPointer<QVcaUdpChannelController> m_controller;
    HuxInterface* m_app = nullptr;
    QPointer<QWidget> m_widget;
    VideoDisplayInterfaceEx* m_display = nullptr;
    VideoRendererGlInterface* m_renderer = nullptr;
    QHash<QString, QVcaUdpCalibration> m_calibrations;
    QHash<QString, QPointF> m_groundPoints;
};

// Makes the calibration layer of every display with a widget that enables its priority.
class QVideoLayerVcaCalibrationFactory : public QObject, public VideoLayerFactoryInterface
{
    Q_OBJECT

public:
    static constexpr int LayerPriority = 10001;

    explicit QVideoLayerVcaCalibrationFactory(QVcaUdpChannelController* controller);
    VideoLayerInterface* create(
        HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display) override;

private:
    // Gone after the plugin's exit: layers are then made without one.
    QPointer<QVcaUdpChannelController> m_controller;
};
