#pragma once

#include "services/qviewwidget.h"

#include <QtCore/QHash>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QVariant>

class QMimeData;

// What a tool area keeps and reads: its stored lists and the values of a drag, checked before use.
namespace QToolAreaValues {

// Places and sizes stay inside this many cells, so pixel geometry (cells x 36) cannot overflow.
constexpr int MaxCells = 1000;

struct StoredItem
{
    QString type;
    QRect rect;
    int style = -1;
};

// The first n entries of the three lists (n the shortest). Entries with an empty type, a rectangle
// outside 0 to MaxCells or a style outside -1 to 4 are skipped, each with its reason.
QList<StoredItem> readStored(const QVariant& types, const QVariant& rects, const QVariant& styles, QStringList* skipped);

// The values of a drag onto a tool area.
struct DropValues
{
    QString type;
    QPoint hotspot;
    // Empty when missing or outside 1 to MaxCells cells.
    QSize size;
    int style = -1;
};
DropValues readDrop(const QMimeData* data);
// The marker's cell for a drop at pos (integer division truncating toward zero).
QPoint cellAt(const QPoint& pos, const QPoint& hotspot);

} // namespace QToolAreaValues

// A panel of action buttons on a grid of 36-pixel cells. An administrator drags actions onto it,
// moves and removes them and picks each button's style; the places are kept in the view's global
// settings group as the parallel lists "types", "rects" and "styles".
class QToolAreaView : public QViewWidget
{
    Q_OBJECT

public:
    static constexpr int GridSize = 36;

    struct Item
    {
        QString type;
        QRect rect;
        int style = -1;
    };

    QToolAreaView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QToolAreaView() override;

    bool addItem(const QRect& rect, const QString& type, int style);
    void setDragEnabled(bool on) { m_dragEnabled = on; }
    void setDropEnabled(bool on);
    void setContextMenuEnabled(bool on) { m_contextMenuEnabled = on; }
    void setHintVisible(bool on);

    bool save(GlobalSettingsInterface* settings) override;
    void load(GlobalSettingsInterface* settings) override;

    // For the toolbars that host the area and for tests.
    QList<QWidget*> items() const { return m_items.keys(); }
    Item item(QWidget* widget) const { return m_items.value(widget); }
    QWidget* itemAt(const QPoint& cell) const;
    QRect markerRect() const { return QRect(m_markerCell, m_markerSize); }
    bool isMarkerFree() const { return m_markerFree; }
    bool isPaintGrid() const { return m_paintGrid; }
    // The size in cells a widget needs.
    static QSize itemSize(QWidget* widget);
    static QRect pixelRect(const QRect& cells);
    // The MIME data a drag of the item carries.
    QMimeData* dragData(QWidget* item, const QPoint& hotspot) const;
    // Ends a drag of an item: a drop anywhere removes it here, an ignored drag shows it again.
    void finishDrag(QWidget* item, Qt::DropAction result);

public slots:
    void displayObjectContextMenu(QObject* object, const QPoint& globalPos);
    void setPaintGrid(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* createItem(const QString& type, int style);
    bool isFree(const QRect& cells) const;
    bool isAdmin() const;
    void clearMarker();
    void removeItem(QWidget* widget);
    void startDrag(QWidget* item);
    void warn(const QString& text) const;

    int m_gridSize = GridSize;
    bool m_paintGrid = false;
    QPoint m_markerCell;
    QSize m_markerSize;
    bool m_markerFree = true;
    bool m_hintVisible = true;
    bool m_dragEnabled = true;
    bool m_dropEnabled = true;
    bool m_contextMenuEnabled = true;
    QWidget* m_pressed = nullptr;
    QPoint m_pressPos;
    QHash<QWidget*, Item> m_items;
};
