#pragma once

#include "interfaces/griddatainterface.h"

#include <QtCore/QObject>

class GlobalSettingsInterface;
class QDomElement;

// One grid description: a grid type of the layout catalogue, or a layout's own reshaped copy.
class QGridData : public QObject, public GridDataInterface
{
    Q_OBJECT
    Q_INTERFACES(GridDataInterface)

public:
    // Largest side "gridDataSize" may give; a bigger stored size keeps the grid as it is.
    static constexpr int MaxStoredSide = 64;

    // A 1x1 grid with one area.
    explicit QGridData(QObject* parent = nullptr);
    // From a "layout" element of the grid types file; anything else gives a 1x1 grid.
    explicit QGridData(const QDomElement& element, QObject* parent = nullptr);

    void copyFrom(GridDataInterface* other) override;
    QSize& size() override { return m_size; }
    QList<QRect>& rects() override { return m_rects; }
    QImage image() override { return m_icon; }
    bool checkRect(int area, const QRect& rect) override;
    bool setRect(int area, const QRect& rect) override;

    // "gridDataSize" and "gridData" of a layout's settings group; a group without them (or with a
    // size outside 1..MaxStoredSide per side, or areas that overlap or leave the grid) leaves the
    // grid as it is. Entries past width x height are dropped with one warning line.
    void loadGridData(GlobalSettingsInterface* settings);
    void saveGridData(GlobalSettingsInterface* settings);

private:
    // Why a stored list cannot be a grid of that size (empty: it can).
    static QString storedRectsFault(const QSize& size, const QList<QRect>& rects);
    void normalizeRects();
    void renderIcon();

    QImage m_icon;
    QSize m_size;
    QList<QRect> m_rects;
};
