#pragma once

#include "interfaces/inputdevicecontextinterface.h"
#include "video/qvideoanimationvalue.h"
#include "interfaces/videodisplayinterface.h"
#include "interfaces/videorendererglinterface.h"

#include <QtCore/QObject>

#include <memory>

class QCoreTask;

// Announces a change of the input context on the video: the mode's name and a hint on a dark band
// across the middle of the display, fading out after half a second. Choosing the PTZ mode also
// makes a PTZ camera of the display the current camera.
class QVideoLayerContextInfo : public QObject, public VideoLayerInterface
{
    Q_OBJECT

public:
    QVideoLayerContextInfo(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display);
    ~QVideoLayerContextInfo() override;

    void start(IfTaskScheduler* videoThread) override;
    // While the banner's shown opacity changes, or its texts were painted anew since the last render.
    bool wantsRedraw() override;
    void render() override;
    void stop() override;

    bool isEnabled() const { return m_enabled; }
    // The banner's title and hint of a context; both empty outside the table.
    static QString title(int context);
    static QString hint(int context);
    // The banner's visibility (checks; video thread): above 1 fully visible.
    double visibility() const { return m_animation.value(); }
    // The texts last painted (checks; video thread).
    QString paintedTitle() const { return m_paintedTitle; }
    QString paintedHint() const { return m_paintedHint; }

public slots:
    void inputContextChanged(InputContext context);

private:
    void drawBanner();
    // The banner's opacity as drawn now: 0 (not drawn) to 1.
    double shownOpacity() const;

    HuxInterface* m_app;
    bool m_enabled = true;
    QWidget* m_widget;
    int m_context = 0;
    std::unique_ptr<QCoreTask> m_task;
    QVideoAnimationValue m_animation;
    VideoRendererGlInterface* m_renderer;
    VideoDisplayInterfaceEx* m_display;
    std::unique_ptr<VideoRendererTextureRGBInterface> m_texture;
    QString m_paintedTitle;
    QString m_paintedHint;
    // What the last render drew (video thread, display mutex).
    bool m_bannerPainted = false;
    double m_drawnOpacity = 0;
};
