#pragma once

#include "video/qvideoanimationrectf.h"
#include "video/qvideoanimationvalue.h"

#include <QtCore/QEvent>
#include <QtCore/QMutex>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QString>

#include <memory>

class QVideoButton;
class VideoRendererGlInterface;
class VideoRendererTextureRGBInterface;

// Told when a video button is pressed and released (GUI thread, or the video thread when its
// owner hides a pressed button there).
class QVideoButtonObserver
{
public:
    virtual void buttonPressed(QVideoButton* button) = 0;
    virtual void buttonReleased(QVideoButton* button) = 0;

protected:
    ~QVideoButtonObserver() = default;
};

// A push button drawn into a tile's picture: a rectangle in display pixels with a texture that
// fades and grows with its state. Its layer hands it the mouse events (with the display mutex
// held); hit tests use the nominal rectangle, never the animated one. The texture is made, drawn
// and deleted on the video thread.
class QVideoButton
{
public:
    QVideoButton();
    QVideoButton(QVideoButtonObserver* observer, int type, const QSize& size, const qint64* timer,
                 VideoRendererGlInterface* renderer);
    virtual ~QVideoButton();
    QVideoButton(const QVideoButton&) = delete;
    QVideoButton& operator=(const QVideoButton&) = delete;

    // Video thread: binds the animations to the display's ticks and makes the texture.
    void init(QVideoButtonObserver* observer, int type, const QSize& size, const qint64* timer,
              VideoRendererGlInterface* renderer);
    // True when the button takes the event.
    bool event(QEvent* event);
    // The events a button may take (the mouse's): a layer asks before it takes the display mutex
    // for its buttons, since the video thread holds that mutex through each tick's draw and the
    // widget's every paint would otherwise wait for it.
    static bool takesEventType(QEvent::Type type);
    void setVisible(bool visible);
    void setHovered(bool hovered);
    void setPressed(bool pressed);
    void setPosition(const QPoint& pos);
    void setGeometry(const QPoint& pos, const QSize& size);
    void setOpacities(double pressed, double hovered, double normal);
    // Video thread.
    void render();
    void releaseTexture();

    int type() const { return m_type; }
    bool isVisible() const { return m_visible; }
    bool isPressed() const { return m_pressed; }
    bool isHovered() const { return m_hovered; }
    QRect rect() const;
    VideoRendererTextureRGBInterface* texture() const { return m_texture.get(); }
    // The drawn rectangle and opacity now (checks).
    QRectF drawnRect() const;
    double opacity() const;
    // Its fade or growth still runs: what it draws changes from tick to tick.
    bool isAnimating() const;

    // Restarts the fade and growth towards the state's targets.
    void updateTargets();

    QString toolTip;

private:

    mutable QMutex m_mutex { QMutex::Recursive };
    int m_type = 0;
    bool m_visible = false;
    bool m_pressed = false;
    bool m_hovered = false;
    QPoint m_pos;
    QSize m_size;
    int m_growPressed = 2;
    int m_growHovered = 0;
    int m_growNormal = 0;
    double m_opacityPressed = 1.0;
    double m_opacityHovered = 0.8;
    double m_opacityNormal = 0.4;
    const qint64* m_timer = nullptr;
    QVideoAnimationValue m_opacity;
    QVideoAnimationRectF m_geometry;
    VideoRendererGlInterface* m_renderer = nullptr;
    std::unique_ptr<VideoRendererTextureRGBInterface> m_texture;
    QVideoButtonObserver* m_observer = nullptr;
};
