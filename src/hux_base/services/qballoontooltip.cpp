#include "services/qballoontooltip.h"

#include <QtCore/QtMath>
#include <QtGui/QBitmap>
#include <QtGui/QPainter>

QBalloonToolTip::QBalloonToolTip(QWidget* parent)
    : QWidget(parent, Qt::Popup)
    , m_textRect(10, 40, 230, 60)
{
    m_text.setTextFormat(Qt::RichText);
    m_text.setTextWidth(230);
    fitHeight(110);
}

// The balloon is 250 px wide, its pointer the top 30 px at the right; the body below holds the text.
void QBalloonToolTip::fitHeight(int height)
{
    resize(250, height);
    m_textRect.setHeight(height - 50);
    m_shape = QPainterPath();
    m_shape.moveTo(250, 0);
    m_shape.lineTo(250, 30);
    m_shape.lineTo(250, height);
    m_shape.lineTo(0, height);
    m_shape.lineTo(0, 30);
    m_shape.lineTo(230, 30);
    m_shape.closeSubpath();

    QBitmap mask(250, height);
    mask.fill(Qt::color0);
    {
        QPainter painter(&mask);
        painter.setPen(QPen(Qt::color1, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(Qt::color1);
        painter.drawPath(m_shape);
    }
    setMask(mask);
}

void QBalloonToolTip::setText(const QString& text)
{
    m_text.setText(text);
    m_text.prepare(QTransform(), font());
    // Taller for a longer text, so that its last line is not cut at the bottom edge.
    fitHeight(qMax(110, 40 + qCeil(m_text.size().height()) + 10));
}

void QBalloonToolTip::showAt(const QPoint& globalPos)
{
    move(globalPos - QPoint(width(), 0));
    show();
}

void QBalloonToolTip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::white);
    painter.drawPath(m_shape);
    painter.drawStaticText(m_textRect.topLeft(), m_text);
}
