#include "services/qviewmanager.h"

#include "qassert.h"
#include "interfaces/settingsinterface.h"

#include <QtWidgets/QWidget>

QViewManager::~QViewManager() { qDeleteAll(m_factories); }

void QViewManager::init()
{
    m_catalogue.root().setAttribute(QStringLiteral("text"), QStringLiteral("Categories"));
    addCategory(QStringLiteral("Main"), tr("Main views"), QString());
    addCategory(QStringLiteral("Server"), tr("Server"), QString());
    addCategory(QStringLiteral("Pos"), tr("POS"), QStringLiteral("pos"));
    addCategory(QStringLiteral("Lpr"), tr("LPR"), QString());
    addCategory(QStringLiteral("Vca"), tr("VCA"), QString());
    addCategory(QStringLiteral("Door"), tr("Access Control"), QString());
    addCategory(QStringLiteral("Other"), tr("Other views"), QString());
}

bool QViewManager::listCategories(QDomNode& parent)
{
    if (!m_catalogue.hasCategories())
        return false;
    m_catalogue.copyCategories(parent);
    return true;
}

bool QViewManager::addCategory(const QString& name, const QString& text, const QString& icon)
{
    return m_catalogue.addCategory(name, text, icon);
}

bool QViewManager::removeCategory(const QString& name) { return m_catalogue.removeCategory(name); }

bool QViewManager::listViews(QDomNode& parent, const QString& category, unsigned mask)
{
    for (const QDomElement& c : m_catalogue.categories(category))
        listCategory(parent, c, mask);
    return true;
}

void QViewManager::listCategory(QDomNode& parent, const QDomElement& category, unsigned mask) const
{
    QDomElement copy = QItemCatalogue::shallowCopy(category, parent);
    bool any = false;
    for (QDomElement currentFactory = category.firstChildElement(); !currentFactory.isNull();
         currentFactory = currentFactory.nextSiblingElement()) {
        // m_factories is const here: a missing name is not inserted.
        if (!Q_ASSERTL(m_factories[currentFactory.attribute("object")]))
            continue;
        if (m_factories[currentFactory.attribute("object")]->hasFlags(mask)) {
            copy.appendChild(QItemCatalogue::shallowCopy(currentFactory, parent));
            any = true;
        }
    }
    if (any)
        parent.appendChild(copy);
}

bool QViewManager::listViews(QDomNode& parent) { return listViews(parent, QString(), 0); }

bool QViewManager::addFactory(const QString& name, const QString& category, const QString& text, const QString& icon,
    ViewFactoryInterface* factory, const QString& description)
{
    QDomElement categoryElement;
    if (!category.isEmpty())
        categoryElement = m_catalogue.category(category);
    if (m_factories.contains(name)) {
        Q_ASSERTL(false);
        return false;
    }
    if (!category.isEmpty() && categoryElement.isNull()) {
        Q_ASSERTL(false);
        return false;
    }
    m_factories.insert(name, factory);
    m_texts.insert(name, qMakePair(icon, text));
    if (!category.isEmpty())
        m_catalogue.appendEntry(categoryElement, name, text, icon, &description);
    return true;
}

bool QViewManager::removeFactory(const QString& name)
{
    if (!m_factories.contains(name))
        return false;
    m_factories.remove(name);
    m_texts.remove(name);
    m_catalogue.removeEntry(name);
    return true;
}

bool QViewManager::hasFactory(const QString& name) { return m_factories.contains(factoryKey(name)); }

bool QViewManager::hasFlags(const QString& name, unsigned mask)
{
    ViewFactoryInterface* factory = m_factories.value(factoryKey(name));
    return factory && factory->hasFlags(mask);
}

QWidget* QViewManager::createView(QWidget* parent, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context)
{
    if (ViewFactoryInterface* factory = m_factories.value(factoryKey(name))) {
        if (QWidget* view = factory->create(parent, name, localSettings, globalSettings, context))
            return view;
    }
    // The caller handed both settings objects over; without a view they have no owner.
    delete globalSettings;
    delete localSettings;
    return nullptr;
}

QString QViewManager::viewText(const QString& name) { return m_texts.value(factoryKey(name)).second; }

QString QViewManager::viewIcon(const QString& name) { return m_texts.value(factoryKey(name)).first; }
