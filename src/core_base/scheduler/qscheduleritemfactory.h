#pragma once

#include "interfaces/ifscheduleritemfactory.h"
#include "qguid.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>
#include <QtXml/QDomDocument>
#include <QtXml/QDomElement>

#include <mutex>

class IfApp;

// The engine-wide registry of scheduler item types. It owns every factory handed to it: refused ones
// are destroyed at once, the others with the registry. One recursive lock serialises everything but
// itemIcon, because factories call back into the registry (registerCommand) while it is held.
class QSchedulerItemFactory : public IfSchedulerItemFactory, public IfSchedulerItemFactoryEx
{
public:
    explicit QSchedulerItemFactory(IfApp* app);
    ~QSchedulerItemFactory() override;
    QSchedulerItemFactory(const QSchedulerItemFactory&) = delete;
    QSchedulerItemFactory& operator=(const QSchedulerItemFactory&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;

    bool addCategory(const QString& category, const QString& text) override;
    bool addEventFactory(
        const QString& category, const QString& typeId, IfSchedulerEventFactory* factory) override;
    bool addActionFactory(
        const QString& category, const QString& typeId, IfSchedulerActionFactory* factory) override;
    bool availableItems(QDomNode parent, const QString& category, int kind) override;
    // Reads the factories without the lock: only for use once registration is complete.
    QString itemIcon(const QString& itemId, int kind) const override;
    IfSchedulerAction* createAction(const QString& typeId, IfSchedulerTask* task, IfSettings* settings,
        IfTaskScheduler* scheduler, const QString& itemId) override;
    IfSchedulerEvent* createEvent(const QString& typeId, IfSchedulerTask* task, IfSettings* settings,
        IfTaskScheduler* scheduler, const QString& itemId) override;
    bool commandTarget(IfCmdBase* command, QString* taskId, QString* itemId) override;

    bool registerCommand(const QGuid& iid, IfSchedulerCmdDispatch* dispatcher) override;

    // Lets every factory register its per-item commands (the engine's load step).
    void registerCommands();
    // The engine's save step; the factories keep their routing, so the command map stays.
    void unregisterCommands();

private:
    QDomElement findCategory(const QString& category) const;
    QDomElement appendItem(const QString& category, const QString& typeId, const QString& config,
        const QString& title, const QString& icon);

    mutable std::recursive_mutex m_lock;
    QDomDocument m_document;
    QDomElement m_root;
    QHash<QString, IfSchedulerEventFactory*> m_eventFactories;
    QHash<QString, IfSchedulerActionFactory*> m_actionFactories;
    // Registration order, so that command registration and destruction are repeatable.
    QStringList m_eventOrder;
    QStringList m_actionOrder;
    // The catalogue entry of each listed type: an event and an action type may share an id, and each
    // entry is listed only for its own kind.
    QHash<QString, QDomElement> m_eventEntries;
    QHash<QString, QDomElement> m_actionEntries;
    QHash<QGuid, IfSchedulerCmdDispatch*> m_dispatchers;
};
