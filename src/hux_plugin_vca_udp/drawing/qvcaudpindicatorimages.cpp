#include "drawing/qvcaudpindicatorimages.h"

#include <QtGui/QFont>
#include <QtGui/QPainter>
#include <QtGui/QTransform>

#include <cmath>

namespace {

QImage letterArrow(const QImage& arrow, const QString& letter)
{
    QImage image(48, 48, QImage::Format_RGBA8888);
    image.fill(QColor(0, 0, 0, 0));
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRect inner(QPoint(4, 4), QPoint(43, 43));
    if (!arrow.isNull())
        painter.drawImage(inner, arrow);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    painter.setFont(font);
    painter.drawText(inner, Qt::AlignHCenter | Qt::AlignVCenter, letter);
    return image;
}

// The part of the size of the original, centred on the turned picture.
QImage turned(const QImage& image, const QTransform& transform)
{
    const QImage big = image.transformed(transform, Qt::SmoothTransformation);
    QRect part(QPoint(0, 0), QPoint(image.width() - 1, image.height() - 1));
    part.moveCenter(big.rect().center());
    return big.copy(part).convertToFormat(QImage::Format_RGBA8888);
}

} // namespace

void QVcaUdpIndicatorImages::create() { create(QImage(QStringLiteral("icons:arrow.png"))); }

void QVcaUdpIndicatorImages::create(const QImage& arrow)
{
    m_arrowA = letterArrow(arrow, QStringLiteral("A"));
    m_arrowB = letterArrow(arrow, QStringLiteral("B"));
    m_dialArrow = QImage(64, 64, QImage::Format_RGBA8888);
    m_dialArrow.fill(QColor(0, 0, 0, 0));
    if (!arrow.isNull()) {
        QPainter painter(&m_dialArrow);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(16, 0), QPoint(47, 31)), arrow);
    }
}

QImage QVcaUdpIndicatorImages::rotatedArrowA(const QPointF& a, const QPointF& b) const
{
    const double phi = std::atan2(a.y() - b.y(), a.x() - b.x());
    return turned(m_arrowA, QTransform().rotateRadians(phi, Qt::ZAxis));
}

QImage QVcaUdpIndicatorImages::rotatedArrowB(const QPointF& a, const QPointF& b) const
{
    const double phi = std::atan2(a.y() - b.y(), a.x() - b.x()) + M_PI;
    return turned(m_arrowB, QTransform().rotateRadians(phi, Qt::ZAxis));
}

QImage QVcaUdpIndicatorImages::rotatedDialArrow(int degrees) const
{
    return turned(m_dialArrow, QTransform().rotate(-double(degrees), Qt::ZAxis));
}
