#include "layers/qvideolayervcaudp.h"
#include "dialogs/qmodalloops.h"

#include "channels/qchannelinfo.h"
#include "drawing/qvcaudpzonepainter.h"
#include "editors/qvcazoneadddialog.h"
#include "editors/qvcazoneeditdialog.h"
#include "ifapp.h"
#include "interfaces/admininterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/inputdevicecontextinterface.h"
#include "interfaces/videorendererglinterface.h"
#include "qassert.h"
#include "qtriangulation.h"
#include "qvcaudpchannelcontroller.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAction>

#include <cmath>

namespace {

QPointF clampedInto(const QPointF& p, const QRect& r)
{
    return QPointF(qBound<qreal>(r.left(), p.x(), r.right()), qBound<qreal>(r.top(), p.y(), r.bottom()));
}

QRect integerRect(const QRect& r) { return QRect(QPoint(r.left(), r.top()), QPoint(r.right(), r.bottom())); }

} // namespace

QVideoLayerVcaUdp::QVideoLayerVcaUdp(QVcaUdpChannelController* controller, HuxInterface* app, QWidget* widget,
    VideoDisplayInterfaceEx* display, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_app(app)
    , m_widget(widget)
    , m_display(display)
    , m_renderer(display ? display->glRenderer() : nullptr)
{
    if (app && app->video())
        if (auto* factory = dynamic_cast<QObject*>(app->video()))
            connect(factory, SIGNAL(aspectRatioChanged(bool)), this, SLOT(aspectRatioChanged()));
    if (controller) {
        connect(controller, &QVcaUdpChannelController::vcaChannelSaved, this,
            &QVideoLayerVcaUdp::updateVcaConfiguration);
        connect(controller, &QVcaUdpChannelController::zoneConfigurationChanged, this,
            &QVideoLayerVcaUdp::updateVcaConfiguration);
    }
}

QVideoLayerVcaUdp::~QVideoLayerVcaUdp() = default;

VideoRendererGlInterface* QVideoLayerVcaUdp::renderer()
{
    if (!m_renderer && m_display)
        m_renderer = m_display->glRenderer();
    return m_renderer;
}

int QVideoLayerVcaUdp::segmentAt(const QPolygonF& polygon, const QPointF& point, bool closed)
{
    const int n = polygon.size();
    const int segments = closed ? n : n - 1;
    if (n < 2)
        return -1;
    const float px = float(point.x()), py = float(point.y());
    for (int i = 0; i < segments; ++i) {
        const QPointF& a = polygon[i];
        const QPointF& b = polygon[(i + 1) % n];
        const float ax = float(a.x()), ay = float(a.y()), bx = float(b.x()), by = float(b.y());
        const float detour
            = std::hypot(ax - px, ay - py) + std::hypot(bx - px, by - py) - std::hypot(ax - bx, ay - by);
        if (detour < 1.0f)
            return (i + 1) % n;
    }
    return -1;
}

bool QVideoLayerVcaUdp::gateOpen() const
{
    if (!m_app || !m_app->admin() || !m_app->admin()->isLoggedIn())
        return false;
    const int context = m_app->input() ? int(m_app->input()->context()) : 0;
    return context == InputContextDefault || context == InputContextView;
}

bool QVideoLayerVcaUdp::drawGateOpen() const
{
    // The display's copies of the login and the input context: the services are the GUI thread's.
    const int context = m_display->inputContext();
    return m_display->isAdminMode() && (context == InputContextDefault || context == InputContextView);
}

bool QVideoLayerVcaUdp::isAreaEditable(int area) const
{
    VideoDisplayLayoutInterface* layout = m_display->displayLayout();
    if (layout && layout->isZoom(area))
        return false;
    // Without a picture nothing converts, so nothing may be edited.
    return !m_display->isArchive(area) && !m_display->videoRect(area).isEmpty();
}

bool QVideoLayerVcaUdp::hasVcaConfig(int area) const
{
    if (!m_display->hasVideoChannel(area))
        return false;
    QChannelInfo info;
    if (!info.parse(m_display->areaName(area)) || !info.isValid())
        return false;
    IfDeviceManager* devices = m_app && m_app->core() ? m_app->core()->devices() : nullptr;
    IfDeviceInfo* device = nullptr;
    if (!Q_VERIFY(devices && devices->device(info.device, &device) && device))
        return false;
    const bool has
        = device->hasItemProperty(QStringLiteral("video"), info.number, QStringLiteral("vcaConfig"));
    device->release();
    return has;
}

void QVideoLayerVcaUdp::clearSelection()
{
    m_selectedZone = -1;
    m_selectedVertex = -1;
    m_hasMenuPoint = false;
    m_menuPoint = QPointF();
}

VcaZoneItem* QVideoLayerVcaUdp::selectedItem()
{
    auto it = m_vcaAreas.find(m_currentArea);
    if (it == m_vcaAreas.end() || m_selectedZone < 0 || m_selectedZone >= int(it->second.zones.size()))
        return nullptr;
    return &it->second.zones[size_t(m_selectedZone)];
}

void QVideoLayerVcaUdp::start(IfTaskScheduler*)
{
    m_images.create();
    m_imagesReady = true;
}

void QVideoLayerVcaUdp::frame(int area, IfFrame*)
{
    auto it = m_vcaAreas.find(area);
    if (it != m_vcaAreas.end() && it->second.geometryDirty) {
        updateAreaGeometry(area);
        it->second.geometryDirty = false;
    }
}

void QVideoLayerVcaUdp::resized()
{
    for (auto& entry : m_vcaAreas)
        updateAreaGeometry(entry.first);
}

void QVideoLayerVcaUdp::areasChanged()
{
    m_vcaAreas.clear();
    for (int area = 0; area < m_display->areaCount(); ++area) {
        if (!hasVcaConfig(area))
            continue;
        m_vcaAreas[area] = VcaArea();
        // Queued even on the GUI thread: the read waits for the analytics manager, which must not
        // happen inside the display's locked call. Invoked by name: from the video thread the
        // hand-over is Qt's own.
        QMetaObject::invokeMethod(this, "loadArea", Qt::QueuedConnection, Q_ARG(int, area));
    }
    clearSelection();
    m_currentArea = -1;
}

void QVideoLayerVcaUdp::stop()
{
    clearSelection();
    m_currentArea = -1;
    m_vcaAreas.clear();
}

void QVideoLayerVcaUdp::render()
{
    VideoRendererGlInterface* gl = renderer();
    if (!gl || !drawGateOpen())
        return;
    if (!m_imagesReady) {
        m_images.create();
        m_imagesReady = true;
    }
    QVcaUdpZonePainter painter(gl, &m_images);
    for (auto& entry : m_vcaAreas)
        if (isAreaEditable(entry.first))
            painter.drawArea(entry.second, m_display->videoRect(entry.first));
    if (isZoneSelected() && isAreaEditable(m_currentArea))
        if (VcaZoneItem* item = selectedItem())
            painter.drawVertexHandles(*item);
}

bool QVideoLayerVcaUdp::mayBeVcaArea(int area) const
{
    // Over a late display the area is taken for one: the apply checks again under the mutex.
    VideoDisplayLocker lock(m_display);
    return !lock || m_vcaAreas.find(area) != m_vcaAreas.end();
}

void QVideoLayerVcaUdp::loadArea(int area)
{
    // The name from the display's published copy: no mutex.
    const QString channel = m_display->areaName(area);
    if (!m_controller || channel.isEmpty() || !mayBeVcaArea(area))
        return;
    m_controller->loadChannel(channel);
    reloadArea(area);
}

void QVideoLayerVcaUdp::reloadArea(int area)
{
    const QString channel = m_display->areaName(area);
    if (!m_controller || channel.isEmpty() || !mayBeVcaArea(area))
        return;
    // Read without the mutex (a channel the controller dropped is read from the manager again),
    // so the video thread keeps drawing meanwhile.
    const QList<QVcaUdpRule> rules = m_controller->rules(channel);
    const QList<QVcaUdpZone> zones = m_controller->zones(channel);
    const QVcaUdpChannelInfo info = m_controller->channelInfo(channel);
    m_display->whenLocked(this, [this, area, channel, rules, zones, info] {
        // The areas may have been rebuilt meanwhile.
        if (m_vcaAreas.find(area) == m_vcaAreas.end() || m_display->areaName(area) != channel)
            return;
        applyChannel(area, zones, rules, info.classes);
    });
}

void QVideoLayerVcaUdp::applyChannel(int area, const QList<QVcaUdpZone>& zones,
    const QList<QVcaUdpRule>& rules, const QList<QVcaUdpClass>& classes)
{
    // Called with the mutex held (recursive): taken again at once.
    VideoDisplayLocker lock(m_display);
    if (!lock)
        return;
    VcaArea& record = m_vcaAreas[area];
    const QRect picture = m_display->videoRect(area);
    record.loadIndicators(rules);
    QHash<int, QList<QVcaUdpRule>> byZone;
    for (const QVcaUdpRule& rule : rules)
        byZone[rule.zoneId] << rule;
    record.zones.clear();
    record.zones.reserve(size_t(zones.size()));
    for (const QVcaUdpZone& zone : zones)
        record.zones.push_back(VcaZoneItem::fromZone(zone, byZone.value(zone.id), picture));
    record.classes = classes;
    if (area == m_currentArea && m_selectedZone >= int(record.zones.size()))
        clearSelection();
}

void QVideoLayerVcaUdp::updateAreaGeometry(int area)
{
    auto it = m_vcaAreas.find(area);
    if (!Q_ASSERTL(it != m_vcaAreas.end()))
        return;
    it->second.updateGeometry(m_display->videoRect(area));
}

QRectF QVideoLayerVcaUdp::vertexHitRect(const QPointF& point) const
{
    QPointF centre = point;
    if (m_renderer) {
        const QSize s = m_renderer->size();
        centre = QPointF(
            qBound<qreal>(5, point.x(), s.width() - 5), qBound<qreal>(5, point.y(), s.height() - 5));
    }
    return QRectF(centre.x() - 5, centre.y() - 5, 10, 10);
}

int QVideoLayerVcaUdp::hitTest(int area, const QPointF& point, int* vertex) const
{
    auto it = m_vcaAreas.find(area);
    if (it == m_vcaAreas.end())
        return -1;
    const std::vector<VcaZoneItem>& zones = it->second.zones;
    if (vertex) {
        *vertex = -1;
        const QRectF hit = vertexHitRect(point);
        for (int z = int(zones.size()) - 1; z >= 0; --z) {
            const QPolygonF& pixels = zones[size_t(z)].pixels;
            for (int v = 0; v < pixels.size(); ++v) {
                const QPointF& p = pixels[v];
                // Edges included.
                if (p.x() >= hit.left() && p.x() <= hit.right() && p.y() >= hit.top()
                    && p.y() <= hit.bottom()) {
                    *vertex = v;
                    return z;
                }
            }
        }
    }
    for (int z = int(zones.size()) - 1; z >= 0; --z)
        if (!zones[size_t(z)].zone.polygon && segmentAt(zones[size_t(z)].pixels, point, false) >= 0)
            return z;
    for (int z = int(zones.size()) - 1; z >= 0; --z)
        if (zones[size_t(z)].zone.polygon && zones[size_t(z)].pixels.containsPoint(point, Qt::OddEvenFill))
            return z;
    return -1;
}

void QVideoLayerVcaUdp::commitZoneGeometry()
{
    if (!Q_ASSERTL(isZoneSelected()))
        return;
    VideoDisplayLocker lock(m_display);
    if (!lock)
        return;
    VcaZoneItem* item = selectedItem();
    const QRect picture = m_display->videoRect(m_currentArea);
    // An empty picture converts nothing: the zone keeps its points.
    if (item && !picture.isEmpty()) {
        item->zone.points = toNormalisedPoints(item->pixels, picture);
        if (m_controller) {
            QList<QVcaUdpZone> zones;
            for (const VcaZoneItem& i : m_vcaAreas[m_currentArea].zones)
                zones << i.zone;
            m_controller->setZones(m_display->areaName(m_currentArea), zones);
        }
    }
    m_selectedVertex = -1;
    m_hasMenuPoint = false;
    m_menuPoint = QPointF();
}

bool QVideoLayerVcaUdp::handleEvent(QEvent* event)
{
    if (!m_display
        || !eventIsOneOf(event,
            { QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseButtonRelease, QEvent::Leave,
                QEvent::MouseButtonDblClick })
        || !gateOpen())
        return false;
    // A late display's zones take no input.
    VideoDisplayLocker lock(m_display);
    if (!lock)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF pos = mouse->localPos();
        const int area = m_display->areaAt(mouse->pos());
        if (area < 0 || m_vcaAreas.find(area) == m_vcaAreas.end() || !isAreaEditable(area))
            return false;
        m_currentArea = area;
        const QString channel = m_display->areaName(area);
        if (mouse->buttons() & Qt::LeftButton) {
            clearSelection();
            m_selectedZone = hitTest(area, pos, &m_selectedVertex);
            if (m_selectedZone == -1) {
                if (m_controller)
                    m_controller->setCurrentZone(QString(), -1, -1);
            } else {
                m_menuPoint = pos;
                m_hasMenuPoint = true;
                if (m_controller)
                    m_controller->setCurrentZone(channel, selectedItem()->zone.id, m_selectedVertex);
            }
            return m_selectedZone != -1 || m_display->areaCount() == 1;
        }
        if (mouse->buttons() & Qt::RightButton) {
            int vertex = -1;
            const int zone = hitTest(area, pos, &vertex);
            if (zone == -1 || vertex == -1)
                return false;
            if (m_controller)
                m_controller->setCurrentZone(channel, m_vcaAreas[area].zones[size_t(zone)].zone.id, vertex);
            return true;
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!(mouse->buttons() & Qt::LeftButton) || !isZoneSelected())
            return false;
        VcaZoneItem* item = selectedItem();
        if (!item)
            return false;
        const QRect picture = m_display->videoRect(m_currentArea);
        const QPointF pos = clampedInto(mouse->localPos(), picture);
        const bool editable = isAreaEditable(m_currentArea);
        if (m_selectedVertex == -1) {
            if (!m_hasMenuPoint)
                return false;
            if (!editable) {
                commitZoneGeometry();
                return true;
            }
            if (pos != m_menuPoint) {
                const QPolygonF moved = item->pixels.translated(pos - m_menuPoint);
                const QRectF bounds(picture.left(), picture.top(), picture.width(), picture.height());
                bool inside = true;
                for (const QPointF& p : moved)
                    inside = inside && p.x() >= bounds.left() && p.x() <= bounds.right()
                        && p.y() >= bounds.top() && p.y() <= bounds.bottom();
                if (inside) {
                    item->pixels = moved;
                    item->updateTriangles();
                }
            }
            m_menuPoint = pos;
            m_vcaAreas[m_currentArea].invalidateLineArrows(item->zone.id);
            return true;
        }
        if (!editable) {
            commitZoneGeometry();
            return true;
        }
        if (m_selectedVertex < item->pixels.size()) {
            QPolygonF copy = item->pixels;
            copy[m_selectedVertex] = pos;
            bool accepted = true;
            if (item->zone.polygon) {
                QPolygonF triangles;
                accepted = triangulatePolygon(copy, triangles);
                if (accepted)
                    item->triangles = triangles;
            }
            if (accepted) {
                item->pixels = copy;
                m_vcaAreas[m_currentArea].invalidateLineArrows(item->zone.id);
            }
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::Leave:
        if (isZoneSelected() && (m_selectedVertex != -1 || m_hasMenuPoint)) {
            commitZoneGeometry();
            return true;
        }
        return false;
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!isZoneSelected())
            m_selectedZone = hitTest(m_currentArea, mouse->localPos(), &m_selectedVertex);
        if (!isZoneSelected() || !isAreaEditable(m_currentArea))
            return false;
        VcaZoneItem* item = selectedItem();
        if (!item)
            return false;
        const QPointF pos = clampedInto(mouse->localPos(), m_display->videoRect(m_currentArea));
        const bool polygon = item->zone.polygon;
        if ((polygon && item->pixels.size() >= MaxAreaVertices)
            || (!polygon && item->pixels.size() >= MaxLinePoints))
            return false;
        const int nextVertex = segmentAt(item->pixels, pos, polygon);
        if (nextVertex < 0)
            return false;
        Q_ASSERTL(nextVertex >= 0);
        item->pixels.insert(nextVertex, pos);
        item->updateTriangles();
        commitZoneGeometry();
        return true;
    }
    default:
        return false;
    }
}

