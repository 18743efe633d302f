#pragma once

#include "devices/qdevicedescription.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtXml/QDomDocument>
#include <QtXml/QDomElement>

// The device schema document: root element "device" with the containers "informations", "config",
// "types", "accessRights" and "children". Reads into a description of its own, so that a document
// can be checked whole before a device takes it over.
class QDeviceSchema
{
public:
    // A "device" element below "children": the child's local name and its own document.
    struct Child
    {
        QString localName;
        QDomElement element;
    };

    // Reads everything but the children into out, on top of what out already holds (as the setters
    // would); false, out untouched, when the element is not a "device" element.
    static bool read(const QDomElement& element, QDeviceDescription& out, QList<Child>* children);
    // Parses schema text (no namespace processing). Refuses malformed XML, document type declarations,
    // nesting deeper than any schema needs and values longer than MaxValueChars, so that hostile
    // peers cannot exhaust the parser nor put a text of megabytes into the hardware tree.
    static bool parse(const QString& text, QDomDocument& document);
    // The attributes and the four containers before "children"; the caller appends "children".
    static void write(const QDeviceDescription& data, QDomElement& element);
    // The JSON form without "children".
    static QJsonObject toJson(const QDeviceDescription& data);

    // One character per bit, item 0 first; every character other than "0" sets its bit. At most
    // MAX_ITEM_COUNT bits are read.
    static QString maskText(const QBitArray& bits);
    static QBitArray parseMask(const QString& text);
    // Entries joined with ";"; reading drops empty parts and duplicates.
    static QString listText(const QStringList& list);
    static QStringList parseList(const QString& text);
    static QString setText(const QSet<QString>& set);
    static QSet<QString> parseSet(const QString& text);

    static constexpr int MaxDepth = 32;
    // A name, a list of views, a right's text: the camera plugins keep their names within 256
    // characters, and a value sixteen times that is no name. Masks are read within MAX_ITEM_COUNT
    // bits by parseMask whatever their length, so they are not counted.
    static constexpr int MaxValueChars = 4096;
};
