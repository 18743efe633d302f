#include "qemapgraphicsitem.h"

#include "actionmanagerinterface.h"
#include "actionwithmenuinterface.h"
#include "admininterface.h"
#include "emapmanagerinterface.h"
#include "huxinterface.h"
#include "qassert.h"
#include "qcontextdata.h"
#include "qlinkedviewobject.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtWidgets/QAction>
#include <QtWidgets/QGraphicsColorizeEffect>
#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtWidgets/QMenu>

#include <algorithm>

namespace {

constexpr int IconPictureSize = 64;
constexpr int LabelLength = 32;

int startAngleOf(int angleOfView) { return 360 - angleOfView / 2; }

} // namespace

QEmapGraphicsItem::QEmapGraphicsItem(HuxInterface* app, const QString& objectId, const QPointF& position,
    qreal rotation, int angleOfView, qreal radius, QGraphicsItem* parent)
    : QGraphicsObject(parent)
    , m_app(app)
    , m_objectId(objectId)
    , m_angleOfView(angleOfView)
    , m_startAngle(startAngleOf(angleOfView))
    , m_isEmapLink(objectId.startsWith(QLatin1String("emap.")))
    , m_isCamera(objectId.startsWith(QLatin1String("video.")))
    , m_isLayout(objectId.startsWith(QLatin1String("layout.")))
{
    Q_ASSERTL(m_app);
    setProperty("object", objectId);

    if (ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr)
        m_action = actions->createAction(this, objectId, {});
    if (m_action) {
        updateItem();
        connect(m_action, &QAction::changed, this, &QEmapGraphicsItem::updateItem);
    }
    m_menu = dynamic_cast<ActionWithMenuInterface*>(m_action.data());

    m_iconRect = QRectF(0, 0, 32, 32);
    m_labelRect = QRectF(-100, 36, 232, 18);

    if (m_isCamera) {
        m_gradient.setColorAt(0, QColor(77, 77, 77, 180));
        m_gradient.setColorAt(1, QColor(77, 77, 77, 40));
        setRadius(radius);
    } else {
        m_boundingRect = QRectF(-100, 0, 232, 54);
    }

    setPos(position);
    setRotation(rotation);
    setTransformOriginPoint(m_iconRect.center());

    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    setFlag(ItemIsSelectable);
    setFlag(ItemSendsGeometryChanges);
    setFlag(ItemIsMovable, admin && admin->isLoggedIn());
    if (auto* adminObject = dynamic_cast<QObject*>(admin))
        connect(adminObject, SIGNAL(loginChanged(bool)), this, SLOT(adminLoginChanged(bool)));
}

void QEmapGraphicsItem::setRadius(qreal radius)
{
    m_radius = radius;
    prepareGeometryChange();
    m_boundingRect = QRectF(std::min(30 - radius, qreal(-100)), std::min(16 - radius, qreal(0)),
        std::max(2 * radius, qreal(232)), std::max(2 * radius, qreal(54)));
    m_gradient.setCenter(m_boundingRect.center());
    m_gradient.setFocalPoint(m_boundingRect.center());
    m_gradient.setRadius(radius);
    emit boundingRectChanged();
}

void QEmapGraphicsItem::setAngleOfView(int angle)
{
    m_angleOfView = angle;
    m_startAngle = startAngleOf(angle);
    update();
    emit angleOfViewChanged();
}

QRectF QEmapGraphicsItem::boundingRect() const { return m_boundingRect; }

void QEmapGraphicsItem::updateItem()
{
    if (!m_action)
        return;
    // A camera keeps its colours when its action is off: its cone and picture still say where it looks.
    if (!m_action->isEnabled() && !m_isCamera) {
        auto* effect = new QGraphicsColorizeEffect;
        effect->setColor(Qt::darkGray);
        setGraphicsEffect(effect);
    } else {
        setGraphicsEffect(nullptr);
    }
    m_icon = m_action->icon().pixmap(IconPictureSize, IconPictureSize, QIcon::Normal, QIcon::Off);
    if (!m_isCamera)
        setToolTip(m_action->toolTip().isEmpty() ? m_action->text() : m_action->toolTip());
    update();
}

void QEmapGraphicsItem::adminLoginChanged(bool loggedIn) { setFlag(ItemIsMovable, loggedIn); }

void QEmapGraphicsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    Q_UNUSED(option)
    Q_UNUSED(widget)
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    if (m_isCamera && m_radius > 0) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QBrush(m_gradient));
        painter->setBackgroundMode(Qt::OpaqueMode);
        const QRect pie(int(32 - m_radius), int(16 - m_radius), int(2 * m_radius), int(2 * m_radius));
        painter->drawPie(pie, m_startAngle * 16, m_angleOfView * 16);
    }

    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::white);
    painter->drawRoundedRect(m_iconRect, 2, 2);

    if (isSelected()) {
        painter->setPen(QPen(QColor(255, 77, 77), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setBrush(Qt::NoBrush);
        painter->setBackgroundMode(Qt::TransparentMode);
        painter->drawRoundedRect(m_iconRect, 3, 3);
    }

    // The shadow falls to the lower right in the scene whether the item points right or left.
    const qreal turn = rotation();
    const QPointF shadow = turn <= 90 || turn >= 270 ? QPointF(2, 2) : QPointF(-2, -2);
    painter->setOpacity(0.4);
    painter->drawPixmap(m_iconRect.translated(shadow), m_icon, m_icon.rect());
    painter->setOpacity(1);
    painter->drawPixmap(m_iconRect, m_icon, m_icon.rect());

    if (m_action) {
        const QString text = m_action->text().left(LabelLength);
        painter->setBackgroundMode(Qt::TransparentMode);
        painter->setPen(QPen(QColor(77, 77, 77), 1));
        QRectF label = m_labelRect;
        // Turned upside down, the label is mirrored back so that it reads upright below the icon.
        if (turn > 90 && turn < 270) {
            painter->scale(-1, -1);
            label.translate(-32, -32);
        }
        // Clipping to the label's rectangle costs more than the text itself once the item is turned
        // (the clip becomes a path): it is asked for only when the text does not fit.
        if (text != m_labelText || painter->font() != m_labelFont) {
            m_labelText = text;
            m_labelFont = painter->font();
            const QFontMetricsF metrics(m_labelFont, painter->device());
            // The glyphs' own extent where the centred line puts them, a pixel spare all round for
            // the antialiased edges (the line itself may be higher than the rectangle).
            const QRectF line = metrics.boundingRect(m_labelRect, Qt::AlignCenter, text);
            const QRectF ink = metrics.tightBoundingRect(text).translated(line.left(), line.top() + metrics.ascent());
            m_labelFits = m_labelRect.contains(ink.adjusted(-1, -1, 1, 1));
        }
        painter->drawText(label, m_labelFits ? Qt::AlignCenter | Qt::TextDontClip : Qt::AlignCenter, text);
    }
}

void QEmapGraphicsItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_iconRect.contains(event->pos())) {
        QGraphicsObject::mousePressEvent(event);
        return;
    }
    // The label and the cone are only drawing: a press there lets go of the item.
    setSelected(false);
    event->ignore();
}

void QEmapGraphicsItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_iconRect.contains(event->pos())) {
        activate();
        event->accept();
        return;
    }
    event->ignore();
}

void QEmapGraphicsItem::activate()
{
    if (!Q_ASSERTL(m_action))
        return;
    if (!(m_isCamera || m_isLayout || m_menu)) {
        m_action->trigger();
        return;
    }

    EmapManagerInterface* emaps = m_app->emaps();
    QContextData parameters;
    parameters.insert(QStringLiteral("view"), QStringLiteral("emap"));
    const QString monitor = emaps ? emaps->actionMonitorId() : QString();
    if (!monitor.isEmpty())
        parameters.insert(QStringLiteral("window"), monitor);

    QString target;
    if (emaps && emaps->isActionMonitorChannelInfo())
        target = QStringLiteral("ShowChannelInfo.") + m_objectId;
    else
        target = QCoreUtils::linkedViewObject(m_app->core(), m_objectId);
    if (target.isEmpty())
        return;

    ActionManagerInterface* actions = m_app->actions();
    QAction* shown = actions ? actions->createAction(nullptr, target, parameters) : nullptr;
    if (!shown)
        return;
    shown->trigger();
    shown->deleteLater();
}

bool QEmapGraphicsItem::addMenuActions(QMenu* menu)
{
    if (!m_menu || !menu)
        return false;
    const QList<QAction*> entries = m_menu->menuActions();
    if (entries.isEmpty())
        return false;
    menu->addActions(entries);
    return true;
}