QList<QAction*> QVideoLayerVcaUdp::actions(const QPoint& point, int area)
{
    VideoDisplayLocker lock(m_display);
    if (!lock)
        return {};
    if (!gateOpen() || m_vcaAreas.find(area) == m_vcaAreas.end() || !isAreaEditable(area)) {
        clearSelection();
        m_currentArea = -1;
        return {};
    }
    QList<QAction*> list;
    auto* separator = new QAction(nullptr);
    separator->setSeparator(true);
    list << separator;
    m_currentArea = area;
    m_menuPoint = point;
    m_hasMenuPoint = true;
    m_selectedVertex = -1;
    m_selectedZone = hitTest(area, point, &m_selectedVertex);
    auto add = [&](const char* text, const char* icon, void (QVideoLayerVcaUdp::*slot)()) {
        auto* action = new QAction(tr(text), nullptr);
        if (m_app && m_app->icons())
            action->setIcon(m_app->icons()->icon(QLatin1String(icon)));
        connect(action, &QAction::triggered, this, slot);
        list << action;
    };
    if (m_selectedZone == -1) {
        add(QT_TR_NOOP("Add VCA Zone"), "add", &QVideoLayerVcaUdp::addZone);
        add(QT_TR_NOOP("Add VCA Line"), "add", &QVideoLayerVcaUdp::addLine);
    } else if (m_selectedVertex != -1) {
        if (selectedItem()->pixels.size() >= 4)
            add(QT_TR_NOOP("Remove vertex"), "delete", &QVideoLayerVcaUdp::removeVertex);
    } else {
        add(QT_TR_NOOP("Edit VCA Zone"), "edit", &QVideoLayerVcaUdp::editZone);
        add(QT_TR_NOOP("Remove VCA Zone"), "delete", &QVideoLayerVcaUdp::removeZone);
    }
    add(QT_TR_NOOP("Save VCA configuration"), "save", &QVideoLayerVcaUdp::saveConfiguration);
    return list;
}

