#include "editors/qvcazonepalette.h"

#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QComboBox>

QList<QColor> zonePaletteColours()
{
    static const Qt::GlobalColor colours[] = { Qt::green, Qt::blue, Qt::yellow, Qt::gray, Qt::cyan,
        Qt::magenta, Qt::red, Qt::darkGreen, Qt::darkBlue, Qt::darkYellow, Qt::darkGray, Qt::darkCyan,
        Qt::darkMagenta, Qt::darkRed, Qt::white, Qt::black };
    QList<QColor> list;
    for (Qt::GlobalColor c : colours)
        list << QColor(c);
    return list;
}

void fillZonePaletteCombo(QComboBox* combo)
{
    combo->setIconSize(QSize(100, 20));
    for (const QColor& colour : zonePaletteColours()) {
        QPixmap swatch(100, 20);
        swatch.fill(colour);
        combo->addItem(QIcon(swatch), QString(), colour);
    }
}

QColor selectedZonePaletteColour(const QComboBox* combo)
{
    return combo->currentData(Qt::UserRole).value<QColor>();
}
