#include "qvideolayerdoors.h"
#include "dialogs/qmodalloops.h"

#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "devices/qdevicechannelsettings.h"
#include "ifapp.h"
#include "interfaces/actionmanagerinterface.h"
#include "interfaces/admininterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifdoor.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/videorendererglinterface.h"
#include "layouts/qgridlayoutsettings.h"
#include "qassert.h"
#include "qdoorvideoaction.h"
#include "tasks/qcoretask.h"

#include <QtCore/QPointer>
#include <QtCore/QMimeData>
#include <QtCore/QMutexLocker>
#include <QtGui/QCursor>
#include <QtGui/QDrag>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDragMoveEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QIcon>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QAction>
#include <QtWidgets/QMenu>

#include <algorithm>
#include <cmath>

namespace {

const char* const IconNames[] = { "door_green", "door_red", "door_yellow", "door_gray", "key_gray", "key_green",
    "key_yellow", "key_red", "bell_gray", "bell_red" };

} // namespace

QVideoLayerDoors::QVideoLayerDoors(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display)
    : m_app(app)
    , m_widget(widget)
    , m_renderer(display ? display->glRenderer() : nullptr)
    , m_display(display)
    , m_callbacks(new QCoreCallback(app ? app->guiThread() : nullptr))
    , m_runDrag([](QDrag* drag) { QModalLoops::execDrag(drag, Qt::CopyAction | Qt::MoveAction); })
{
    // Converted once to the textures' byte order.
    if (IconManagerInterface* icons = app ? app->icons() : nullptr) {
        for (const char* name : IconNames) {
            QImage image = icons->icon(QLatin1String(name)).pixmap(QDoorVideoAction::IconSide, QIcon::Normal, QIcon::Off).toImage();
            if (image.format() != QImage::Format_RGBA8888)
                image = image.convertToFormat(QImage::Format_RGBA8888);
            m_icons.insert(QLatin1String(name), image);
        }
    }
    if (QObject* current = app ? dynamic_cast<QObject*>(app->current()) : nullptr)
        connect(current, SIGNAL(deviceChanged()), this, SLOT(setCurrentDevice()));
    setCurrentDevice();
    m_dragStartTask.reset(new QCoreTask(app ? app->guiThread() : static_cast<IfTaskScheduler*>(nullptr)));
    m_dragStartTask->set(this, &QVideoLayerDoors::dragStart);
}

QVideoLayerDoors::~QVideoLayerDoors()
{
    m_dragStartTask.reset();
    m_callbacks->disconnectAll();
    if (m_device)
        m_device->release();
    for (IfDoor* door : qAsConst(m_doors)) {
        if (door)
            door->release();
    }
    // The display stops its layers before it goes; this is for one that never started.
    clearItems();
}

int QVideoLayerDoors::iconSide(int width, int height) { return std::min({ width / 21, height / 15, 64 }); }

bool QVideoLayerDoors::isStoredPosition(const QVariant& value, QPointF* position)
{
    if (!value.isValid() || !value.canConvert<QPointF>())
        return false;
    const QPointF p = value.toPointF();
    // A copy from a server may carry anything: NaN fails every comparison below as well.
    if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !(p.x() >= 0 && p.x() < 1) || !(p.y() >= 0 && p.y() < 1))
        return false;
    if (p.isNull())
        return false;
    if (position)
        *position = p;
    return true;
}

bool QVideoLayerDoors::isAdmin() const
{
    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    return admin && admin->isLoggedIn();
}

bool QVideoLayerDoors::isSingleCellLayout() const
{
    VideoDisplayLayoutInterface* layout = m_display ? m_display->displayLayout() : nullptr;
    if (!layout)
        return false;
    QSize size;
    QList<QRect> rects;
    layout->gridData(size, rects);
    return rects.size() == 1;
}

