#include "emaps/qemapgraphicsview.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/admininterface.h"
#include "interfaces/emapmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "qcontextdata.h"
#include "emaps/qemapgraphicsitem.h"
#include "emaps/qemapgraphicszoneitem.h"
#include "emaps/qemapitemeditdialog.h"
#include "emaps/qemapscene.h"
#include "dialogs/qgeticondialog.h"
#include "app/qhuxfiledialog.h"
#include "devices/qlinkedviewobject.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/windowmanagerinterface.h"

#include <QtCore/QStandardPaths>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QAction>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QScrollBar>

#include <memory>

namespace {

const QString DepthKey = QStringLiteral("scaleDepth");
const QString ScrollBarsKey = QStringLiteral("showScrollBars");
const QString HorizontalKey = QStringLiteral("horizontalScrollBar");
const QString VerticalKey = QStringLiteral("verticalScrollBar");
const QString ChannelInfoMonitor = QStringLiteral("deviceChannelInfoView");
constexpr qreal ZoomStep = 1.5;

} // namespace

QEmapGraphicsView::QEmapGraphicsView(QWidget* parent)
    : QGraphicsView(parent)
{
    setInteractive(true);
    m_loadTimer.setSingleShot(true);
    m_loadTimer.setInterval(LoadDelay);
    connect(&m_loadTimer, &QTimer::timeout, this, &QEmapGraphicsView::loadScrollBarsSettings);
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(SaveDelay);
    connect(&m_saveTimer, &QTimer::timeout, this, &QEmapGraphicsView::saveScrollBarsSettings);
    setAutoFillBackground(true);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setCacheMode(QGraphicsView::CacheBackground);
    viewport()->setCursor(Qt::ArrowCursor);
}

QEmapGraphicsView::~QEmapGraphicsView()
{
    // The last scroll is kept even when the view goes before its delay has passed.
    if (m_saveTimer.isActive()) {
        m_saveTimer.stop();
        saveScrollBarsSettings();
    }
    delete m_settings;
}

void QEmapGraphicsView::setup(HuxInterface* app, SettingsInterface* settings, QEmapScene* scene)
{
    m_app = app;
    m_settings = settings;
    m_scene = scene;
    setScene(scene);
    if (m_settings) {
        const int stored = qBound(MinDepth, m_settings->value(DepthKey, StartDepth).toInt(), MaxDepth);
        while (m_depth < stored)
            zoomIn();
        while (m_depth > stored)
            zoomOut();
        m_showScrollBars = m_settings->value(ScrollBarsKey, false).toBool();
    } else {
        m_showScrollBars = false;
    }
    applyScrollBarPolicy();
    m_loadTimer.start();
}

void QEmapGraphicsView::applyScrollBarPolicy()
{
    const Qt::ScrollBarPolicy policy = m_showScrollBars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
}

void QEmapGraphicsView::writeDepth()
{
    if (m_settings)
        m_settings->setValue(DepthKey, m_depth);
}

void QEmapGraphicsView::zoomIn()
{
    if (m_depth >= MaxDepth)
        return;
    scale(ZoomStep, ZoomStep);
    ++m_depth;
    writeDepth();
}

void QEmapGraphicsView::zoomOut()
{
    if (m_depth <= MinDepth)
        return;
    scale(1 / ZoomStep, 1 / ZoomStep);
    --m_depth;
    writeDepth();
}

void QEmapGraphicsView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta > 0)
        zoomIn();
    else if (delta < 0)
        zoomOut();
    event->accept();
}

void QEmapGraphicsView::mouseReleaseEvent(QMouseEvent* event)
{
    QGraphicsView::mouseReleaseEvent(event);
    // Hand dragging leaves its cursor behind.
    viewport()->setCursor(Qt::ArrowCursor);
}

