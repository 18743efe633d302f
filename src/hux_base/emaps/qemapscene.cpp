#include "emaps/qemapscene.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/admininterface.h"
#include "interfaces/apploginterface.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "interfaces/ifsettingsmanager.h"
#include "qassert.h"
#include "emaps/qemapgraphicsitem.h"
#include "emaps/qemapgraphicszoneitem.h"
#include "files/qimagesmanager.h"

#include <QtCore/QBuffer>
#include <QtCore/QDebug>
#include <QtWidgets/QAction>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QSet>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsSceneDragDropEvent>
#include <QtWidgets/QGraphicsSceneMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

const QRectF DefaultRect(0, 0, 1024, 768);
// The margin kept around the items, so that an item near the edge can still be grabbed.
constexpr qreal ItemMargin = 32;
constexpr int DefaultAngleOfView = 50;
constexpr qreal DefaultRadius = 200;
constexpr qreal DroppedZoneHalfSide = 50;

const QString ObjectsKey = QStringLiteral("objects");
const QString RotationsKey = QStringLiteral("rotations");
const QString PositionsKey = QStringLiteral("positions");
const QString AnglesKey = QStringLiteral("angles");
const QString RadiusesKey = QStringLiteral("radiuses");
const QString ZonePolygonsKey = QStringLiteral("zonePolygons");
const QString ZoneColorsKey = QStringLiteral("zoneColors");
const QString ZoneObjectsKey = QStringLiteral("zoneObjects");

bool isZoneId(const QString& id) { return id.startsWith(QLatin1String("zone.")); }

bool isPlacePoint(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y()) && std::abs(p.x()) <= QEmapScene::MaxCoordinate
        && std::abs(p.y()) <= QEmapScene::MaxCoordinate;
}

QPolygonF toPolygon(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<QPolygonF>())
        return value.value<QPolygonF>();
    if (value.canConvert<QPolygonF>())
        return value.value<QPolygonF>();
    return QPolygonF();
}

QColor toColor(const QVariant& value)
{
    if (value.userType() == QMetaType::QColor)
        return value.value<QColor>();
    if (value.canConvert<QColor>())
        return value.value<QColor>();
    return QColor();
}

} // namespace

QEmapScene::QEmapScene(HuxInterface* app, GlobalSettingsInterface* settings, const QString& emapId, QObject* parent)
    : QGraphicsScene(parent)
    , m_app(app)
    , m_settings(settings)
    , m_emapId(emapId)
    , m_backgroundName(QString(emapId).replace(QLatin1Char('.'), QLatin1Char('_')) + QLatin1String("_background.jpg"))
{
    setSceneRect(DefaultRect);
    // Labels and cones make an item's extent several times its icon, so an index's tree (built at
    // the first paint, kept up at every removal) holds each item in tens of its cells: for a map's
    // few thousand items that costs more than the searches it saves, which walk the items instead.
    setItemIndexMethod(NoIndex);
    if (Q_ASSERTL(m_settings)) {
        m_settings->setObject(this);
        m_settings->load();
    }
    loadBackground();
}

QEmapScene::~QEmapScene()
{
    // A change still waiting for the group's delay is written now rather than lost with the scene.
    if (m_settings && m_settings->hasPendingChanges())
        m_settings->save();
    GlobalSettingsInterface* settings = m_settings;
    m_settings = nullptr;
    // The items go before the group and while this is still a whole scene: their last signals
    // must not reach a half-destroyed object.
    clear();
    delete settings;
}

bool QEmapScene::isAdmin() const
{
    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    return admin && admin->isLoggedIn();
}

void QEmapScene::warn(const QString& text) const
{
    const QString line = QStringLiteral("emap %1: %2").arg(m_emapId, text);
    if (AppLogInterface* log = m_app ? m_app->log() : nullptr)
        log->error(line, QString());
    else
        qWarning().noquote() << line;
}

void QEmapScene::markModified()
{
    if (m_settings)
        m_settings->setModified();
}

void QEmapScene::itemConfigurationChanged() { markModified(); }

QEmapGraphicsItem* QEmapScene::addItem(const QString& objectId, const QPointF& position, qreal rotation,
    int angleOfView, qreal radius, bool notify)
{
    return addObjectItem(objectId, position, rotation, angleOfView, radius, notify);
}

