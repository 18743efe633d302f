#pragma once

#include "interfaces/ifalarmsystemzone.h"
#include "objects/qobjectproxybase.h"
#include "objects/qobjectproxycounted.h"

#include <atomic>

class IfApp;
class QMsgFilter;

// The engine object of one zone of an alarm panel ("zone..live..0..<device>..<number>"). It keeps the
// arming state, the alarm state and the panel's flags, publishes its own "AlarmSystemZoneNotify" on
// every change, answers "InitObjectStateMsg" itself and sends the panel commands its flags allow.
// As an input it is active in alarm and uncommitted until the panel confirms the alarm.
class QAlarmSystemZone final : public QObjectProxyCounted<QObjectProxyBase<IfAlarmSystemZone, IfAlarmSystemZoneService>>
{
    using Base = QObjectProxyCounted<QObjectProxyBase<IfAlarmSystemZone, IfAlarmSystemZoneService>>;

public:
    enum Flag { CanBlock = 1, CanArm = 2, CanConfirm = 4, CanClear = 8 };

    QAlarmSystemZone(IfApp* app, const QString& name);
    ~QAlarmSystemZone() override;

    bool queryInterface(const QGuid& iid, void** out) override;

    // IfInput
    QString channelName() const override;
    bool inputState() const override;
    IfNotify* inputStateNotify() override { return &m_stateNotify; }
    bool isCommitted() const override;
    IfNotify* committedNotify() override { return &m_committedNotify; }
    // Sends "AlarmSystemConfirmAlarm" when the panel allows it.
    QIfPtr<IfCmd> commit() override;

    // IfAlarmSystemZone
    QIfPtr<IfCmd> arm(bool on, bool force) override;
    QIfPtr<IfCmd> block(bool on) override;
    QIfPtr<IfCmd> clearAlarm() override;
    int zoneState() const override;
    int alarmState() const override;
    QString zoneStateText() const override;
    QString alarmStateText() const override;
    int flags() const override;

    // IfAlarmSystemZoneService
    bool setInputState(bool on) override;
    void setZoneState(int value) override;
    void setAlarmState(int value) override;
    void setFlags(int value) override;

protected:
    bool interceptPost(IfMsg* message) override;
    bool interceptSend(IfMsgBase* message) override;

private:
    static bool isActive(int alarmState);
    static bool isCommittedIn(int alarmState);
    // With the lock held.
    void publish();

    IfApp* const m_app;
    int m_zoneState = 0;
    int m_alarmState = 0;
    const QString m_objectName;
    QNotify m_stateNotify;
    QNotify m_committedNotify;
    const QIfPtr<QMsgFilter> m_filter;
    int m_flags = 0;
};
