#include "manager/qhardwaredevicetree.h"

#include <QtCore/QHash>
#include <QtGui/QFont>
#include <QtGui/QIcon>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyledItemDelegate>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// What a cell's size depends on among its own roles, as the styled delegate reads them; the rest
// comes from the view's options. An icon counts by the size it is drawn at.
struct CellLook
{
    QString text;
    bool display = false;
    QVariant font; // a QFont; a default QFont would copy the application's font under its lock
    qint64 icon = 0;
    int checkState = -1;
    int alignment = 0;
    bool operator==(const CellLook& o) const
    {
        return display == o.display && icon == o.icon && checkState == o.checkState
            && alignment == o.alignment && text == o.text && font.isValid() == o.font.isValid()
            && (!font.isValid() || font == o.font);
    }
};

uint qHash(const CellLook& c, uint seed = 0)
{
    return qHash(c.text, seed) ^ (c.font.isValid() ? qHash(qvariant_cast<QFont>(c.font), seed) : 0)
        ^ ::qHash(c.icon, seed) ^ uint((c.checkState * 31 + c.alignment) * 2 + int(c.display));
}

// False when a role holds a value whose size the look does not capture (an icon that is no QIcon).
template <class Data> bool cellLook(const QStyleOptionViewItem& option, Data data, CellLook* look)
{
    const QVariant text = data(Qt::DisplayRole);
    look->display = text.isValid() && !text.isNull();
    look->text = text.toString();
    look->font = data(Qt::FontRole);
    if (look->font.isValid() && look->font.userType() != QMetaType::QFont)
        return false;
    const QVariant icon = data(Qt::DecorationRole);
    if (icon.isValid()) {
        if (icon.userType() != QMetaType::QIcon)
            return false;
        const QIcon::Mode mode = !(option.state & QStyle::State_Enabled) ? QIcon::Disabled
            : option.state & QStyle::State_Selected                      ? QIcon::Selected
                                                                         : QIcon::Normal;
        const QIcon::State state = option.state & QStyle::State_Open ? QIcon::On : QIcon::Off;
        const QSize size = qvariant_cast<QIcon>(icon).actualSize(option.decorationSize, mode, state);
        look->icon = (qint64(1) << 40) | (qint64(size.width() & 0xfffff) << 20) | (size.height() & 0xfffff);
    }
    const QVariant check = data(Qt::CheckStateRole);
    if (check.isValid())
        look->checkState = check.toInt();
    const QVariant alignment = data(Qt::TextAlignmentRole);
    if (alignment.isValid())
        look->alignment = alignment.toInt();
    return true;
}

// The styled delegate, remembering the size of each look for the view's options of the moment. A
// cell with its own size hint, a look the key does not capture or wrapped text (its size follows
// the cell's width) is measured each time.
class CellSizeDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if ((option.features & QStyleOptionViewItem::WrapText) || index.data(Qt::SizeHintRole).isValid())
            return QStyledItemDelegate::sizeHint(option, index);
        CellLook look;
        if (!cellLook(
                option, [&](int role) { return index.data(role); }, &look))
            return QStyledItemDelegate::sizeHint(option, index);
        const QStyle* style = option.widget ? option.widget->style() : nullptr;
        if (style != m_style || option.font != m_font || option.decorationSize != m_decorationSize
            || option.decorationPosition != m_decorationPosition || option.features != m_features) {
            m_sizes.clear();
            m_style = style;
            m_font = option.font;
            m_decorationSize = option.decorationSize;
            m_decorationPosition = option.decorationPosition;
            m_features = option.features;
        }
        auto at = m_sizes.constFind(look);
        if (at == m_sizes.constEnd())
            at = m_sizes.insert(look, QStyledItemDelegate::sizeHint(option, index));
        return *at;
    }

    void forget() { m_sizes.clear(); }

