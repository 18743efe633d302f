#pragma once

#include "interfaces/videodisplayinterface.h"
#include "qdoorpictures.h"

#include <QtCore/QMap>
#include <QtCore/QMultiMap>
#include <QtCore/QVariant>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QRect>
#include <QtGui/QImage>

#include <functional>
#include <map>
#include <memory>

class IfDeviceInfo;
class IfDoor;
class QCoreCallback;
class QCoreTask;
class QDoorVideoAction;
class QDrag;

// The doors of the current device over the live cells that show their linked camera (or a cell of
// their linked layout): per door an icon group of its states and title. A click opens the door's
// mode menu; the administrator drags a group to another place in its cell, which the layout's own
// settings keep. GUI thread: construction, events, the device's doors; video thread (under the
// display's mutex): the items, their places and their drawing.
class QVideoLayerDoors : public QObject, public VideoLayerInterface
{
    Q_OBJECT
    Q_INTERFACES(VideoLayerInterface)

public:
    static constexpr int ClickMsec = 220;

    QVideoLayerDoors(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display);
    ~QVideoLayerDoors() override;

    bool handleEvent(QEvent* event) override;
    QList<QAction*> actions(const QPoint&, int) override { return {}; }
    void start(IfTaskScheduler* scheduler) override;
    void frame(int, IfFrame*) override { }
    bool wantsRedraw() override;
    void render() override;
    void resized() override;
    void areasChanged() override;
    void stop() override;

    // Video thread, under the display's mutex: the groups of an area in their stacking order.
    QList<QDoorVideoAction*> items(int area) const;
    bool isDragActive() const { return m_dragActive; }
    QRect dragRect() const { return m_dragRect; }
    bool isPlacementValid() const;
    // The run of a drag (a blocking QDrag::exec by default) and of a door menu (modal at the cursor);
    // tests set their own.
    void setDragRunner(std::function<void(QDrag*)> run) { m_runDrag = std::move(run); }

    // A stored place is used only when finite and inside [0, 1) both ways, and not (0, 0).
    static bool isStoredPosition(const QVariant& value, QPointF* position);
    // g of a cell of that size: below 10 no group is drawn.
    static int iconSide(int width, int height);

public slots:
    void setCurrentDevice();

private:
    void updateDoors();
    void rebuild();
    void rebuildTask();
    void relayout();
    void drawArea(int area, const QList<QDoorVideoAction*>& items);
    // What render would draw now: each drawn group's place and icons (the doors' states), the drag.
    QString drawnState() const;
    void place();
    void dragStart();
    void openMenu(const QString& door);
    void clearDrag();
    void clearItems();
    QDoorVideoAction* itemAt(int area, const QPoint& pos) const;
    bool isAdmin() const;
    bool isSingleCellLayout() const;

    HuxInterface* m_app;
    QWidget* m_widget;
    VideoRendererGlInterface* m_renderer;
    VideoDisplayInterfaceEx* m_display;
    QMap<QString, QImage> m_icons;
    // Per area, in stacking order (the first lowest).
    QMap<int, QList<QDoorVideoAction*>> m_items;
    // Per area, the pictures of its groups drawn together.
    std::map<int, QDoorPictures> m_areaPictures;
    IfDeviceInfo* m_device = nullptr;
    QMap<QString, IfDoor*> m_doors;
    // Channel (camera or layout cell) object name -> the door names linked to it.
    QMultiMap<QString, QString> m_channels;
    std::unique_ptr<QCoreCallback> m_callbacks;
    std::unique_ptr<QCoreTask> m_dragStartTask;
    std::unique_ptr<QCoreTask> m_rebuildTask;
    std::unique_ptr<QCoreTask> m_placeTask;
    bool m_dragActive = false;
    int m_dragArea = -1;
    QDoorVideoAction* m_dragItem = nullptr;
    QRect m_dragRect;
    QPointF m_newPosition;
    bool m_released = false;
    // A drop waiting for the video thread to move its group.
    QDoorVideoAction* m_placeItem = nullptr;
    QRect m_placeRect;
    QPointF m_placePosition;
    std::function<void(QDrag*)> m_runDrag;
    // drawnState() when the display last asked (wantsRedraw), which its render then drew.
    QString m_drawnState;
    bool m_seen = false;
};