QEmapGraphicsItem* QEmapScene::addObjectItem(const QString& objectId, const QPointF& position, qreal rotation,
    int angleOfView, qreal radius, bool notify)
{
    if (!Q_ASSERTL(!objectId.isEmpty()) || isZoneId(objectId))
        return nullptr;
    auto* item = new QEmapGraphicsItem(m_app, objectId, position, rotation, angleOfView, radius);
    // The item tells its scene of a turn, a move, a new angle of view or radius itself: five
    // connections per item were a good part of loading and deleting a large map.
    QGraphicsScene::addItem(item);
    if (notify)
        markModified();
    return item;
}

QEmapGraphicsZoneItem* QEmapScene::addZoneItem(const QString& objectId, const QPolygonF& polygon,
    const QColor& color, bool notify)
{
    if (objectId.isEmpty() || polygon.size() < 3)
        return nullptr;
    auto* zone = new QEmapGraphicsZoneItem(m_app, objectId);
    QGraphicsScene::addItem(zone);
    zone->setPolygon(polygon);
    zone->setColor(color);
    connect(zone, &QEmapGraphicsZoneItem::colorChanged, this, &QEmapScene::itemConfigurationChanged);
    connect(zone, &QEmapGraphicsZoneItem::polygonChanged, this, &QEmapScene::itemConfigurationChanged);
    if (notify)
        markModified();
    return zone;
}

bool QEmapScene::removeObject(const QString& objectId)
{
    QGraphicsItem* item = findItem(objectId);
    if (!item)
        return false;
    removeItem(item);
    if (auto* object = item->toGraphicsObject())
        object->deleteLater();
    else if (auto* zone = dynamic_cast<QEmapGraphicsZoneItem*>(item))
        zone->deleteLater();
    else
        delete item;
    markModified();
    return true;
}

void QEmapScene::deleteItem(QGraphicsItem* item)
{
    if (!item || item->scene() != this)
        return;
    removeItem(item);
    delete item;
    markModified();
}

namespace {

QString objectOf(const QGraphicsItem* item)
{
    if (auto* object = dynamic_cast<const QObject*>(item))
        return object->property("object").toString();
    return QString();
}

} // namespace

QList<QGraphicsItem*> QEmapScene::itemsTopmostFirst() const
{
    // Without an index, items() gives them in no stacking order: the look-up by area sorts them
    // (an item without extent is still found, as Qt widens it by a hair). It finds only visible
    // items: a hidden one, which a save must not lose, follows them.
    QList<QGraphicsItem*> sorted
        = items(itemsBoundingRect().adjusted(-1, -1, 1, 1), Qt::IntersectsItemBoundingRect, Qt::DescendingOrder);
    const QList<QGraphicsItem*> all = items();
    if (sorted.size() != all.size()) {
        const QSet<QGraphicsItem*> found(sorted.cbegin(), sorted.cend());
        for (QGraphicsItem* item : all)
            if (!found.contains(item))
                sorted << item;
    }
    return sorted;
}

QStringList QEmapScene::objectIds() const
{
    QStringList ids;
    for (QGraphicsItem* item : itemsTopmostFirst()) {
        const QString id = objectOf(item);
        if (!id.isEmpty())
            ids << id;
    }
    return ids;
}

QGraphicsItem* QEmapScene::findItem(const QString& objectId) const
{
    for (QGraphicsItem* item : itemsTopmostFirst())
        if (objectOf(item) == objectId)
            return item;
    return nullptr;
}

QGraphicsItem* QEmapScene::findItemAt(const QPointF& point) const
{
    const QRectF near(point - QPointF(10, 10), QSizeF(20, 20));
    for (QGraphicsItem* item : items(point, Qt::ContainsItemBoundingRect, Qt::DescendingOrder)) {
        if (item->type() == QEmapGraphicsItem::Type) {
            auto* object = static_cast<QEmapGraphicsItem*>(item);
            if (object->iconRect().contains(object->mapFromScene(point)))
                return item;
        } else if (auto* zone = dynamic_cast<QEmapGraphicsZoneItem*>(item)) {
            const QPolygonF polygon = zone->mapToScene(zone->polygon());
            if (polygon.containsPoint(point, zone->fillRule()))
                return item;
            for (const QPointF& vertex : polygon)
                if (near.contains(vertex))
                    return item;
        }
    }
    return nullptr;
}

void QEmapScene::selectOnly(QGraphicsItem* item)
{
    clearSelection();
    if (item)
        item->setSelected(true);
}

