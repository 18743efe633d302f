#pragma once

#include "qdoorpictures.h"

#include <QtCore/QMap>
#include <QtCore/QPointF>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>

class IfDoor;
class VideoRendererGlInterface;
class VideoRendererTextureRGBInterface;

// One door's icon group in one video cell: the door, key and bell icons of its states in a row and
// its title under them, 3g by 2g pixels. Made, drawn and destroyed on the display's video thread.
// The group is drawn as one picture of its size, made and uploaded once per set of icons (a software
// OpenGL driver pays for every textured quad), kept with its last few others.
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
    // Whether draw() draws anything, where, and the key of the icons it shows.
    bool isDrawn() const { return !m_rect.isNull() && m_door && m_g > 0; }
    QRect drawnRect() const { return QRect(m_rect.topLeft(), QSize(3 * m_g, 2 * m_g)); }
    // The door, key and bell icons of the door's states now (read once: the door's thread may change
    // them), and the group's picture with those icons, 3g x 2g, premultiplied.
    QStringList icons() const;
    QImage picture(const QStringList& icons) const;
    void draw();

    // The names of the door, key and bell icons for the door's states.
    static QString doorIcon(int alarmState, int physicalState);
    static QString keyIcon(int lastAccessState, int mode);
    static QString bellIcon(int alarmState, int physicalState);

private:
    void paintLabel();

    VideoRendererGlInterface* m_renderer;
    IfDoor* m_door;
    QString m_name;
    QRect m_rect;
    QPointF m_position;
    int m_g = 0;
    QDoorPictures m_pictures;
    // The title at IconSide, scaled into each picture.
    QImage m_label;
    QMap<QString, QImage> m_icons;
};
