#pragma once

#include "video/qvideoanimationrectf.h"
#include "video/qvideoanimationvalue.h"
#include "interfaces/videodisplayinterface.h"
#include "interfaces/videorendererglinterface.h"
#include "video/renderer/qvideopictureconverter.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVector>

#include <atomic>
#include <functional>
#include <memory>

class IfVideoChannel;
class QGridLayoutSettings;
class QVideoPictureConverter;
class QVideoUtils;

// A fisheye lens circle as a texture takes it: the centre in fractions of the picture, the margins
// by which the circle is shrunk.
struct QVideoFisheyeCircle
{
    QPointF centre { 0.5, 0.5 };
    double marginX = 0;
    double marginY = 0;
};

// The layer that shows the pictures: every area's frames go into a texture of the area's video
// rectangle (YUV when the renderer takes shaders, RGBA converted on the processor otherwise),
// cropped to the area's digital zoom, and are drawn with the area's opacity. A click on a camera's
// tile makes it the current camera; its menu offers the snapshot and, to an administrator, removal,
// the streams, the fisheye configuration and panorama view of a live fisheye camera, the lens type
// and the audio playback configuration. A fisheye camera is dewarped on the graphics card: into a
// virtual PTZ view steered by the layout's pan, tilt and zoom (with a panorama strip kept beside it
// as the zoom layer's overview), or into the unwrapped panorama when the area shows that view.
class QVideoLayerCamera : public QObject, public VideoLayerInterface, public VideoFisheyePanoramaManagerInterface
{
    Q_OBJECT
    Q_INTERFACES(VideoFisheyePanoramaManagerInterface)

public:
    QVideoLayerCamera(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display);
    ~QVideoLayerCamera() override;

    // GUI thread: a press on a camera's tile that is not yet current makes it current (consumed).
    bool handleEvent(QEvent* event) override;
    // GUI thread: the tile's menu; the caller owns the actions. Each keeps the area and the camera
    // it was made for and does nothing once the area shows another.
    QList<QAction*> actions(const QPoint& pos, int area) override;
    void start(IfTaskScheduler* videoThread) override;
    void frame(int area, IfFrame* frame) override;
    // A picture waits for its upload, a zoom or a fisheye view animates, or a task changed an area.
    // Before the display presents the previous scene: the waiting plain pictures are scaled for
    // their upload meanwhile, so that the processor's part runs while the driver finishes the
    // scene the present waits for; the render then only uploads them.
    bool wantsRedraw() override;
    void render() override;
    void resized() override;
    void areasChanged() override;
    void stop() override;
    VideoRendererTextureYUVInterface* panoramaTexture(int area) override;

    // The size a picture is uploaded at for a video rectangle: fitted, even, never enlarged.
    static QSize uploadSize(const QSize& picture, const QSize& videoRect);
    // The size a picture is converted to RGB at on the processor (the plain RGB road): the video
    // rectangle's own, odd sides as they are, so that the picture is copied into the scene pixel for
    // pixel instead of stretched there by OpenGL (which a software rasterizer does by running fragment
    // code over every pixel); where the rectangle is larger than the picture on both sides, the
    // picture's own.
    static QSize rgbUploadSize(const QSize& picture, const QSize& videoRect);
    // The threads that convert plain RGB pictures (checks; null outside start and stop, and on the
    // YUV road).
    QVideoPictureConverter* converter() const { return m_converter.get(); }
    // The clock of the pictures' pace (steady milliseconds; a test's own): the roads without the
    // converter read it from now on, the converters made by the next starts too.
    void setPictureClock(std::function<qint64()> clock) { m_pictureClock = std::move(clock); }
    // Textures of the last upload (checks; video thread).
    QSize textureSizeOf(int area) const;
    // Pictures uploaded into the area's texture since the areas were built (checks, benches).
    int uploadCount(int area) const;
    // The area's zoom as it animates now, in 1/10000 of the picture (checks).
    QRectF zoomOf(int area) const;
    // The area's picture texture (YUV mode; a fisheye texture for a fisheye area; checks).
    VideoRendererTextureYUVInterface* yuvTextureOf(int area) const;
    // The fisheye view an area's PTZ texture is steered to now: the pan wrapped into 0..1 (checks).
    struct FisheyeView
    {
        double pan = 0;
        double tilt = 0;
        double zoom = 0;
        bool panorama = false;
    };
    FisheyeView fisheyeViewOf(int area) const;

