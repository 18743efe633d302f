#pragma once

#include "interfaces/videodisplayinterface.h"
#include "interfaces/videorendererglinterface.h"

#include <QtCore/QObject>
#include <QtCore/QVector>
#include <QtGui/QColor>
#include <QtGui/QImage>

// The bottom layer: an area without a camera shows the branding colour with the branding camera
// picture centred; an area with a camera is black, or, while its channel sends status texts instead
// of pictures, shows the text on a banner that moves up and down inside the area, a pixel on every
// tick that draws (it asks for none).
class QVideoLayerBackground : public QObject, public VideoLayerInterface
{
    Q_OBJECT

public:
    QVideoLayerBackground(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display);
    ~QVideoLayerBackground() override;

    void start(IfTaskScheduler* videoThread) override;
    void frame(int area, IfFrame* frame) override;
    // While a status text waits to be painted.
    bool wantsRedraw() override;
    void render() override;
    void areasChanged() override;
    void stop() override;

    // The text of a text frame: UTF-16 up to its zero character, read only inside the frame's data.
    static QString textOf(IfFrame* frame);
    // The image without a 2-pixel strip on every side.
    static QImage cropBorder(const QImage& image);
    // The banner's offset in the area (checks).
    int bannerOffset(int area) const { return m_banners.value(area).offset; }
    bool hasBanner(int area) const
    {
        const Banner b = m_banners.value(area);
        return b.text != nullptr || b.pending;
    }
    QColor backgroundColour() const { return m_background; }

private:
    struct Banner
    {
        int offset = 0;
        int direction = 1;
        VideoRendererTextureRGBInterface* text = nullptr;
        // The status text of the area's last frame, painted into the texture by the next render:
        // a texture written while the scene before still reads it stalls the driver.
        QString status;
        bool pending = false;
    };
    void drawBanner(int area);
    void paintPending();
    void dropTexts();

    QImage m_textImage;
    QWidget* m_widget;
    QVector<Banner> m_banners;
    VideoDisplayInterfaceEx* m_display;
    VideoRendererTextureRGBInterface* m_picture = nullptr;
    VideoRendererTextureRGBInterface* m_smallPicture = nullptr;
    QImage m_pictureImage;
    QImage m_smallPictureImage;
    QColor m_background;
    HuxInterface* m_app;
};
