#pragma once

#include "video/qvideoanimationrectf.h"
#include "interfaces/videodisplayinterface.h"

#include <QtCore/QObject>
#include <QtCore/QRect>

class HuxInterface;
class QGridLayoutSettings;
class QMouseEvent;
class VideoRendererGlInterface;

// Lets the administrator resize a display's areas by dragging an area's right edge, bottom edge
// or bottom-right corner; the new size snaps to grid cells, is checked by the layout while it is
// dragged and written to the layout on release (leaving the display abandons it). Not on a 1 x 1
// grid nor on the generated "allCameras" layouts.
class QVideoLayerGridEditor : public QObject, public VideoLayerInterface
{
    Q_OBJECT

public:
    enum Mode { Idle = 0, RightEdge = 1, BottomEdge = 2, Corner = 3 };

    QVideoLayerGridEditor(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display);

    bool handleEvent(QEvent* event) override;
    void start(IfTaskScheduler* videoThread) override;
    // While the highlight moves, or it was set or taken away since the last render.
    bool wantsRedraw() override;
    void render() override;

    // The handle of an area's pixel rectangle r under pos (Idle for none).
    static Mode hitTest(const QRect& r, const QPoint& pos);
    // The grid rectangle r with the dragged edges moved to pos on a display of the given size.
    static QRect resized(const QRect& r, Mode mode, const QPoint& pos, const QSize& display, const QSize& grid);

    // Checks (they take the display mutex).
    Mode mode() const;
    int area() const;
    QRect gridRect() const;
    QRectF highlight() const;

private:
    bool isEnabled() const;
    QGridLayoutSettings* settings() const;
    QSize displaySize() const;
    void setHandleCursor(Mode mode);
    void abandon();

    HuxInterface* m_app;
    QWidget* m_widget;
    VideoRendererGlInterface* m_renderer;
    VideoDisplayInterfaceEx* m_display;
    Mode m_mode = Idle;
    int m_area = -1;
    QRect m_rect;
    QVideoAnimationRectF m_highlight;
    bool m_highlightChanged = false;
};
