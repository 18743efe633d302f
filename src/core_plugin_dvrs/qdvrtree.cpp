#include "qdvrtree.h"

#include "interfaces/ifuserex.h"
#include "qassert.h"
#include "files/qsystemreport.h"
#include "texts/qxmltext.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QXmlStreamReader>

namespace {

const QString kItem = QStringLiteral("item");
const QString kText = QStringLiteral("text");
const QString kObject = QStringLiteral("object");
const QString kIcon = QStringLiteral("icon");
const QString kGroup = QStringLiteral("group");
const QString kRootId = QStringLiteral("group.root");

// Depth and document type are checked with the stream reader, which does not recurse, before the
// DOM parser and the recursive search, filter and move ever see the text.
bool acceptable(const QString& text)
{
    QXmlStreamReader reader(text);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > QDvrTree::MaxDepth)
                return false;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return false;
        default:
            break;
        }
    }
    return !reader.hasError();
}

void filter(QDomElement element, const IfUserEx* user)
{
    if (!element.hasChildNodes())
        return;
    for (QDomElement child = element.firstChildElement(); !child.isNull();) {
        const QDomElement next = child.nextSiblingElement();
        if (!child.hasAttribute(kGroup) && !(user && user->hasAccess(child.attribute(kObject))))
            element.removeChild(child);
        child = next;
    }
    for (QDomElement child = element.firstChildElement(); !child.isNull();) {
        const QDomElement next = child.nextSiblingElement();
        filter(child, user);
        child = next;
    }
    if (!element.hasChildNodes() && element.attribute(kObject) != kRootId && !element.parentNode().isNull())
        element.parentNode().removeChild(element);
}

} // namespace

QDvrTree::QDvrTree()
{
    m_root = m_document.createElement(kItem);
    m_root.setAttribute(kText, QCoreApplication::translate("QDvrTree", "DVRs"));
    m_root.setAttribute(kObject, kRootId);
    m_root.setAttribute(kIcon, kRootId);
    m_root.setAttribute(kGroup, QStringLiteral("1"));
    m_document.appendChild(m_root);
}

bool QDvrTree::load(const QString& text)
{
    if (text.isEmpty() || !acceptable(text))
        return false;
    QDomDocument parsed;
    if (!parsed.setContent(text, false))
        return false;
    const QDomElement root = parsed.firstChildElement();
    if (root.isNull())
        return false;
    m_document = parsed;
    m_root = root;
    return true;
}

QDomElement QDvrTree::find(const QString& id) const { return findObjectElement(m_root, id); }

bool QDvrTree::contains(const QString& id) const { return !find(id).isNull(); }

bool QDvrTree::addItem(const QString& parentId, const QString& id, const QString& text, bool group)
{
    QDomElement parent = find(parentId);
    if (parent.isNull() || !parent.hasAttribute(kGroup))
        return false;
    QDomElement item = m_document.createElement(kItem);
    item.setAttribute(kText, text);
    item.setAttribute(kObject, id);
    item.setAttribute(kIcon, id);
    if (group)
        item.setAttribute(kGroup, QStringLiteral("1"));
    parent.appendChild(item);
    return true;
}

bool QDvrTree::addDvrItem(const QString& parentId, const QString& id, const QString& text)
{
    return addItem(parentId, id, text, false);
}

bool QDvrTree::addGroupItem(const QString& parentId, const QString& id, const QString& text)
{
    return addItem(parentId, id, text, true);
}

bool QDvrTree::removeItem(const QString& id)
{
    QDomElement item = find(id);
    // The root stays: without it no later add could find a parent.
    if (item.isNull() || item == m_root)
        return false;
    if (item.hasAttribute(kGroup) && item.hasChildNodes())
        return false;
    QDomNode parent = item.parentNode();
    return !parent.isNull() && !parent.removeChild(item).isNull();
}

bool QDvrTree::setItemText(const QString& id, const QString& text)
{
    QDomElement item = find(id);
    if (item.isNull())
        return false;
    item.setAttribute(kText, text);
    return true;
}

bool QDvrTree::moveItem(const QString& itemId, const QString& newParentId)
{
    QDomElement item = find(itemId);
    QDomElement target = find(newParentId);
    if (item.isNull() || target.isNull())
        return false;
    if (target.hasAttribute(kGroup)) {
        if (!findObjectElement(item, newParentId).isNull())
            return true; // into itself or below itself: nothing to do
        target.insertBefore(item, target.firstChild());
        return true;
    }
    QDomElement parent = target.parentNode().toElement();
    Q_ASSERTL(!parent.isNull());
    if (parent.isNull() || !findObjectElement(item, parent.attribute(kObject)).isNull())
        return true;
    parent.insertAfter(item, target);
    return true;
}

// Written in one pass: QDomDocument::toString escapes each text in place, the square of its length.
QString QDvrTree::toString() const { return xmlText(m_document, true); }

QString QDvrTree::toString(const IfUserEx* user) const
{
    QDomDocument copy = m_document.cloneNode(true).toDocument();
    filter(copy.firstChildElement(), user);
    return xmlText(copy, true);
}
