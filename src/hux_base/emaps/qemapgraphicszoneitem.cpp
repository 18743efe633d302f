#include "emaps/qemapgraphicszoneitem.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/actionwithmenuinterface.h"
#include "interfaces/admininterface.h"
#include "interfaces/emapmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifalarmsystemzone.h"
#include "ifapp.h"
#include "interfaces/ifobjectmanager.h"
#include "qassert.h"
#include "qcontextdata.h"
#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "devices/qlinkedviewobject.h"

#include <QtCore/QLineF>
#include <QtCore/QtMath>
#include <QtGui/QPainter>
#include <QtGui/QStaticText>
#include <QtWidgets/QAction>
#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtWidgets/QMenu>

#include <cmath>

namespace {

constexpr int ArmedAlpha = 160;
constexpr int DisarmedAlpha = 80;
// The device scale up to which a label line is kept as a picture, and the largest picture kept (a
// channel's name comes from the server and has no length of its own).
constexpr qreal MaxPictureScale = 2;
constexpr qint64 MaxPictureBytes = 256 * 1024;

bool isArmed(int armState) { return armState == 1 || armState == 2; }

IfAlarmSystemZone* lookUpZone(HuxInterface* app, const QString& name)
{
    IfObjectManager* objects = app && app->core() ? app->core()->objects() : nullptr;
    IfAlarmSystemZone* found = nullptr;
    if (name.isEmpty() || !objects
        || !objects->object(name, IfAlarmSystemZone::IID, reinterpret_cast<void**>(&found)))
        return nullptr;
    return found;
}

float distance(const QPointF& a, const QPointF& b) { return float(QLineF(a, b).length()); }

} // namespace

QEmapGraphicsZoneItem::QEmapGraphicsZoneItem(
    HuxInterface* app, const QString& objectId, QGraphicsItem* parent)
    : QGraphicsPolygonItem(parent)
    , m_app(app)
    , m_objectId(objectId)
    , m_color(Qt::gray)
    , m_callbacks(new QCoreCallback(app ? app->guiThread() : nullptr))
    , m_blinkColor(Qt::red)
{
    Q_ASSERTL(m_app);
    setProperty("object", objectId);
    m_timer.setInterval(BlinkInterval);

    if (ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr)
        m_action = actions->createAction(this, objectId, {});

    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    m_zone = lookUpZone(m_app, objectId);
    if (m_zone) {
        m_callbacks->connectEmpty(m_zone->connectionNotify(), this, &QEmapGraphicsZoneItem::refresh);
        m_callbacks->connectEmpty(m_zone->inputStateNotify(), this, &QEmapGraphicsZoneItem::refresh);
        refresh();
        connect(&m_timer, &QTimer::timeout, this, &QEmapGraphicsZoneItem::changeColor);
    } else {
        // A zone the engine does not know stays on the map as an unbound one: grey, with its id as
        // the label, so that the administrator can still see, move and remove it.
        applyColor(m_color);
    }
    setFlag(ItemSendsGeometryChanges);
    setFlag(ItemIsMovable, isAdmin());
    setFlag(ItemIsSelectable, isAdmin());
    if (auto* adminObject = dynamic_cast<QObject*>(admin))
        connect(adminObject, SIGNAL(loginChanged(bool)), this, SLOT(adminLoginChanged(bool)));
    setZValue(-1);
}

QEmapGraphicsZoneItem::~QEmapGraphicsZoneItem()
{
    m_callbacks->disconnectAll();
    if (m_zone)
        m_zone->release();
}

bool QEmapGraphicsZoneItem::isAvailable() const { return m_zone && m_zone->isConnected(); }

bool QEmapGraphicsZoneItem::isAdmin() const
{
    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    return admin && admin->isLoggedIn();
}

void QEmapGraphicsZoneItem::refresh()
{
    if (!m_zone)
        return;
    m_timer.stop();
    m_blinkPhase = false;
    const int arm = m_zone->zoneState();
    const int alarm = m_zone->alarmState();
    if (alarm == 3 || alarm == 4) {
        m_blinkColor = QColor(255, 0, 0, 200);
        m_timer.start();
    } else if (arm == 3) {
        m_blinkColor = m_color;
        m_blinkColor.setAlpha(ArmedAlpha);
        m_timer.start();
    }
    m_color.setAlpha(isArmed(arm) ? ArmedAlpha : DisarmedAlpha);
    // Binding decides whether the handles are drawn, and with them the bounding rectangle.
    prepareGeometryChange();
    applyColor(m_color);
    if (m_action)
        setToolTip(m_action->toolTip());
    update();
}

void QEmapGraphicsZoneItem::changeColor()
{
    m_blinkPhase = !m_blinkPhase;
    applyColor(m_blinkPhase ? m_blinkColor : m_color);
}

void QEmapGraphicsZoneItem::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    m_color.setAlpha(m_zone && isArmed(m_zone->zoneState()) ? ArmedAlpha : DisarmedAlpha);
    applyColor(m_color);
    emit colorChanged();
}

