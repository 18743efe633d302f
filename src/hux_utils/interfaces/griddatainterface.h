#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtGui/QImage>

// A grid of cells cut into numbered areas; entry i of rects() is area i (a null entry is an area not
// in use, its cells belong to a larger one). Coordinates are cells.
class GridDataInterface
{
public:
    virtual ~GridDataInterface() = default;
    // Takes size and areas of the other grid (nothing when null).
    virtual void copyFrom(GridDataInterface* other) = 0;
    virtual QSize& size() = 0;
    virtual QList<QRect>& rects() = 0;
    // 32x32 outline picture of the areas.
    virtual QImage image() = 0;
    // Whether setRect would accept the rectangle for the area.
    virtual bool checkRect(int area, const QRect& rect) = 0;
    // Reshapes one area: areas it covers are absorbed, cells it gives up become single-cell areas.
    virtual bool setRect(int area, const QRect& rect) = 0;
};

#define GridDataInterface_iid "com.vesko.Hux.GridDataInterface/1.0"
Q_DECLARE_INTERFACE(GridDataInterface, GridDataInterface_iid)
