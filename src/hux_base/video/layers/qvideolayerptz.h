#pragma once

#include "interfaces/inputdevicecontextinterface.h"
#include "video/qvideoanimationrectf.h"
#include "video/qvideoanimationvalue.h"
#include "video/qvideobutton.h"
#include "interfaces/videodisplayinterface.h"

#include <QtCore/QAtomicInt>
#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QTimer>
#include <QtCore/QVector>
#include <QtGui/QImage>

#include <memory>

class HuxInterface;
class PTZManagerInterface;
class QMouseEvent;
class IfKolsGetPtzPanoramaCmd;
class IfVideoChannel;
class QCoreCallback;
class QMenu;
class QWheelEvent;
class VideoRendererGlInterface;
class VideoRendererTextureRGBInterface;

// Steers the current camera with the mouse in the PTZ input context, always through the GUI's PTZ
// manager: a press on the current camera's tile moves a continuous-speed camera towards the
// pointer until the release, or centres an absolute-position camera on the clicked point; a wheel
// burst zooms; a cluster of buttons in the tile's corner moves and zooms. Draws a crosshair on
// every continuous-speed tile, a PTZ icon on every PTZ tile (faint outside the context) and the
// buttons.
class QVideoLayerPtz : public QObject, public VideoLayerInterface, public QVideoButtonObserver
{
    Q_OBJECT

public:
    enum { ButtonCount = 11, PresetButton = 10, PanoramaWidth = 480, PanoramaHeight = 120 };

    // Where a panorama shows on the camera's picture, and how a point on it maps to the camera.
    struct PanoramaPlace
    {
        double horizontalOffset = 0;
        double verticalOffset = 0;
        int xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    };

    QVideoLayerPtz(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display);
    ~QVideoLayerPtz() override;

    bool handleEvent(QEvent* event) override;
    // For the administrator in the PTZ context, on an absolute-position camera: the panorama's
    // create and stop entries.
    QList<QAction*> actions(const QPoint& pos, int area) override;
    void start(IfTaskScheduler* videoThread) override;
    // While a marker, the arrow, the icons, a button or the panorama moves or fades, a panorama
    // picture waits for its upload, or the context, a tile's PTZ kind or the arrow's place differs
    // from what the last render drew.
    bool wantsRedraw() override;
    void render() override;
    void areasChanged() override;
    void stop() override;

    void buttonPressed(QVideoButton* button) override;
    void buttonReleased(QVideoButton* button) override;

    // Speeds in -1000..1000 for a pointer at p over the picture r: 0 at its centre, positive pan
    // to the right and tilt upwards. A degenerate r gives 0 on that axis.
    static QPoint speeds(const QPoint& p, const QRect& r);
    // Where the button cluster of a picture goes; null when the picture is too small.
    static QRect buttonBox(const QRect& r);
    // The offset of a button kind from the cluster's origin.
    static QPoint buttonOffset(int kind);
    // The panorama strip in the picture's bottom-left corner; null when the picture is too small.
    static QRect panoramaStrip(const QRect& r);
    // The pan and tilt a point of the strip stands for.
    static QPoint panoramaPosition(const QPoint& p, const QRect& strip, const PanoramaPlace& place);