void QVideoLayerVcaUdp::addZone() { addItem(true); }

void QVideoLayerVcaUdp::addLine() { addItem(false); }

void QVideoLayerVcaUdp::addItem(bool polygon)
{
    VideoDisplayLocker lock(m_display);
    if (!lock)
        return;
    auto it = m_vcaAreas.find(m_currentArea);
    if (it == m_vcaAreas.end() || !m_hasMenuPoint)
        return;
    const int area = m_currentArea;
    const QString proposed = tr("Zone %1").arg(it->second.zones.size() + 1);
    lock.unlock();
    AddAnswer answer;
    if (m_addPrompt) {
        answer = m_addPrompt(proposed);
    } else {
        QVcaZoneAddDialog dialog(proposed);
        answer.accepted = QModalLoops::execDialog(&dialog) == QDialog::Accepted;
        answer.name = dialog.name();
        answer.colour = dialog.color();
    }
    if (!answer.accepted)
        return;
    m_display->whenLocked(this, [this, area, polygon, answer] { addItemAfter(area, polygon, answer); });
}

void QVideoLayerVcaUdp::addItemAfter(int area, bool polygon, const AddAnswer& answer)
{
    // The areas may have been rebuilt while the dialog ran.
    auto it = m_vcaAreas.find(area);
    const QRect picture = integerRect(m_display->videoRect(area));
    if (it == m_vcaAreas.end() || picture.isEmpty())
        return;
    VcaArea& record = it->second;
    const QPointF centre = clampedInto(m_menuPoint, picture);
    const int w = int(0.2 * (picture.right() - picture.left() + 1));
    const int h = int(0.2 * (picture.bottom() - picture.top() + 1));
    QPolygonF pixels;
    if (polygon) {
        QRect rect(0, 0, w, h);
        rect.moveCenter(QPoint(int(centre.x()), int(centre.y())));
        pixels << QPointF(rect.topLeft()) << QPointF(rect.right(), rect.top()) << QPointF(rect.bottomRight())
               << QPointF(rect.left(), rect.bottom());
    } else {
        // The menu point itself, not the clamped one: a line may start on the picture's edge only.
        const qreal x = m_menuPoint.x();
        const qreal y0 = qBound<qreal>(picture.top(), qreal(int(m_menuPoint.y()) - h / 2), picture.bottom());
        pixels << QPointF(x, y0) << QPointF(x, y0 + h);
    }
    QList<QVcaUdpZone> zones;
    for (const VcaZoneItem& item : record.zones)
        zones << item.zone;
    QVcaUdpZone zone = newVcaUdpZone();
    // Ids stay unique whatever the order of the area's zones.
    zone.id = smallestUnusedZoneId(zones);
    zone.name = answer.name;
    zone.color.r = answer.colour.red();
    zone.color.g = answer.colour.green();
    zone.color.b = answer.colour.blue();
    zone.points = toNormalisedPoints(pixels, picture);
    zone.polygon = polygon;
    QVcaUdpRule presence;
    presence.type = 1;
    presence.zoneId = zone.id;
    presence.name = QStringLiteral("%1 - Presence").arg(zone.name);
    VcaZoneItem item;
    item.zone = zone;
    item.rules << presence;
    item.pixels = pixels;
    item.colour = answer.colour;
    item.updateTriangles();
    record.zones.push_back(item);
}

