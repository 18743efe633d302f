#pragma once

#include <QtWidgets/QTreeWidget>

// A result row: the time column and the number columns sort by their 64-bit values, which are the
// columns' Qt::UserRole data (kept in the row itself); the others sort as texts.
class QTronvelTreeWidgetItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    static constexpr int TimeColumn = 1;
    static constexpr int FirstNumberColumn = 14;
    static constexpr int NumberColumns = 5;

    void setSortValue(int column, qint64 value)
    {
        const int key = keyOf(column);
        if (key >= 0)
            m_keys[key] = value;
    }

    QVariant data(int column, int role) const override
    {
        const int key = role == Qt::UserRole ? keyOf(column) : -1;
        return key >= 0 ? QVariant(m_keys[key]) : QTreeWidgetItem::data(column, role);
    }

    void setData(int column, int role, const QVariant& value) override
    {
        const int key = role == Qt::UserRole ? keyOf(column) : -1;
        if (key >= 0)
            m_keys[key] = value.toLongLong();
        else
            QTreeWidgetItem::setData(column, role, value);
    }

    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const int key = keyOf(column);
        if (key < 0)
            return QTreeWidgetItem::operator<(other);
        // Compared without a QVariant per value: a sort makes thousands of comparisons.
        if (const auto* row = dynamic_cast<const QTronvelTreeWidgetItem*>(&other))
            return m_keys[key] < row->m_keys[key];
        return m_keys[key] < other.data(column, Qt::UserRole).toLongLong();
    }

private:
    static int keyOf(int column)
    {
        if (column == TimeColumn)
            return 0;
        if (column >= FirstNumberColumn && column < FirstNumberColumn + NumberColumns)
            return 1 + column - FirstNumberColumn;
        return -1;
    }

    qint64 m_keys[1 + NumberColumns] = {};
};
