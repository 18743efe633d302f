#pragma once

#include <QtCore/QMap>
#include <QtCore/QPointF>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <memory>

class IfDoor;
class VideoRendererGlInterface;
class VideoRendererTextureRGBInterface;

// One door's icon group in one video cell: the door, key and bell icons of its states in a row and
// its title under them, 3g by 2g pixels. Made, drawn and destroyed on the display's video thread.
class QDoorVideoAction
{
public:
    static constexpr int IconSide = 64;
    static constexpr int LabelWidth = 192;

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
    struct Icon
    {
        std::unique_ptr<VideoRendererTextureRGBInterface> texture;
        QString uploaded;
    };
    void show(Icon& icon, const QString& name);
    void paintLabel();

    VideoRendererGlInterface* m_renderer;
    IfDoor* m_door;
    QString m_name;
    QRect m_rect;
    QPointF m_position;
    int m_g = 0;
    Icon m_doorIcon;
    Icon m_keyIcon;
    Icon m_bellIcon;
    std::unique_ptr<VideoRendererTextureRGBInterface> m_label;
    QMap<QString, QImage> m_icons;
};
