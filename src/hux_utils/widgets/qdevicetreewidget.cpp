#include "widgets/qdevicetreewidget.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/actionshortcutmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/inputdevicecontextinterface.h"
#include "interfaces/pluginmanagerinterface.h"
#include "qassert.h"

#include <QtGui/QKeySequence>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAction>
#include <QtXml/QDomDocument>

QDeviceTreeWidget::QDeviceTreeWidget(QWidget* parent, HuxInterface* app, const QContextData& context)
    : QXmlTreeWidget(parent)
{
    initialize(app, context, false);
}

// The actions are children, which QWidget deletes only once this class is gone: a change one
// reports on its way out would then call actionChanged on what is no longer a device tree.
QDeviceTreeWidget::~QDeviceTreeWidget()
{
    for (QAction* action : qAsConst(m_actions))
        action->disconnect(this);
    qDeleteAll(m_actions);
}

void QDeviceTreeWidget::initialize(HuxInterface* app, const QContextData& context, bool actions)
{
    m_app = app;
    m_context.setBase(context);
    m_actionsOn = actions;
    if (!m_app)
        return;
    setIconManager(m_app->icons());
    QObject* plugin = m_app->plugins() ? m_app->plugins()->object(QStringLiteral("ShortcutsKeyboard")) : nullptr;
    m_shortcuts = qobject_cast<ActionShortcutManagerInterface*>(plugin);
    if (m_shortcuts) {
        connect(plugin, SIGNAL(shortcutsChanged()), this, SLOT(refreshShortcuts()));
        if (auto* input = dynamic_cast<QObject*>(m_app->input()))
            connect(input, SIGNAL(contextChanged(InputContext)), this, SLOT(refreshShortcuts()));
    }
}

int QDeviceTreeWidget::treeMode() const
{
    const int arch = m_context.archMode();
    return arch == 0 ? 1 : arch == 1 ? 2 : 3;
}

void QDeviceTreeWidget::refreshDevices(IfDeviceInfo* device, int archiveIndex)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("item"));
    document.appendChild(root);
    if (device) {
        QDeviceTreeOptions options;
        options.configuration = false;
        options.streamKinds = treeMode();
        options.archiveIndex = archiveIndex;
        options.typeNodes = true; // one group per channel kind
        device->buildTree(QString(), root, options);
    }
    setContent(root, false);
    expandAll();
}

bool QDeviceTreeWidget::setContent(const QDomElement& element, bool showRoot)
{
    const bool ok = QXmlTreeWidget::setContent(element, showRoot);
    rebuildActions();
    refreshIcons();
    refreshShortcuts();
    return ok;
}

void QDeviceTreeWidget::rebuildActions()
{
    if (!Q_ASSERTL(m_app))
        return;
    for (QAction* action : qAsConst(m_actions))
        action->disconnect(this);
    qDeleteAll(m_actions);
    m_actions.clear();
    if (!m_actionsOn || !m_app->actions())
        return;
    const QContextData context = m_context.data();
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        if (!Q_ASSERTL((*it)->type() == QXmlTreeWidgetItem::Type))
            continue;
        const QString object = static_cast<QXmlTreeWidgetItem*>(*it)->object();
        QAction* action = m_app->actions()->createAction(this, object, context);
        if (!action)
            continue;
        connect(action, &QAction::changed, this, &QDeviceTreeWidget::actionChanged);
        action->setData(object);
        m_actions.insert(object, action);
    }
}

void QDeviceTreeWidget::refreshIcons()
{
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        if ((*it)->type() != QXmlTreeWidgetItem::Type)
            continue;
        if (QAction* action = m_actions.value(static_cast<QXmlTreeWidgetItem*>(*it)->object()))
            (*it)->setIcon(0, action->icon());
    }
}

void QDeviceTreeWidget::refreshShortcuts()
{
    if (columnCount() <= 1 || !m_shortcuts)
        return;
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        if ((*it)->type() != QXmlTreeWidgetItem::Type)
            continue;
        const QString object = static_cast<QXmlTreeWidgetItem*>(*it)->object();
        if (object.isEmpty())
            continue;
        const int code = m_shortcuts->shortcutForAction(object);
        (*it)->setText(1, code ? QKeySequence(code).toString(QKeySequence::PortableText) : QString());
    }
}

void QDeviceTreeWidget::actionChanged()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    if (QXmlTreeWidgetItem* item = findItem(action->data().toString()))
        item->setIcon(0, action->icon());
}

void QDeviceTreeWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    QXmlTreeWidget::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton || !m_app)
        return;
    QTreeWidgetItem* item = itemAt(event->pos());
    if (!item || item->type() != QXmlTreeWidgetItem::Type)
        return;
    if (QAction* action = m_actions.value(static_cast<QXmlTreeWidgetItem*>(item)->object()))
        action->trigger();
}

void QDeviceTreeWidget::resizeEvent(QResizeEvent* event)
{
    QXmlTreeWidget::resizeEvent(event);
    if (columnCount() > 1) {
        setColumnWidth(0, contentsRect().width() - 50);
        setColumnWidth(1, 50);
    }
}
