#pragma once

#include "dvrevents/qdvreventsmessages.h"
#include "scheduler/items/qschedulerdvrevents.h"

#include <QtCore/QCoreApplication>

class IfApp;
class IfSchedulerTask;
class IfSettings;
class IfTaskScheduler;

// The scheduler event "DVR event": fires when the watched device's "object.events" posts a
// DvrEventNotify that passes the filter (server, type, severity, source, user, a text in the
// message), with the standard event parameters and the event's message, severity, user and type.
class QDvrSchedulerEvent final : public QSchedulerDvrEventItem
{
    Q_DECLARE_TR_FUNCTIONS(QDvrSchedulerEvent)

public:
    QDvrSchedulerEvent(IfApp* app, IfSchedulerTask* sink, IfSettings* settings, IfTaskScheduler* queue,
        const QString& itemId);
    ~QDvrSchedulerEvent() override;

    QString description() const override;
    void processCommand(IfCmdBase* command) override;

    // Whether an event passes the configured filter.
    bool matches(const QDvrEvent& event) const;
    QString deviceId() const { return m_deviceId; }

private:
    void load();
    // Whether the file took the settings; one it cannot take refuses command.
    bool store(IfCmdBase* command);
    void onEvent(const QDvrEvent& event);
    QList<QDvrListItem> deviceChoices() const;

    qint32 m_type = 0;
    qint32 m_severity = -1;
    qint32 m_source = -1;
    QString m_user;
    QString m_dvrId;
    QString m_message;
};

// Adds the category "DVR" and the event type "DvrSchedulerEvent" to the engine's scheduler item
// factory; the result of the type's registration.
bool registerDvrSchedulerEvent(IfApp* app);
