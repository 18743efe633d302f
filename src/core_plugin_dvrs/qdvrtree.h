#pragma once

#include <QtCore/QString>
#include <QtXml/QDomDocument>

class IfUserEx;

// The tree in which the server list arranges its recording servers: nested "item" elements with
// "text", "object", "icon" and, on groups and the root, "group"="1". The root's object is
// "group.root". Every operation addresses the first item with an id in depth-first order.
class QDvrTree
{
public:
    static constexpr int MaxDepth = 64;

    QDvrTree(); // the root item alone, named by the translated "DVRs"

    // Replaces the document by the text. Refused, and nothing changed, when the text is empty, not
    // well-formed, declares a document type or nests deeper than MaxDepth.
    bool load(const QString& text);
    bool addDvrItem(const QString& parentId, const QString& id, const QString& text);
    bool addGroupItem(const QString& parentId, const QString& id, const QString& text);
    // An empty group or a server; never the root.
    bool removeItem(const QString& id);
    bool setItemText(const QString& id, const QString& text);
    // Onto a group: first child of it; onto a server: right after it. Moving an item into itself or
    // below itself is a success that changes nothing.
    bool moveItem(const QString& itemId, const QString& newParentId);
    bool contains(const QString& id) const;
    // The document with an indentation of one space per level.
    QString toString() const;
    // A copy without the servers the user may not access and the groups left empty by that.
    QString toString(const IfUserEx* user) const;

private:
    bool addItem(const QString& parentId, const QString& id, const QString& text, bool group);
    QDomElement find(const QString& id) const;

    QDomDocument m_document;
    QDomElement m_root;
};
