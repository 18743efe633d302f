#include "services/qitemcatalogue.h"

namespace {
const QString Item = QStringLiteral("item");
}

QString factoryKey(const QString& name)
{
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QItemCatalogue::QItemCatalogue()
    : m_root(m_document.createElement(Item))
{
}

QDomElement QItemCatalogue::category(const QString& name) const
{
    for (QDomElement e = m_root.firstChildElement(Item); !e.isNull(); e = e.nextSiblingElement(Item)) {
        if (e.attribute(QStringLiteral("category")) == name)
            return e;
    }
    return QDomElement();
}

QDomElement QItemCatalogue::entry(const QString& object) const
{
    for (QDomElement c = m_root.firstChildElement(Item); !c.isNull(); c = c.nextSiblingElement(Item)) {
        for (QDomElement e = c.firstChildElement(Item); !e.isNull(); e = e.nextSiblingElement(Item)) {
            if (e.attribute(QStringLiteral("object")) == object)
                return e;
        }
    }
    return QDomElement();
}

QDomElement QItemCatalogue::categoryOf(const QString& object) const { return entry(object).parentNode().toElement(); }

bool QItemCatalogue::hasCategories() const { return !m_root.firstChildElement(Item).isNull(); }

bool QItemCatalogue::addCategory(const QString& name, const QString& text, const QString& icon)
{
    if (!category(name).isNull())
        return false;
    QDomElement e = m_document.createElement(Item);
    e.setAttribute(QStringLiteral("category"), name);
    e.setAttribute(QStringLiteral("text"), text);
    e.setAttribute(QStringLiteral("icon"), icon);
    m_root.appendChild(e);
    return true;
}

bool QItemCatalogue::removeCategory(const QString& name)
{
    QDomElement e = category(name);
    if (e.isNull())
        return false;
    m_root.removeChild(e);
    return true;
}

void QItemCatalogue::appendEntry(
    QDomElement category, const QString& object, const QString& text, const QString& icon, const QString* description)
{
    QDomElement e = m_document.createElement(Item);
    e.setAttribute(QStringLiteral("object"), object);
    e.setAttribute(QStringLiteral("text"), text);
    e.setAttribute(QStringLiteral("icon"), icon);
    if (description)
        e.setAttribute(QStringLiteral("description"), *description);
    category.appendChild(e);
}

void QItemCatalogue::removeEntry(const QString& object)
{
    QDomElement e = entry(object);
    if (!e.isNull())
        e.parentNode().removeChild(e);
}

QDomElement QItemCatalogue::shallowCopy(const QDomElement& element, QDomNode& parent)
{
    QDomDocument document = parent.isDocument() ? parent.toDocument() : parent.ownerDocument();
    if (document.isNull())
        return element.cloneNode(false).toElement();
    // Imported, so that the copy belongs to the caller's document.
    return document.importNode(element, false).toElement();
}

void QItemCatalogue::copyCategories(QDomNode& parent) const
{
    for (QDomElement c = m_root.firstChildElement(Item); !c.isNull(); c = c.nextSiblingElement(Item))
        parent.appendChild(shallowCopy(c, parent));
}

QList<QDomElement> QItemCatalogue::categories(const QString& name) const
{
    QList<QDomElement> result;
    for (QDomElement c = m_root.firstChildElement(Item); !c.isNull(); c = c.nextSiblingElement(Item)) {
        if (name.isEmpty() || c.attribute(QStringLiteral("category")) == name)
            result << c;
    }
    return result;
}