    // The lens circle of a channel's stream from the fisheye settings it keeps; the centred circle
    // without settings, and for a stream outside 0..3.
    static QVideoFisheyeCircle fisheyeCircle(IfVideoChannel* channel, int stream);
    // The shorter turn from one pan to another (ratios of a full turn), across 1.0 when shorter.
    static double panTurn(double pan, double previousPan);

public slots:
    // GUI thread: a zoom set in the layout moves the area's picture there over 10 ticks, so the
    // picture follows at once and not only at the next rebuild. An empty rectangle is the whole
    // picture; an area the layer does not know (before the areas are built) is ignored. Connected
    // to the layout's "zoomChanged" when the areas are built.
    void setZoom(int area, const QRect& rect);
    // GUI thread: the layout's fisheye view changes. Pan, tilt and zoom animate the area's PTZ view
    // there (the pan the shorter way round); a change of the view kind is handed to the video
    // thread while the display runs.
    void fisheyePanChanged(int area, double pan, double previousPan);
    void fisheyeTiltChanged(int area, double tilt);
    void fisheyeZoomChanged(int area, double zoom);
    void fisheyeViewChanged(int area, bool panorama);

private:
    struct FisheyeArea
    {
        // The PTZ view of the area's picture texture; not owned, null when that is no PTZ texture.
        VideoTextureFisheyePTZInterface* ptz = nullptr;
        // An offset added to previousPan.
        QVideoAnimationValue pan;
        double previousPan = 0;
        QVideoAnimationValue tilt;
        QVideoAnimationValue zoom;
        bool panorama = false;
    };

    // Tasks on the video thread.
    bool reloadFisheyeCircle(int area);
    bool resetArea(int area);
    bool switchFisheyeView(int area, bool panorama);
    void post(bool (QVideoLayerCamera::*task)(int), int area);

    void initFisheye(int count);
    void initFisheyeArea(int area);
    void uploadFisheye(int area, IfFrame* frame, const QSize& size);
    void uploadPanorama(int area, IfFrame* frame, const QSize& size, IfVideoChannel* channel);
    VideoRendererTextureYUVInterface* createFisheyeTexture(int area, const QSize& size, IfVideoChannel* channel,
                                                           bool ptz);
    void applyFisheyeView(int area);
    void releaseYuvTexture(int area);
    void releaseRgbTexture(int area);
    bool selectArea(const QPoint& pos);
    void followLayout(QObject* source);
    void setLensType(int area, const QString& name, int type);
    void changeAudioConfiguration(const QString& name);
    void changeFisheyeConfiguration(int area, const QString& name);
    void reselect(const QString& name);
    void changeFisheyeView(QGridLayoutSettings* layout, int area, const QString& name, bool panorama);
    void releaseTextures();
    void releaseAreaTextures(int area);
    void uploadYuv(int area, IfFrame* frame, const QRect& rect, const QSize& size);
    // The area's RGB texture of the size, made again when its size differs; null for an empty size.
    VideoRendererTextureRGBInterface* rgbTexture(int area, const QSize& size);
    void uploadRgb(int area, IfFrame* frame, const QRect& rect, const QSize& size);
    void keepLastFrame(int area, IfFrame* frame);
    // A plain RGB area's picture goes through the converter's threads (see m_converter).
    bool convertsAside(int area) const;
    QRect uploadRectOf(int area) const;
    QSize rgbUploadSizeOf(int area, IfFrame* frame) const;
    // The oldest picture the converter finished for the area that is still to show (newer than the
    // one shown, cut and sized as the area is now), uploaded: one a render. True when the area's
    // newest picture has to be converted here (its conversion aside refused or cut for what the
    // area left).
    bool uploadConverted(int area);
    // Scales every waiting plain picture for its upload (no OpenGL): at the start of a tick, while
    // the driver still finishes the previous scene that the present waits for.
    void scalePending();
    void dropScaled(int area);
    void dropAllScaled();
    // The area's picture into its texture: fitted to its video rectangle, cropped to its zoom.
    void upload(int area, IfFrame* frame);
    // A new picture of a road without the converter takes its turn in the area's pace (a picture
    // handed again keeps none). True when it has to wait for its place.
    bool waitsForPace(int area, IfFrame* frame, bool again);
    // The area's waiting picture is behind the pace: not shown yet.
    bool heldBack(int area) const;
    qint64 now() const;

