#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtXml/QDomDocument>
#include <QtXml/QDomElement>

// The e-map tree: the server tree of the central server with every id below the root renamed into
// the "emap." space (x.b.c becomes emap.b.c, an id without a dot becomes "emap.") and the root named
// "emap.root". Lookups address the first element with an id, depth first, the root included.
class QEmapTree
{
public:
    // Bounds of a server tree text: nesting levels (the root is level 1) and elements.
    static constexpr int MaxDepth = 32;
    static constexpr int MaxElements = 100000;

    enum LoadResult {
        Loaded,
        // Empty or not well-formed: the tree is null afterwards.
        NotXml,
        // Beyond the bounds above, or with a document type: the last tree stays.
        OutOfBounds,
    };

    // Replaces the tree by the renamed server tree of the text.
    LoadResult load(const QString& serverTree, QString* reason = nullptr);

    bool isNull() const { return m_root.isNull(); }
    QDomElement root() const { return m_root; }
    // Every element's id, the root's first, depth first in document order (elements without an id
    // are left out).
    QStringList ids() const;
    // The elements in the same order, the root first.
    QList<QDomElement> elements() const;
    QDomElement find(const QString& emapId) const;
    QString parentId(const QString& emapId) const;
    QString text(const QString& emapId) const;
    QString icon(const QString& emapId) const;

    static QString rootId();
    static QString renamedId(const QString& serverId);
    // The settings group of an e-map: its id with every "." made "_".
    static QString groupName(const QString& emapId);
    // Checks the bounds without building a document (the text may nest arbitrarily deep).
    static bool withinBounds(const QString& text, QString* reason = nullptr);

private:
    QDomDocument m_document;
    QDomElement m_root;
};
