#include "emaps/qemaptree.h"

#include <QtCore/QXmlStreamReader>

namespace {

const QString kObject = QStringLiteral("object");

// The next element after element in depth-first document order within the subtree of top; null at
// the end. Iterative, so that the walk does not depend on the tree's depth.
QDomElement nextInTree(const QDomElement& element, const QDomElement& top)
{
    const QDomElement child = element.firstChildElement();
    if (!child.isNull())
        return child;
    QDomElement current = element;
    while (!current.isNull() && current != top) {
        const QDomElement sibling = current.nextSiblingElement();
        if (!sibling.isNull())
            return sibling;
        current = current.parentNode().toElement();
    }
    return QDomElement();
}

} // namespace

QString QEmapTree::rootId() { return QStringLiteral("emap.root"); }

QString QEmapTree::renamedId(const QString& serverId)
{
    const int dot = serverId.indexOf(QLatin1Char('.'));
    return dot < 0 ? QStringLiteral("emap.") : QStringLiteral("emap.") + serverId.mid(dot + 1);
}

QString QEmapTree::groupName(const QString& emapId)
{
    QString name = emapId;
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    return name;
}

bool QEmapTree::withinBounds(const QString& text, QString* reason)
{
    QXmlStreamReader reader(text);
    int depth = 0;
    int elements = 0;
    const auto refuse = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > MaxDepth)
                return refuse(QStringLiteral("deeper than %1 levels").arg(MaxDepth));
            if (++elements > MaxElements)
                return refuse(QStringLiteral("more than %1 elements").arg(MaxElements));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            // Entities could multiply the elements behind the count above.
            return refuse(QStringLiteral("a document type declaration"));
        default:
            break;
        }
    }
    // A text that is not well-formed is not refused here: it is no tree at all, told apart by load.
    return true;
}

QEmapTree::LoadResult QEmapTree::load(const QString& serverTree, QString* reason)
{
    if (!withinBounds(serverTree, reason))
        return OutOfBounds;
    QDomDocument document;
    if (serverTree.isEmpty() || !document.setContent(serverTree, false)) {
        m_document = QDomDocument();
        m_root = QDomElement();
        return NotXml;
    }
    // The document element, not the first child: an XML declaration or a comment may come first.
    const QDomElement root = document.documentElement();
    for (QDomElement element = nextInTree(root, root); !element.isNull(); element = nextInTree(element, root)) {
        if (element.hasAttribute(kObject))
            element.setAttribute(kObject, renamedId(element.attribute(kObject)));
    }
    QDomElement renamedRoot = root;
    renamedRoot.setAttribute(kObject, rootId());
    m_document = document;
    m_root = renamedRoot;
    return Loaded;
}

QList<QDomElement> QEmapTree::elements() const
{
    QList<QDomElement> result;
    for (QDomElement element = m_root; !element.isNull(); element = nextInTree(element, m_root))
        result << element;
    return result;
}

QStringList QEmapTree::ids() const
{
    QStringList result;
    for (QDomElement element = m_root; !element.isNull(); element = nextInTree(element, m_root)) {
        if (element.hasAttribute(kObject))
            result << element.attribute(kObject);
    }
    return result;
}

QDomElement QEmapTree::find(const QString& emapId) const
{
    for (QDomElement element = m_root; !element.isNull(); element = nextInTree(element, m_root)) {
        if (element.hasAttribute(kObject) && element.attribute(kObject) == emapId)
            return element;
    }
    return QDomElement();
}

QString QEmapTree::parentId(const QString& emapId) const
{
    const QDomElement element = find(emapId);
    if (element.isNull() || element == m_root)
        return QString();
    return element.parentNode().toElement().attribute(kObject);
}

QString QEmapTree::text(const QString& emapId) const { return find(emapId).attribute(QStringLiteral("text")); }

QString QEmapTree::icon(const QString& emapId) const { return find(emapId).attribute(QStringLiteral("icon")); }
