#include "files/qsystemreport.h"

#include "texts/qxmltext.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QXmlStreamReader>
#include <QtXml/QDomDocument>

#include <functional>

namespace {
const QString objectAttribute() { return QStringLiteral("object"); }

// Decimal only; anything else, out-of-range values included, is 0.
qint32 numberAttribute(const QDomElement& element, const QString& name)
{
    bool ok = false;
    const qint32 value = element.attribute(name).toInt(&ok, 10);
    return ok ? value : 0;
}

// Every descendant element, depth-first in document order.
void forEachDescendant(const QDomElement& element, const std::function<void(QDomElement&)>& visit)
{
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        visit(child);
        forEachDescendant(child, visit);
    }
}

QDomElement findChild(
    const QDomElement& element, const std::function<bool(const QDomElement&)>& matches, bool recursive)
{
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (matches(child))
            return child;
        if (recursive) {
            const QDomElement found = findChild(child, matches, true);
            if (!found.isNull())
                return found;
        }
    }
    return QDomElement();
}

// The report comes from a server: the DOM parser, the copy of the device element and its writer all
// recurse per level, so depth, size and entity declarations are checked first by the stream reader,
// which does not.
bool reportWithinBounds(const QString& text)
{
    if (text.size() > ServerReportMaxSize)
        return false;
    QXmlStreamReader reader(text);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > ServerReportMaxDepth)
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
} // namespace

bool parseServerReport(const QString& text, QServerReport* report)
{
    if (!report || !reportWithinBounds(text))
        return false;
    QDomDocument document;
    if (!document.setContent(text))
        return false;
    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("report"))
        return true;
    report->appUptime = numberAttribute(root, QStringLiteral("appUptime"));
    report->sysUptime = numberAttribute(root, QStringLiteral("sysUptime"));
    report->recordUsed = numberAttribute(root, QStringLiteral("recordUsed"));
    report->recordSize = numberAttribute(root, QStringLiteral("recordSize"));
    report->recordTime = numberAttribute(root, QStringLiteral("recordTime"));
    report->device.clear();
    const QDomElement device = root.firstChildElement(QStringLiteral("device"));
    if (!device.isNull()) {
        QDomDocument deviceDocument;
        deviceDocument.appendChild(deviceDocument.importNode(device, true));
        report->device = xmlText(deviceDocument, true);
    }
    return true;
}

QDomElement findElement(
    const QDomElement& element, const QString& attribute, const QString& value, bool prefix, bool recursive)
{
    if (element.isNull())
        return QDomElement();
    if (element.hasAttribute(attribute) && element.attribute(attribute) == value)
        return element;
    return findChild(
        element,
        [&](const QDomElement& child) {
            if (!child.hasAttribute(attribute))
                return false;
            const QString own = child.attribute(attribute);
            return prefix ? own.startsWith(value) : own == value;
        },
        recursive);
}

QDomElement findObjectElement(const QDomElement& element, const QString& value, bool prefix, bool recursive)
{
    return findElement(element, objectAttribute(), value, prefix, recursive);
}

QDomElement findElementMatching(
    const QDomElement& element, const QString& attribute, const QRegularExpression& pattern, bool recursive)
{
    if (element.isNull() || !pattern.isValid())
        return QDomElement();
    const auto matches = [&](const QDomElement& candidate) {
        return candidate.hasAttribute(attribute) && pattern.match(candidate.attribute(attribute)).hasMatch();
    };
    if (matches(element))
        return element;
    return findChild(element, matches, recursive);
}

void collectObjectAttributes(const QDomElement& element, QStringList& list, bool recursive)
{
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (child.hasAttribute(objectAttribute()))
            list << child.attribute(objectAttribute());
        if (recursive)
            collectObjectAttributes(child, list, true);
    }
}

QStringList elementObjects(const QDomElement& element, bool recursive)
{
    QStringList objects;
    if (element.hasAttribute(objectAttribute()))
        objects << element.attribute(objectAttribute());
    collectObjectAttributes(element, objects, recursive);
    return objects;
}

QStringList treeObjects(const QDomElement& element)
{
    QStringList objects;
    forEachDescendant(element, [&](QDomElement& child) {
        if (!child.hasAttribute(QStringLiteral("group")) && child.hasAttribute(objectAttribute()))
            objects << child.attribute(objectAttribute());
    });
    return objects;
}

void removeElementsWithoutAttribute(QDomElement& element, const QString& attribute)
{
    QDomElement child = element.firstChildElement();
    while (!child.isNull()) {
        QDomElement next = child.nextSiblingElement();
        if (!child.hasAttribute(attribute))
            element.removeChild(child);
        else if (child.hasChildNodes())
            removeElementsWithoutAttribute(child, attribute);
        child = next;
    }
}

void prefixObjectAttributes(QDomElement& element, const QString& prefix, const QString& filter)
{
    forEachDescendant(element, [&](QDomElement& child) {
        if (!child.hasAttribute(objectAttribute()))
            return;
        const QString object = child.attribute(objectAttribute());
        if (filter.isEmpty() || object.contains(filter))
            child.setAttribute(objectAttribute(), QStringLiteral("%1.%2").arg(prefix, object));
    });
}

void replaceObjectPrefix(QDomElement& element, const QString& oldFirst, const QString& newFirst)
{
    forEachDescendant(element, [&](QDomElement& child) {
        if (!child.hasAttribute(objectAttribute()))
            return;
        const QString object = child.attribute(objectAttribute());
        const QString first = object.section(QLatin1Char('.'), 0, 0);
        if (oldFirst.isEmpty() || first == oldFirst) {
            const QString rest = object.section(QLatin1Char('.'), 1);
            child.setAttribute(objectAttribute(), QStringLiteral("%1.%2").arg(newFirst, rest));
        }
    });
}
