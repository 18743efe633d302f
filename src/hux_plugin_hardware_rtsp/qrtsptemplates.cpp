#include "qrtsptemplates.h"

#include <QtCore/QFile>
#include <QtCore/QXmlStreamReader>

namespace QRtspTemplates {

namespace {

// Stream-read: the DOM parser would expand entities defined in an internal subset.
bool readUri(QXmlStreamReader& xml, QRtspManufacturer* manufacturer)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    const QString type = attributes.hasAttribute(QLatin1String("type"))
        ? attributes.value(QLatin1String("type")).toString()
        : QStringLiteral("rtsp");
    QRtspUrlTemplate entry;
    entry.comment = attributes.value(QLatin1String("comment")).toString();
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > MaxDepth)
                return false;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            // The element's whole text, as the DOM gives it.
            entry.uri += xml.text();
            break;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return false;
        default:
            break;
        }
    }
    if (type == QLatin1String("rtsp"))
        manufacturer->uris << entry;
    return true;
}

} // namespace

QList<QRtspManufacturer> parse(const QByteArray& document)
{
    if (document.size() > MaxFileSize)
        return {};
    QXmlStreamReader xml(document);
    QList<QRtspManufacturer> manufacturers;
    int depth = 0;
    bool sawRoot = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return {};
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (++depth > MaxDepth)
            return {};
        if (depth == 1) {
            sawRoot = true;
            continue;
        }
        if (depth == 2 && xml.name() == QLatin1String("manufacturer")) {
            QRtspManufacturer manufacturer;
            manufacturer.name = xml.attributes().value(QLatin1String("name")).toString();
            manufacturers << manufacturer;
            continue;
        }
        if (depth == 3 && !manufacturers.isEmpty() && xml.name() == QLatin1String("uri")) {
            if (!readUri(xml, &manufacturers.last()))
                return {};
            --depth;
        }
    }
    // Not well-formed: nothing, as the DOM parser's empty document would give.
    if (xml.hasError() || !sawRoot)
        return {};
    return manufacturers;
}

QList<QRtspManufacturer> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize)
        return {};
    return parse(file.read(MaxFileSize + 1));
}

QDomDocument itemList(const QList<QRtspManufacturer>& manufacturers)
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("item"));
    doc.appendChild(root);
    for (const QRtspManufacturer& manufacturer : manufacturers) {
        QDomElement group = doc.createElement(QStringLiteral("item"));
        group.setAttribute(QStringLiteral("text"), manufacturer.name);
        root.appendChild(group);
        for (const QRtspUrlTemplate& uri : manufacturer.uris) {
            QDomElement item = doc.createElement(QStringLiteral("item"));
            item.setAttribute(QStringLiteral("text"), uri.uri);
            item.setAttribute(QStringLiteral("object"), uri.uri);
            item.setAttribute(QStringLiteral("additionalText"), uri.comment);
            group.appendChild(item);
        }
    }
    return doc;
}

} // namespace QRtspTemplates