    bool m_yuvMode = false;
    // Plain (not fisheye) pictures converted on the CPU and copied in as RGB: where the renderer
    // reads its pictures back from system memory, the copy is a memory copy and the conversion
    // costs less than a shaded pass over the picture.
    bool m_plainRgb = false;
    // Between start and stop (set on the video thread, read by menu actions on the GUI thread).
    std::atomic<bool> m_running { false };
    HuxInterface* m_app;
    VideoDisplayInterfaceEx* m_display;
    std::unique_ptr<QVideoUtils> m_utils;
    QVector<VideoRendererTextureRGBInterface*> m_rgbTexture;
    QVector<VideoRendererTextureYUVInterface*> m_yuvTexture;
    QVector<FisheyeArea> m_fisheye;
    QVector<VideoRendererTextureYUVInterface*> m_panoramaTexture;
    QVector<QRect> m_sourceRect;
    QVector<QVideoAnimationRectF> m_zoom;
    QVector<IfFrame*> m_lastFrame;
    // The area's last picture is not in its texture yet. A plain picture is uploaded by the next
    // render, right after the display presented the previous one: a texture written while the
    // scene drawn from it is still pending makes the driver wait until that scene is finished
    // (with software rendering the length of a whole frame), and of several pictures arriving
    // between two ticks only the newest is shown anyway.
    QVector<bool> m_pending;
    // An area's waiting picture scaled for its upload, with references to both, and the zoom and
    // upload size it was cut for; the render uploads it when they still hold.
    struct Scaled
    {
        IfFrame* picture = nullptr;
        IfFrame* source = nullptr;
        QRect rect;
        QSize size;
    };
    QVector<Scaled> m_scaled;
    QVector<int> m_uploads;
    // Plain RGB pictures are scaled and converted by the converter's threads (between start and stop):
    // the video thread, one a window, only uploads them. Each submitted picture's serial; the last
    // submitted and the last uploaded of each area, so that none is shown twice nor an older after
    // a newer.
    std::unique_ptr<QVideoPictureConverter> m_converter;
    std::function<qint64()> m_pictureClock;
    // On the roads without the converter (YUV pictures drawn by shaders, fisheye views) the same
    // rule as the converter's: an area behind its pictures' own times drops to catch up instead of
    // showing one at each tick (a decoder catching up hands them over a few milliseconds apart).
    // The waiting picture's turn, and whether it takes its place in the pace (not one handed again).
    QVector<QVideoPicturePace> m_pace;
    QVector<qint64> m_turn;
    QVector<bool> m_paced;
    QVector<quint64> m_lastSerial;
    QVector<quint64> m_shownSerial;
    // The layout whose zoom changes this layer follows (video thread).
    QPointer<QObject> m_layoutSource;
    // The display's video thread between start and stop (under the display's mutex).
    IfTaskScheduler* m_videoThread = nullptr;
    // A task on the video thread changed an area's textures since the last tick (display's mutex).
    bool m_changed = false;
};