void QEmapGraphicsView::loadScrollBarsSettings()
{
    if (!m_selectedElement.isEmpty()) {
        setSelectedElement(m_selectedElement);
        return;
    }
    if (!m_settings)
        return;
    const int horizontal = m_settings->value(HorizontalKey, -1).toInt();
    if (horizontal != -1 && horizontalScrollBar())
        horizontalScrollBar()->setValue(horizontal);
    const int vertical = m_settings->value(VerticalKey, -1).toInt();
    if (vertical != -1 && verticalScrollBar())
        verticalScrollBar()->setValue(vertical);
    if (!m_scrollBarsConnected) {
        m_scrollBarsConnected = true;
        for (QScrollBar* bar : { horizontalScrollBar(), verticalScrollBar() })
            if (bar)
                connect(bar, &QScrollBar::valueChanged, &m_saveTimer, QOverload<>::of(&QTimer::start));
    }
}

void QEmapGraphicsView::saveScrollBarsSettings()
{
    if (!m_settings)
        return;
    m_settings->setValue(HorizontalKey, horizontalScrollBar() ? horizontalScrollBar()->value() : -1);
    m_settings->setValue(VerticalKey, verticalScrollBar() ? verticalScrollBar()->value() : -1);
}

void QEmapGraphicsView::setShowScrollBars(bool show)
{
    if (show == m_showScrollBars)
        return;
    m_showScrollBars = show;
    applyScrollBarPolicy();
    if (m_settings)
        m_settings->setValue(ScrollBarsKey, show);
}

void QEmapGraphicsView::switchShowScrollBars() { setShowScrollBars(!m_showScrollBars); }

void QEmapGraphicsView::setSelectedElement(const QString& objectId)
{
    if (!m_scene || objectId.isEmpty())
        return;
    QGraphicsItem* item = m_scene->findItem(objectId);
    if (!item)
        return;
    m_selectedElement = objectId;
    m_scene->selectOnly(item);
    centerOn(item);
}

QMenu* QEmapGraphicsView::createContextMenu(const QPoint& position)
{
    if (!m_scene)
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr;
    WindowManagerInterface* windows = m_app ? m_app->windows() : nullptr;
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    QContextData parameters;
    parameters.insert(QStringLiteral("view"), QStringLiteral("emap"));

    const QPointF scenePoint = mapToScene(position);
    QGraphicsItem* item = m_scene->findItemAt(scenePoint);
    if (item) {
        QString objectId;
        if (item->type() == QEmapGraphicsItem::Type) {
            auto* object = static_cast<QEmapGraphicsItem*>(item);
            object->addMenuActions(menu.get());
            objectId = object->objectId();
        } else if (auto* zone = dynamic_cast<QEmapGraphicsZoneItem*>(item)) {
            zone->addMenuActions(menu.get(), scenePoint);
            objectId = zone->objectId();
        }
        const QString target = QCoreUtils::linkedViewObject(m_app ? m_app->core() : nullptr, objectId);
        menu->addSeparator();
        if (QAction* info = actions ? actions->createAction(menu.get(), QStringLiteral("ShowChannelInfo.") + objectId, parameters) : nullptr)
            menu->addAction(info);
        if (!target.isEmpty()) {
            QMenu* showOn = menu->addMenu(tr("Show video on"));
            const QStringList ids = windows ? windows->windows() : QStringList();
            for (const QString& id : ids) {
                QAction* entry = showOn->addAction(icons ? icons->icon(windows->icon(id)) : QIcon(), windows->text(id));
                entry->setData(QStringList({ id, target }));
                connect(entry, &QAction::triggered, this, &QEmapGraphicsView::showLayoutOnMonitor);
            }
        }
        menu->addSeparator();
    }

    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    if (admin && admin->isLoggedIn()) {
        if (item) {
            m_scene->selectOnly(item);
            QAction* remove = menu->addAction(icons ? icons->icon(QStringLiteral("delete")) : QIcon(), tr("Remove item"));
            connect(remove, &QAction::triggered, this, &QEmapGraphicsView::removeSelectedItem);
            QAction* edit = menu->addAction(icons ? icons->icon(QStringLiteral("edit")) : QIcon(), tr("Properties ..."));
            connect(edit, &QAction::triggered, this, &QEmapGraphicsView::editCurrentElement);
        } else {
            QAction* background
                = menu->addAction(icons ? icons->icon(QStringLiteral("snapshot")) : QIcon(), tr("Background image..."));
            connect(background, &QAction::triggered, this, &QEmapGraphicsView::chooseBackgroundPath);
            menu->addSeparator();
            QAction* bars = menu->addAction(tr("Show scroll bars"));
            bars->setCheckable(true);
            bars->setChecked(m_showScrollBars);
            connect(bars, &QAction::triggered, this, &QEmapGraphicsView::switchShowScrollBars);

            QMenu* monitors = menu->addMenu(tr("Video monitor"));
            EmapManagerInterface* emaps = m_app ? m_app->emaps() : nullptr;
            const QString current = emaps ? emaps->actionMonitorId() : QString();
            QList<QPair<QString, QString>> choices { { QString(), tr("Default") } };
            const QStringList ids = windows ? windows->windows() : QStringList();
            for (const QString& id : ids)
                choices.append({ id, windows->text(id) });
            choices.append({ ChannelInfoMonitor, tr("Floating window") });
            for (const auto& choice : choices) {
                QAction* entry = monitors->addAction(choice.second);
                entry->setCheckable(true);
                entry->setData(choice.first);
                entry->setChecked(choice.first == current);
                connect(entry, &QAction::triggered, this, &QEmapGraphicsView::setActionMonitor);
            }
        }
        menu->addSeparator();
        if (QAction* toolbox = actions ? actions->createAction(menu.get(), QStringLiteral("ToolboxViewAction"), parameters) : nullptr)
            menu->addAction(toolbox);
    }

    // Separators alone make no menu.
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            return menu.release();
    return nullptr;
}

