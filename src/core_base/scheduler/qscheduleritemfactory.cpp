#include "scheduler/qscheduleritemfactory.h"

#include "ifmsg.h"
#include "interfaces/ifschedulerfactory.h"


namespace {
const QString itemTag = QStringLiteral("item");
const QString categoryAttribute = QStringLiteral("category");
const QString textAttribute = QStringLiteral("text");
const QString objectAttribute = QStringLiteral("object");
const QString configAttribute = QStringLiteral("config");
const QString iconAttribute = QStringLiteral("icon");

// The item's type id is the id without its last dotted section.
QString typeIdOf(const QString& itemId) { return itemId.section(QLatin1Char('.'), 0, -2); }

QDomDocument documentOf(const QDomNode& node)
{
    return node.isDocument() ? node.toDocument() : node.ownerDocument();
}
} // namespace

QSchedulerItemFactory::QSchedulerItemFactory(IfApp*)
{
    // Not attached to the document: copies of its children are what callers receive.
    m_root = m_document.createElement(itemTag);
}

QSchedulerItemFactory::~QSchedulerItemFactory()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_dispatchers.clear();
    for (const QString& typeId : qAsConst(m_eventOrder))
        m_eventFactories.value(typeId)->destroy();
    for (const QString& typeId : qAsConst(m_actionOrder))
        m_actionFactories.value(typeId)->destroy();
    m_eventFactories.clear();
    m_actionFactories.clear();
}

bool QSchedulerItemFactory::queryInterface(const QGuid& iid, void** out)
{
    if (!out)
        return false;
    if (iid == IfUnknownInterface::IID || iid == IfSchedulerItemFactory::IID)
        *out = static_cast<IfSchedulerItemFactory*>(this);
    else if (iid == IfSchedulerItemFactoryEx::IID)
        *out = static_cast<IfSchedulerItemFactoryEx*>(this);
    else
        *out = nullptr;
    return *out != nullptr;
}

QDomElement QSchedulerItemFactory::findCategory(const QString& category) const
{
    for (QDomElement e = m_root.firstChildElement(itemTag); !e.isNull(); e = e.nextSiblingElement(itemTag))
        if (e.attribute(categoryAttribute) == category)
            return e;
    return QDomElement();
}

bool QSchedulerItemFactory::addCategory(const QString& category, const QString& text)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!findCategory(category).isNull())
        return false;
    QDomElement e = m_document.createElement(itemTag);
    e.setAttribute(categoryAttribute, category);
    e.setAttribute(textAttribute, text);
    m_root.appendChild(e);
    return true;
}

QDomElement QSchedulerItemFactory::appendItem(const QString& category, const QString& typeId,
    const QString& config, const QString& title, const QString& icon)
{
    if (category.isEmpty())
        return QDomElement();
    QDomElement e = m_document.createElement(itemTag);
    e.setAttribute(objectAttribute, typeId);
    e.setAttribute(configAttribute, config);
    e.setAttribute(textAttribute, title);
    e.setAttribute(iconAttribute, icon);
    findCategory(category).appendChild(e);
    return e;
}

bool QSchedulerItemFactory::addEventFactory(
    const QString& category, const QString& typeId, IfSchedulerEventFactory* factory)
{
    if (!factory)
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // An empty type id could never be derived from an item id, so nothing could create from it.
    if (typeId.isEmpty() || m_eventFactories.contains(typeId)
        || (!category.isEmpty() && findCategory(category).isNull())) {
        factory->destroy();
        return false;
    }
    m_eventFactories.insert(typeId, factory);
    m_eventOrder.append(typeId);
    const QDomElement entry
        = appendItem(category, typeId, factory->config(), factory->title(), factory->icon());
    if (!entry.isNull())
        m_eventEntries.insert(typeId, entry);
    return true;
}

bool QSchedulerItemFactory::addActionFactory(
    const QString& category, const QString& typeId, IfSchedulerActionFactory* factory)
{
    if (!factory)
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (typeId.isEmpty() || m_actionFactories.contains(typeId)
        || (!category.isEmpty() && findCategory(category).isNull())) {
        factory->destroy();
        return false;
    }
    m_actionFactories.insert(typeId, factory);
    m_actionOrder.append(typeId);
    const QDomElement entry
        = appendItem(category, typeId, factory->config(), factory->title(), factory->icon());
    if (!entry.isNull())
        m_actionEntries.insert(typeId, entry);
    return true;
}

