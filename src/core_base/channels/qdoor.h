#pragma once

#include "interfaces/ifdoor.h"
#include "tasks/qcoretask.h"
#include "objects/qobjectproxybaseex.h"
#include "objects/qobjectproxycounted.h"

#include <QtCore/QSet>

#include <atomic>

class IfDeviceSettings;

// The engine object of one door of an access-control device ("door..live..0..<device>..<number>").
// It keeps the door's fields as last reported and publishes a complete "DoorChangedNotify" snapshot
// after every change of any field, answers "InitObjectStateMsg" with a snapshot, returns an access
// event to 47 "No access request" five seconds after its last change and keeps the door's additional
// settings in the device's settings object. Door commands pass through to the provider unchanged.
class QDoor final : public QObjectProxyCounted<QObjectProxyBaseEx<IfDoor, IfDoorService>>
{
    using Base = QObjectProxyCounted<QObjectProxyBaseEx<IfDoor, IfDoorService>>;

public:
    static constexpr int NoAccessRequest = 47;
    static constexpr qint64 AccessResetMsec = 5000;

    QDoor(IfApp* app, const QString& name);
    ~QDoor() override;


    // IfDoor
    QString channelName() const override;
    int alarmState() const override;
    int physicalState() const override;
    int lastAccessState() const override;
    int mode() const override;
    bool isActionSupported(int action) const override;
    IfNotify* alarmStateNotify() override { return &m_alarmStateNotify; }
    IfNotify* physicalStateNotify() override { return &m_physicalStateNotify; }
    IfNotify* modeNotify() override { return &m_modeNotify; }
    IfNotify* supportedActionsNotify() override { return &m_supportedActionsNotify; }
    IfNotify* lastAccessStateNotify() override { return &m_lastAccessStateNotify; }
    void setData(IfMsg* settings) override;
    bool data(const QGuid& iid, void** out) override;
    using IfChannelSettings::data;

    // IfDoorService
    void setAlarmState(int value) override;
    void setLastAccessState(int value) override;
    void setPhysicalState(int value) override;
    void setMode(int value) override;
    void setSupportedActions(const QSet<int>& actions) override;

    // An opaque text of the provider's, carried in every snapshot.
    QString layout() const;
    void setLayout(const QString& layout);
    QSet<int> supportedActions() const;
    int doorNumber() const { return m_doorNumber; }

protected:
    void onConnected() override;
    void onDisconnected() override;
    bool interceptPost(IfMsg* message) override;
    bool interceptSend(IfMsgBase* message) override;

private:
    // Stores the value and publishes a snapshot when it differs; fires the notifier after the lock.
    template <class T> void change(T& field, const T& value, QNotify& notify);
    // With the lock held.
    void publishSnapshot();
    void resetLastAccessState();
    QIfPtr<IfDeviceSettings> deviceSettings() const;

    QString m_layout;
    int m_alarmState = 10;
    int m_physicalState = 20;
    int m_lastAccessState = NoAccessRequest;
    int m_mode = 0;
    const int m_doorNumber;
    QSet<int> m_supportedActions;
    QNotify m_alarmStateNotify;
    QNotify m_modeNotify;
    QNotify m_physicalStateNotify;
    QNotify m_supportedActionsNotify;
    QNotify m_lastAccessStateNotify;
    QCoreTask m_resetTask;
    QIfPtr<IfDeviceSettings> m_deviceSettings;
    const QIfPtr<QMsgFilter> m_filter;
};
