#include "fakebacnetobject.h"

#include <algorithm>

FakeBacnetObject::FakeBacnetObject(IfTaskQueue* queue, const QString& device)
    : m_observer(queue, device)
{
    m_observer.registerHandler<IfBacnetDiscoverDevices>(this, &FakeBacnetObject::onDiscover);
    m_observer.registerHandler<IfBacnetGetDeviceList>(this, &FakeBacnetObject::onList);
    m_observer.registerHandlerForAdmin<IfBacnetDeviceSet>(this, &FakeBacnetObject::onSet);
    m_observer.registerHandlerForAdmin<IfBacnetDeviceDel>(this, &FakeBacnetObject::onDel);
    m_observer.registerHandler<IfBacnetDeviceGet>(this, &FakeBacnetObject::onGet);
    m_observer.registerHandler<IfBacnetGetSupportedTypes>(this, &FakeBacnetObject::onTypes);
}

FakeBacnetObject::~FakeBacnetObject() { unbind(); }

bool FakeBacnetObject::bind(IfObjectManager* objects, const QString& name) { return m_observer.connectEx(objects, name); }

void FakeBacnetObject::unbind() { m_observer.disconnect(); }

void FakeBacnetObject::failCommand(const QString& name, int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures.insert(name, status);
}

QStringList FakeBacnetObject::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

bool FakeBacnetObject::begin(IfCmd* cmd)
{
    const QString name = QString::fromLatin1(cmd->name());
    m_received.append(name);
    const auto failure = m_failures.constFind(name);
    if (failure == m_failures.constEnd())
        return true;
    cmd->setError(failure.value());
    return false;
}

void FakeBacnetObject::onDiscover(int, IfBacnetDiscoverDevices* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    cmd->res().devices = discovered;
    cmd->setResult(true);
}

void FakeBacnetObject::onList(int, IfBacnetGetDeviceList* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    cmd->res().devices = devices;
    cmd->setResult(true);
}

// A device of a known instance number is replaced, another is appended.
void FakeBacnetObject::onSet(int, IfBacnetDeviceSet* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    const QBacnetDeviceConfig& config = cmd->req().config;
    sets.append(config);
    bool replaced = false;
    for (QBacnetDeviceConfig& device : devices) {
        if (device.info.id == config.info.id) {
            device = config;
            replaced = true;
        }
    }
    if (!replaced)
        devices.append(config);
    cmd->setResult(true);
}

void FakeBacnetObject::onDel(int, IfBacnetDeviceDel* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    const qint32 id = cmd->req().id;
    deletes.append(id);
    const int before = devices.size();
    devices.erase(std::remove_if(devices.begin(), devices.end(),
                      [id](const QBacnetDeviceConfig& d) { return d.info.id == id; }),
        devices.end());
    // An unknown device is a bad argument.
    if (devices.size() == before)
        cmd->setError(5);
    else
        cmd->setResult(true);
}

void FakeBacnetObject::onGet(int, IfBacnetDeviceGet* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    for (const QBacnetDeviceConfig& device : qAsConst(devices)) {
        if (device.info.id == deviceGetId) {
            cmd->res().config = device;
            cmd->setResult(true);
            return;
        }
    }
    cmd->setError(5);
}

void FakeBacnetObject::onTypes(int, IfBacnetGetSupportedTypes* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    cmd->res().types = types;
    cmd->setResult(true);
}
