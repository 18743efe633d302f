#pragma once

#include "interfaces/ifframe.h"
#include "ifunknown.h"

#include <QtCore/QVector>
#include <QtGui/QColor>

class IfFrameAllocator;

// A decoded 4:2:0 test picture of cols x rows cells, each one colour (given row by row), in the
// limited-range BT.601 YUV the decoders deliver; null when the allocator refuses. Cell edges fall
// on even pixels for even sizes, so the chroma samples never mix two cells.
QIfPtr<IfFrame> colourGridPicture(IfFrameAllocator* allocator, int width, int height, int cols, int rows,
                                  const QVector<QColor>& colours);

// Whether two colours are within tolerance on each of red, green and blue.
bool nearColour(const QColor& a, const QColor& b, int tolerance);

// "(r, g, b)" for failure messages.
QString describeColour(const QColor& c);
