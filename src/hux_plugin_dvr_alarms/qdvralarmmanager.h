#pragma once

#include "interfaces/alarmsconfigurationmanager.h"

#include <QtCore/QDir>
#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QObject>

#include <functional>
#include <memory>

class HuxInterface;
class IfDvrAlarmListChanged;
class IfDvrAlarmModifiedBrowse;
class IfDvrAlarmUnhandledListChanged;
class IfDvrAlarmsGetUnhandledList;
class IfDvrEventNotify;
class IfObjectProxy;
class QCoreCallback;

// The one model of the alarms GUI: mirrors the central server's alarm engine (its configurations,
// status names and unhandled alarms), holds the operator's current alarm and its history, sends
// every alarm command, keeps the alarm sounds in a local folder and plays a new alarm's sound, and
// shows the current alarm on the workstation (archive player 0, current channel, monitor layouts).
// GUI thread only.
class QDvrAlarmManager : public QObject, public AlarmsConfigurationManager
{
    Q_OBJECT
    Q_INTERFACES(AlarmsConfigurationManager)

public:
    QDvrAlarmManager(HuxInterface* app, const QString& objectName, QObject* parent = nullptr);
    ~QDvrAlarmManager() override;

    int state() const override { return m_state; }
    void reload() override;
    QList<QDvrAlarmConfiguration> configurations() const override { return m_configurations.values(); }
    QDvrAlarmConfiguration configuration(const QString& id) const override;
    void setConfiguration(const QDvrAlarmConfiguration& configuration, QWidget* parent) override;
    void removeConfiguration(const QString& id, QWidget* parent) override;

    QMap<int, QString> statusNames() const { return m_statusNames; }
    // Without the reserved ids 0, 1 and 2.
    QMap<int, QString> closableStatusNames() const;
    QString statusName(int id) const;
    void setStatusNames(const QMap<int, QString>& names, QWidget* parent);

    QList<QDvrEvent> unhandledAlarms() const { return m_unhandledAlarms; }
    QDvrEvent unhandledAlarm(qint64 id) const;
    QDvrEvent currentAlarm() const { return m_currentAlarm; }
    bool hasCurrentAlarm() const { return m_currentAlarm.type == 100; }
    QList<QDvrEvent> currentAlarmHistory() const { return m_currentAlarmHistory; }
    // False for an event that is neither an alarm nor cleared, and for the alarm already current.
    bool setCurrentAlarm(const QDvrEvent& event);
    void clearCurrentAlarm();

    bool commentAlarm(qint64 eventId, const QString& comment, QWidget* parent);
    bool checkAlarmAction(qint64 eventId, const QString& action, bool value, QWidget* parent);
    bool handleAlarm(qint64 eventId, int alarmStatus, const QString& comment, QWidget* parent);
    // The users with the right "AlarmHandling" on the central server; empty on failure.
    QStringList alarmHandlingUsers(QWidget* parent);

    // What a DvrEventNotify of the alarm object does: a raised alarm (type 100) plays its sound when
    // new and refreshes the list; a history entry (101) of the current alarm goes first in its history.
    void handleDvrEvent(const QDvrEvent& event);

    QString objectName() const { return m_objectName; }
    QString soundDir() const { return m_soundDir.path(); }
    // The sound file's local name: the part after the last "/" or "\"; empty when it is no plain
    // file name (empty, ".", ".." or holding a NUL), which is never written.
    static QString soundFileName(const QString& path);
    bool hasSoundFile(const QString& path) const;

    // How a sound is played; tests record the paths. Default: the platform's sound player.
    using SoundPlayer = std::function<bool(const QString& path)>;
    void setSoundPlayer(SoundPlayer player);

signals:
    void stateChanged();
    void currentAlarmChanged();
    void currentAlarmHistoryChanged();
    void unhandledAlarmListChanged();
    void statusNamesChanged();

private:
    void onProxyStateChanged();
    void onDvrEvent(IfDvrEventNotify* message);
    void onAlarmListChanged(IfDvrAlarmListChanged* message);
    void onUnhandledListChanged(IfDvrAlarmUnhandledListChanged* message);
    void onUnhandledAlarmsLoaded();
    void onHistoryLoaded();

    void loadConfigurations();
    void loadStatusNames();
    void refreshUnhandledAlarms();
    void loadCurrentAlarmHistory();
    void cancelPending();
    void setState(int state);
    void showCurrentAlarm();
    void downloadSoundFile(const QString& path);
    void playAlarmSound(const QString& path);
    // Sends the command to the alarm object and waits behind the dialog; false without a proxy.
    bool run(class IfCmd* cmd, QWidget* parent, const QString& message);
    template <class I> I* create() const;

    HuxInterface* m_app = nullptr;
    QString m_objectName;
    int m_state = 9;
    IfObjectProxy* m_proxy = nullptr;
    std::unique_ptr<QCoreCallback> m_callback;
    IfDvrAlarmModifiedBrowse* m_historyCmd = nullptr;
    IfDvrAlarmsGetUnhandledList* m_unhandledCmd = nullptr;
    QHash<QString, QDvrAlarmConfiguration> m_configurations;
    QMap<int, QString> m_statusNames;
    QList<QDvrEvent> m_unhandledAlarms;
    QList<QDvrEvent> m_currentAlarmHistory;
    QDvrEvent m_currentAlarm;
    QDir m_soundDir;
    SoundPlayer m_player;
    // A list change that came while a configuration load waited: one more load after it.
    bool m_loading = false;
    bool m_reloadPending = false;
};
