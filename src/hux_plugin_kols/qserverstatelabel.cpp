#include "qserverstatelabel.h"

#include "qserverrowsizes.h"

#include <QtCore/QEvent>
#include <QtCore/QtMath>
#include <QtGui/QHelpEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolTip>

QServerStateLabel::QServerStateLabel(QWidget* parent)
    : QLabel(parent)
{
}

QServerStateLabel::Hints& QServerStateLabel::hints() const
{
    auto it = m_hints.find(text());
    if (it != m_hints.end())
        return it.value();
    if (m_hints.size() >= MaxTexts)
        m_hints.clear();
    Hints& made = m_hints[text()];
    made.size = QLabel::sizeHint();
    made.size.setHeight(cappedHeight(made.size.width(), made.size.height()));
    made.minimum = QLabel::minimumSizeHint();
    return made;
}

// An empty label answers as one that never had a text or as one that lost its text, which is not
// the same: no text is kept.
int QServerStateLabel::ownWidth() const
{
    return text().isEmpty() ? QLabel::sizeHint().width() : hints().size.width();
}

QSize QServerStateLabel::sizeHint() const
{
    QSize size = text().isEmpty() ? QLabel::sizeHint() : hints().size;
    if (m_column && m_column->stateWidth() > 0)
        size.setWidth(m_column->stateWidth());
    return size;
}
QSize QServerStateLabel::minimumSizeHint() const
{
    return text().isEmpty() ? QLabel::minimumSizeHint() : hints().minimum;
}

int QServerStateLabel::heightForWidth(int width) const
{
    if (text().isEmpty())
        return QLabel::heightForWidth(width);
    Hints& h = hints();
    const auto it = h.heights.constFind(width);
    if (it != h.heights.constEnd())
        return it.value();
    if (h.heights.size() >= MaxWidths)
        h.heights.clear();
    const int height = cappedHeight(width, QLabel::heightForWidth(width));
    h.heights.insert(width, height);
    return height;
}

void QServerStateLabel::changeEvent(QEvent* event)
{
    // What the sizes were measured with no longer holds.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_hints.clear();
    QLabel::changeEvent(event);
}

QRect QServerStateLabel::textArea(const QRect& rect) const
{
    QRect area = rect.marginsRemoved(contentsMargins()).adjusted(margin(), margin(), -margin(), -margin());
    int in = indent();
    if (in < 0 && frameWidth() > 0)
        in = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
    if (in > 0) {
        const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
        if (align & Qt::AlignLeft)
            area.setLeft(area.left() + in);
        else if (align & Qt::AlignRight)
            area.setRight(area.right() - in);
        if (align & Qt::AlignTop)
            area.setTop(area.top() + in);
        else if (align & Qt::AlignBottom)
            area.setBottom(area.bottom() - in);
    }
    return area;
}

QVector<qreal> QServerStateLabel::layOut(QTextLayout* layout, int width) const
{
    QString shown = text();
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout->setText(shown);
    layout->setFont(font());
    QTextOption option(QStyle::visualAlignment(layoutDirection(), alignment()));
    option.setWrapMode(QTextOption::WordWrap);
    layout->setTextOption(option);
    QVector<qreal> bottoms;
    qreal y = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(qMax(width, 1));
        line.setPosition(QPointF(0, y));
        // As a label's document stacks its lines: a line spacing apart (the font's leading may be
        // negative), the last one its full height.
        bottoms << y + line.ascent() + line.descent();
        y += line.ascent() + line.descent() + line.leading();
    }
    layout->endLayout();
    return bottoms;
}

int QServerStateLabel::cappedHeight(int width, int full) const
{
    if (text().isEmpty())
        return full;
    const QRect probe(0, 0, width, 1000);
    QTextLayout layout;
    const QVector<qreal> lines = layOut(&layout, textArea(probe).width());
    if (lines.size() <= MaxLines)
        return full;
    return qMin(full, probe.height() - textArea(probe).height() + qCeil(lines.at(MaxLines - 1)));
}

bool QServerStateLabel::isElided() const
{
    if (text().isEmpty())
        return false;
    const QRect area = textArea(rect());
    QTextLayout layout;
    const QVector<qreal> lines = layOut(&layout, area.width());
    return !lines.isEmpty() && qCeil(lines.last()) > area.height();
}

bool QServerStateLabel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && isElided()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(event);
}

void QServerStateLabel::paintEvent(QPaintEvent* event)
{
    const QRect area = textArea(rect());
    QTextLayout layout;
    const QVector<qreal> lines = layOut(&layout, area.width());
    if (lines.isEmpty() || qCeil(lines.last()) <= area.height()) {
        QLabel::paintEvent(event);
        return;
    }
    // The lines that fit (one at least), the last of them ending in an ellipsis, centred as a label
    // centres its text.
    int shown = 1;
    while (shown < lines.size() && qCeil(lines.at(shown)) <= area.height())
        ++shown;
    const qreal height = lines.at(shown - 1);
    QPainter painter(this);
    drawFrame(&painter);
    const QPalette::ColorGroup group = !isEnabled() ? QPalette::Disabled
        : isActiveWindow()                          ? QPalette::Active
                                                    : QPalette::Inactive;
    painter.setPen(palette().color(group, foregroundRole()));
    painter.setFont(font());
    painter.setClipRect(area);
    const QPointF origin(area.left(), area.top() + qMax((area.height() - height) / 2, qreal(0)));
    for (int i = 0; i + 1 < shown; ++i)
        layout.lineAt(i).draw(&painter, origin);
    const QTextLine last = layout.lineAt(shown - 1);
    QString rest = layout.text().mid(last.textStart());
    rest.replace(QChar::LineSeparator, QLatin1Char(' '));
    const QString elided = fontMetrics().elidedText(rest, Qt::ElideRight, area.width());
    const QRectF line(origin.x(), origin.y() + last.y(), area.width(), last.height());
    painter.drawText(line,
        int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft)) | Qt::AlignTop | Qt::TextSingleLine,
        elided);
}
