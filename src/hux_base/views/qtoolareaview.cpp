#include "views/qtoolareaview.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/admininterface.h"
#include "interfaces/apploginterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "qassert.h"
#include "widgets/qitemcontextmenu.h"

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtGui/QDrag>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QWidgetAction>

#include <algorithm>
#include <cmath>

namespace {

const char* const MimeText = "text/plain";
const char* const MimeHotspotX = "application/x-hotspot-x";
const char* const MimeHotspotY = "application/x-hotspot-y";
const char* const MimeWidth = "application/x-object-width";
const char* const MimeHeight = "application/x-object-height";
const char* const MimeStyle = "application/x-toolbutton-style";

// A decimal number of a drag; fallback when missing or not a number.
int mimeNumber(const QMimeData* data, const char* format, int fallback, bool* present = nullptr)
{
    bool ok = false;
    const int value = data->hasFormat(QLatin1String(format)) ? QString::fromLatin1(data->data(QLatin1String(format))).trimmed().toInt(&ok) : 0;
    if (present)
        *present = ok;
    return ok ? value : fallback;
}

bool inCells(int value) { return value >= 0 && value <= QToolAreaValues::MaxCells; }

bool validStyle(int style) { return style >= -1 && style <= int(Qt::ToolButtonFollowStyle); }

} // namespace

namespace QToolAreaValues {

QList<StoredItem> readStored(const QVariant& types, const QVariant& rects, const QVariant& styles, QStringList* skipped)
{
    const QVariantList typeList = types.toList();
    const QVariantList rectList = rects.toList();
    const QVariantList styleList = styles.toList();
    const int n = std::min({ typeList.size(), rectList.size(), styleList.size() });
    QList<StoredItem> result;
    for (int i = 0; i < n; ++i) {
        StoredItem item;
        item.type = typeList.at(i).toString();
        item.rect = rectList.at(i).toRect();
        bool ok = false;
        item.style = styleList.at(i).toInt(&ok);
        QString reason;
        if (item.type.isEmpty())
            reason = QStringLiteral("Q_ASSERTL(!type.isEmpty())");
        else if (!inCells(item.rect.x()) || !inCells(item.rect.y()) || !inCells(item.rect.width()) || !inCells(item.rect.height()))
            reason = QStringLiteral("place outside the grid");
        else if (!ok || !validStyle(item.style))
            reason = QStringLiteral("unknown button style");
        if (!reason.isEmpty()) {
            if (skipped)
                *skipped << QStringLiteral("%1: %2").arg(i).arg(reason);
            continue;
        }
        result << item;
    }
    return result;
}

DropValues readDrop(const QMimeData* data)
{
    DropValues values;
    if (!data)
        return values;
    values.type = data->text();
    // A hotspot farther than this lies outside any item: taken as none.
    constexpr int farthest = QToolAreaValues::MaxCells * 36;
    const int x = mimeNumber(data, MimeHotspotX, 0);
    const int y = mimeNumber(data, MimeHotspotY, 0);
    values.hotspot = QPoint(std::abs(x) <= farthest ? x : 0, std::abs(y) <= farthest ? y : 0);
    const int w = mimeNumber(data, MimeWidth, 0);
    const int h = mimeNumber(data, MimeHeight, 0);
    if (w >= 1 && h >= 1 && w <= QToolAreaValues::MaxCells && h <= QToolAreaValues::MaxCells)
        values.size = QSize(w, h);
    const int style = mimeNumber(data, MimeStyle, -1);
    values.style = validStyle(style) ? style : -1;
    return values;
}

QPoint cellAt(const QPoint& pos, const QPoint& hotspot)
{
    return QPoint((pos.x() - hotspot.x()) / QToolAreaView::GridSize, (pos.y() - hotspot.y()) / QToolAreaView::GridSize);
}

} // namespace QToolAreaValues

QToolAreaView::QToolAreaView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent)
    : QViewWidget(app, name, localSettings, globalSettings, context, parent)
{
    setAcceptDrops(true);
    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    if (auto* adminObject = dynamic_cast<QObject*>(admin))
        connect(adminObject, SIGNAL(loginChanged(bool)), this, SLOT(setPaintGrid(bool)));
    m_paintGrid = admin && admin->isLoggedIn();
    update();
    loadSettings();
}

