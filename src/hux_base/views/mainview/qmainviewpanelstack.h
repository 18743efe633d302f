#pragma once

#include <QtWidgets/QWidget>

class QScrollBar;
class QSplitter;

// The room of a side panel's stacked items. While their minimum lengths fit along the room, the
// splitter takes the room exactly as the panel's grid gave it the cell (same sizes, hints and policy
// towards the grid). Where they are longer, the splitter keeps its minimum length and scrolls along
// under a scroll bar at the room's far side, and across the bar takes its room. Across it never
// scrolls: a row wider than the room is squeezed as in the grid, and the panel widens to it.
class QMainViewPanelStack : public QWidget
{
    Q_OBJECT

public:
    QMainViewPanelStack(Qt::Orientation orientation, QWidget* parent);

    QSplitter* splitter() const { return m_splitter; }
    QScrollBar* scrollBar() const { return m_bar; }
    // The stacked items scroll in a room of that size: their least length at its width exceeds it.
    bool scrollsIn(const QSize& room) const;
    // The room the scroll bar takes across while it shows.
    int barExtent() const;

    // Places the splitter and the bar in the rectangle its layout is given.
    void place(const QRect& rect);

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // The splitter's least length along when it is that wide across: rows that wrap are counted at
    // the width its items then get.
    int leastLength(int across) const;
    void scrollTo(int value);

    Qt::Orientation m_orientation;
    QSplitter* m_splitter = nullptr;
    QScrollBar* m_bar = nullptr;
    QRect m_placed;
    bool m_placing = false;
};
