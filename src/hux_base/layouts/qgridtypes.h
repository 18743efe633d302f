#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtXml/QDomDocument>
#include <QtXml/QDomElement>

class GridDataInterface;
class IconManagerInterface;
class QGridData;

// The grid types of the layout catalogue: read once from the program folder's "layouts.xml" (or the
// built-in default), kept as a tree of groups for the choosers and as one grid description with an
// icon per grid id.
class QGridTypes
{
public:
    QGridTypes() = default;
    ~QGridTypes();
    QGridTypes(const QGridTypes&) = delete;
    QGridTypes& operator=(const QGridTypes&) = delete;

    // programFolder: the folder that may hold "layouts.xml"; icons (may be null) gets every grid's
    // icon under its grid id. Runs once; a second call does nothing.
    void loadGridTypes(const QString& programFolder, IconManagerInterface* icons);
    // The same from a document's text (the file's content); false when it does not parse.
    bool loadFrom(const QByteArray& text, IconManagerInterface* icons);

    // Root "item" of the groups and their grid types.
    QDomElement* gridTypes() { return &m_root; }
    GridDataInterface* gridData(const QString& gridId);
    QGridData* gridDataObject(const QString& gridId);
    int count() const { return m_gridData.size(); }

private:
    void addSquareGrids(IconManagerInterface* icons);

    bool m_loaded = false;
    QDomDocument m_document;
    QDomElement m_root;
    QHash<QString, QGridData*> m_gridData;
};