void QVideoLayerVcaUdp::editZone()
{
    VideoDisplayLocker lock(m_display);
    if (!lock)
        return;
    VcaZoneItem* item = isZoneSelected() ? selectedItem() : nullptr;
    if (!item)
        return;
    const int area = m_currentArea;
    const int position = m_selectedZone;
    const QString channel = m_display->areaName(area);
    QVcaZoneEditDialog dialog;
    dialog.setZone(item->zone, item->rules, m_vcaAreas[area].classes);
    if (m_controller) {
        const QVcaUdpAdvancedInfo advanced = m_controller->channelInfo(channel).advancedInfo;
        dialog.setColorFilterEnabled(advanced.advTraEnabled);
        dialog.setAbandonedObjectEnabled(advanced.abObjEnabled);
        dialog.setCountingLineEnabled(advanced.cntLineEnabled);
        dialog.setSmokeFireEnabled(advanced.smokeFireEnabled);
    }
    lock.unlock();
    if (QModalLoops::execDialog(&dialog) != QDialog::Accepted)
        return;
    const QVcaUdpZone zone = dialog.zone();
    const QList<QVcaUdpRule> rules = dialog.rules();
    if (!lock.relock()) {
        // Over a late display the edit is taken once it is back, and saved after, outside the mutex.
        m_display->whenLocked(this, [this, area, position, zone, rules] {
            if (applyEdit(area, position, zone, rules))
                QTimer::singleShot(0, this, &QVideoLayerVcaUdp::saveConfiguration);
        });
        return;
    }
    const bool applied = applyEdit(area, position, zone, rules);
    lock.unlock();
    if (applied)
        saveConfiguration();
}

