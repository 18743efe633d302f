#pragma once

#include "vca/qvcachannelmessages.h"

#include <QtCore/QList>
#include <QtGui/QColor>

class QComboBox;

// The sixteen zone colours in combo order; entry 0 (green) is the one a new combo selects.
QList<QColor> zonePaletteColours();
// One entry per palette colour: no text, a 100 x 20 swatch, the colour (alpha 255) as user data.
void fillZonePaletteCombo(QComboBox* combo);
// The colour of the selected entry, read from its user data.
QColor selectedZonePaletteColour(const QComboBox* combo);
