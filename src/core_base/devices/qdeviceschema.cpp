#include "devices/qdeviceschema.h"

#include "qassert.h"

#include <QtCore/QJsonArray>
#include <QtCore/QXmlStreamReader>

namespace {

QString attr(const QDomElement& element, const char* name) { return element.attribute(QLatin1String(name)); }

// Decimal; missing or malformed reads as 0.
int intAttr(const QDomElement& element, const char* name) { return attr(element, name).toInt(nullptr, 10); }

QDomElement firstChild(const QDomElement& element, const char* name)
{
    return element.firstChildElement(QLatin1String(name));
}

template <class F> void forEachChild(const QDomElement& parent, const char* name, F f)
{
    for (QDomElement e = parent.firstChildElement(QLatin1String(name)); !e.isNull();
         e = e.nextSiblingElement(QLatin1String(name)))
        f(e);
}

void setMaskOf(QDeviceItemType& type, QBitArray& mask, const QBitArray& bits)
{
    mask = bits;
    type.growItems(bits.size());
}

void readType(const QDomElement& element, QDeviceDescription& out)
{
    const QString id = attr(element, "id");
    Q_ASSERTL(id.count(QLatin1String("..")) == 0);
    const bool isNew = !out.types.contains(id);
    QDeviceItemType& type = out.types[id];
    if (isNew)
        type = QDeviceItemType();
    type.title = attr(element, "name");
    type.shortcut = static_cast<qint8>(intAttr(element, "shortcut") & 0xff);
    type.configOnly = intAttr(element, "configOnly") != 0;
    setMaskOf(type, type.liveMask, QDeviceSchema::parseMask(attr(element, "liveMask")));
    setMaskOf(type, type.archMask, QDeviceSchema::parseMask(attr(element, "archMask")));
    setMaskOf(type, type.archMask2, QDeviceSchema::parseMask(attr(element, "archMask2")));
    forEachChild(element, "item", [&](const QDomElement& itemElement) {
        const int n = intAttr(itemElement, "number");
        // Only items the masks name; the masks are bounded, so n is too.
        if (!type.inAnyMask(n))
            return;
        type.growItems(n + 1);
        QDeviceItem& item = type.items[n];
        item.name = attr(itemElement, "name");
        item.properties = QDeviceSchema::parseSet(attr(itemElement, "properties"));
        item.configViews = QDeviceSchema::parseList(attr(itemElement, "configView"));
    });
}

QJsonArray pairs(const char* keyName, const char* valueName, const QList<QPair<QString, QString>>& list)
{
    QJsonArray array;
    for (const auto& entry : list) {
        QJsonObject object;
        object.insert(QLatin1String(keyName), entry.first);
        object.insert(QLatin1String(valueName), entry.second);
        array.append(object);
    }
    return array;
}

} // namespace

bool QDeviceSchema::read(const QDomElement& element, QDeviceDescription& out, QList<Child>* children)
{
    if (element.isNull() || element.tagName() != QLatin1String("device"))
        return false;
    QDeviceDescription data = out;
    data.name = attr(element, "name");
    data.icon = attr(element, "icon");
    data.version = attr(element, "version");
    data.internalVersion = intAttr(element, "internalVersion");

    forEachChild(firstChild(element, "informations"), "info", [&](const QDomElement& e) {
        const QString type = attr(e, "type");
        const QString text = attr(e, "text");
        if (text.isEmpty())
            data.infos.remove(type);
        else
            data.infos.insert(type, text);
    });

    forEachChild(firstChild(element, "config"), "item", [&](const QDomElement& e) {
        QDeviceConfigItem item;
        item.object = attr(e, "object");
        item.view = attr(e, "view");
        if (item.object.isEmpty() && item.view.isEmpty())
            return;
        Q_ASSERTL(item.object.count(QLatin1String("..")) == 0);
        item.name = attr(e, "name");
        item.icon = attr(e, "icon");
        item.category = attr(e, "category");
        data.configItems.insert(item.object + QLatin1Char('.') + item.view, item);
    });

    forEachChild(firstChild(element, "types"), "type", [&](const QDomElement& e) {
        if (!attr(e, "id").isEmpty())
            readType(e, data);
    });

    forEachChild(firstChild(element, "accessRights"), "right", [&](const QDomElement& e) {
        const QString type = attr(e, "type");
        if (!type.isEmpty())
            data.rights.insert(type, attr(e, "text"));
    });

    if (children) {
        children->clear();
        forEachChild(firstChild(element, "children"), "device", [&](const QDomElement& e) {
            children->append(Child { attr(e, "id"), e });
        });
    }
    out = data;
    return true;
}

