#include "devices/qdeviceitemtree.h"

#include "devices/qdeviceinfo.h"

#include <QtCore/QCoreApplication>
#include <QtXml/QDomDocument>

namespace {

struct Category
{
    const char* id;
    const char* text;
};

const Category categoryTable[] = {
    { "general", QT_TRANSLATE_NOOP("QDeviceItemTree", "General settings") },
    { "database", QT_TRANSLATE_NOOP("QDeviceItemTree", "Database settings") },
    { "network", QT_TRANSLATE_NOOP("QDeviceItemTree", "Network settings") },
    { "other", QT_TRANSLATE_NOOP("QDeviceItemTree", "Additional modules") },
    { "hardware", QT_TRANSLATE_NOOP("QDeviceItemTree", "Hardware configuration") },
};

const char* const fixedTypes[] = { "video", "pos", "audio", "input", "output", "zone", "sensor" };

QString attr(const char* name) { return QString::fromLatin1(name); }

} // namespace

QStringList QDeviceItemTree::categories()
{
    QStringList list;
    for (const Category& category : categoryTable)
        list.append(QString::fromLatin1(category.id));
    return list;
}

QString QDeviceItemTree::categoryText(const QString& category)
{
    for (const Category& entry : categoryTable)
        if (category == QLatin1String(entry.id))
            return QCoreApplication::translate("QDeviceItemTree", entry.text);
    return QString();
}

QStringList QDeviceItemTree::displayOrder(const QStringList& types)
{
    QStringList order;
    for (const char* type : fixedTypes)
        if (types.contains(QLatin1String(type)))
            order.append(QString::fromLatin1(type));
    QStringList rest = types;
    rest.sort();
    for (const QString& type : qAsConst(rest))
        if (!order.contains(type))
            order.append(type);
    return order;
}

QDomElement QDeviceItemTree::node(
    QDomDocument document, const QString& object, const QString& text, const QString& icon)
{
    QDomElement element = document.createElement(QStringLiteral("item"));
    element.setAttribute(attr("object"), object);
    element.setAttribute(attr("text"), text);
    element.setAttribute(attr("icon"), icon);
    return element;
}

void QDeviceInfo::buildTree(const QString& type, QDomElement& parent, QDeviceTreeOptions options) const
{
    if (parent.isNull())
        return;
    Lock lock(m_mutex);
    QDomDocument document = parent.ownerDocument();
    if (options.streamKinds == 1)
        options.archiveIndex = -1;

    if (options.configuration) {
        if (options.categories) {
            for (const QString& category : QDeviceItemTree::categories()) {
                QDomElement node = document.createElement(QStringLiteral("item"));
                node.setAttribute(QStringLiteral("category"), category);
                node.setAttribute(QStringLiteral("text"), QDeviceItemTree::categoryText(category));
                parent.appendChild(node);
            }
        }
        for (const QDeviceConfigItem& item : m_data.configItems) {
            QString value;
            if (options.categories) {
                if (!item.view.isEmpty())
                    value = item.object.isEmpty()
                        ? item.view
                        : item.view + QLatin1Char('.') + configItemObject(item.object);
            } else {
                value = configItemObject(item.object);
            }
            if (value.isEmpty())
                continue;
            const QString category = item.category.isEmpty() ? QStringLiteral("general") : item.category;
            QDomElement container = parent;
            for (QDomElement e = parent.firstChildElement(QStringLiteral("item")); !e.isNull();
                 e = e.nextSiblingElement(QStringLiteral("item"))) {
                if (e.attribute(QStringLiteral("category")) == category
                    && e.hasAttribute(QStringLiteral("category"))) {
                    container = e;
                    break;
                }
            }
            container.appendChild(QDeviceItemTree::node(document, value, item.name, item.icon));
        }
        if (options.categories) {
            QDomElement e = parent.firstChildElement(QStringLiteral("item"));
            while (!e.isNull()) {
                const QDomElement next = e.nextSiblingElement(QStringLiteral("item"));
                if (!e.attribute(QStringLiteral("category")).isEmpty() && !e.hasChildNodes())
                    parent.removeChild(e);
                e = next;
            }
        }
    }

    for (const QString& id : QDeviceItemTree::displayOrder(m_data.types.keys())) {
        const QDeviceItemType& record = m_data.types[id];
        if (!(id == type || (type.isEmpty() && (options.configuration || !record.configOnly))))
            continue;
        QDomElement container = parent;
        if (options.typeNodes) {
            container = document.createElement(QStringLiteral("item"));
            container.setAttribute(QStringLiteral("text"), record.title);
            if (options.configuration)
                container.setAttribute(QStringLiteral("icon"), QStringLiteral("%1.%2").arg(id, m_id));
        }
        const QBitArray bits = maskLocked(id, options.streamKinds, options.archiveIndex);
        for (int n = 0; n < bits.size(); ++n) {
            if (!bits.testBit(n) || !hasItemProperty(id, n, options.property))
                continue;
            const QString channel = channelObject(id, n, options.archiveIndex);
            QString value;
            if (options.configuration && options.categories) {
                const QString view = itemConfigView(id, n);
                if (!view.isEmpty())
                    value = view + QLatin1Char('.') + channel;
            } else {
                value = channel;
            }
            if (!value.isEmpty())
                container.appendChild(QDeviceItemTree::node(document, value, itemName(id, n), channel));
        }
        if (options.typeNodes && container.hasChildNodes())
            parent.appendChild(container);
    }
}

void QDeviceInfo::appendItems(
    const QString& type, QDomElement& parent, int streamKinds, const QString& property) const
{
    if (parent.isNull())
        return;
    Lock lock(m_mutex);
    if (!m_data.types.contains(type))
        return;
    QDomDocument document = parent.ownerDocument();
    const QBitArray bits = maskLocked(type, streamKinds, -1);
    for (int n = 0; n < bits.size(); ++n) {
        if (!bits.testBit(n) || !hasItemProperty(type, n, property))
            continue;
        const QString channel = channelObject(type, n);
        parent.appendChild(QDeviceItemTree::node(document, channel, itemName(type, n), channel));
    }
}