QToolAreaView::~QToolAreaView() { saveSettings(); }

void QToolAreaView::warn(const QString& text) const
{
    if (AppLogInterface* log = m_app ? m_app->log() : nullptr)
        log->error(text, QStringLiteral("ToolAreaView"));
}

bool QToolAreaView::isAdmin() const
{
    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    return admin && admin->isLoggedIn();
}

void QToolAreaView::setDropEnabled(bool on)
{
    m_dropEnabled = on;
    setAcceptDrops(on);
}

void QToolAreaView::setHintVisible(bool on)
{
    m_hintVisible = on;
    update();
}

void QToolAreaView::setPaintGrid(bool on)
{
    m_paintGrid = on;
    update();
}

QRect QToolAreaView::pixelRect(const QRect& cells)
{
    return QRect(cells.x() * GridSize, cells.y() * GridSize, cells.width() * GridSize, cells.height() * GridSize);
}

QSize QToolAreaView::itemSize(QWidget* widget)
{
    widget->adjustSize();
    const QSize hint = widget->sizeHint();
    const int w = int(std::ceil(double(hint.width()) / GridSize));
    const int h = int(std::ceil(double(hint.height()) / GridSize));
    return QSize(std::max(1, w), std::max(1, h));
}

QWidget* QToolAreaView::createItem(const QString& type, int style)
{
    ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr;
    QAction* action = actions ? actions->createAction(this, type, context().data()) : nullptr;
    if (!action)
        return nullptr;
    if (auto* widgetAction = qobject_cast<QWidgetAction*>(action))
        return new QWidgetActionShell(widgetAction, this);
    auto* button = new QActionToolButton(this);
    if (style != -1)
        button->setToolButtonStyle(Qt::ToolButtonStyle(style));
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    button->adjustSize();
    action->setParent(button);
    return button;
}

bool QToolAreaView::addItem(const QRect& rect, const QString& type, int style)
{
    Q_ASSERTL(!type.isEmpty());
    QWidget* widget = createItem(type, style);
    if (!widget)
        return false;
    widget->setGeometry(pixelRect(rect).adjusted(2, 2, -2, -2));
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    widget->installEventFilter(this);
    widget->show();
    m_items.insert(widget, Item { type, rect, style });
    return true;
}

QWidget* QToolAreaView::itemAt(const QPoint& cell) const
{
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it) {
        if (it.value().rect.contains(cell))
            return it.key();
    }
    return nullptr;
}

bool QToolAreaView::isFree(const QRect& cells) const
{
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it) {
        // The item being dragged is hidden: its own place does not block it.
        if (!it.key()->isHidden() && it.value().rect.intersects(cells))
            return false;
    }
    return true;
}

void QToolAreaView::load(GlobalSettingsInterface* settings)
{
    qDeleteAll(m_items.keys());
    m_items.clear();
    m_pressed = nullptr;
    QStringList skipped;
    const QList<QToolAreaValues::StoredItem> stored = QToolAreaValues::readStored(settings->value(QStringLiteral("types")),
        settings->value(QStringLiteral("rects")), settings->value(QStringLiteral("styles")), &skipped);
    for (const QString& reason : skipped)
        warn(QStringLiteral("Stored tool area entry skipped: %1").arg(reason));
    for (const auto& entry : stored)
        addItem(entry.rect, entry.type, entry.style);
    settings->setValid();
    update();
}

bool QToolAreaView::save(GlobalSettingsInterface* settings)
{
    if (!settings->lockForWrite())
        return false;
    QStringList types;
    QVariantList rects;
    QVariantList styles;
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it) {
        if (!Q_ASSERTL(!it.value().type.isEmpty()))
            continue;
        types << it.value().type;
        rects << it.value().rect;
        styles << it.value().style;
    }
    settings->setValue(QStringLiteral("types"), types);
    settings->setValue(QStringLiteral("rects"), rects);
    settings->setValue(QStringLiteral("styles"), styles);
    return settings->commit();
}