bool QDeviceSchema::parse(const QString& text, QDomDocument& document)
{
    // A first pass with the stream reader: it does not recurse, so depth and document type
    // declarations can be refused before the DOM parser sees the text.
    QXmlStreamReader reader(text);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > MaxDepth)
                return false;
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                if (attribute.value().size() > MaxValueChars
                    && !attribute.name().endsWith(QLatin1String("Mask"))
                    && !attribute.name().endsWith(QLatin1String("Mask2")))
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
    if (reader.hasError())
        return false;
    QDomDocument parsed;
    if (!parsed.setContent(text, false))
        return false;
    document = parsed;
    return true;
}

void QDeviceSchema::write(const QDeviceDescription& data, QDomElement& element)
{
    QDomDocument document = element.ownerDocument();
    element.setAttribute(QStringLiteral("name"), data.name);
    element.setAttribute(QStringLiteral("icon"), data.icon);
    element.setAttribute(QStringLiteral("version"), data.version);
    element.setAttribute(QStringLiteral("internalVersion"), QString::number(data.internalVersion));

    QDomElement informations = document.createElement(QStringLiteral("informations"));
    for (auto it = data.infos.cbegin(); it != data.infos.cend(); ++it) {
        QDomElement info = document.createElement(QStringLiteral("info"));
        info.setAttribute(QStringLiteral("type"), it.key());
        info.setAttribute(QStringLiteral("text"), it.value());
        informations.appendChild(info);
    }
    element.appendChild(informations);

    QDomElement config = document.createElement(QStringLiteral("config"));
    for (const QDeviceConfigItem& item : data.configItems) {
        QDomElement e = document.createElement(QStringLiteral("item"));
        e.setAttribute(QStringLiteral("object"), item.object);
        e.setAttribute(QStringLiteral("view"), item.view);
        e.setAttribute(QStringLiteral("name"), item.name);
        e.setAttribute(QStringLiteral("icon"), item.icon);
        e.setAttribute(QStringLiteral("category"), item.category);
        config.appendChild(e);
    }
    element.appendChild(config);

    QDomElement types = document.createElement(QStringLiteral("types"));
    for (auto it = data.types.cbegin(); it != data.types.cend(); ++it) {
        const QDeviceItemType& type = it.value();
        QDomElement e = document.createElement(QStringLiteral("type"));
        e.setAttribute(QStringLiteral("id"), it.key());
        e.setAttribute(QStringLiteral("name"), type.title);
        e.setAttribute(QStringLiteral("shortcut"), QString::number(type.shortcut));
        e.setAttribute(
            QStringLiteral("configOnly"), type.configOnly ? QStringLiteral("1") : QStringLiteral("0"));
        e.setAttribute(QStringLiteral("liveMask"), maskText(type.liveMask));
        e.setAttribute(QStringLiteral("archMask"), maskText(type.archMask));
        e.setAttribute(QStringLiteral("archMask2"), maskText(type.archMask2));
        for (int n = 0; n < type.items.size(); ++n) {
            if (!type.inAnyMask(n))
                continue;
            const QDeviceItem& item = type.items.at(n);
            QDomElement itemElement = document.createElement(QStringLiteral("item"));
            itemElement.setAttribute(QStringLiteral("number"), QString::number(n));
            itemElement.setAttribute(QStringLiteral("name"), item.name);
            itemElement.setAttribute(QStringLiteral("properties"), setText(item.properties));
            itemElement.setAttribute(QStringLiteral("configView"), listText(item.configViews));
            e.appendChild(itemElement);
        }
        types.appendChild(e);
    }
    element.appendChild(types);

    QDomElement rights = document.createElement(QStringLiteral("accessRights"));
    for (auto it = data.rights.cbegin(); it != data.rights.cend(); ++it) {
        QDomElement e = document.createElement(QStringLiteral("right"));
        e.setAttribute(QStringLiteral("type"), it.key());
        e.setAttribute(QStringLiteral("text"), it.value());
        rights.appendChild(e);
    }
    element.appendChild(rights);
}

