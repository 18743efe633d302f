#include "qdevicesettings.h"

#include "general/qchannelstatemessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "qassert.h"
#include "qbinio.h"
#include "callbacks/qcorecallbackqueued.h"
#include "interfaces/iftask.h"

QDeviceSettings::QDeviceSettings(IfApp* app, const QString& name)
    : Base(name)
    , m_app(app)
    , m_callback(app ? app->mainThread() : nullptr)
    , m_task(app ? app->mainThread() : nullptr)
{
}

QDeviceSettings::~QDeviceSettings()
{
    m_task.cancel();
    m_callback.disconnectAll();
    if (m_getCmd)
        m_getCmd->release();
    for (const QHash<QGuid, IfMsg*>& entry : qAsConst(m_cache))
        for (IfMsg* message : entry)
            message->release();
}

void QDeviceSettings::onConnected()
{
    // Under the lock: the Get goes out from "mainThread", after the provider has settled in.
    m_task.cancel();
    if (!m_app || !m_app->mainThread())
        return;
    m_task.set(this, &QDeviceSettings::requestAll);
    m_task.queue();
}

void QDeviceSettings::requestAll()
{
    IfCmd* cmd = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_task.cancel();
        if (m_getCmd)
            return;
        IfIoManager* messages = m_app ? m_app->ioManager() : nullptr;
        IfDeviceSettingsGet* get = nullptr;
        if (!messages || !messages->create(&get) || !get)
            return;
        m_getCmd = get;
        cmd = get;
        m_callback.connectEmpty(cmd->notifier(), this, &QDeviceSettings::getFinished);
    }
    // Completes with 10 at once when no provider is bound.
    send(cmd);
}

void QDeviceSettings::getFinished()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_getCmd || !m_getCmd->isFinished())
        return;
    m_callback.disconnect(m_getCmd->notifier());
    IfDeviceSettingsGet* get = nullptr;
    if (m_getCmd->queryInterface(IfDeviceSettingsGet::IID, reinterpret_cast<void**>(&get)) && get) {
        // A failed Get brings no entries and leaves the cache as it was.
        for (const QDeviceSettingsTypeData& entry : get->res().data)
            for (const QDeviceSettingsItem& item : entry.data)
                store(entry.id, item);
        get->release();
    }
    m_getCmd->release();
    m_getCmd = nullptr;
}

QIfPtr<IfMsg> QDeviceSettings::createMessage(const QGuid& iid) const
{
    IfIoManager* messages = m_app ? m_app->ioManager() : nullptr;
    IfMsgBase* base = nullptr;
    if (iid.isNull() || !messages || !messages->create(iid, &base) || !base)
        return QIfPtr<IfMsg>();
    const QIfPtr<IfMsgBase> held = QIfPtr<IfMsgBase>::adopt(base);
    return held.query<IfMsg>();
}

void QDeviceSettings::store(const QString& id, const QDeviceSettingsItem& item)
{
    if (!Q_ASSERTL(!id.isEmpty()) || !Q_ASSERTL(!item.uuid.isEmpty()))
        return;
    const QGuid type = qGuidFromRfc4122(item.uuid);
    const QIfPtr<IfMsg> message = createMessage(type);
    if (!message)
        return; // not a type of this engine
    QBinIoReader reader(item.data);
    // Undecodable data leaves the fields it did not reach at their defaults.
    message->readData(reader);
    QHash<QGuid, IfMsg*>& entry = m_cache[id];
    message->addRef();
    if (IfMsg* previous = entry.value(type))
        previous->release();
    entry.insert(type, message.get());
}

void QDeviceSettings::dropBelow(const QString& id, const QGuid& type)
{
    const QString prefix = id + QLatin1Char('.');
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (it.key().startsWith(prefix)) {
            if (IfMsg* dropped = it->take(type))
                dropped->release();
            if (it->isEmpty()) {
                it = m_cache.erase(it);
                continue;
            }
        }
        ++it;
    }
}

bool QDeviceSettings::interceptPost(IfMsg* message)
{
    IfDeviceSettingsChangedMsg* changed = nullptr;
    const QGuid* iid = message->interfaceId();
    if (!iid || *iid != IfDeviceSettingsChangedMsg::IID
        || !message->queryInterface(IfDeviceSettingsChangedMsg::IID, reinterpret_cast<void**>(&changed))
        || !changed)
        return false;
    const QIfPtr<IfDeviceSettingsChangedMsg> held = QIfPtr<IfDeviceSettingsChangedMsg>::adopt(changed);
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        const QDeviceSettingsChangedData& data = changed->data();
        if (!data.id.isEmpty() && !data.msg.uuid.isEmpty()) {
            // A value for the device or a channel type replaces that value of every channel below it.
            if (!data.id.contains(QLatin1Char('.')))
                dropBelow(data.id, qGuidFromRfc4122(data.msg.uuid));
            store(data.id, data.msg);
        }
    }
    // The base tells the subscribers, after the cache has the change.
    return false;
}

bool QDeviceSettings::data(const QString& id, const QGuid& iid, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        auto entry = m_cache.constFind(id);
        // Only a channel without an entry of its own reads its channel type's entry.
        if (entry == m_cache.constEnd())
            entry = m_cache.constFind(id.section(QLatin1Char('.'), 0, 0));
        if (entry != m_cache.constEnd()) {
            if (IfMsg* found = entry->value(iid))
                return found->queryInterface(iid, out);
        }
    }
    const QIfPtr<IfMsg> created = createMessage(iid);
    return created && created->queryInterface(iid, out);
}

void QDeviceSettings::setData(const QString& id, IfMsg* message)
{
    IfIoManager* messages = m_app ? m_app->ioManager() : nullptr;
    IfDeviceSettingsSetData* cmd = nullptr;
    if (!message || !message->interfaceId() || !messages || !messages->create(&cmd) || !cmd)
        return;
    const QIfPtr<IfDeviceSettingsSetData> held = QIfPtr<IfDeviceSettingsSetData>::adopt(cmd);
    cmd->req().id = id;
    cmd->req().msg.uuid = qGuidToRfc4122(*message->interfaceId());
    QBinIoWriter writer(message->dataSize());
    cmd->req().msg.data = message->writeData(writer) ? writer.bytes() : QByteArray();
    send(cmd);
}

void QDeviceSettings::setChannelData(const QString& type, int number, IfMsg* message)
{
    setData(QStringLiteral("%1.%2").arg(type).arg(number), message);
}

bool QDeviceSettings::channelData(const QString& type, int number, const QGuid& iid, void** out)
{
    return data(QStringLiteral("%1.%2").arg(type).arg(number), iid, out);
}
