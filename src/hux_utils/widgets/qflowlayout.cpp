#include "widgets/qflowlayout.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QStyle>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace {

// The width an item takes on a line of that width: its hint, or the line where the hint is wider,
// never below its minimum nor above its maximum.
int itemWidth(const QLayoutItem* item, int line)
{
    const int hint = item->sizeHint().width();
    const int width = qMin(hint, line);
    return qBound(
        item->minimumSize().width(), width, qMax(item->minimumSize().width(), item->maximumSize().width()));
}

int itemHeight(const QLayoutItem* item, int width)
{
    if (item->hasHeightForWidth())
        return qMax(item->minimumSize().height(), item->heightForWidth(width));
    return item->sizeHint().height();
}

} // namespace

QFlowLayout::QFlowLayout(QWidget* parent)
    : QLayout(parent)
{
}

QFlowLayout::~QFlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void QFlowLayout::addItem(QLayoutItem* item) { m_items.append(item); }

void QFlowLayout::addLayout(QLayout* layout)
{
    addChildLayout(layout);
    addItem(layout);
}

int QFlowLayout::count() const { return m_items.size(); }

QLayoutItem* QFlowLayout::itemAt(int index) const { return m_items.value(index); }

QLayoutItem* QFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

Qt::Orientations QFlowLayout::expandingDirections() const
{
    Qt::Orientations directions;
    for (const QLayoutItem* item : m_items)
        directions |= item->expandingDirections();
    return directions & Qt::Horizontal;
}

int QFlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize QFlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize QFlowLayout::sizeHint() const
{
    // All on one line.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width();
        height = qMax(height, item->sizeHint().height());
        ++shown;
    }
    const QMargins m = contentsMargins();
    return QSize(width + qMax(0, shown - 1) * horizontalSpacing() + m.left() + m.right(),
        height + m.top() + m.bottom());
}

void QFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int QFlowLayout::horizontalSpacing() const
{
    if (spacing() >= 0)
        return spacing();
    const QWidget* owner = parentWidget();
    const int metric
        = owner ? owner->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, owner) : -1;
    return metric >= 0 ? metric : 6;
}

int QFlowLayout::verticalSpacing() const
{
    if (spacing() >= 0)
        return spacing();
    const QWidget* owner = parentWidget();
    const int metric
        = owner ? owner->style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, owner) : -1;
    return metric >= 0 ? metric : 6;
}

int QFlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int line = qMax(1, area.width());
    const int dx = horizontalSpacing();
    const int dy = verticalSpacing();
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : m_items) {
        if (!item->isEmpty() || item->spacerItem())
            shown << item;
    }
    int y = area.top();
    int first = 0;
    bool any = false;
    while (first < shown.size()) {
        // The items of this line and their widths. A spacer never starts a new line: it takes
        // what is left of its hint on this one, nothing where the line is full.
        QVector<int> widths;
        int used = 0;
        int last = first - 1;
        while (last + 1 < shown.size()) {
            QLayoutItem* item = shown.at(last + 1);
            const int gap = widths.isEmpty() ? 0 : dx;
            int width = 0;
            if (item->spacerItem()) {
                width = qBound(0, line - used - gap, item->sizeHint().width());
            } else {
                width = itemWidth(item, line);
                if (!widths.isEmpty() && used + gap + width > line)
                    break;
                // A label whose field (its buddy) follows moves on with it where the two fit a
                // line of their own but not the rest of this one.
                QLayoutItem* next = last + 2 < shown.size() ? shown.at(last + 2) : nullptr;
                const auto* label = qobject_cast<const QLabel*>(item->widget());
                if (!widths.isEmpty() && next && label && label->buddy() && label->buddy() == next->widget()) {
                    const int pair = width + dx + itemWidth(next, line);
                    if (used + gap + pair > line && pair <= line)
                        break;
                }
            }
            widths << width;
            used += (width > 0 ? gap : 0) + width;
            ++last;
        }
        // The spare room to the expanding items, in equal shares, each up to its maximum.
        int spare = line - used;
        for (bool grew = true; spare > 0 && grew;) {
            grew = false;
            int growing = 0;
            for (int i = first; i <= last; ++i) {
                if ((shown.at(i)->expandingDirections() & Qt::Horizontal)
                    && widths[i - first] < shown.at(i)->maximumSize().width())
                    ++growing;
            }
            if (growing == 0)
                break;
            const int share = qMax(1, spare / growing);
            for (int i = first; i <= last && spare > 0; ++i) {
                QLayoutItem* item = shown.at(i);
                if (!(item->expandingDirections() & Qt::Horizontal))
                    continue;
                // An item that had no room yet (a spacer) takes a gap beside it too.
                const int gapCost = widths[i - first] == 0 && i > first ? dx : 0;
                const int add
                    = qMin(qMin(share, spare - gapCost), item->maximumSize().width() - widths[i - first]);
                if (add <= 0)
                    continue;
                widths[i - first] += add;
                spare -= add + gapCost;
                grew = true;
            }
        }
        int height = 0;
        for (int i = first; i <= last; ++i) {
            if (!shown.at(i)->spacerItem())
                height = qMax(height, itemHeight(shown.at(i), widths[i - first]));
        }
        if (apply) {
            int x = area.left();
            for (int i = first; i <= last; ++i) {
                QLayoutItem* item = shown.at(i);
                const int w = widths[i - first];
                if (item->spacerItem()) {
                    item->setGeometry(QRect(x, y, w, height));
                } else {
                    const int h = qMin(height, itemHeight(item, w));
                    // Centred on the line, so that labels sit beside their fields.
                    item->setGeometry(QRect(x, y + (height - h) / 2, w, h));
                }
                if (w > 0)
                    x += w + dx;
            }
        }
        // A line of spacers alone takes no height.
        if (height > 0) {
            y += height + dy;
            any = true;
        }
        first = last + 1;
    }
    const QMargins m = contentsMargins();
    return (any ? y - dy - area.top() : 0) + m.top() + m.bottom();
}
