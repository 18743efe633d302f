#include "fakedevicesettings.h"

#include "ifiomanager.h"

QIfPtr<FakeDeviceSettings> FakeDeviceSettings::create(IfIoManager* messages)
{
    return QIfPtr<FakeDeviceSettings>(new FakeDeviceSettings(messages));
}

QString FakeDeviceSettings::key(const QString& type, int number)
{
    return QStringLiteral("%1.%2").arg(type).arg(number);
}

void FakeDeviceSettings::setData(const QString& id, IfMsg* message)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    ++m_setCount;
    if (message && message->interfaceId())
        m_entries[id].insert(*message->interfaceId(), QIfPtr<IfMsg>(message));
}

bool FakeDeviceSettings::data(const QString& id, const QGuid& iid, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    QIfPtr<IfMsg> stored;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        auto entry = m_entries.constFind(id);
        if (entry == m_entries.constEnd())
            entry = m_entries.constFind(id.section(QLatin1Char('.'), 0, 0));
        if (entry != m_entries.constEnd())
            stored = entry->value(iid);
    }
    if (stored)
        return stored->queryInterface(iid, out);
    IfMsgBase* created = nullptr;
    if (!m_messages || !m_messages->create(iid, &created) || !created)
        return false;
    const QIfPtr<IfMsgBase> held = QIfPtr<IfMsgBase>::adopt(created);
    return created->queryInterface(iid, out);
}

void FakeDeviceSettings::setChannelData(const QString& type, int number, IfMsg* message)
{
    setData(key(type, number), message);
}

bool FakeDeviceSettings::channelData(const QString& type, int number, const QGuid& iid, void** out)
{
    return data(key(type, number), iid, out);
}

QIfPtr<IfMsg> FakeDeviceSettings::entry(const QString& id) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const QMap<QGuid, QIfPtr<IfMsg>> values = m_entries.value(id);
    return values.isEmpty() ? QIfPtr<IfMsg>() : values.last();
}

QIfPtr<IfMsg> FakeDeviceSettings::entry(const QString& type, int number) const
{
    return entry(key(type, number));
}

int FakeDeviceSettings::setCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_setCount;
}