QGraphicsItem* QEmapScene::selectedItem() const
{
    const QList<QGraphicsItem*> selection = selectedItems();
    return selection.isEmpty() ? nullptr : selection.first();
}

void QEmapScene::removeAllItems()
{
    for (QGraphicsItem* item : items()) {
        if (item->type() == QEmapGraphicsItem::Type || dynamic_cast<QEmapGraphicsZoneItem*>(item)) {
            removeItem(item);
            delete item;
        }
    }
}

void QEmapScene::load(GlobalSettingsInterface* settings)
{
    if (!settings)
        return;
    // A reload (another reader committed the group) replaces the items instead of doubling them.
    removeAllItems();

    const QStringList objects = settings->value(ObjectsKey, QStringList()).toStringList();
    const QVariantList rotations = settings->value(RotationsKey, QVariantList()).toList();
    const QVariantList positions = settings->value(PositionsKey, QVariantList()).toList();
    const QVariantList angles = settings->value(AnglesKey, QVariantList()).toList();
    const QVariantList radiuses = settings->value(RadiusesKey, QVariantList()).toList();
    const QVariantList polygons = settings->value(ZonePolygonsKey, QVariantList()).toList();
    const QVariantList colors = settings->value(ZoneColorsKey, QVariantList()).toList();
    const QVariantList zoneObjects = settings->value(ZoneObjectsKey, QVariantList()).toList();

    // The lists run from the topmost item down; adding from the end keeps the stacking order.
    for (int i = objects.size() - 1; i >= 0; --i) {
        const QString& id = objects.at(i);
        if (id.isEmpty() || isZoneId(id))
            continue;
        // Read as reals first, so that a huge stored number is refused before it becomes an int.
        const qreal radius = i < radiuses.size() ? radiuses.at(i).toDouble() : DefaultRadius;
        const qreal angle = i < angles.size() ? angles.at(i).toDouble() : DefaultAngleOfView;
        const qreal rotation = i < rotations.size() ? rotations.at(i).toDouble() : 0;
        const QPointF position = i < positions.size() ? positions.at(i).toPointF() : QPointF();
        if (!std::isfinite(radius) || radius < 0 || radius > MaxRadius || !std::isfinite(angle) || angle < 0
            || angle > 360 || !std::isfinite(rotation) || !isPlacePoint(position)) {
            warn(QStringLiteral("stored item %1 (%2) skipped: radius %3, angle of view %4, rotation %5, position (%6, %7)")
                     .arg(i)
                     .arg(id)
                     .arg(radius)
                     .arg(angle)
                     .arg(rotation)
                     .arg(position.x())
                     .arg(position.y()));
            continue;
        }
        addObjectItem(id, position, rotation, int(angle), radius, false);
    }

    const int zones = std::min({ zoneObjects.size(), colors.size(), polygons.size() });
    for (int i = zones - 1; i >= 0; --i) {
        const QString id = zoneObjects.at(i).toString();
        const QPolygonF polygon = toPolygon(polygons.at(i));
        if (polygon.size() > MaxPolygonVertices
            || !std::all_of(polygon.cbegin(), polygon.cend(), [](const QPointF& p) { return isPlacePoint(p); })) {
            warn(QStringLiteral("stored zone %1 (%2) skipped: %3 vertices, or one beyond the plan")
                     .arg(i)
                     .arg(id)
                     .arg(polygon.size()));
            continue;
        }
        addZoneItem(id, polygon, toColor(colors.at(i)), false);
    }

    settings->setValid();
    updateSceneRect();
}

bool QEmapScene::save(GlobalSettingsInterface* settings)
{
    if (!settings || !settings->lockForWrite())
        return false;
    QStringList objects;
    QVariantList rotations, positions, angles, radiuses, polygons, colors, zoneObjects;
    for (QGraphicsItem* item : itemsTopmostFirst()) {
        if (item->type() == QEmapGraphicsItem::Type) {
            auto* object = static_cast<QEmapGraphicsItem*>(item);
            objects << object->objectId();
            rotations << object->rotation();
            positions << object->pos();
            angles << object->angleOfView();
            radiuses << double(object->radius());
        } else if (auto* zone = dynamic_cast<QEmapGraphicsZoneItem*>(item)) {
            polygons << QVariant::fromValue(zone->mapToScene(zone->polygon()));
            colors << zone->color();
            zoneObjects << zone->objectId();
        }
    }
    settings->setValue(ObjectsKey, objects);
    settings->setValue(RotationsKey, rotations);
    settings->setValue(PositionsKey, positions);
    settings->setValue(AnglesKey, angles);
    settings->setValue(RadiusesKey, radiuses);
    settings->setValue(ZonePolygonsKey, polygons);
    settings->setValue(ZoneColorsKey, colors);
    settings->setValue(ZoneObjectsKey, zoneObjects);
    return settings->commit();
}

