#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtXml/QDomElement>

// The shape of device item trees: configuration categories, the display order of item types and the
// "item" nodes views render.
class QDeviceItemTree
{
public:
    // "general", "database", "network", "other", "hardware", in display order.
    static QStringList categories();
    // The translated text of a category; empty for others.
    static QString categoryText(const QString& category);
    // The fixed types first (when present), then the others in id order.
    static QStringList displayOrder(const QStringList& types);
    // An "item" element with the attributes given (empty values are still set).
    static QDomElement node(
        QDomDocument document, const QString& object, const QString& text, const QString& icon);
};