bool QVideoLayerVcaUdp::applyEdit(int area, int position, const QVcaUdpZone& zone, const QList<QVcaUdpRule>& rules)
{
    auto it = m_vcaAreas.find(area);
    if (it == m_vcaAreas.end() || position >= int(it->second.zones.size()))
        return false;
    VcaZoneItem& edited = it->second.zones[size_t(position)];
    edited.zone.id = zone.id;
    edited.zone.name = zone.name;
    edited.zone.color = zone.color;
    edited.zone.points = zone.points;
    edited.zone.detect = zone.detect;
    edited.zone.polygon = zone.polygon;
    edited.colour = QColor(
        qBound(0, zone.color.r, 255), qBound(0, zone.color.g, 255), qBound(0, zone.color.b, 255), 64);
    edited.rules = rules;
    return true;
}

void QVideoLayerVcaUdp::removeZone()
{
    m_display->whenLocked(this, [this] {
        if (!isZoneSelected())
            return;
        auto it = m_vcaAreas.find(m_currentArea);
        if (it != m_vcaAreas.end() && m_selectedZone < int(it->second.zones.size()))
            it->second.zones.erase(it->second.zones.begin() + m_selectedZone);
        m_selectedZone = -1;
    });
}

void QVideoLayerVcaUdp::removeVertex()
{
    m_display->whenLocked(this, [this] {
        if (m_selectedZone == -1 || m_selectedVertex == -1)
            return;
        VcaZoneItem* item = selectedItem();
        if (item && m_selectedVertex < item->pixels.size()) {
            item->pixels.remove(m_selectedVertex);
            item->updateTriangles();
            commitZoneGeometry();
        }
        m_selectedZone = -1;
        m_selectedVertex = -1;
    });
}