QImage QEmapScene::decodeBackground(const QByteArray& bytes)
{
    // A reader that cannot tell the size before decoding is refused too: the pixels could be any.
    return QImagesManager::decodeBounded(bytes, QSize(MaxBackgroundSide, MaxBackgroundSide));
}

bool QEmapScene::setBackground(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QImage image = decodeBackground(file.readAll());
    if (image.isNull())
        return false;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return false;
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfSettingsManagerEx* settings = core ? core->settings() : nullptr;
    if (!settings || !settings->saveGlobalDataFile(m_backgroundName, png))
        return false;
    loadBackground();
    return true;
}

void QEmapScene::loadBackground()
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfSettingsManagerEx* settings = core ? core->settings() : nullptr;
    QByteArray bytes;
    if (!settings || !settings->loadGlobalDataFile(m_backgroundName, &bytes))
        return;
    const QImage image = decodeBackground(bytes);
    if (image.isNull()) {
        if (!bytes.isEmpty())
            warn(QStringLiteral("background %1 not shown: it does not decode, or is over %2 x %2")
                     .arg(m_backgroundName)
                     .arg(MaxBackgroundSide));
        return;
    }
    m_background = QPixmap::fromImage(image);
    updateSceneRect();
    // The views cache the background: a plain update would repaint the old picture.
    invalidate(sceneRect(), QGraphicsScene::BackgroundLayer);
    emit backgroundChanged();
}

void QEmapScene::updateSceneRect()
{
    QRectF rect = DefaultRect;
    if (!m_background.isNull())
        rect = rect.united(QRectF(QPointF(0, 0), m_background.size()));
    // Null only without items (every item has an extent); items() would sort the whole list first.
    const QRectF bounds = itemsBoundingRect();
    if (!bounds.isNull())
        rect = rect.united(bounds.adjusted(-ItemMargin, -ItemMargin, ItemMargin, ItemMargin));
    setSceneRect(rect);
}

bool QEmapScene::acceptsDrag(QGraphicsSceneDragDropEvent* event) const
{
    const QMimeData* mime = event->mimeData();
    if (!isAdmin() || !mime || !mime->hasFormat(QStringLiteral("text/plain")))
        return false;
    const QString text = mime->text();
    ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr;
    return text != m_emapId && actions && actions->hasFactory(text.section(QLatin1Char('.'), 0, 0));
}

void QEmapScene::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    // The graphics scene's event takes the proposed action but is accepted only explicitly.
    if (acceptsDrag(event)) {
        event->acceptProposedAction();
        event->accept();
    } else
        event->ignore();
}

void QEmapScene::dragMoveEvent(QGraphicsSceneDragDropEvent* event) { dragEnterEvent(event); }

void QEmapScene::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    const QMimeData* mime = event->mimeData();
    if (!isAdmin() || !mime || !mime->hasFormat(QStringLiteral("text/plain"))) {
        event->ignore();
        return;
    }
    const QString id = mime->text();
    const QPointF at = event->scenePos();
    if (isZoneId(id)) {
        const qreal h = DroppedZoneHalfSide;
        const QPolygonF square({ at + QPointF(-h, -h), at + QPointF(h, -h), at + QPointF(h, h), at + QPointF(-h, h) });
        selectOnly(addZoneItem(id, square, QColor(Qt::green), true));
    } else {
        addObjectItem(id, at, 0, DefaultAngleOfView, DefaultRadius, true);
    }
    event->acceptProposedAction();
    event->accept();
}

void QEmapScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsScene::mouseReleaseEvent(event);
    updateSceneRect();
}

void QEmapScene::drawBackground(QPainter* painter, const QRectF& rect)
{
    painter->fillRect(rect, Qt::white);
    if (m_background.isNull())
        painter->drawRect(sceneRect());
    else
        painter->drawPixmap(QPointF(0, 0), m_background);
}