void QVideoLayerDoors::setCurrentDevice()
{
    m_callbacks->disconnectAll();
    if (m_device) {
        m_device->release();
        m_device = nullptr;
    }
    CurrentItemInterface* current = m_app ? m_app->current() : nullptr;
    const QString id = current ? current->device() : QString();
    IfDeviceManager* devices = m_app && m_app->core() ? m_app->core()->devices() : nullptr;
    if (devices && !id.isEmpty() && devices->device(id, &m_device) && m_device) {
        m_callbacks->connectEmpty(m_device->notifier(), this, &QVideoLayerDoors::updateDoors);
        updateDoors();
        return;
    }
    m_device = nullptr;
    m_display->whenLocked(this, [this] {
        for (IfDoor* door : qAsConst(m_doors)) {
            if (door)
                door->release();
        }
        m_doors.clear();
        m_channels.clear();
    });
}

void QVideoLayerDoors::updateDoors()
{
    if (!m_device)
        return;
    QStringList names = m_device->channelObjects(QStringLiteral("door"), -1, true);
    // The doors the video thread draws change under the mutex; a late display's once it is back.
    m_display->whenLocked(this, [this, names]() mutable {
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        if (sorted == m_doors.keys())
            return;
        for (IfDoor* door : qAsConst(m_doors)) {
            if (door)
                door->release();
        }
        m_doors.clear();
        m_channels.clear();
        GridLayoutManagerInterface* layouts = m_app->layouts();
        // Inserted last first, so that each channel's doors come out in the device's order.
        std::reverse(names.begin(), names.end());
        for (const QString& object : qAsConst(names)) {
            IfDoor* door = nullptr;
            if (!Q_VERIFY(m_app->core()->objects()->object(object, &door)))
                door = nullptr;
            m_doors.insert(object, door);
            const QDeviceSettingsChannelData data = QDeviceChannelSettings(m_app->core(), object).channelData();
            if (!data.layout.isEmpty()) {
                QGridLayoutSettings* settings
                    = layouts && layouts->isLayout(data.layout) ? layouts->layoutSettings(data.layout) : nullptr;
                for (int area = 0; settings && area < settings->areaCount(); ++area) {
                    const QString view = settings->view(area);
                    if (view.startsWith(QLatin1String("video.")))
                        m_channels.insert(view, object);
                }
            } else if (!data.camera.isEmpty()) {
                m_channels.insert(data.camera, object);
            }
        }
        if (m_rebuildTask)
            m_rebuildTask->invoke();
    });
}

void QVideoLayerDoors::start(IfTaskScheduler* scheduler)
{
    m_rebuildTask.reset(new QCoreTask(scheduler));
    m_rebuildTask->set(this, &QVideoLayerDoors::rebuildTask);
    m_placeTask.reset(new QCoreTask(scheduler));
    m_placeTask->set(this, &QVideoLayerDoors::place);
}

void QVideoLayerDoors::stop()
{
    m_rebuildTask.reset();
    m_placeTask.reset();
    for (IfDoor* door : qAsConst(m_doors)) {
        if (door)
            door->release();
    }
    m_doors.clear();
    m_channels.clear();
    clearItems();
}

void QVideoLayerDoors::clearItems()
{
    for (const QList<QDoorVideoAction*>& list : qAsConst(m_items))
        qDeleteAll(list);
    m_items.clear();
    m_areaPictures.clear();
    // A group that goes away cannot be dragged or placed any more.
    m_dragItem = nullptr;
    m_placeItem = nullptr;
}

void QVideoLayerDoors::rebuildTask()
{
    QMutexLocker lock(m_display->mutex());
    rebuild();
}

void QVideoLayerDoors::areasChanged() { rebuild(); }

void QVideoLayerDoors::resized() { relayout(); }