void QVideoLayerVcaUdp::saveConfiguration()
{
    VideoDisplayLocker lock(m_display);
    if (!lock) {
        // Saved once a late display is back, outside its mutex (the controller may wait).
        m_display->whenLocked(this, [this] { QTimer::singleShot(0, this, &QVideoLayerVcaUdp::saveConfiguration); });
        return;
    }
    auto it = m_vcaAreas.find(m_currentArea);
    if (it == m_vcaAreas.end() || !m_controller)
        return;
    const QString channel = m_display->areaName(m_currentArea);
    QList<QVcaUdpZone> zones;
    QList<QVcaUdpRule> rules;
    for (const VcaZoneItem& item : it->second.zones) {
        zones << item.zone;
        for (QVcaUdpRule rule : item.rules) {
            rule.id = rules.size();
            rules << rule;
        }
    }
    lock.unlock();
    // A failed save leaves the items as they are: no saved signal, no reload.
    m_controller->setRules(channel, rules);
    m_controller->setZones(channel, zones);
    m_controller->saveChannel(channel);
}

void QVideoLayerVcaUdp::updateVcaConfiguration(const QString& videoChannel)
{
    // Every area that shows the channel, from the display's published copy: each reload checks
    // under the mutex that it is one of the layer's.
    for (int area = 0; area < m_display->areaCount(); ++area)
        if (m_display->areaName(area) == videoChannel)
            reloadArea(area);
}