QJsonObject QDeviceSchema::toJson(const QDeviceDescription& data)
{
    QJsonObject json;
    json.insert(QStringLiteral("name"), data.name);
    json.insert(QStringLiteral("icon"), data.icon);
    json.insert(QStringLiteral("version"), data.version);
    json.insert(QStringLiteral("internalVersion"), data.internalVersion);

    QList<QPair<QString, QString>> infos;
    for (auto it = data.infos.cbegin(); it != data.infos.cend(); ++it)
        infos.append(qMakePair(it.key(), it.value()));
    json.insert(QStringLiteral("informations"), pairs("type", "text", infos));

    QJsonArray config;
    for (const QDeviceConfigItem& item : data.configItems) {
        QJsonObject object;
        object.insert(QStringLiteral("object"), item.object);
        object.insert(QStringLiteral("view"), item.view);
        object.insert(QStringLiteral("name"), item.name);
        object.insert(QStringLiteral("icon"), item.icon);
        object.insert(QStringLiteral("category"), item.category);
        config.append(object);
    }
    json.insert(QStringLiteral("config"), config);

    for (auto it = data.types.cbegin(); it != data.types.cend(); ++it) {
        const QDeviceItemType& type = it.value();
        QJsonObject object;
        object.insert(QStringLiteral("name"), type.title);
        object.insert(QStringLiteral("shortcut"), int(type.shortcut));
        object.insert(QStringLiteral("configOnly"), type.configOnly ? 1 : 0);
        object.insert(QStringLiteral("liveMask"), maskText(type.liveMask));
        object.insert(QStringLiteral("archMask"), maskText(type.archMask));
        object.insert(QStringLiteral("archMask2"), maskText(type.archMask2));
        QJsonArray items;
        for (int n = 0; n < type.items.size(); ++n) {
            if (!type.inAnyMask(n))
                continue;
            const QDeviceItem& item = type.items.at(n);
            QJsonObject itemObject;
            itemObject.insert(QStringLiteral("number"), n);
            itemObject.insert(QStringLiteral("name"), item.name);
            itemObject.insert(QStringLiteral("properties"), setText(item.properties));
            itemObject.insert(QStringLiteral("configView"), listText(item.configViews));
            items.append(itemObject);
        }
        object.insert(QStringLiteral("items"), items);
        json.insert(it.key(), object);
    }

    QList<QPair<QString, QString>> rights;
    for (auto it = data.rights.cbegin(); it != data.rights.cend(); ++it)
        rights.append(qMakePair(it.key(), it.value()));
    json.insert(QStringLiteral("rights"), pairs("type", "text", rights));
    return json;
}

QString QDeviceSchema::maskText(const QBitArray& bits)
{
    QString text(bits.size(), QLatin1Char('0'));
    for (int n = 0; n < bits.size(); ++n)
        if (bits.testBit(n))
            text[n] = QLatin1Char('1');
    return text;
}

QBitArray QDeviceSchema::parseMask(const QString& text)
{
    const int size = qMin(text.size(), MAX_ITEM_COUNT);
    QBitArray bits(size);
    for (int n = 0; n < size; ++n)
        if (text.at(n) != QLatin1Char('0'))
            bits.setBit(n);
    return bits;
}

QString QDeviceSchema::listText(const QStringList& list) { return list.join(QLatin1Char(';')); }

QStringList QDeviceSchema::parseList(const QString& text)
{
    QStringList list = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    list.removeDuplicates();
    return list;
}

QString QDeviceSchema::setText(const QSet<QString>& set)
{
    QStringList list = set.values();
    list.sort();
    return listText(list);
}

QSet<QString> QDeviceSchema::parseSet(const QString& text)
{
    const QStringList list = parseList(text);
    return QSet<QString>(list.cbegin(), list.cend());
}