void QVideoLayerDoors::rebuild()
{
    clearItems();
    VideoDisplayLayoutInterface* layout = m_display->displayLayout();
    const bool single = isSingleCellLayout();
    for (const int area : m_display->videoAreas()) {
        if (m_display->isArchive(area))
            continue;
        const QList<QString> doors = m_channels.values(m_display->areaName(area));
        for (const QString& name : doors) {
            IfDoor* door = m_doors.value(name);
            if (!door)
                continue;
            auto* item = new QDoorVideoAction(m_renderer, door, name, m_icons);
            m_items[area].append(item);
            QVariant stored;
            if (layout && single) {
                Q_ASSERTL(area == 0);
                stored = layout->param(name);
            } else if (layout) {
                stored = layout->value(area, name);
            }
            QPointF position;
            if (isStoredPosition(stored, &position))
                item->setPosition(position);
        }
    }
    relayout();
}

void QVideoLayerDoors::relayout()
{
    // Every place may change: the pictures of the groups together would not come back.
    m_areaPictures.clear();
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        const QRect r = m_display->areaRect(it.key());
        const int w = r.width();
        const int h = r.height();
        const int g = iconSide(w, h);
        int i = 0;
        for (QDoorVideoAction* item : it.value()) {
            const int n = i++;
            if (g < 10 || w <= 0 || h <= 0) {
                item->setRect(QRect());
                continue;
            }
            QPointF position;
            if (isStoredPosition(item->position(), &position)) {
                const int left = r.left() + int(w * position.x());
                const int top = r.top() + int(h * position.y());
                item->setRect(QRect(QPoint(left, top), QPoint(left + 3 * g - 1, top + 2 * g - 1)));
                continue;
            }
            const int mx = std::min(w / 30 + 1, 64);
            const int my = std::min(h / 40 + 1, 64);
            const int right = r.right() - mx;
            const int top = r.bottom() - ((n + 1) * 2 * g + my);
            item->setRect(QRect(QPoint(right - 3 * g, top), QPoint(right - 1, top + 2 * g - 1)));
            item->setPosition(QPointF(double(right - 3 * g - r.left()) / w, double(top - r.top()) / h));
        }
    }
}

void QVideoLayerDoors::drawArea(int area, const QList<QDoorVideoAction*>& items)
{
    // Groups close together (stacked in their corner, as they start) are drawn as one picture: a
    // software OpenGL driver pays for every quad far more than for its pixels. Groups spread over the
    // cell are drawn each on its own, so that the space between them is not blended.
    QRect bounds;
    qint64 covered = 0;
    QList<QDoorVideoAction*> drawn;
    for (QDoorVideoAction* item : items) {
        if (!item->isDrawn())
            continue;
        const QRect r = item->drawnRect();
        bounds |= r;
        covered += qint64(r.width()) * r.height();
        drawn << item;
    }
    if (drawn.isEmpty() || !m_renderer)
        return;
    if (qint64(bounds.width()) * bounds.height() > 2 * covered) {
        for (QDoorVideoAction* item : qAsConst(drawn))
            item->draw();
        return;
    }
    // The key names each group (its title is its own), its place in the picture and its icons.
    QString key;
    std::vector<QStringList> icons;
    for (QDoorVideoAction* item : qAsConst(drawn)) {
        icons.push_back(item->icons());
        const QRect r = item->drawnRect().translated(-bounds.topLeft());
        key += QStringLiteral("%1 %2,%3,%4 %5;")
                   .arg(item->name())
                   .arg(r.x())
                   .arg(r.y())
                   .arg(item->g())
                   .arg(icons.back().join(QLatin1Char(' ')));
    }
    VideoRendererTextureRGBInterface* texture = m_areaPictures[area].picture(m_renderer, key, bounds.size(), [&] {
        QImage image(bounds.size(), QImage::Format_RGBA8888_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // In stacking order, as the groups were drawn one by one.
        for (int i = 0; i < drawn.size(); ++i)
            painter.drawImage(drawn[i]->drawnRect().topLeft() - bounds.topLeft(), drawn[i]->picture(icons[size_t(i)]));
        painter.end();
        return image.convertToFormat(QImage::Format_RGBA8888);
    });
    if (texture)
        texture->draw(bounds, 1.0);
}

QString QVideoLayerDoors::drawnState() const
{
    QString state;
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        for (QDoorVideoAction* item : it.value()) {
            if (!item->isDrawn())
                continue;
            const QRect r = item->drawnRect();
            state += QStringLiteral("%1 %2 %3,%4,%5,%6 %7;")
                         .arg(it.key())
                         .arg(item->name())
                         .arg(r.x())
                         .arg(r.y())
                         .arg(r.width())
                         .arg(r.height())
                         .arg(item->icons().join(QLatin1Char(' ')));
        }
    }
    if (m_dragActive && !m_dragRect.isNull() && m_renderer)
        state += QStringLiteral("drag %1,%2,%3,%4 %5")
                     .arg(m_dragRect.x())
                     .arg(m_dragRect.y())
                     .arg(m_dragRect.width())
                     .arg(m_dragRect.height())
                     .arg(int(isPlacementValid()));
    return state;
}

