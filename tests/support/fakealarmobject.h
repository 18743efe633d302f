#pragma once

#include "callbacks/qobjectproxyobserver.h"
#include "dvralarms/qdvralarmmessages.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QSet>

#include <mutex>

class IfApp;
class IfMsg;
class IfObjectProxyService;

// A device's alarm engine ("object.alarms" of "hux" or of "centralServer") as the alarm family
// describes it, on the given queue: alarm definitions and the causes bound to them, status names,
// scheduler actions, snapshot folder, sounds by path, the unhandled occurrences (recorder events of
// type 100: data the definition id, value 0 new and 1 taken, flags the expiry time) and their history
// (type 101: flags the occurrence id, value 4/5 a checklist answer with the action as data, 3 a
// comment, 7 closed). It answers all 20 commands; Set, Remove and SetStatusNames post
// DvrAlarmListChanged, Handle posts DvrAlarmUnhandledListChanged, a raised alarm posts DvrEventNotify
// of type 100 and every history entry one of type 101. Occurrence ids count from 1; the unhandled
// list and Browse answer at most `limit` occurrences, with `overflow` when more matched.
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
    QList<QDvrAlarmConfiguration> configurations() const;
    // The bound alarm of a cause; empty for none.
    QString binding(const QDvrAlarmCause& cause) const;
    void setBinding(const QDvrAlarmCause& cause, const QString& alarmId);
    void setStatusNames(const QList<QDvrAlarmStatusName>& names);
    QList<QDvrAlarmStatusName> statusNames() const;
    // The stored scheduler action of a task's item; empty fields for none.
    QDvrAlarmSetSchedulerActionReq schedulerAction(const QString& taskId, const QString& actionId) const;
    void setSchedulerAction(const QDvrAlarmSetSchedulerActionReq& action);
    // The bytes DvrAlarmGetSound answers for a path; an unknown path fails with status 5.
    void setSound(const QString& path, const QByteArray& bytes);
    // A status other than 0 or 1 makes every answer of that command fail with it.
    void setFailure(const QString& command, int status);
    // On: answers of that command are made but not sent until completeHeld, which sends them all
    // as they were made and returns how many there were.
    void hold(const QString& command, bool on = true);
    int completeHeld();
    // On: history entries are recorded (history() has them) but not announced until releaseHistory,
    // which announces them all in order and returns how many there were.
    void holdHistory(bool on = true);
    int releaseHistory();

    // Raises the definition for a source, as DvrAlarmInvoke does: a new unhandled occurrence with
    // the definition's severity and message (the given message when not empty), expiring at
    // expiresAt (0: never), announced by DvrEventNotify. Returns its id.
    qint64 raise(const QString& alarmId, const QString& dvrId, const QString& sourceType, int sourceNumber,
        qint64 time, qint64 expiresAt = 0, const QString& message = QString());
    // Adds an unhandled occurrence as it is, without a notification.
    void addUnhandled(const QDvrEvent& event);
    // Posts one message on the object, as the engine does; false when unbound.
    bool post(IfMsg* message);
    void postDvrEvent(const QDvrEvent& event);
    void postUnhandledListChanged();

    QList<QDvrEvent> unhandled() const;
    QList<QDvrEvent> history() const;
    // How often each command was answered, by registry name.
    int calls(const QString& command) const;
    // The requests of every DvrAlarmStartHandle, DvrAlarmHandle and DvrAlarmSetAction, oldest first.
    QList<qint64> startedHandles() const;
    QList<QDvrAlarmHandleReq> handles() const;
    QList<QDvrAlarmAction> setActions() const;
    // The cause of every DvrAlarmGetAction, oldest first.
    QList<QDvrAlarmCause> askedCauses() const;
    QString snapshotPath() const;

    struct Counts
    {
        int list = 0;
        int get = 0;
        int set = 0;
    };
    Counts counts() const;

private:
    static QString key(const QDvrAlarmCause& cause);
    // Counts the call; true (and the command failed) when a failure is set for it.
    bool failed(IfCmd* cmd);
    // Completes the command with success, or keeps it while its command is held.
    void finish(IfCmd* cmd);
    qint64 addHistoryLocked(qint64 occurrence, qint64 kind, const QString& data, const QString& message);
    void postHistory();
    template <class I> void postNotification();
    void onList(int, IfDvrAlarmGetConfigList* cmd);
    void onGet(int, IfDvrAlarmGetAction* cmd);
    void onSetAction(int, IfDvrAlarmSetAction* cmd);
    void onSet(int, IfDvrAlarmSet* cmd);
    void onRemove(int, IfDvrAlarmRemove* cmd);
    void onBrowse(int, IfDvrAlarmBrowse* cmd);
    void onModifiedBrowse(int, IfDvrAlarmModifiedBrowse* cmd);
    void onUnhandled(int, IfDvrAlarmsGetUnhandledList* cmd);
    void onComment(int, IfDvrAlarmComment* cmd);
    void onActionCheck(int, IfDvrAlarmActionCheck* cmd);
    void onStartHandle(int, IfDvrAlarmStartHandle* cmd);
    void onHandle(int, IfDvrAlarmHandle* cmd);
    void onInvoke(int, IfDvrAlarmInvoke* cmd);
    void onGetSchedulerAction(int, IfDvrAlarmGetSchedulerAction* cmd);
    void onSetSchedulerAction(int, IfDvrAlarmSetSchedulerAction* cmd);
    void onGetStatusNames(int, IfDvrAlarmGetStatusNames* cmd);
    void onSetStatusNames(int, IfDvrAlarmSetStatusNames* cmd);
    void onGetSnapshotPath(int, IfDvrAlarmGetSnapshotPath* cmd);
    void onSetSnapshotPath(int, IfDvrAlarmSetSnapshotPath* cmd);
    void onGetSound(int, IfDvrAlarmGetSound* cmd);

    IfApp* m_app;
    QString m_name;
    QString m_device;
    mutable std::mutex m_mutex;
    QList<QDvrAlarmConfiguration> m_list;
    QMap<QString, QString> m_bindings;
    QMap<QString, int> m_failures;
    QMap<QString, int> m_calls;
    QList<QDvrAlarmStatusName> m_statusNames;
    QMap<QString, QDvrAlarmSetSchedulerActionReq> m_schedulerActions;
    QHash<QString, QByteArray> m_sounds;
    QString m_snapshotPath;
    QList<QDvrEvent> m_unhandled;
    QList<QDvrEvent> m_closed;
    QList<QDvrEvent> m_history;
    QList<QDvrEvent> m_pendingPosts;
    QList<QDvrAlarmAction> m_setActions;
    QList<QDvrAlarmCause> m_askedCauses;
    QList<qint64> m_startedHandles;
    QList<QDvrAlarmHandleReq> m_handles;
    QSet<QString> m_holding;
    bool m_holdingHistory = false;
    QList<IfCmd*> m_held;
    qint64 m_nextId = 1;
    Counts m_counts;
    IfObjectProxyService* m_service = nullptr;

public:
    QObjectProxyObserver observer;
};
