#pragma once

#include "interfaces/ifalarmsystemsensor.h"
#include "interfaces/ifalarmsystemzone.h"
#include "interfaces/ifscheduleraction.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QVariantHash>

struct QAlarmSystemActionItem;
class IfApp;
class IfSchedulerTask;
class IfSettings;
class IfTaskScheduler;

// What the zone and the sensor action share: the panel item named in the settings under itemKey (one
// reference held while found), the action type and the names of its values, the reading and writing
// of that configuration and its offer to the configuration view (the item choices of choicesKind).
// lookupWords open the log line of an item that cannot be found.
template <class Item> class QSchedulerPanelItemAction : public IfSchedulerAction
{
public:
    ~QSchedulerPanelItemAction() override;
    QSchedulerPanelItemAction(const QSchedulerPanelItemAction&) = delete;
    QSchedulerPanelItemAction& operator=(const QSchedulerPanelItemAction&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    QString id() const override { return m_id; }
    QString description() const override;
    void execute(IfSchedulerEvent* event, const QEventParameters& parameters, bool taskActive) override;

protected:
    // Reads the item and the type and looks the item up.
    QSchedulerPanelItemAction(IfApp* app, IfSettings* settings, const QString& id, const QString& itemKey,
        const QString& choicesKind, const char* lookupWords, const QMap<int, QString>& actionNames);

    // The description of an action without an item or with a type of no name.
    virtual QString unconfiguredText() const = 0;
    // A set request's item and type (with more, the subclass's values of the request): stored first,
    // then the item looked up again; one the file cannot take refuses command, the action as it was.
    bool configure(const QString& itemId, qint32 actionType, const QVariantHash& more, IfCmdBase* command);
    // A get request's answer: the item choices, the action names, the item and the type.
    void offer(
        QString& choices, QList<QAlarmSystemActionItem>& actions, QString& itemId, qint32& actionType) const;

    Item* item() const { return m_item; }
    qint32 actionType() const { return m_actionType; }

private:
    void connectItem();

    IfApp* const m_app;
    IfSettings* const m_settings;
    const QString m_id;
    const QString m_itemKey;
    const QString m_choicesKind;
    const char* const m_lookupWords;
    const QMap<int, QString> m_actionNames;
    Item* m_item = nullptr;
    QString m_itemId;
    qint32 m_actionType = -1;
};

// "Change zone state": arms, disarms, force-arms or force-disarms one zone of an alarm panel, or
// confirms its alarm. A non-persistent change is undone when the task's actions stop. The zone turns
// each call into a panel command; the action never looks at the outcome.
class QSchedulerZoneAction final : public QSchedulerPanelItemAction<IfAlarmSystemZone>
{
    Q_DECLARE_TR_FUNCTIONS(QSchedulerZoneAction)

public:
    QSchedulerZoneAction(IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler,
        const QString& itemId);

    void start() override;
    void stop() override;
    void processCommand(IfCmdBase* command) override;

private:
    QString unconfiguredText() const override;
    // The arm command of one row of the table (on, force); nothing without a zone.
    void arm(bool on, bool force);

    bool m_persistent = false;
};

// "Block sensor": blocks one sensor of an alarm panel for a while or permanently.
class QSchedulerSensorAction final : public QSchedulerPanelItemAction<IfAlarmSystemSensor>
{
    Q_DECLARE_TR_FUNCTIONS(QSchedulerSensorAction)

public:
    QSchedulerSensorAction(IfApp* app, IfSchedulerTask* task, IfSettings* settings,
        IfTaskScheduler* scheduler, const QString& itemId);

    void start() override;
    void stop() override { }
    void processCommand(IfCmdBase* command) override;

private:
    QString unconfiguredText() const override;
};

// Add the category "AlarmSystem" (once) and the action types "SchedulerZoneAction" and
// "SchedulerSensorAction"; each returns whether its type was registered.
bool registerSchedulerZoneAction(IfApp* app);
bool registerSchedulerSensorAction(IfApp* app);
