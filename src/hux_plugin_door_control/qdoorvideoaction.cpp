#include "qdoorvideoaction.h"

#include "interfaces/ifdoor.h"
#include "interfaces/videorendererglinterface.h"

#include <QtGui/QFont>
#include <QtGui/QPainter>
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
    const int g = std::min({ rect.width() / 3, rect.height() / 2, int(IconSide) });
    // The pictures are drawn pixel for pixel: another size needs new ones.
    if (g != m_g)
        m_pictures.clear();
    m_g = g;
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

void QDoorVideoAction::paintLabel()
{
    m_label = QImage(LabelWidth, IconSide, QImage::Format_RGBA8888_Premultiplied);
    m_label.fill(Qt::transparent);
    QPainter painter(&m_label);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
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
    // Centred vertically in the picture as a whole block.
    const int top = std::max(0, (IconSide - int(text.size().height())) / 2);
    painter.setPen(QColor(0, 0, 0, 153));
    painter.drawStaticText(1, top + 1, text);
    painter.setPen(QColor(255, 255, 255, 204));
    painter.drawStaticText(0, top, text);
    painter.end();
}

QStringList QDoorVideoAction::icons() const
{
    if (!m_door)
        return {};
    const int alarm = m_door->alarmState();
    const int physical = m_door->physicalState();
    return { doorIcon(alarm, physical), keyIcon(m_door->lastAccessState(), m_door->mode()), bellIcon(alarm, physical) };
}

QImage QDoorVideoAction::picture(const QStringList& icons) const
{
    const int g = m_g;
    const int s = int(g * 0.05);
    QImage image(3 * g, 2 * g, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    if (!isDrawn() || icons.size() != 3)
        return image;
    QPainter painter(&image);
    // Scaled beforehand with area averaging, then drawn pixel for pixel.
    const auto scaled = [](const QImage& picture, int width, int height) {
        return picture.isNull() ? picture
                                : picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    // The key overlaps the door by s and is drawn over it; the icons at 0.8, the title opaque.
    painter.setOpacity(0.8);
    painter.drawImage(QPoint(0, 0), scaled(m_icons.value(icons[0]), g, g));
    painter.drawImage(QPoint(g - s, 0), scaled(m_icons.value(icons[1]), g, g));
    painter.drawImage(QPoint(2 * g, 0), scaled(m_icons.value(icons[2]), g, g));
    painter.setOpacity(1.0);
    painter.drawImage(QPoint(0, g), scaled(m_label, 3 * g, g));
    painter.end();
    return image;
}

void QDoorVideoAction::draw()
{
    if (!isDrawn())
        return;
    const QRect rect = drawnRect();
    const QStringList shown = icons();
    VideoRendererTextureRGBInterface* texture = m_pictures.picture(m_renderer, shown.join(QLatin1Char(' ')), rect.size(),
        [&] { return picture(shown).convertToFormat(QImage::Format_RGBA8888); });
    if (texture)
        texture->draw(rect, 1.0);
}
