#pragma once

#include <QtCore/QVector>
#include <QtWidgets/QTreeWidget>

// The device list's tree. Its rows mostly repeat a few texts (thousands of channel rows, one
// "turned off" each), so each distinct cell is measured once per look, and its columns fit every
// row, the collapsed ones included: Qt's own sizing measures the shown rows only, at most 1,000 of
// them, each through the delegate. Only its top-level rows (the categories) are ever hidden or
// spanned.
class QHardwareDeviceTree : public QTreeWidget
{
public:
    explicit QHardwareDeviceTree(QWidget* parent = nullptr);

    // Forgets the measured cells; the next measurement of each cell asks the style again.
    void forgetCellSizes();

    // Each column as resizeColumnToContents sizes it, in one pass over the rows, plus the margin.
    void fitColumns(int margin);

    int sizeHintForColumn(int column) const override;

private:
    // The widest cell of each column (of the one column, unless negative); -1 for a column of none.
    QVector<int> measureColumns(int only) const;
};
