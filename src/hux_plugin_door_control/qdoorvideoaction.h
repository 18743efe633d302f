#pragma once

#include <QtCore/QMap>
#include <QtCore/QPointF>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <memory>
#include <vector>

class IfDoor;
class VideoRendererGlInterface;
class VideoRendererTextureRGBInterface;

// One door's icon group in one video cell: the door, key and bell icons of its states in a row and
// its title under them, 3g by 2g pixels. Made, drawn and destroyed on the display's video thread.
// The group is drawn as one picture of its size, made and uploaded once per set of icons: a software
// OpenGL driver pays for every textured quad and for every upload into a texture still in use, so a
// blinking door switches between two kept pictures instead of uploading its icons each time.
class QDoorVideoAction
{
public:
    static constexpr int IconSide = 64;
    static constexpr int LabelWidth = 192;
    // The pictures a group keeps: enough for a blinking door and its mode changes; older ones are
    // made again when needed.
    static constexpr int MaxPictures = 4;

    // Takes a reference to the door.
    QDoorVideoAction(VideoRendererGlInterface* renderer, IfDoor* door, const QString& name,
        const QMap<QString, QImage>& icons);
    ~QDoorVideoAction();
    QDoorVideoAction(const QDoorVideoAction&) = delete;
    QDoorVideoAction& operator=(const QDoorVideoAction&) = delete;

    const QString& name() const { return m_name; }
    const QRect& rect() const { return m_rect; }
    void setRect(const QRect& rect);
    int g() const { return m_g; }
    const QPointF& position() const { return m_position; }
    void setPosition(const QPointF& position) { m_position = position; }
    void draw();

    // The names of the door, key and bell icons for the door's states.
    static QString doorIcon(int alarmState, int physicalState);
    static QString keyIcon(int lastAccessState, int mode);
    static QString bellIcon(int alarmState, int physicalState);

private:
    // A picture of the whole group for one set of icons at the current g, uploaded once.
    struct Picture
    {
        QString icons;
        std::unique_ptr<VideoRendererTextureRGBInterface> texture;
    };
    VideoRendererTextureRGBInterface* picture(const QString& door, const QString& key, const QString& bell);
    QImage compose(const QString& door, const QString& key, const QString& bell) const;
    void paintLabel();

    VideoRendererGlInterface* m_renderer;
    IfDoor* m_door;
    QString m_name;
    QRect m_rect;
    QPointF m_position;
    int m_g = 0;
    // The most recently drawn first.
    std::vector<Picture> m_pictures;
    // The title at IconSide, scaled into each picture.
    QImage m_label;
    QMap<QString, QImage> m_icons;
};