void QToolAreaView::paintEvent(QPaintEvent* event)
{
    QViewWidget::paintEvent(event);
    if (!m_paintGrid)
        return;
    QPainter painter(this);
    painter.setPen(QColor(0, 0, 0, 150));
    for (int x = 0; x < width(); x += m_gridSize) {
        for (int y = 0; y < height(); y += m_gridSize)
            painter.drawPoint(x, y);
    }
    if (!m_markerSize.isEmpty()) {
        painter.fillRect(pixelRect(markerRect()), m_markerFree ? QColor(0, 0, 0, 196) : QColor(255, 0, 0, 60));
    }
    if (m_items.isEmpty() && m_hintVisible)
        painter.drawText(rect(), Qt::AlignCenter, tr("Drag actions here ..."));
}

bool QToolAreaView::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !m_items.contains(widget) || !isAdmin())
        return QViewWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressed = widget;
            m_pressPos = widget->mapTo(this, mouse->pos());
            return true;
        }
        if (mouse->button() == Qt::RightButton) {
            displayObjectContextMenu(widget, mouse->globalPos());
            return true;
        }
        return false;
    }
    case QEvent::DragEnter:
    case QEvent::DragLeave:
        event->ignore();
        return true;
    default:
        return false;
    }
}

void QToolAreaView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && childAt(event->pos())) {
        m_pressPos = event->pos();
        return;
    }
    event->ignore();
}

void QToolAreaView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragEnabled || !isAdmin() || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    if ((event->pos() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        event->ignore();
        return;
    }
    QWidget* item = m_pressed;
    if (!item) {
        QWidget* child = childAt(m_pressPos);
        while (child && !m_items.contains(child))
            child = child->parentWidget() == this ? nullptr : child->parentWidget();
        item = child;
    }
    if (item)
        startDrag(item);
}

QMimeData* QToolAreaView::dragData(QWidget* item, const QPoint& hotspot) const
{
    const Item entry = m_items.value(item);
    auto* data = new QMimeData;
    data->setText(entry.type);
    data->setData(QLatin1String(MimeHotspotX), QByteArray::number(hotspot.x()));
    data->setData(QLatin1String(MimeHotspotY), QByteArray::number(hotspot.y()));
    data->setData(QLatin1String(MimeWidth), QByteArray::number(entry.rect.width()));
    data->setData(QLatin1String(MimeHeight), QByteArray::number(entry.rect.height()));
    data->setData(QLatin1String(MimeStyle), QByteArray::number(entry.style));
    return data;
}

void QToolAreaView::startDrag(QWidget* item)
{
    if (m_items.value(item).type.isEmpty())
        return;
    const QPoint hotspot = m_pressPos - item->pos();
    QImage image(item->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    item->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    auto* drag = new QDrag(this);
    drag->setPixmap(QPixmap::fromImage(image));
    drag->setHotSpot(hotspot);
    drag->setMimeData(dragData(item, hotspot));
    m_pressed = nullptr;
    item->hide();
    QPointer<QWidget> guard(item);
    QPointer<QToolAreaView> self(this);
    const Qt::DropAction result = QModalLoops::execDrag(drag, Qt::CopyAction | Qt::MoveAction);
    if (self && guard)
        finishDrag(item, result);
}

void QToolAreaView::finishDrag(QWidget* item, Qt::DropAction result)
{
    if (!m_items.contains(item))
        return;
    if (result != Qt::IgnoreAction) {
        removeItem(item);
        setModified();
    } else {
        item->show();
    }
}

void QToolAreaView::removeItem(QWidget* widget)
{
    if (m_pressed == widget)
        m_pressed = nullptr;
    m_items.remove(widget);
    widget->hide();
    widget->deleteLater();
}

void QToolAreaView::clearMarker()
{
    const bool had = !m_markerSize.isEmpty();
    m_markerCell = QPoint(0, 0);
    m_markerSize = QSize();
    if (had)
        update();
}

void QToolAreaView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!isAdmin())
        return;
    const QMimeData* data = event->mimeData();
    ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr;
    if (!data || !data->hasFormat(QLatin1String(MimeText)) || !actions || !actions->hasFactory(data->text()))
        return;
    event->acceptProposedAction();
    const QToolAreaValues::DropValues values = QToolAreaValues::readDrop(data);
    const QPoint cell = QToolAreaValues::cellAt(event->pos(), values.hotspot);
    QSize size = values.size;
    if (size.isEmpty()) {
        if (QWidget* probe = createItem(values.type, values.style)) {
            size = itemSize(probe);
            delete probe;
        }
    }
    const bool changed = cell != m_markerCell || size != m_markerSize;
    m_markerCell = cell;
    m_markerSize = size;
    m_markerFree = isFree(markerRect());
    if (changed)
        update();
}

