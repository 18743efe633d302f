#include "qballoontooltip.h"

#include <QtGui/QBitmap>
#include <QtGui/QPainter>

QBalloonToolTip::QBalloonToolTip(QWidget* parent)
    : QWidget(parent, Qt::Popup)
    , m_textRect(10, 40, 230, 60)
{
    resize(250, 110);
    m_text.setTextFormat(Qt::RichText);
    m_text.setTextWidth(230);
    m_shape.moveTo(250, 0);
    m_shape.lineTo(250, 30);
    m_shape.lineTo(250, 110);
    m_shape.lineTo(0, 110);
    m_shape.lineTo(0, 30);
    m_shape.lineTo(230, 30);
    m_shape.closeSubpath();

    QBitmap mask(250, 110);
    mask.fill(Qt::color0);
    {
        QPainter painter(&mask);
        painter.setPen(QPen(Qt::color1, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(Qt::color1);
        painter.drawPath(m_shape);
    }
    setMask(mask);
}

void QBalloonToolTip::setText(const QString& text) { m_text.setText(text); }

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
