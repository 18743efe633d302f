#pragma once

#include "bolid/qbolidmessages.h"
#include "qbolidmatch.h"
#include "scheduler/items/qschedulerdvrevents.h"

#include <QtCore/QCoreApplication>

class IfApp;
class IfSchedulerTask;
class IfSettings;
class IfTaskScheduler;

// The scheduler event "Bolid event": fires for every server event of a Bolid panel ("object.events"
// of the central server or of one recording server) that passes its filters. It has no lasting state.
class QBolidSchedulerEvent final : public QSchedulerDvrEventItem
{
    Q_DECLARE_TR_FUNCTIONS(QBolidSchedulerEvent)

public:
    QBolidSchedulerEvent(IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler,
        const QString& itemId);
    ~QBolidSchedulerEvent() override;

    QString description() const override;
    void processCommand(IfCmdBase* command) override;

    // The servers the editor may choose from.
    QList<QBolidDvrItem> dvrList() const;

private:
    void loadSettings();
    // Whether the file took the settings; one it cannot take refuses command.
    bool saveSettings(IfCmdBase* command);
    void onDvrEvent(const QDvrEvent& event);
    QBolidDvrItem serverEntry(const QString& deviceId) const;
    QList<QBolidDvrItem> childDevices(const QString& deviceId) const;

    QBolidFilter m_filter;
    const QString& m_dvrId = m_filter.dvrId;
    QString m_messageText;
};

// Adds the category "BOLID" and the event type "BolidSchedulerEvent"; the result of the type's
// registration.
bool registerBolidSchedulerEvent(IfApp* app);
