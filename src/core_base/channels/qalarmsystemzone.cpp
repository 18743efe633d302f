#include "channels/qalarmsystemzone.h"

#include "alarmsystem/qalarmsystemmessages.h"
#include "auth/qmsgfilter.h"
#include "channels/qchannelobjecthelpers.h"
#include "general/qchannelstatemessages.h"
#include "texts/qstatetexts.h"

namespace {
const int alarm = 3;
const int fireAlarm = 4;
const int alarmMemory = 5;
const int fireAlarmMemory = 6;
} // namespace

QAlarmSystemZone::QAlarmSystemZone(IfApp* app, const QString& name)
    : Base(name)
    , m_app(app)
    , m_objectName(name)
    , m_filter(new QMsgFilter(name, QString()))
{
}

QAlarmSystemZone::~QAlarmSystemZone() = default;

bool QAlarmSystemZone::queryInterface(const QGuid& iid, void** out)
{
    return qAnswerAsInput<IfAlarmSystemZone, IfAlarmSystemZoneService>(this, iid, out)
        || Base::queryInterface(iid, out);
}

bool QAlarmSystemZone::isActive(int alarmState) { return alarmState == alarm || alarmState == fireAlarm; }

bool QAlarmSystemZone::isCommittedIn(int alarmState)
{
    return !isActive(alarmState) && alarmState != alarmMemory && alarmState != fireAlarmMemory;
}

QString QAlarmSystemZone::channelName() const { return qChannelDisplayName(m_app, m_objectName); }

bool QAlarmSystemZone::inputState() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return isActive(m_alarmState);
}

bool QAlarmSystemZone::isCommitted() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return isCommittedIn(m_alarmState);
}

int QAlarmSystemZone::zoneState() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_zoneState;
}

int QAlarmSystemZone::alarmState() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_alarmState;
}

QString QAlarmSystemZone::zoneStateText() const { return alarmZoneArmStateText(zoneState()); }

QString QAlarmSystemZone::alarmStateText() const { return alarmZoneAlarmStateText(alarmState()); }

int QAlarmSystemZone::flags() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_flags;
}

QIfPtr<IfCmd> QAlarmSystemZone::commit()
{
    return qSendChannelCommand<IfAlarmSystemConfirmAlarm>(
        m_app, this, flags() & CanConfirm, [](QAlarmSystemConfirmAlarmReq&) {});
}

QIfPtr<IfCmd> QAlarmSystemZone::arm(bool on, bool force)
{
    return qSendChannelCommand<IfAlarmSystemArmZone>(
        m_app, this, flags() & CanArm, [&](QAlarmSystemArmZoneReq& request) {
            request.on = on;
            request.force = force;
        });
}

QIfPtr<IfCmd> QAlarmSystemZone::block(bool on)
{
    return qSendChannelCommand<IfAlarmSystemBlockZone>(
        m_app, this, flags() & CanBlock, [&](QAlarmSystemBlockZoneReq& request) { request.block = on; });
}

QIfPtr<IfCmd> QAlarmSystemZone::clearAlarm()
{
    return qSendChannelCommand<IfAlarmSystemClearAlarm>(
        m_app, this, flags() & CanClear, [](QAlarmSystemClearAlarmReq&) {});
}

void QAlarmSystemZone::publish()
{
    qPublishChannelMessage<IfAlarmSystemZoneNotify>(
        m_app, m_filter.get(), &m_messages, [this](QAlarmSystemZoneNotifyData& data) {
            data.alarmState = m_alarmState;
            data.zoneState = m_zoneState;
            data.flags = m_flags;
        });
}

void QAlarmSystemZone::setZoneState(int value)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (value == m_zoneState)
            return;
        m_zoneState = value;
        publish();
    }
    m_stateNotify.notify(nullptr, 0);
}

void QAlarmSystemZone::setAlarmState(int value)
{
    bool committedChanged = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (value == m_alarmState)
            return;
        // Compared under the lock, so that two reporters cannot both miss or both fire the change.
        committedChanged = isCommittedIn(m_alarmState) != isCommittedIn(value);
        m_alarmState = value;
        publish();
    }
    m_stateNotify.notify(nullptr, 0);
    if (committedChanged)
        m_committedNotify.notify(nullptr, 0);
}

void QAlarmSystemZone::setFlags(int value)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (value == m_flags)
        return;
    m_flags = value;
    publish();
}

bool QAlarmSystemZone::setInputState(bool on)
{
    const bool before = inputState();
    setAlarmState(on ? alarm : 0);
    return inputState() != before;
}

bool QAlarmSystemZone::interceptPost(IfMsg* message)
{
    const QIfPtr<IfAlarmSystemZoneNotify> notify = qChannelMessageAs<IfAlarmSystemZoneNotify>(message);
    if (!notify)
        return false;
    const QAlarmSystemZoneNotifyData data = notify->data();
    setZoneState(data.zoneState);
    setAlarmState(data.alarmState);
    setFlags(data.flags);
    return true;
}

bool QAlarmSystemZone::interceptSend(IfMsgBase* message)
{
    if (!qChannelMessageAs<IfInitObjectStateMsg>(message))
        return false;
    publish();
    return true;
}