void QEmapGraphicsZoneItem::applyColor(const QColor& color)
{
    QColor shown = color;
    if (!isAvailable()) {
        shown = QColor(Qt::lightGray);
        shown.setAlpha(DisarmedAlpha);
    }
    setPen(QPen(QBrush(shown), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    setBrush(QBrush(shown));
}

void QEmapGraphicsZoneItem::adminLoginChanged(bool loggedIn)
{
    prepareGeometryChange();
    setFlag(ItemIsMovable, loggedIn);
    setFlag(ItemIsSelectable, loggedIn);
    update();
}

QString QEmapGraphicsZoneItem::labelText() const
{
    if (!m_zone)
        return m_objectId;
    QString text = m_zone->channelName();
    if (m_zone->alarmState() != 0)
        text += QStringLiteral(": ") + m_zone->alarmStateText();
    return text;
}

QString QEmapGraphicsZoneItem::armText() const
{
    return m_zone && m_zone->zoneState() != 1 ? m_zone->zoneStateText() : QString();
}

QRectF QEmapGraphicsZoneItem::boundingRect() const
{
    const QRectF own = QGraphicsPolygonItem::boundingRect();
    return isEditable() ? own.adjusted(-6, -6, 6, 6) : own;
}

void QEmapGraphicsZoneItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QGraphicsPolygonItem::paint(painter, option, widget);

    QColor labelColor = isAvailable() ? m_color : QColor(Qt::lightGray);
    labelColor.setAlpha(255);
    painter->setPen(labelColor);
    painter->setBrush(QBrush(labelColor));

    const QRectF bounds = boundingRect();
    QFont nameFont(QStringLiteral("Arial"), 11);
    nameFont.setWeight(75);
    painter->setFont(nameFont);
    drawLabel(painter, m_nameLabel, labelText(), bounds);

    const QString arm = armText();
    if (!arm.isEmpty()) {
        QFont armFont(QStringLiteral("Arial"), 10);
        armFont.setWeight(QFont::Normal);
        painter->setFont(armFont);
        drawLabel(painter, m_armLabel, arm, bounds.translated(0, 20));
    }

    if (isEditable()) {
        painter->setPen(pen());
        painter->setBrush(brush());
        for (const QPointF& vertex : polygon())
            painter->drawEllipse(vertex, 5, 5);
    }
}

void QEmapGraphicsZoneItem::drawLabel(QPainter* painter, LabelLine& line, const QString& text, const QRectF& box)
{
    if (text.isEmpty())
        return;
    if (line.text.text() != text || line.font != painter->font()) {
        line.font = painter->font();
        line.text.setTextFormat(Qt::PlainText);
        line.text.setText(text);
        line.text.prepare(QTransform(), line.font);
        // Its size as laid out here: drawing it under another transformation lays it out anew.
        line.size = line.text.size();
        line.picture = QImage();
    }
    const QSizeF size = line.size;
    const QRectF place(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
    // A line wider or higher than the box is cut at its edges.
    const bool clipped = !box.contains(place);
    if (clipped) {
        painter->save();
        painter->setClipRect(box, Qt::IntersectClip);
    }
    // The picture is copied to whole device pixels, which takes a transformation of scale and
    // shift only, at most twice the item's size; under a turn, or nearer in (where few zones
    // show), the line is drawn straight.
    const QTransform device = painter->deviceTransform();
    // Glyphs reach a little past their line (a slant, an accent): a margin of half its height all
    // round.
    // Sized in reals first: a line of any length fits them, not every one fits a picture's sides.
    const double margin = std::ceil(size.height() * device.m11() / 2) + 2;
    const double pictureWidth = std::ceil(size.width() * device.m11()) + 2 * margin + 1;
    const double pictureHeight = std::ceil(size.height() * device.m11()) + 2 * margin + 1;
    const bool copied = device.type() <= QTransform::TxScale && device.m11() > 0 && device.m22() > 0
        && device.m11() <= MaxPictureScale && device.m22() <= MaxPictureScale
        && std::abs(device.m11() - device.m22()) < 1e-9 && pictureWidth * pictureHeight * 4 <= MaxPictureBytes;
    if (!copied) {
        painter->drawStaticText(place.topLeft(), line.text);
    } else {
        const qreal scale = device.m11();
        const QPointF corner = device.map(place.topLeft());
        // The fraction of a pixel in 1/256ths, as the object items' turned pictures keep it.
        const QPointF whole(std::floor(corner.x()), std::floor(corner.y()));
        const QPointF fraction(std::round((corner.x() - whole.x()) * 256) / 256, std::round((corner.y() - whole.y()) * 256) / 256);
        const QColor colour = painter->pen().color();
        if (line.picture.isNull() || line.colour != colour || !qFuzzyCompare(line.scale, scale) || line.fraction != fraction) {
            line.colour = colour;
            line.scale = scale;
            line.fraction = fraction;
            line.offset = QPointF(-margin, -margin);
            line.picture = QImage(int(pictureWidth), int(pictureHeight), QImage::Format_ARGB32_Premultiplied);
            line.picture.fill(Qt::transparent);
            QPainter drawn(&line.picture);
            drawn.setRenderHints(painter->renderHints());
            drawn.setPen(painter->pen());
            drawn.setFont(line.font);
            // The shift goes in the point, not the transformation: a text laid out for another
            // transformation is laid out anew, and at scale 1 this one is the layout's own.
            drawn.setTransform(QTransform::fromScale(scale, scale));
            drawn.drawStaticText(QPointF((margin + fraction.x()) / scale, (margin + fraction.y()) / scale), line.text);
        }
        const QTransform world = painter->worldTransform();
        painter->setWorldTransform(
            QTransform::fromTranslate(whole.x() + line.offset.x(), whole.y() + line.offset.y()) * (world.inverted() * device).inverted());
        painter->drawImage(QPointF(0, 0), line.picture);
        painter->setWorldTransform(world);
    }
    if (clipped)
        painter->restore();
}

int QEmapGraphicsZoneItem::vertexAt(const QPointF& point) const
{
    const QRectF square(point - QPointF(10, 10), QSizeF(20, 20));
    const QPolygonF shape = polygon();
    for (int i = 0; i < shape.size(); ++i)
        if (square.contains(shape.at(i)))
            return i;
    return -1;
}

bool QEmapGraphicsZoneItem::insertVertex(const QPointF& point)
{
    QPolygonF shape = polygon();
    const int n = shape.size();
    for (int i = 0; i < n; ++i) {
        const QPointF& a = shape.at(i);
        const QPointF& b = shape.at((i + 1) % n);
        // How far the detour through the point is longer than the edge itself.
        if (distance(a, point) + distance(b, point) - distance(a, b) < 1) {
            shape.insert((i + 1) % n, point);
            setPolygon(shape);
            return true;
        }
    }
    return false;
}

void QEmapGraphicsZoneItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    m_vertex = -1;
    m_pressPosition = QPointF();
    if (event->button() == Qt::LeftButton && isEditable()) {
        m_vertex = vertexAt(event->pos());
        m_pressPosition = event->scenePos();
    }
    QGraphicsPolygonItem::mousePressEvent(event);
}

void QEmapGraphicsZoneItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    QPolygonF shape = polygon();
    if (m_vertex < 0 || m_vertex >= shape.size()) {
        QGraphicsPolygonItem::mouseMoveEvent(event);
        return;
    }
    shape[m_vertex] = event->pos();
    setPolygon(shape);
}

void QEmapGraphicsZoneItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    const QPointF moved = event->scenePos() - m_pressPosition;
    if (m_vertex >= 0 || std::abs(moved.x()) > 1e-12 || std::abs(moved.y()) > 1e-12)
        emit polygonChanged();
    QGraphicsPolygonItem::mouseReleaseEvent(event);
    m_vertex = -1;
    m_pressPosition = QPointF();
}

void QEmapGraphicsZoneItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    if (isAdmin() && insertVertex(event->pos())) {
        event->accept();
        return;
    }
    activate();
}

void QEmapGraphicsZoneItem::activate()
{
    EmapManagerInterface* emaps = m_app ? m_app->emaps() : nullptr;
    QContextData parameters;
    parameters.insert(QStringLiteral("view"), QStringLiteral("emap"));
    const QString monitor = emaps ? emaps->actionMonitorId() : QString();
    if (!monitor.isEmpty())
        parameters.insert(QStringLiteral("window"), monitor);

    QString target;
    if (emaps && emaps->isActionMonitorChannelInfo())
        target = QStringLiteral("ShowChannelInfo.") + m_objectId;
    else
        target = QCoreUtils::linkedViewObject(m_app ? m_app->core() : nullptr, m_objectId);
    if (target.isEmpty())
        return;
    ActionManagerInterface* actions = m_app->actions();
    QAction* shown = actions ? actions->createAction(nullptr, target, parameters) : nullptr;
    if (!shown)
        return;
    shown->trigger();
    shown->deleteLater();
}

bool QEmapGraphicsZoneItem::addMenuActions(QMenu* menu, const QPointF& scenePoint)
{
    if (!menu)
        return false;
    const int vertex = isEditable() ? vertexAt(mapFromScene(scenePoint)) : -1;
    if (vertex >= 0 && polygon().size() > 3) {
        QAction* remove = menu->addAction(tr("Remove vertex"));
        remove->setData(vertex);
        connect(remove, &QAction::triggered, this, &QEmapGraphicsZoneItem::delVertex);
        return true;
    }
    auto* withMenu = dynamic_cast<ActionWithMenuInterface*>(m_action.data());
    const QList<QAction*> entries = withMenu ? withMenu->menuActions() : QList<QAction*>();
    if (entries.isEmpty())
        return false;
    menu->addActions(entries);
    return true;
}

void QEmapGraphicsZoneItem::delVertex()
{
    auto* from = qobject_cast<QAction*>(sender());
    bool ok = false;
    const int index = from ? from->data().toInt(&ok) : -1;
    QPolygonF shape = polygon();
    // A menu kept open over a change of the polygon may name a vertex that is gone.
    if (!ok || index < 0 || index >= shape.size())
        return;
    shape.remove(index);
    setPolygon(shape);
    emit polygonChanged();
}
