#include "channels/qdoor.h"

#include "door/qdoormessages.h"
#include "general/qchannelstatemessages.h"
#include "channels/qchannelobjecthelpers.h"

namespace {
const QString doorItemType() { return QStringLiteral("door"); }
} // namespace

QDoor::QDoor(IfApp* app, const QString& name)
    : Base(app, name)
    , m_doorNumber(QChannelInfo(name).number)
    , m_resetTask(app ? app->mainThread() : nullptr)
    , m_filter(new QMsgFilter(name, QString()))
{
}

QDoor::~QDoor() { m_resetTask.cancel(); }

QString QDoor::channelName() const { return qChannelDisplayName(m_app, m_objectName); }

int QDoor::alarmState() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_alarmState;
}

int QDoor::physicalState() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_physicalState;
}

int QDoor::lastAccessState() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_lastAccessState;
}

int QDoor::mode() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_mode;
}

bool QDoor::isActionSupported(int action) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_supportedActions.contains(action);
}

QString QDoor::layout() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_layout;
}

QSet<int> QDoor::supportedActions() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_supportedActions;
}

QIfPtr<IfDeviceSettings> QDoor::deviceSettings() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_deviceSettings;
}

void QDoor::setData(IfMsg* settings)
{
    if (const QIfPtr<IfDeviceSettings> target = deviceSettings())
        target->setChannelData(doorItemType(), m_doorNumber, settings);
}

bool QDoor::data(const QGuid& iid, void** out)
{
    const QIfPtr<IfDeviceSettings> source = deviceSettings();
    return source && source->channelData(doorItemType(), m_doorNumber, iid, out);
}

template <class T> void QDoor::change(T& field, const T& value, QNotify& notify)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (field == value)
            return;
        field = value;
        publishSnapshot();
    }
    notify.notify(nullptr, 0);
}

void QDoor::setAlarmState(int value) { change(m_alarmState, value, m_alarmStateNotify); }

void QDoor::setPhysicalState(int value) { change(m_physicalState, value, m_physicalStateNotify); }

void QDoor::setMode(int value) { change(m_mode, value, m_modeNotify); }

void QDoor::setSupportedActions(const QSet<int>& actions)
{
    change(m_supportedActions, actions, m_supportedActionsNotify);
}

void QDoor::setLayout(const QString& layout) { change(m_layout, layout, m_supportedActionsNotify); }

void QDoor::setLastAccessState(int value)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (value == m_lastAccessState)
            return;
        m_resetTask.cancel();
        m_lastAccessState = value;
        publishSnapshot();
        // An access event lasts until five seconds after its last change.
        m_resetTask.set(this, &QDoor::resetLastAccessState);
        m_resetTask.schedule(AccessResetMsec);
    }
    m_lastAccessStateNotify.notify(nullptr, 0);
}

void QDoor::resetLastAccessState() { setLastAccessState(NoAccessRequest); }

void QDoor::publishSnapshot()
{
    const QIfPtr<IfDoorChangedNotify> snapshot = qCreateChannelMessage<IfDoorChangedNotify>(m_app);
    if (!snapshot)
        return;
    // Only users who may see the door learn its state.
    snapshot->setFilter(m_filter.get());
    QDoorChangedData& data = snapshot->data();
    data.layout = m_layout;
    data.alarmState = m_alarmState;
    data.lastAccessState = m_lastAccessState;
    data.physicalState = m_physicalState;
    data.mode = m_mode;
    data.supportedActions = m_supportedActions.values();
    m_messages.notify(snapshot.get(), 0);
}

void QDoor::onConnected()
{
    const QIfPtr<IfDeviceSettings> found = qFindDeviceSettings(m_app, m_objectName);
    Q_CHECK_TEXT(found, "Q_VERIFY(m_app->objects()->object(deviceSettingsInfo.name(), &m_deviceSettings))");
    m_deviceSettings = found;
}

void QDoor::onDisconnected()
{
    m_deviceSettings.reset();
    Base::onDisconnected();
}

bool QDoor::interceptPost(IfMsg* message)
{
    const QGuid* iid = message->interfaceId();
    if (!iid || *iid != IfDoorChangedNotify::IID)
        return false;
    const QIfPtr<IfDoorChangedNotify> notify = qChannelMessageAs<IfDoorChangedNotify>(message);
    // A message posing as a snapshot whose data cannot be read is dropped.
    if (!Q_CHECK_TEXT(notify, "Q_VERIFY(msg->query(&notify))"))
        return true;
    const QDoorChangedData data = notify->data();
    setLayout(data.layout);
    setAlarmState(data.alarmState);
    setLastAccessState(data.lastAccessState);
    setPhysicalState(data.physicalState);
    setMode(data.mode);
    setSupportedActions(QSet<int>(data.supportedActions.cbegin(), data.supportedActions.cend()));
    return true;
}

bool QDoor::interceptSend(IfMsgBase* message)
{
    if (!qChannelMessageAs<IfInitObjectStateMsg>(message))
        return false;
    // Answered here: the snapshot is the door's complete state.
    publishSnapshot();
    return true;
}
