#include "fakedevicesettings.h"

QIfPtr<FakeDeviceSettings> FakeDeviceSettings::create()
{
    return QIfPtr<FakeDeviceSettings>(new FakeDeviceSettings);
}

QString FakeDeviceSettings::key(const QString& type, int number)
{
    return QStringLiteral("%1.%2").arg(type).arg(number);
}

void FakeDeviceSettings::setChannelData(const QString& type, int number, IfMsg* message)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    ++m_setCount;
    if (message)
        m_entries.insert(key(type, number), QIfPtr<IfMsg>(message));
}

bool FakeDeviceSettings::channelData(const QString& type, int number, const QGuid& iid, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    QIfPtr<IfMsg> stored;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        stored = m_entries.value(key(type, number));
    }
    return stored && stored->queryInterface(iid, out);
}

QIfPtr<IfMsg> FakeDeviceSettings::entry(const QString& type, int number) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_entries.value(key(type, number));
}

int FakeDeviceSettings::setCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_setCount;
}
