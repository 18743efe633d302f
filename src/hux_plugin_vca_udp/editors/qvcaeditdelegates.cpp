#include "editors/qvcaeditdelegates.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QSpinBox>

QStringList vcaColourNames()
{
    // The rule editor's context, so that a chosen text maps back to its position there.
    static const char* const names[] = { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Black"),
        QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Brown"), QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Grey"),
        QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Blue"), QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Green"),
        QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Cyan"), QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Red"),
        QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Magenta"), QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Yellow"),
        QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "White") };
    QStringList list;
    for (const char* name : names)
        list << QCoreApplication::translate("QVcaZoneEditDialog", name);
    return list;
}

QList<QColor> vcaColourSwatches()
{
    return { QColor(0, 0, 0), QColor(150, 75, 0), QColor(100, 100, 100), QColor(0, 0, 200), QColor(0, 150, 0),
        QColor(0, 255, 255), QColor(255, 0, 0), QColor(200, 0, 200), QColor(255, 255, 0),
        QColor(255, 255, 255) };
}

QWidget* QNoEditDelegate::createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const
{
    return nullptr;
}

QWidget* QObjectEditDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* combo = new QComboBox(parent);
    combo->addItem(QCoreApplication::translate("QVcaZoneEditDialog", "Include"));
    combo->addItem(QCoreApplication::translate("QVcaZoneEditDialog", "Exclude"));
    return combo;
}

QSpinBox* QValueEditDelegate::createSpinBox(QWidget* parent, int minimum, int maximum, bool wrapping)
{
    auto* spin = new QSpinBox(parent);
    spin->setRange(minimum, maximum);
    spin->setWrapping(wrapping);
    return spin;
}

QWidget* QValueEditDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.parent().isValid())
        return QStyledItemDelegate::createEditor(parent, option, index);
    const int row = index.row();
    switch (index.parent().row()) {
    case 14:
        if (row == 0) {
            auto* combo = new QComboBox(parent);
            const QStringList names = vcaColourNames();
            const QList<QColor> swatches = vcaColourSwatches();
            for (int i = 0; i < names.size(); ++i) {
                QPixmap swatch(20, 20);
                swatch.fill(swatches[i]);
                combo->addItem(QIcon(swatch), names[i]);
            }
            return combo;
        }
        return row == 1 ? createSpinBox(parent, 0, 100, false) : nullptr;
    case 7:
        if (row == 0)
            return createSpinBox(parent, -180, 180, true);
        return row == 1 ? createSpinBox(parent, 0, 359, true) : nullptr;
    case 10:
        if (row == 0 || row == 1)
            return QStyledItemDelegate::createEditor(parent, option, index);
        return row == 2 ? createSpinBox(parent, 0, 100, false) : nullptr;
    case 5:
    case 6:
    case 8:
    case 9:
    case 11:
    case 12:
    case 13:
        return createSpinBox(parent, 0, 9999, false);
    default:
        return nullptr;
    }
}
