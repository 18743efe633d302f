#include "layouts/qstoredlayoutitems.h"

namespace QStoredLayoutItems {

QDomElement parseEntry(const QString& entry, QDomDocument& doc, QString* why)
{
    auto refuse = [why](const char* reason) {
        if (why)
            *why = QString::fromLatin1(reason);
        return QDomElement();
    };
    // A document type could declare entities that expand without bound.
    if (entry.contains(QLatin1String("<!DOCTYPE"), Qt::CaseInsensitive) ||
        entry.contains(QLatin1String("<!ENTITY"), Qt::CaseInsensitive))
        return refuse("document type");
    QDomDocument parsed;
    if (!parsed.setContent(entry))
        return refuse("not XML");
    const QDomElement root = parsed.documentElement();
    if (root.tagName() != QLatin1String("item"))
        return refuse("not an item");
    if (root.hasChildNodes())
        return refuse("item with children");
    const QString object = root.attribute(QStringLiteral("object"));
    if (!object.startsWith(QLatin1String("layout.")) || object.contains(QLatin1String(".allCameras")))
        return refuse("not an operator layout");
    return doc.importNode(root, true).toElement();
}

QList<QDomElement> parseList(const QStringList& entries, QDomDocument& doc, QStringList* skipped)
{
    QList<QDomElement> items;
    for (int i = 0; i < entries.size(); ++i) {
        QString why;
        const QDomElement item = parseEntry(entries.at(i), doc, &why);
        if (item.isNull()) {
            if (skipped)
                skipped->append(QStringLiteral("%1: %2").arg(i).arg(why));
            continue;
        }
        items.append(item);
    }
    return items;
}

} // namespace QStoredLayoutItems
