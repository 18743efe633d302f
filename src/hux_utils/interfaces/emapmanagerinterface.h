#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtXml/QDomElement>

class QEmapScene;

// The e-map tree and its scenes, one per node of the central server's server tree. The slot order
// is part of the plugin ABI.
class EmapManagerInterface
{
public:
    virtual ~EmapManagerInterface() = default;
    // The window on which e-map items show what they are clicked for (empty, a window id, or
    // "deviceChannelInfoView").
    virtual void setActionMonitorId(const QString& id) = 0;
    virtual QString actionMonitorId() const = 0;
    virtual bool isActionMonitorEmpty() const = 0;
    virtual bool isActionMonitorChannelInfo() const = 0;
    virtual QDomElement emapTree() const = 0;
    virtual void appendEmapTree(QDomNode& node) const = 0;
    virtual QString rootEmapId() const = 0;
    virtual QString parentId(const QString& emapId) const = 0;
    virtual QString text(const QString& emapId) const = 0;
    virtual QString icon(const QString& emapId) const = 0;
    virtual QString emapOfObject(const QString& objectName) const = 0;
    virtual bool addObject(const QString& emapId, const QString& objectName) = 0;
    virtual bool removeObject(const QString& emapId, const QString& objectName) = 0;
    virtual QEmapScene* scene(const QString& emapId) = 0;
};

#define EmapManagerInterface_iid "com.vesko.Hux.EmapManagerInterface/1.0"
Q_DECLARE_INTERFACE(EmapManagerInterface, EmapManagerInterface_iid)