bool QVideoLayerDoors::wantsRedraw()
{
    // A door's state reaches the layer only when it is read: compared with what was drawn each tick.
    // The display asks every layer before each tick and draws the tick when one asks, so what is
    // seen here is what the render that follows draws.
    QString state = drawnState();
    if (m_seen && state == m_drawnState)
        return false;
    m_drawnState = std::move(state);
    m_seen = true;
    return true;
}

void QVideoLayerDoors::render()
{
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        drawArea(it.key(), it.value());
    if (m_dragActive && !m_dragRect.isNull() && m_renderer)
        m_renderer->fillRect(m_dragRect, isPlacementValid() ? QColor(0, 0, 0, 196) : QColor(255, 0, 0, 60));
}

QList<QDoorVideoAction*> QVideoLayerDoors::items(int area) const { return m_items.value(area); }

bool QVideoLayerDoors::isPlacementValid() const
{
    if (m_dragRect.isNull() || !m_display->areaRect(m_dragArea).contains(m_dragRect))
        return false;
    for (QDoorVideoAction* item : m_items.value(m_dragArea)) {
        if (item != m_dragItem && !item->rect().isNull() && item->rect().intersects(m_dragRect))
            return false;
    }
    return true;
}

QDoorVideoAction* QVideoLayerDoors::itemAt(int area, const QPoint& pos) const
{
    for (QDoorVideoAction* item : m_items.value(area)) {
        if (!item->rect().isNull() && item->rect().contains(pos))
            return item;
    }
    return nullptr;
}

void QVideoLayerDoors::clearDrag()
{
    m_dragActive = false;
    m_dragArea = -1;
    m_dragItem = nullptr;
    m_dragRect = QRect();
    m_newPosition = QPointF();
    m_released = false;
}

