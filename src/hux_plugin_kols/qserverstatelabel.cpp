#include "qserverstatelabel.h"

#include "qserverrowsizes.h"

#include <QtCore/QEvent>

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
    const int height = QLabel::heightForWidth(width);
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