void QVideoLayerVcaUdp::aspectRatioChanged()
{
    m_display->whenLocked(this, [this] {
        for (auto& entry : m_vcaAreas)
            entry.second.geometryDirty = true;
    });
}

void QVideoLayerVcaUdp::currentZoneChanged(const QString& videoChannel, int position)
{
    m_display->whenLocked(this, [this, videoChannel, position] {
        if (m_currentArea != -1 && m_display->areaName(m_currentArea) == videoChannel
            && position != m_selectedZone) {
            m_selectedZone = position;
            m_selectedVertex = -1;
            m_hasMenuPoint = false;
        }
    });
}

int QVideoLayerVcaUdp::currentArea() const
{
    VideoDisplayLocker lock(m_display);
    return lock ? m_currentArea : -1;
}

int QVideoLayerVcaUdp::selectedZone() const
{
    VideoDisplayLocker lock(m_display);
    return lock ? m_selectedZone : -1;
}

int QVideoLayerVcaUdp::selectedVertex() const
{
    VideoDisplayLocker lock(m_display);
    return lock ? m_selectedVertex : -1;
}

bool QVideoLayerVcaUdp::hasArea(int area) const
{
    VideoDisplayLocker lock(m_display);
    return lock ? m_vcaAreas.find(area) != m_vcaAreas.end() : false;
}

std::vector<VcaZoneItem> QVideoLayerVcaUdp::items(int area) const
{
    VideoDisplayLocker lock(m_display);
    auto it = lock ? m_vcaAreas.find(area) : m_vcaAreas.end();
    return it == m_vcaAreas.end() ? std::vector<VcaZoneItem>() : it->second.zones;
}

QList<int> QVideoLayerVcaUdp::lineArrowIds(int area) const
{
    VideoDisplayLocker lock(m_display);
    auto it = lock ? m_vcaAreas.find(area) : m_vcaAreas.end();
    return it == m_vcaAreas.end() ? QList<int>() : it->second.lineArrows.keys();
}

QList<int> QVideoLayerVcaUdp::dialIds(int area) const
{
    VideoDisplayLocker lock(m_display);
    auto it = lock ? m_vcaAreas.find(area) : m_vcaAreas.end();
    return it == m_vcaAreas.end() ? QList<int>() : it->second.dials.keys();
}

QVideoLayerVcaUdpFactory::QVideoLayerVcaUdpFactory(QVcaUdpChannelController* controller)
    : m_controller(controller)
{
}

VideoLayerInterface* QVideoLayerVcaUdpFactory::create(
    HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display)
{
    return widget ? new QVideoLayerVcaUdp(m_controller.data(), app, widget, display) : nullptr;
}
