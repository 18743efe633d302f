#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QString>

class GridDataInterface;
class QDomElement;
class QDomNode;
class QGridData;
class QGridLayoutSettings;

// The layout catalogue: the grid types, the layout tree of groups, servers and layouts, and one
// settings object per layout id. The slot order is shared with plugin libraries: never reorder.
//
// Tree ids: layouts begin with "layout.", groups and servers with "layoutGroup.", the top group is
// "group.root". Reasons of layoutChanged: 0 rebuilt, 2 added, 3 removed, 4 moved, 5 text, 6 time,
// 7 icon.
class GridLayoutManagerInterface
{
public:
    virtual ~GridLayoutManagerInterface() = default;

    virtual QDomElement* gridTypes() = 0;
    virtual GridDataInterface* gridData(const QString& gridId) = 0;
    virtual QDomElement* layoutTree() = 0;
    // Appends a deep copy of the layout tree's root to the node.
    virtual void appendLayoutTree(QDomNode& node) = 0;
    virtual bool isLayoutGroup(const QString& id) = 0;
    // A layout that is not an "All cameras" one.
    virtual bool isEditableLayout(const QString& id) = 0;
    virtual bool isLayout(const QString& id) = 0;
    virtual bool canMove(const QString& id, const QString& targetId) = 0;
    virtual QString emptyString() = 0;
    // The new id (type + "." + uuid), empty when nothing was added.
    virtual QString addLayout(const QString& uuid, const QString& type, const QString& name, int time,
        const QString& parentGroup) = 0;
    // Layouts only; groups stay.
    virtual void removeElement(const QString& id) = 0;
    virtual void moveElement(const QString& id, const QString& targetId) = 0;
    virtual void setText(const QString& id, const QString& text) = 0;
    virtual QString text(const QString& id) = 0;
    virtual void setTime(const QString& id, int seconds) = 0;
    virtual int time(const QString& id) = 0;
    // An empty name clears the icon chosen for the element.
    virtual void setIcon(const QString& id, const QString& icon) = 0;
    virtual QString icon(const QString& id) = 0;
    virtual bool contains(const QString& id) = 0;
    virtual bool isGroup(const QString& id) = 0;
    virtual QString parentId(const QString& id) = 0;
    virtual QString rootGroupId() = 0;
    // The layouts below the group (subgroups included) whose display time is positive.
    virtual QList<QPair<QString, int>> groupLayouts(const QString& groupId) = 0;
    virtual QList<QPair<QString, QString>> groupLayoutTexts(const QString& groupId) = 0;
    // Appends a copy of the server's group ("layoutGroup." + deviceId) to the node.
    virtual void appendDeviceLayouts(const QString& deviceId, QDomNode& node) = 0;
    // Created on first use; owned by the catalogue until the connection ends.
    virtual QGridLayoutSettings* layoutSettings(const QString& layoutId) = 0;
    virtual QGridData* gridDataObject(const QString& gridId) = 0;
    virtual QGridLayoutSettings* layoutSettingsObject(const QString& layoutId) = 0;
};

#define GridLayoutManagerInterface_iid "com.vesko.Hux.GridLayoutManagerInterface/1.0"
Q_DECLARE_INTERFACE(GridLayoutManagerInterface, GridLayoutManagerInterface_iid)