private:
    mutable QHash<CellLook, QSize> m_sizes;
    mutable const QStyle* m_style = nullptr;
    mutable QFont m_font;
    mutable QSize m_decorationSize;
    mutable QStyleOptionViewItem::Position m_decorationPosition = QStyleOptionViewItem::Left;
    mutable QStyleOptionViewItem::ViewItemFeatures m_features;
};

} // namespace

QHardwareDeviceTree::QHardwareDeviceTree(QWidget* parent)
    : QTreeWidget(parent)
{
    setItemDelegate(new CellSizeDelegate(this));
}

void QHardwareDeviceTree::forgetCellSizes()
{
    if (auto* delegate = dynamic_cast<CellSizeDelegate*>(itemDelegate()))
        delegate->forget();
}

int QHardwareDeviceTree::sizeHintForColumn(int column) const
{
    if (column < 0 || column >= columnCount())
        return -1;
    return measureColumns(column).value(column, -1);
}

void QHardwareDeviceTree::fitColumns(int margin)
{
    const QVector<int> widths = measureColumns(-1);
    for (int c = 0; c < columnCount(); ++c) {
        // As resizeColumnToContents sizes it, and the margin on top.
        const int hint = header()->isHidden() ? 0 : header()->sectionSizeHint(c);
        setColumnWidth(c, std::max(widths.value(c, -1), hint));
        setColumnWidth(c, columnWidth(c) + margin);
    }
}

QVector<int> QHardwareDeviceTree::measureColumns(int only) const
{
    ensurePolished();
    const int columns = columnCount();
    const int first = only < 0 ? 0 : only;
    const int last = only < 0 ? columns - 1 : only;
    const int treeColumn = treePosition();
    const QStyleOptionViewItem option = viewOptions();
    // Per column one row of each look and depth (the depth counts only in the tree's column); cells
    // whose look is not captured are each measured.
    using Cell = std::pair<const QTreeWidgetItem*, int>;
    QVector<QHash<QPair<CellLook, int>, const QTreeWidgetItem*>> looks(columns);
    std::vector<std::vector<Cell>> cells(columns);
    // Rows next to each other mostly repeat the look of a column; the last look of each is kept to
    // skip its lookup.
    std::vector<std::pair<CellLook, int>> previous(columns, { CellLook(), -1 });
    std::vector<Cell> pending;
    for (int i = topLevelItemCount() - 1; i >= 0; --i)
        pending.emplace_back(topLevelItem(i), 0);
    while (!pending.empty()) {
        const Cell next = pending.back();
        pending.pop_back();
        const QTreeWidgetItem* item = next.first;
        // Only top-level rows are hidden or spanned here: asking the view for each of thousands of
        // rows would cost more than measuring them.
        const bool top = next.second == 0;
        if (top && item->isHidden())
            continue;
        // A spanned row gives no width to any one column, as in Qt's own sizing.
        if (!top || !item->isFirstColumnSpanned()) {
            for (int c = first; c <= last; ++c) {
                const int depth = c == treeColumn ? next.second : 0;
                CellLook look;
                if (!cellLook(
                        option, [&](int role) { return item->data(c, role); }, &look)) {
                    cells[c].emplace_back(item, depth);
                } else if (previous[c].second != depth || !(previous[c].first == look)) {
                    looks[c].insert(qMakePair(look, depth), item); // any row of a look will do
                    previous[c] = { look, depth };
                }
            }
        }
        for (int i = item->childCount() - 1; i >= 0; --i)
            pending.emplace_back(item->child(i), next.second + 1);
    }
    QVector<int> widths(columns, -1);
    for (int c = first; c <= last; ++c) {
        for (auto at = looks[c].constBegin(); at != looks[c].constEnd(); ++at)
            cells[c].emplace_back(at.value(), at.key().second);
        for (const Cell& cell : cells[c]) {
            const QModelIndex index = indexFromItem(cell.first, c);
            int w = itemDelegate(index)->sizeHint(option, index).width();
            if (c == treeColumn)
                w += indentation() * (cell.second + (rootIsDecorated() ? 1 : 0));
            widths[c] = std::max(widths[c], w);
        }
    }
    return widths;
}