bool QVideoLayerDoors::handleEvent(QEvent* event)
{
    const bool admin = isAdmin();
    if (admin) {
        switch (event->type()) {
        case QEvent::DragEnter: {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            const QMimeData* data = drag->mimeData();
            if (data && data->hasFormat(QStringLiteral("text/plain")) && data->text().contains(QLatin1String("doorEx"))) {
                VideoDisplayLocker lock(m_display);
                if (!lock)
                    return false;
                m_dragActive = true;
                drag->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            VideoDisplayLocker lock(m_display);
            if (lock && m_dragActive) {
                m_dragRect.moveCenter(drag->pos());
                drag->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::DragLeave: {
            VideoDisplayLocker lock(m_display);
            if (!lock) {
                // The drag's end reaches a late display's layer once it is back.
                m_display->whenLocked(this, [this] { m_dragActive = false; });
                return true;
            }
            if (m_dragActive) {
                m_dragActive = false;
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            QString name;
            int area = -1;
            QPointF position;
            {
                VideoDisplayLocker lock(m_display);
                if (!lock) {
                    m_display->whenLocked(this, [this] {
                        m_dragActive = false;
                        clearDrag();
                    });
                    return false;
                }
                if (!m_dragActive || !m_dragItem)
                    return false;
                m_dragActive = false;
                m_dragRect.moveCenter(drop->pos());
                if (!isPlacementValid()) {
                    clearDrag();
                    return false;
                }
                const QRect r = m_display->areaRect(m_dragArea);
                position = QPointF(double(m_dragRect.left() - r.left()) / r.width(),
                    double(m_dragRect.top() - r.top()) / r.height());
                m_newPosition = position;
                name = m_dragItem->name();
                area = m_dragArea;
                m_placeItem = m_dragItem;
                m_placeRect = m_dragRect;
                m_placePosition = position;
            }
            if (VideoDisplayLayoutInterface* layout = m_display->displayLayout()) {
                if (isSingleCellLayout()) {
                    Q_ASSERTL(area == 0);
                    layout->setParam(name, position);
                } else {
                    layout->setValue(area, name, position);
                }
            }
            drop->acceptProposedAction();
            if (m_placeTask)
                m_placeTask->invoke();
            return true;
        }
        default:
            break;
        }
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        QString menuFor;
        {
            VideoDisplayLocker lock(m_display);
            if (!lock)
                return false;
            const int area = m_display->areaAt(mouse->pos());
            QDoorVideoAction* item = itemAt(area, mouse->pos());
            if (mouse->button() != Qt::LeftButton)
                return item != nullptr;
            m_released = false;
            if (!item)
                return false;
            if (!admin) {
                menuFor = item->name();
            } else {
                m_dragArea = area;
                m_dragItem = item;
            }
        }
        if (!menuFor.isEmpty())
            openMenu(menuFor);
        else if (m_dragStartTask->scheduler())
            m_dragStartTask->schedule(ClickMsec);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The release is noted also over a late display: the drag it ends then never starts.
        if (mouse->button() != Qt::LeftButton)
            return false;
        VideoDisplayLocker lock(m_display);
        if (!lock) {
            m_display->whenLocked(this, [this] { m_released = true; });
            return true;
        }
        if (m_dragItem) {
            m_released = true;
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        VideoDisplayLocker lock(m_display);
        return lock && itemAt(m_display->areaAt(mouse->pos()), mouse->pos()) != nullptr;
    }
    default:
        return false;
    }
}

void QVideoLayerDoors::dragStart()
{
    QString menuFor;
    QDrag* drag = nullptr;
    {
        // A drag that comes due over a late display does not start.
        VideoDisplayLocker lock(m_display);
        if (!lock || !m_dragItem)
            return;
        if (m_released) {
            menuFor = m_dragItem->name();
            clearDrag();
        } else {
            m_dragRect = m_dragItem->rect();
            auto* data = new QMimeData;
            data->setText(QString(m_dragItem->name()).replace(QLatin1String("door"), QLatin1String("doorEx")));
            drag = new QDrag(m_widget);
            drag->setMimeData(data);
            drag->setPixmap(QPixmap::fromImage(m_icons.value(QStringLiteral("door_gray"))
                                                   .scaled(32, 32, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
            drag->setHotSpot(QPoint(12, 12));
        }
    }
    if (!menuFor.isEmpty()) {
        openMenu(menuFor);
        return;
    }
    QPointer<QVideoLayerDoors> self(this);
    m_runDrag(drag);
    if (!self)
        return;
    // A drag that ended anywhere but on a valid place of the cell leaves the group where it was.
    m_display->whenLocked(this, [this] {
        if (m_dragItem && !m_placeItem)
            clearDrag();
    });
}

void QVideoLayerDoors::place()
{
    QMutexLocker lock(m_display->mutex());
    if (m_placeItem && !m_placeRect.isNull() && !m_placePosition.isNull()) {
        m_placeItem->setRect(m_placeRect);
        m_placeItem->setPosition(m_placePosition);
    }
    m_placeItem = nullptr;
    m_placeRect = QRect();
    m_placePosition = QPointF();
    clearDrag();
}

void QVideoLayerDoors::openMenu(const QString& door)
{
    ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr;
    QAction* action = actions ? actions->createAction(nullptr, door, QContextData()) : nullptr;
    if (!action)
        return;
    if (QMenu* menu = action->menu())
        QModalLoops::execMenu(menu, QCursor::pos());
    delete action;
}
