#pragma once

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtWidgets/QStyledItemDelegate>

class QSpinBox;

// The colour filter's colour names in index order (a rule's colorIndex is a position here),
// translated as the rule editor's, and the swatch of each.
QStringList vcaColourNames();
QList<QColor> vcaColourSwatches();

// A read-only column; its check boxes still toggle.
class QNoEditDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(
        QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// "Include" or "Exclude" for an object class of a rule's filter.
class QObjectEditDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(
        QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The value column of the rules tree: an editor with the parameter's range, chosen by the cell's
// place (its parent's row and its own row). Cells keep plain texts.
class QValueEditDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(
        QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static QSpinBox* createSpinBox(QWidget* parent, int minimum, int maximum, bool wrapping);
};
