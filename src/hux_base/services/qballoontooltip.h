#pragma once

#include <QtCore/QRect>
#include <QtGui/QPainterPath>
#include <QtGui/QStaticText>
#include <QtWidgets/QWidget>

// A speech-balloon pop-up with a rich-text message; its pointer is the top-right corner.
class QBalloonToolTip : public QWidget
{
    Q_OBJECT

public:
    explicit QBalloonToolTip(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text.text(); }
    QPainterPath shape() const { return m_shape; }
    // Places the pointer's tip at the global position and shows the balloon.
    void showAt(const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fitHeight(int height);

    QStaticText m_text;
    QRect m_textRect;
    QPainterPath m_shape;
};