bool QSchedulerItemFactory::availableItems(QDomNode parent, const QString& category, int kind)
{
    if (parent.isNull())
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    QDomDocument target = documentOf(parent);
    for (QDomElement c = m_root.firstChildElement(itemTag); !c.isNull(); c = c.nextSiblingElement(itemTag)) {
        if (!category.isEmpty() && c.attribute(categoryAttribute) != category)
            continue;
        QDomNode copy = target.importNode(c, false);
        int count = 0;
        for (QDomElement i = c.firstChildElement(itemTag); !i.isNull(); i = i.nextSiblingElement(itemTag)) {
            const QString typeId = i.attribute(objectAttribute);
            bool listed = false;
            if (kind == SchedulerItemEvent || kind == SchedulerItemCondition) {
                IfSchedulerEventFactory* f = m_eventFactories.value(typeId);
                listed
                    = f && m_eventEntries.value(typeId) == i && (f->itemKinds() & kind) && f->isAvailable();
            } else if (kind == SchedulerItemAction) {
                IfSchedulerActionFactory* f = m_actionFactories.value(typeId);
                listed = f && m_actionEntries.value(typeId) == i && f->isAvailable();
            }
            if (listed) {
                copy.appendChild(target.importNode(i, true));
                ++count;
            }
        }
        if (count > 0)
            parent.appendChild(copy);
    }
    return true;
}

QString QSchedulerItemFactory::itemIcon(const QString& itemId, int kind) const
{
    const QString typeId = typeIdOf(itemId);
    if (kind == SchedulerItemEvent || kind == SchedulerItemCondition) {
        if (IfSchedulerEventFactory* f = m_eventFactories.value(typeId))
            return f->icon();
        if (IfSchedulerActionFactory* f = m_actionFactories.value(typeId))
            return f->icon();
    } else if (kind == SchedulerItemAction) {
        if (IfSchedulerActionFactory* f = m_actionFactories.value(typeId))
            return f->icon();
    }
    return QString();
}

IfSchedulerAction* QSchedulerItemFactory::createAction(const QString& typeId, IfSchedulerTask* task,
    IfSettings* settings, IfTaskScheduler* scheduler, const QString& itemId)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    IfSchedulerActionFactory* f = m_actionFactories.value(typeId);
    return f ? f->createAction(task, settings, scheduler, itemId) : nullptr;
}

IfSchedulerEvent* QSchedulerItemFactory::createEvent(const QString& typeId, IfSchedulerTask* task,
    IfSettings* settings, IfTaskScheduler* scheduler, const QString& itemId)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    IfSchedulerEventFactory* f = m_eventFactories.value(typeId);
    return f ? f->createEvent(task, settings, scheduler, itemId) : nullptr;
}

bool QSchedulerItemFactory::commandTarget(IfCmdBase* command, QString* taskId, QString* itemId)
{
    const QGuid* iid = command ? command->interfaceId() : nullptr;
    if (!iid)
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    IfSchedulerCmdDispatch* dispatcher = m_dispatchers.value(*iid);
    return dispatcher && dispatcher->commandTarget(command, taskId, itemId);
}

bool QSchedulerItemFactory::registerCommand(const QGuid& iid, IfSchedulerCmdDispatch* dispatcher)
{
    if (!dispatcher)
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_dispatchers.contains(iid))
        return false;
    m_dispatchers.insert(iid, dispatcher);
    return true;
}

void QSchedulerItemFactory::registerCommands()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Copies: a factory called here may register further factories.
    const QStringList events = m_eventOrder;
    const QStringList actions = m_actionOrder;
    for (const QString& typeId : events)
        m_eventFactories.value(typeId)->registerCommands(this);
    for (const QString& typeId : actions)
        m_actionFactories.value(typeId)->registerCommands(this);
}

void QSchedulerItemFactory::unregisterCommands()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const QStringList events = m_eventOrder;
    const QStringList actions = m_actionOrder;
    for (const QString& typeId : events)
        m_eventFactories.value(typeId)->unregisterCommands(this);
    for (const QString& typeId : actions)
        m_actionFactories.value(typeId)->unregisterCommands(this);
}
