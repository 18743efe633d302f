#pragma once

#include "interfaces/inputdevicecontextinterface.h"
#include "video/qvideoanimationrectf.h"
#include "video/qvideoanimationvalue.h"
#include "interfaces/videodisplayinterface.h"
#include "interfaces/videorendererglinterface.h"
#include "video/renderer/qvideopictureconverter.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QPointer>
#include <QtCore/QVector>
#include <QtGui/QColor>

#include <functional>
#include <memory>

class QMouseEvent;
class QVideoUtils;
class QWheelEvent;

// Digital zoom with the mouse in the zoom input context: a rubber band zooms into the dragged
// part, the wheel zooms in and out, a zoomed picture is dragged, the right button resets. Zoomed
// areas get position bars and a minimap on hover; an unzoomed area marks where other areas showing
// its camera are zoomed. Fisheye areas are panned, tilted and zoomed instead. Every zoom lives in
// the display's layout; the layer keeps only what it draws.
class QVideoLayerZoom : public QObject, public VideoLayerInterface
{
    Q_OBJECT

public:
    QVideoLayerZoom(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display);
    ~QVideoLayerZoom() override;

    bool handleEvent(QEvent* event) override;
    void start(IfTaskScheduler* videoThread) override;
    void frame(int area, IfFrame* frame) override;
    // A change from the GUI thread, a picture for the minimap or a fading or moving aid.
    bool wantsRedraw() override;
    // Pictures of the minimap's area converted into its texture since start (checks).
    int minimapUploads() const { return m_minimapUploads; }
    // Milliseconds of a steady clock, for when the minimap's pictures come (checks).
    void setPictureClock(std::function<qint64()> clock) { m_pictureClock = std::move(clock); }
    void render() override;
    void areasChanged() override;
    void stop() override;

    // Geometry in 1/10000 of a video rectangle r (a degenerate r gives 0 instead of a division).
    static QPoint normalise(const QPoint& p, const QRect& r);
    static QRect normalise(const QRect& rect, const QRect& r);
    static QRect map(const QRect& zoom, const QRect& r);
    // Where the minimap and the fisheye overview strip of a video rectangle go; null for none.
    static QRect minimapRect(const QRect& r);
    static QRect overviewRect(const QRect& r);
    // One wheel step of a zoom rectangle; whether the layout should take it.
    static QRect zoomStep(const QRect& zoom, int delta, bool* apply);
    // The rubber band from p0 towards pos, kept at the video rectangle's aspect ratio and inside it.
    static QRectF bandRect(const QPoint& p0, const QPoint& pos, const QRect& r);

    // Checks (GUI or video thread with the mutex).
    QList<QPair<int, QRect>> linkedZoomRects(int area) const { return m_linkedZoomRects.value(area); }
    bool isMinimapShown() const { return m_minimapShown; }
    int minimapArea() const { return m_minimapArea; }
    double minimapOpacity() const { return m_minimapOpacity.value(); }
    QRectF band() const { return m_bandRect.rect(); }
    bool isBandActive() const { return m_bandActive; }
    QRect overview() const { return m_overviewRect; }
    QList<int> panoramaLinkedAreas(int area) const { return m_panoramaAreaRects.value(area).second; }
    static QColor linkColour(int area);

public slots:
    void inputContextChanged(InputContext context);
    void zoomChanged(int area, const QRect& zoom);
    // The layout's fisheye view changed (GUI thread): the panorama links again, under the mutex.
    void onFisheyeViewChanged();
    // Mutex held or taken here (the video thread's rebuild, or the GUI thread's work under it).
    void refreshPanoramaAreaRects();

private:
    bool press(QMouseEvent* event);
    bool release(QMouseEvent* event);
    bool move(QMouseEvent* event);
    bool wheel(QWheelEvent* event);
    void selectArea(int area);
    void showMinimap(int area);
    void hideMinimap();
    void hideOverview();
    void uploadMinimap();
    void dropMinimapFrame();
    qint64 now() const;
    // The waiting minimap picture's place in the pace has not come yet.
    bool minimapHeldBack() const;
    void updateBand(const QPoint& pos);
    void endBand(const QPoint& pos);
    void movePicture(const QPoint& pos);
    void moveLinked(const QPoint& pos);
    void moveMinimap(const QPoint& pos);
    void pointFisheye(int area, const QPoint& p, const QRect& q);
    QPair<int, int> hitLinked(const QPoint& pos) const;
    void refreshLinkedZoomRects();
    void useLayout(VideoDisplayLayoutInterface* layout);
    bool isZoomContext() const;
    static void overrideCursor(Qt::CursorShape shape);
    static void restoreCursor(Qt::CursorShape shape);

    HuxInterface* m_app;
    VideoFisheyePanoramaManagerInterface* m_fisheyePanoramaManager = nullptr;
    std::unique_ptr<QVideoUtils> m_utils;
    VideoRendererGlInterface* m_renderer;
    VideoDisplayInterfaceEx* m_display;
    VideoDisplayLayoutInterface* m_layout;
    // The layout's signal source this layer is connected to.
    QPointer<QObject> m_layoutSource;
    std::unique_ptr<VideoRendererTextureRGBInterface> m_minimapTexture;
    int m_activeArea = -1;
    bool m_bandActive = false;
    QVideoAnimationRectF m_bandRect;
    QVideoAnimationValue m_bandOpacity;
    bool m_panActive = false;
    QRect m_panZoom;
    QPoint m_panStart;
    QVector<QRect> m_zoomRects;
    bool m_minimapShown = false;
    bool m_minimapDrag = false;
    bool m_minimapValid = false;
    int m_minimapArea = -1;
    // The minimap area's newest picture (a reference held), converted by the next render: a texture
    // written between two ticks may still be read by the pending scene, and the driver then waits.
    IfFrame* m_minimapFrame = nullptr;
    int m_minimapFrameArea = -1;
    // The minimap's pictures keep their stream's pace as the camera layer's do: a late burst is
    // dropped to catch up, not shown one a scene. Kept for m_minimapPaceArea; the waiting picture's turn.
    QVideoPicturePace m_minimapPace;
    int m_minimapPaceArea = -1;
    qint64 m_minimapTurn = 0;
    std::function<qint64()> m_pictureClock;
    QRect m_minimapRect;
    QVideoAnimationValue m_minimapOpacity;
    bool m_linkDrag = false;
    int m_linkArea = -1;
    int m_linkTarget = -1;
    QVector<QList<QPair<int, QRect>>> m_linkedZoomRects;
    int m_fisheyeArea = -1;
    QPoint m_fisheyeDragStart;
    QRect m_overviewRect;
    QVideoAnimationValue m_overviewOpacity;
    QHash<int, QPair<QRect, QList<int>>> m_panoramaAreaRects;
    QByteArray m_panoramaLinked;
    int m_minimapUploads = 0;
    // The layout's zoom, the input context or the panorama links changed (display's mutex).
    bool m_changed = true;
};
