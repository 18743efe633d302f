#pragma once

#include "dvralarms/qdvralarmmessages.h"
#include "callbacks/qobjectproxyobserver.h"

#include <QtCore/QList>
#include <QtCore/QMap>

#include <mutex>

class IfApp;
class IfObjectProxyService;

// A device's alarm object ("object.alarms" of "hux" or of "centralServer") as the alarm engine
// serves it: the list of alarm definitions, and which definition each alarm cause raises. It
// answers DvrAlarmGetConfigList, DvrAlarmGetAction and DvrAlarmSetAction on the given queue, and
// posts DvrAlarmListChanged whenever the list is replaced.
class FakeAlarmObject
{
public:
    FakeAlarmObject(IfApp* app, IfTaskQueue* queue, const QString& device);
    ~FakeAlarmObject();
    FakeAlarmObject(const FakeAlarmObject&) = delete;
    FakeAlarmObject& operator=(const FakeAlarmObject&) = delete;

    // Binds to the registry's object; false when there is none. unbind leaves it unconnected.
    bool bind();
    void unbind();
    // Replaces the definitions and announces the change.
    void setConfigurations(const QList<QDvrAlarmConfiguration>& list);
    // The bound alarm of a cause; empty for none.
    QString binding(const QDvrAlarmCause& cause) const;
    void setBinding(const QDvrAlarmCause& cause, const QString& alarmId);
    // A status other than 0 or 1 makes every answer of that command fail with it.
    void setFailure(const QString& command, int status);

    struct Counts
    {
        int list = 0;
        int get = 0;
        int set = 0;
    };
    Counts counts() const;
    // The actions of every DvrAlarmSetAction, oldest first.
    QList<QDvrAlarmAction> setActions() const;

private:
    static QString key(const QDvrAlarmCause& cause);
    int failure(const QString& command) const;
    void onList(int, IfDvrAlarmGetConfigList* cmd);
    void onGet(int, IfDvrAlarmGetAction* cmd);
    void onSet(int, IfDvrAlarmSetAction* cmd);

    IfApp* m_app;
    QString m_name;
    mutable std::mutex m_mutex;
    QList<QDvrAlarmConfiguration> m_list;
    QMap<QString, QString> m_bindings;
    QMap<QString, int> m_failures;
    QList<QDvrAlarmAction> m_setActions;
    Counts m_counts;
    IfObjectProxyService* m_service = nullptr;

public:
    QObjectProxyObserver observer;
};