void QToolAreaView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!isAdmin())
        return;
    const QToolAreaValues::DropValues values = QToolAreaValues::readDrop(event->mimeData());
    const QPoint cell = QToolAreaValues::cellAt(event->pos(), values.hotspot);
    if (cell != m_markerCell) {
        m_markerCell = cell;
        update();
    }
    m_markerFree = isFree(markerRect());
    if (m_markerFree)
        event->acceptProposedAction();
    else
        event->ignore();
}

void QToolAreaView::dragLeaveEvent(QDragLeaveEvent*) { clearMarker(); }

void QToolAreaView::dropEvent(QDropEvent* event)
{
    if (!isAdmin())
        return;
    const QMimeData* data = event->mimeData();
    if (data && data->hasFormat(QLatin1String(MimeText))) {
        if (!m_markerSize.isEmpty() && isFree(markerRect())) {
            event->acceptProposedAction();
            const QToolAreaValues::DropValues values = QToolAreaValues::readDrop(data);
            addItem(markerRect(), values.type, values.style);
            setModified();
            update();
        } else {
            event->setDropAction(Qt::IgnoreAction);
        }
    }
    clearMarker();
}

void QToolAreaView::displayObjectContextMenu(QObject* object, const QPoint& globalPos)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!isAdmin() || !widget || !m_items.contains(widget) || !m_contextMenuEnabled)
        return;
    QMenu menu(this);
    auto* button = qobject_cast<QToolButton*>(widget);
    QAction* styles[3] = { nullptr, nullptr, nullptr };
    if (button) {
        const char* texts[3] = { QT_TR_NOOP("Icon only"), QT_TR_NOOP("Text only"), QT_TR_NOOP("Icon and text") };
        for (int i = 0; i < 3; ++i) {
            styles[i] = menu.addAction(tr(texts[i]));
            styles[i]->setCheckable(true);
            styles[i]->setChecked(int(button->toolButtonStyle()) == i);
        }
        menu.addSeparator();
    }
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    QAction* remove = menu.addAction(icons ? icons->icon(QStringLiteral("close")) : QIcon(), tr("Remove this action"));
    QPointer<QWidget> guard(widget);
    QAction* chosen = QModalLoops::execMenu(&menu, globalPos);
    if (!chosen || !guard || !m_items.contains(widget))
        return;
    if (chosen == remove) {
        QMessageBox box(QMessageBox::Question, tr("Remove action"), tr("Do you really want to delete this action?"),
            QMessageBox::Ok | QMessageBox::Cancel, nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
        QHuxUtils::placeOnScreenOf(&box, this);
        if (QModalLoops::execDialog(&box) != QMessageBox::Ok || !guard || !m_items.contains(widget))
            return;
        removeItem(widget);
        setModified();
        update();
        return;
    }
    for (int i = 0; i < 3; ++i) {
        if (chosen != styles[i] || !button)
            continue;
        button->setToolButtonStyle(Qt::ToolButtonStyle(i));
        Item& entry = m_items[widget];
        entry.style = i;
        // The place keeps its top-left cell; nothing stops it from covering a neighbour.
        entry.rect = QRect(entry.rect.topLeft(), itemSize(button));
        widget->setGeometry(pixelRect(entry.rect).adjusted(2, 2, -2, -2));
        setModified();
    }
}
