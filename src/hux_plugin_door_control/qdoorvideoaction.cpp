#include "qdoorvideoaction.h"

#include "interfaces/ifdoor.h"
#include "interfaces/videorendererglinterface.h"
#include "qvideopainter.h"

#include <QtGui/QFont>
#include <QtGui/QStaticText>
#include <QtGui/QTextOption>

#include <algorithm>

QDoorVideoAction::QDoorVideoAction(VideoRendererGlInterface* renderer, IfDoor* door, const QString& name,
    const QMap<QString, QImage>& icons)
    : m_renderer(renderer)
    , m_door(door)
    , m_name(name)
    , m_icons(icons)
{
    if (m_door)
        m_door->addRef();
    if (m_renderer) {
        for (Icon* icon : { &m_doorIcon, &m_keyIcon, &m_bellIcon })
            icon->texture.reset(m_renderer->createTextureRGB(IconSide, IconSide));
        m_label.reset(m_renderer->createTextureRGB(LabelWidth, IconSide));
    }
    paintLabel();
}

QDoorVideoAction::~QDoorVideoAction()
{
    if (m_door)
        m_door->release();
}

void QDoorVideoAction::setRect(const QRect& rect)
{
    if (rect == m_rect)
        return;
    m_rect = rect;
    m_g = std::min({ rect.width() / 3, rect.height() / 2, IconSide });
}

QString QDoorVideoAction::doorIcon(int alarmState, int physicalState)
{
    if (alarmState == 11)
        return QStringLiteral("door_red");
    if (alarmState == 12)
        return QStringLiteral("door_yellow");
    if (physicalState == 21)
        return QStringLiteral("door_green");
    return QStringLiteral("door_gray");
}

QString QDoorVideoAction::keyIcon(int lastAccessState, int mode)
{
    if (lastAccessState == 43)
        return QStringLiteral("key_red");
    if (lastAccessState == 42)
        return QStringLiteral("key_yellow");
    if (mode == 3)
        return QStringLiteral("key_green");
    return QStringLiteral("key_gray");
}

QString QDoorVideoAction::bellIcon(int alarmState, int physicalState)
{
    return alarmState == 10 && physicalState != 23 ? QStringLiteral("bell_gray") : QStringLiteral("bell_red");
}

void QDoorVideoAction::show(Icon& icon, const QString& name)
{
    // An icon is uploaded only when its picture changes.
    if (!icon.texture || icon.uploaded == name)
        return;
    if (icon.texture->update(m_icons.value(name)))
        icon.uploaded = name;
}

void QDoorVideoAction::paintLabel()
{
    if (!m_label)
        return;
    QVideoPainter painter(m_label.get());
    if (!painter.isBound())
        return;
    QStaticText text(m_door ? m_door->channelName() : QString());
    // The name comes from the peer: never read as markup.
    text.setTextFormat(Qt::PlainText);
    text.setTextWidth(LabelWidth);
    QTextOption option(Qt::AlignHCenter | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::WordWrap);
    text.setTextOption(option);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(25);
    font.setWeight(75);
    painter.setFont(font);
    text.prepare(QTransform(), font);
    // Centred vertically in the texture as a whole block.
    const int top = std::max(0, (IconSide - int(text.size().height())) / 2);
    painter.setPen(QColor(0, 0, 0, 153));
    painter.drawStaticText(1, top + 1, text);
    painter.setPen(QColor(255, 255, 255, 204));
    painter.drawStaticText(0, top, text);
    painter.end();
}

void QDoorVideoAction::draw()
{
    if (m_rect.isNull() || !m_door)
        return;
    const int alarm = m_door->alarmState();
    const int physical = m_door->physicalState();
    show(m_doorIcon, doorIcon(alarm, physical));
    show(m_keyIcon, keyIcon(m_door->lastAccessState(), m_door->mode()));
    show(m_bellIcon, bellIcon(alarm, physical));
    const int x = m_rect.left();
    const int y = m_rect.top();
    const int g = m_g;
    const int s = int(g * 0.05);
    if (m_doorIcon.texture)
        m_doorIcon.texture->draw(QRect(x, y, g, g), 0.8);
    if (m_keyIcon.texture)
        m_keyIcon.texture->draw(QRect(x + g - s, y, g, g), 0.8);
    if (m_bellIcon.texture)
        m_bellIcon.texture->draw(QRect(x + 2 * g, y, g, g), 0.8);
    if (m_label)
        m_label->draw(QRect(x, y + g, 3 * g, g), 1.0);
}
