#pragma once

#include "interfaces/actionfactoryinterface.h"

#include <QtWidgets/QAction>

class HuxInterface;
class QDvrAlarmManager;

// "DvrAlarmHandle.<event id>": closes that alarm with the status and comment chosen in the status
// dialog. A name without a positive id gives an action that does nothing. The dialog proposes the
// status and comment last accepted by any handle action of the process (3 and empty at first).
class QDvrAlarmHandleAction : public QAction
{
    Q_OBJECT

public:
    QDvrAlarmHandleAction(QDvrAlarmManager* manager, HuxInterface* app, const QString& name, QObject* parent);

    qint64 eventId() const { return m_eventId; }
    // The id after the first '.', 0 when there is none or it is no number.
    static qint64 eventIdOf(const QString& name);
    static int lastStatus();
    static QString lastComment();
    static void resetLastValues();

public slots:
    void onTriggered();

private:
    QDvrAlarmManager* m_alarmManager = nullptr;
    HuxInterface* m_app = nullptr;
    qint64 m_eventId = 0;
};

class QDvrAlarmHandleActionFactory : public ActionFactoryInterface
{
public:
    QDvrAlarmHandleActionFactory(QDvrAlarmManager* manager, HuxInterface* app)
        : m_alarmManager(manager)
        , m_app(app)
    {
    }
    // No flag, not even the empty mask: the action is offered by name only.
    bool hasFlags(unsigned) const override { return false; }
    QAction* create(QObject* parent, const QString& name, const QContextData&) override
    {
        return new QDvrAlarmHandleAction(m_alarmManager, m_app, name, parent);
    }
    bool isGroup() const override { return false; }
    void appendGroupActions(QDomElement&) override { }

private:
    QDvrAlarmManager* m_alarmManager = nullptr;
    HuxInterface* m_app = nullptr;
};
