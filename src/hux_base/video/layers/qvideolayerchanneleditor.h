#pragma once

#include "video/qvideoanimationrectf.h"
#include "video/qvideoanimationvalue.h"
#include "interfaces/videodisplayinterface.h"
#include "video/renderer/qvideopictureconverter.h"

#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QString>

#include <functional>
#include <memory>

class HuxInterface;
class IfFrame;
class IfVideoChannel;
class QCoreCallback;
class QDrag;
class QDropEvent;
class QGridLayoutSettings;
class QMimeData;
class QVideoUtils;
class VideoRendererGlInterface;
class VideoRendererTextureRGBInterface;

// Lets the administrator drag cameras: an area's camera is dragged out as its "video." name (with
// the area and the layout, so a drop on the same layout swaps the two areas), and a camera dragged
// onto the display is placed into the area under the pointer. While a camera hovers, the display
// dims and the target area shows a live preview of it (subscribed at 300 x 300 only while it
// hovers). Not on the generated "allCameras" layouts.
class QVideoLayerChannelEditor : public QObject, public VideoLayerInterface
{
    Q_OBJECT

public:
    QVideoLayerChannelEditor(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display);
    ~QVideoLayerChannelEditor() override;

    bool handleEvent(QEvent* event) override;
    void start(IfTaskScheduler* videoThread) override;
    // While the dimming or the highlight moves, a hovering camera's preview is to start or end, a
    // preview picture waits for its upload, or the highlight was set or taken away.
    bool wantsRedraw() override;
    void render() override;
    void areasChanged() override;
    void stop() override;

    // The camera a drag carries: its text when that is one line naming a video channel
    // ("video..live..0..dev..1"), else empty.
    static QString cameraName(const QMimeData* data);
    // The area a drag comes from: "application/x-area" as a decimal below areaCount, else -1.
    static int sourceArea(const QMimeData* data, int areaCount);

    // Checks (they take the display mutex).
    QString dropName() const;
    QString previewName() const;
    int previewStream() const;
    QRectF highlight() const;
    double dim() const;
    bool isPressed() const;
    // A preview picture waits for the next render (checks).
    bool isPreviewPending() const;
    // The nested drag loop, replaceable so a drag can be driven in checks.
    void setDragRunner(std::function<Qt::DropAction(QDrag*)> run) { m_runDrag = std::move(run); }
    // Milliseconds of a steady clock, for when the preview's pictures come (checks).
    void setPictureClock(std::function<qint64()> clock) { m_pictureClock = std::move(clock); }

private:
    bool isEnabled() const;
    QGridLayoutSettings* settings() const;
    bool startDrag(int area);
    bool dragOver(QDropEvent* event);
    bool drop(QDropEvent* event);
    void endDragOver();
    // Video thread.
    void setPreview(const QString& name);
    void endPreview();
    void onPreviewFrame(IfFrame* frame, int stream);
    void keepPreviewFrame(IfFrame* frame);
    // The waiting preview picture came: its place in the pace is taken.
    void previewCame();
    // The waiting preview picture's place in the pace has not come yet.
    bool previewHeldBack() const;
    qint64 now() const;
    IfVideoChannel* findChannel(const QString& name) const;

    QWidget* m_widget;
    std::unique_ptr<QCoreCallback> m_callback;
    VideoRendererGlInterface* m_renderer;
    VideoDisplayInterfaceEx* m_display;
    std::unique_ptr<VideoRendererTextureRGBInterface> m_previewTexture;
    QVideoAnimationRectF m_highlight;
    QVideoAnimationValue m_dim;
    IfVideoChannel* m_channel = nullptr;
    int m_stream = 0;
    QString m_dropName;
    QString m_previewName;
    std::unique_ptr<QVideoUtils> m_utils;
    // The preview's newest picture, uploaded by the next render (a reference held): a texture
    // written while the scene before still reads it stalls the driver.
    IfFrame* m_previewFrame = nullptr;
    // The preview's pictures keep their stream's pace as the camera layer's do: a late burst is
    // dropped to catch up, not shown one a scene. The waiting picture's turn.
    QVideoPicturePace m_previewPace;
    qint64 m_previewTurn = 0;
    std::function<qint64()> m_pictureClock;
    bool m_highlightChanged = false;
    bool m_pressed = false;
    QPoint m_pressPos;
    int m_pressArea = 0;
    HuxInterface* m_app;
    std::function<Qt::DropAction(QDrag*)> m_runDrag;
};
