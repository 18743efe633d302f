#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

class QDomNode;

// One numbered list that quick access offers, and the runner of its entries.
class QuickAccessItemInterface
{
public:
    virtual ~QuickAccessItemInterface() = default;
    virtual QString text() = 0;
    virtual QString icon() = 0;
    // True when the entries belong to the current device.
    virtual bool isServerBound() = 0;
    // One element "item" per entry ("object", "text", "icon"); its position is its index.
    virtual void writeEntries(QDomNode& parent) = 0;
    // Runs an entry of the last writeEntries; false when there is none or it cannot run.
    virtual bool execute(int index) = 0;
};

// The registry of quick-access items under their ids.
class QuickAccessManagerInterface
{
public:
    virtual ~QuickAccessManagerInterface() = default;
    // Takes the item; false (and the caller keeps it) for a null item or an id already taken.
    virtual bool addItem(const QString& id, QuickAccessItemInterface* item) = 0;
    virtual QuickAccessItemInterface* item(const QString& id) = 0;
    virtual QStringList items() = 0;
    virtual int delay() = 0;
    virtual void setDelay(int milliseconds) = 0;
    virtual void startEditFor(const QString& id) = 0;
};

#define QuickAccessManagerInterface_iid "com.vesko.Hux.QuickAccessManagerInterface/1.0"
Q_DECLARE_INTERFACE(QuickAccessManagerInterface, QuickAccessManagerInterface_iid)