void QEmapGraphicsView::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu(createContextMenu(event->pos()));
    if (menu)
        QModalLoops::execMenu(menu.get(), event->globalPos());
    event->accept();
}

void QEmapGraphicsView::setActionMonitor()
{
    auto* action = qobject_cast<QAction*>(sender());
    EmapManagerInterface* emaps = m_app ? m_app->emaps() : nullptr;
    if (action && emaps)
        emaps->setActionMonitorId(action->data().toString());
}

void QEmapGraphicsView::showLayoutOnMonitor()
{
    auto* action = qobject_cast<QAction*>(sender());
    WindowManagerInterface* windows = m_app ? m_app->windows() : nullptr;
    const QStringList data = action ? action->data().toStringList() : QStringList();
    if (!windows || data.size() != 2)
        return;
    if (WindowStateInterface* state = windows->windowState(data.at(0)))
        state->setView(data.at(1));
}

void QEmapGraphicsView::removeSelectedItem()
{
    if (m_scene && m_scene->selectedItem())
        m_scene->deleteItem(m_scene->selectedItem());
}

void QEmapGraphicsView::chooseBackgroundPath()
{
    if (!m_scene)
        return;
    // The view's own prompt: the seam ends it before the view goes (a grid change, the logout).
    const QString path = QHuxFileDialog::getOpenFileName(this, tr("Open Image"),
        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), tr("Image Files (*.png *.jpg *.bmp)"));
    if (!path.isEmpty())
        m_scene->setBackground(path);
}

void QEmapGraphicsView::editCurrentElement()
{
    if (!m_scene)
        return;
    QGraphicsItem* item = m_scene->selectedItem();
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    if (auto* zone = dynamic_cast<QEmapGraphicsZoneItem*>(item)) {
        QColorDialog dialog(zone->color(), this);
        if (QModalLoops::execDialog(&dialog) == QDialog::Accepted) {
            zone->setColor(dialog.currentColor());
            resetCachedContent();
        }
        return;
    }
    if (item && item->type() == QEmapGraphicsItem::Type) {
        auto* object = static_cast<QEmapGraphicsItem*>(item);
        if (object->isCamera()) {
            QEmapItemEditDialog dialog(object, m_app, this);
            QModalLoops::execDialog(&dialog);
            return;
        }
        if (!icons)
            return;
        QGetIconDialog dialog(icons, this);
        if (QModalLoops::execDialog(&dialog) != QDialog::Accepted)
            return;
        QString key = object->objectId();
        if (object->isEmapLink()) {
            EmapManagerInterface* emaps = m_app->emaps();
            key = emaps ? emaps->icon(object->objectId()) : QString();
        }
        if (!key.isEmpty())
            icons->setIconAlias(key, dialog.iconName());
        return;
    }
    QHuxUtils::showMessage(
        QMessageBox::Information, this, tr("Hux"), tr("No properties for this item"), QMessageBox::Ok);
}