    // Checks (GUI thread).
    bool isMoving() const { return m_moving; }
    bool isZoomIdle() const { return m_zoomIdle; }
    bool areButtonsShown() const { return m_buttonsShown; }
    QVideoButton* button(int kind) const { return m_buttons.value(kind).get(); }
    bool isClickPending() const { return m_mouseButtonTimer.isActive(); }
    bool isWheelRunning() const { return m_wheelTimer.isActive(); }
    int wheelTimeout() const { return m_wheelTimer.interval(); }
    int moveArea() const { return m_moveArea; }
    QRectF clickMarker() const { return m_clickMarkerRect.target(); }
    int wheelDirection() const { return m_wheelDirection; }
    bool isPanoramaActive() const { return m_panoramaActive; }
    bool isPanoramaShown() const { return m_panoramaShown; }
    bool isPanoramaPending() const { return m_getPanoramaCmd != nullptr; }
    QString panoramaChannel() const { return m_panoramaChannel; }
    QRect panoramaRect() const { return m_panoramaRect; }
    QImage panoramaImage() const { return m_panoramaImage; }
    // GUI thread, display mutex held: a server's panorama bytes into the strip's image; false
    // (nothing changes) unless they are exactly 480 x 120 pixels of 4 bytes.
    bool updatePanoramaImage(const QByteArray& data, bool finished);
    bool isPanoramaFinished() const { return m_panoramaFinished; }
    QRectF ptzIcon() const { return m_ptzIconRect.rect(); }
    // The preset menu of the cluster's preset button (null until first opened).
    QMenu* presetMenu() const { return m_presetMenu.get(); }

public slots:
    void inputContextChanged(InputContext context);
    void stopZoom();
    void panoramaCreationStarted();
    void onMouseButtonTimer();

private:
    bool press(QMouseEvent* event);
    bool release();
    // A release over a late display: the camera a press set moving stops all the same.
    void stopWhileLate();
    bool move(QMouseEvent* event);
    bool wheel(QWheelEvent* event);
    // The area at p when it shows the current camera and that camera has PTZ, else -1.
    int currentCameraArea(const QPoint& p) const;
    void showButtons(const QRect& box);
    void hideButtons();
    void clickMarker(const QPoint& p);
    void wheelMarker(const QPoint& p, bool inward);
    void paintFaces();
    // Pops up the current camera's presets at p (widget coordinates).
    void showPresetMenu(const QPoint& p);
    void showPanorama(const QRect& strip, int area);
    void hidePanorama();
    void paintPanoramaText(const QString& text);
    void requestPanorama(IfVideoChannel* video);
    void dropPanoramaRequest();
    void onPanoramaDone();
    // The panorama command's answer taken, under the display's mutex.
    void takePanorama();
    void initPanoramaImage();
    void drawPanorama();
    void drawMarkers();
    void drawArrow();
    void drawPtzIcons(double opacity);
    PTZManagerInterface* ptz() const;

    HuxInterface* m_app;
    QWidget* m_widget;
    VideoDisplayInterfaceEx* m_display;
    VideoRendererGlInterface* m_renderer;
    QAtomicInt m_ptzMode { 0 };
    bool m_moving = false;
    bool m_zoomIdle = true;
    int m_wheelDirection = 0;
    QPoint m_pressPos;
    QTimer m_mouseButtonTimer;
    QTimer m_wheelTimer;
    int m_moveArea = -1;
    QPoint m_movePos;
    QVideoAnimationRectF m_wheelMarkerRect;
    QVideoAnimationValue m_wheelMarkerOpacity;
    QVideoAnimationRectF m_clickMarkerRect;
    QVideoAnimationValue m_clickMarkerOpacity;
    QVideoAnimationValue m_arrowOpacity;
    // The PTZ icon's rectangle relative to a picture's top-left corner.
    QVideoAnimationRectF m_ptzIconRect;
    std::unique_ptr<VideoRendererTextureRGBInterface> m_ptzIconTexture;
    std::unique_ptr<VideoRendererTextureRGBInterface> m_clickMarkerTexture;
    std::unique_ptr<VideoRendererTextureRGBInterface> m_zoomInMarkerTexture;
    std::unique_ptr<VideoRendererTextureRGBInterface> m_zoomOutMarkerTexture;
    std::unique_ptr<VideoRendererTextureRGBInterface> m_arrowTexture;
    QImage m_arrowImage;
    QPoint m_arrowPosCache;
    QVector<std::shared_ptr<QVideoButton>> m_buttons;
    bool m_buttonsShown = false;
    std::unique_ptr<QMenu> m_presetMenu;
    bool m_panoramaFinished = false;
    bool m_panoramaActive = false;
    bool m_panoramaShown = false;
    bool m_imageDirty = false;
    QRect m_panoramaRect;
    QVideoAnimationValue m_panoramaOpacity;
    std::unique_ptr<VideoRendererTextureRGBInterface> m_panoramaTexture;
    QImage m_panoramaImage;
    QString m_panoramaChannel;
    PanoramaPlace m_place;
    // What the last render drew from (video thread, display mutex).
    int m_drawnMode = -1;
    QVector<int> m_drawnKinds;
    bool m_drawnPanoramaActive = false;
    QPoint m_drawnMovePos;
    std::unique_ptr<QCoreCallback> m_callback;
    IfKolsGetPtzPanoramaCmd* m_getPanoramaCmd = nullptr;
};
