#pragma once

#include "interfaces/videorendererglinterface.h"

#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <functional>
#include <memory>
#include <vector>

// The door layer's uploaded pictures, each in a texture of its own under a key that names what it
// shows; the most recently drawn first, at most Max kept. A software OpenGL driver pays for every
// upload into a texture that a waiting quad still reads, so a picture that comes back (a blinking
// door) is drawn again from its texture instead of being uploaded. Video thread only.
class QDoorPictures
{
public:
    static constexpr int Max = 4;

    // The texture of key, made from make() (an RGBA 8888 picture of that size) when not kept; null
    // when it cannot be made.
    VideoRendererTextureRGBInterface* picture(VideoRendererGlInterface* renderer, const QString& key,
        const QSize& size, const std::function<QImage()>& make);
    void clear() { m_pictures.clear(); }

private:
    struct Picture
    {
        QString key;
        std::unique_ptr<VideoRendererTextureRGBInterface> texture;
    };
    std::vector<Picture> m_pictures;
};
