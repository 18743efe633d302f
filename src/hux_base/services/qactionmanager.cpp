#include "services/qactionmanager.h"

#include "qassert.h"

#include <QtWidgets/QAction>

#include <memory>

QActionManager::QActionManager(QObject* parent)
    : QObject(parent)
{
}

QActionManager::~QActionManager() { qDeleteAll(m_factories); }

void QActionManager::init() { m_catalogue.root().setAttribute(QStringLiteral("text"), QStringLiteral("Categories")); }

bool QActionManager::listCategories(QDomNode& parent)
{
    m_catalogue.copyCategories(parent);
    return true;
}

bool QActionManager::addCategory(const QString& name, const QString& text, const QString& icon)
{
    return m_catalogue.addCategory(name, text, icon);
}

bool QActionManager::removeCategory(const QString& name) { return m_catalogue.removeCategory(name); }

bool QActionManager::listActions(QDomNode& parent, const QString& category, unsigned mask)
{
    for (const QDomElement& c : m_catalogue.categories(category))
        listCategory(parent, c, mask);
    return true;
}

void QActionManager::listCategory(QDomNode& parent, const QDomElement& category, unsigned mask) const
{
    QDomElement copy = QItemCatalogue::shallowCopy(category, parent);
    for (QDomElement e = category.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        ActionFactoryInterface* currentFactoryPtr = m_factories.value(e.attribute(QStringLiteral("object")));
        if (!Q_ASSERTL(currentFactoryPtr))
            continue;
        if (!currentFactoryPtr->hasFlags(mask))
            continue;
        if (currentFactoryPtr->isGroup())
            currentFactoryPtr->appendGroupActions(copy);
        else
            copy.appendChild(QItemCatalogue::shallowCopy(e, parent));
    }
    if (copy.hasChildNodes())
        parent.appendChild(copy);
}

bool QActionManager::listActions(QDomNode& parent) { return listActions(parent, QString(), 0); }

bool QActionManager::addFactory(
    const QString& name, const QString& category, const QString& text, const QString& icon, ActionFactoryInterface* factory)
{
    if (m_factories.contains(name))
        return false;
    QDomElement categoryElement;
    if (!category.isEmpty()) {
        categoryElement = m_catalogue.category(category);
        if (categoryElement.isNull())
            return false;
    }
    m_factories.insert(name, factory);
    if (!categoryElement.isNull())
        m_catalogue.appendEntry(categoryElement, name, text, icon, nullptr);
    return true;
}

bool QActionManager::removeFactory(const QString& name)
{
    if (!m_factories.contains(name))
        return false;
    m_factories.remove(name);
    m_catalogue.removeEntry(name);
    return true;
}

ActionFactoryInterface* QActionManager::takeFactory(const QString& name)
{
    ActionFactoryInterface* factory = m_factories.value(name);
    if (factory)
        removeFactory(name);
    return factory;
}

bool QActionManager::hasFactory(const QString& name) { return m_factories.contains(factoryKey(name)); }

QAction* QActionManager::createAction(QObject* parent, const QString& name, const QContextData& context)
{
    ActionFactoryInterface* factory = m_factories.value(factoryKey(name));
    return factory ? factory->create(parent, name, context) : nullptr;
}

QString QActionManager::actionText(const QString& name)
{
    return m_catalogue.entry(name).attribute(QStringLiteral("text"));
}

QString QActionManager::actionIcon(const QString& name)
{
    return m_catalogue.entry(name).attribute(QStringLiteral("icon"));
}

bool QActionManager::invokeAction(const QString& name)
{
    if (!hasFactory(name))
        return false;
    std::unique_ptr<QAction> action(createAction(this, name, QContextData()));
    // No action made is a failure, not a success.
    if (!action)
        return false;
    action->trigger();
    return true;
}
