#pragma once

#include "video/qvideoanimationvalue.h"
#include "interfaces/videodisplayinterface.h"
#include "interfaces/videorendererglinterface.h"

#include <QtCore/QDate>
#include <QtCore/QObject>
#include <QtCore/QVector>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>

#include <functional>
#include <memory>

class QPainter;

// The overlay texts and markers of the tiles: the camera's name top left, the time and date of its
// last frame top right, a red dot while it records, play or pause on archive tiles, a running wait
// bar while a tile shows the fallback stream, and a red frame around the current camera's tile.
// Texts are painted on the processor only when they change; equal times and dates are painted once
// and copied to the other tiles.
class QVideoLayerText : public QObject, public VideoLayerInterface
{
    Q_OBJECT

public:
    QVideoLayerText(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display);
    ~QVideoLayerText() override;

    void start(IfTaskScheduler* videoThread) override;
    void frame(int area, IfFrame* frame) override;
    // A time to paint, a fading marker or frame, a wait bar, an archive tile counting down to its
    // pause marker, a new current camera, a renamed camera or overlays turned on or off.
    bool wantsRedraw() override;
    void render() override;
    void resized() override;
    void areasChanged() override;
    void stop() override;

    // Milliseconds since the epoch for the 2-second name check (tests inject their own).
    void setClock(std::function<qint64()> now) { m_now = std::move(now); }

    // The size class of a tile height: 0 up to 300, 1 up to 600, 2 up to 900, 3 above.
    static int sizeClass(int height);
    // Checks (video thread): texts painted since start, the area's painted name, the font of a class.
    int paintCount() const { return m_paints; }
    QString paintedName(int area) const { return m_areas.value(area).name; }
    QFont classFont(int sizeClass) const { return m_classes[qBound(0, sizeClass, 3)].font; }
    int classSize(int sizeClass) const { return m_classes[qBound(0, sizeClass, 3)].size; }
    QColor textColour() const { return m_textColour; }
    int cameraNamePos() const { return m_cameraNamePos; }
    double selectionOf(int area) const { return m_areas.value(area).selection.value(); }
    double recordingOf(int area) const { return m_areas.value(area).recording.value(); }
    // The wait bar's seven blocks in a rectangle at a tick count.
    static QVector<QPair<QRect, QColor>> waitBlocks(const QRect& rect, int tick);

public slots:
    void onVideoChannelChanged();

private:
    using Texture = std::shared_ptr<VideoRendererTextureRGBInterface>;
    struct SizeClass
    {
        int size = 16;
        QFont font;
    };
    struct Area
    {
        qint64 nameCheckTime = 0;
        qint64 timeSecond = 0;
        QDate date;
        QString name;
        // The display tick of the area's last frame, and whether the marker drawn last was the pause
        // marker: an archive tile turns to pause 60 ticks after its last frame, drawn once then.
        qint64 frameTick = -60; // paused until a first frame
        bool pauseDrawn = true;
        // The time of the area's last frame, painted by the next render: a texture written between
        // two ticks is written while the scene drawn from it may still be pending, and the driver
        // then waits for that scene.
        qint64 pendingTime = 0;
        bool timePending = false;
        // The name check found another name, painted by the next render.
        bool renamed = false;
        QVideoAnimationValue recording;
        QVideoAnimationValue selection;
        QImage timeImage;
        QImage dateImage;
        Texture nameTexture;
        Texture timeTexture;
        Texture dateTexture;
    };

    Texture makeTexture(const QSize& size);
    QString shownName(int area) const;
    void updateSelection();
    // No frame for 60 display ticks: an archive tile shows the pause marker.
    bool isPaused(const Area& area) const;
    void updateName(int area);
    bool nameChanged(int area);
    void updateTime(int area, qint64 time);
    void updateDate(int area, qint64 time);
    void paintPendingTimes();
    void paintText(QPainter& painter, int sizeClass, int width, int height, int alignment, const QString& text);
    void drawWaitIndicator(const QRect& rect);
    bool overlaysDisabled() const;
    qint64 now() const;

    int m_tick = 0;
    HuxInterface* m_app;
    QWidget* m_widget;
    // Written on the GUI thread under the display's mutex.
    bool m_selectionDirty = true;
    bool m_forceRepaint = false;
    QColor m_textColour;
    QString m_currentName;
    VideoRendererGlInterface* m_renderer;
    VideoDisplayInterfaceEx* m_display;
    int m_cameraNamePos = 0;
    Texture m_recordingMarker;
    Texture m_pauseMarker;
    Texture m_playMarker;
    SizeClass m_classes[4];
    QVector<Area> m_areas;
    std::function<qint64()> m_now;
    int m_paints = 0;
    // Whether the last render drew names, times and dates (-1 before the first).
    int m_overlaysDrawn = -1;
};
