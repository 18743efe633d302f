#include "fakeiomoduledevice.h"

#include "interfaces/ifobjectmanager.h"

FakeIoModuleDevice::FakeIoModuleDevice(IfTaskQueue* queue, const QString& device)
    : m_observer(queue, device)
{
    m_observer.registerHandlerForAdmin<IfHardwareDiscoveryStart>(this, &FakeIoModuleDevice::onDiscoveryStart);
    m_observer.registerHandlerForAdmin<IfHardwareDiscoveryData>(this, &FakeIoModuleDevice::onDiscoveryData);
    m_observer.registerHandlerForAdmin<IfHikvisionIoGetConfig>(this, &FakeIoModuleDevice::onHikGet);
    m_observer.registerHandlerForAdmin<IfHikvisionIoChangeConfig>(this, &FakeIoModuleDevice::onHikChange);
    m_observer.registerHandlerForAdmin<IfAdvantechAdamAdd>(this, &FakeIoModuleDevice::onAdamAdd);
    m_observer.registerHandlerForAdmin<IfAdvantechAdamGetConfig>(this, &FakeIoModuleDevice::onAdamGet);
    m_observer.registerHandlerForAdmin<IfAdvantechAdamChangeConfig>(this, &FakeIoModuleDevice::onAdamChange);
    m_observer.registerHandlerForAdmin<IfModbusGetHwModels>(this, &FakeIoModuleDevice::onModels);
    m_observer.registerHandlerForAdmin<IfModbusTcpAddConfig>(this, &FakeIoModuleDevice::onTcpAdd);
    m_observer.registerHandlerForAdmin<IfModbusRtuAddConfig>(this, &FakeIoModuleDevice::onRtuAdd);
    m_observer.registerHandlerForAdmin<IfModbusTcpSetConfig>(this, &FakeIoModuleDevice::onTcpSet);
    m_observer.registerHandlerForAdmin<IfModbusRtuSetConfig>(this, &FakeIoModuleDevice::onRtuSet);
    m_observer.registerHandlerForAdmin<IfModbusGetConfig>(this, &FakeIoModuleDevice::onGetConfig);
}

FakeIoModuleDevice::~FakeIoModuleDevice() { unbind(); }

bool FakeIoModuleDevice::bind(IfObjectManager* objects, const QString& name)
{
    return m_observer.connectEx(objects, name);
}

void FakeIoModuleDevice::unbind() { m_observer.disconnect(); }

void FakeIoModuleDevice::failCommand(const QString& name, int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures.insert(name, status);
}

QStringList FakeIoModuleDevice::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

// Under the lock: records the command and answers a planned failure. False: already completed.
bool FakeIoModuleDevice::begin(IfCmd* cmd)
{
    const QString name = QString::fromLatin1(cmd->name());
    m_received.append(name);
    const auto failure = m_failures.constFind(name);
    if (failure == m_failures.constEnd())
        return true;
    cmd->setError(failure.value());
    return false;
}

void FakeIoModuleDevice::onDiscoveryStart(int, IfHardwareDiscoveryStart* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    discoveryCategories.append(cmd->req().categoryId);
    if (!begin(cmd))
        return;
    discovered += foundOnStart;
    foundOnStart.clear();
    cmd->setResult(true);
}

void FakeIoModuleDevice::onDiscoveryData(int, IfHardwareDiscoveryData* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    discoveryCategories.append(cmd->req().categoryId);
    if (!begin(cmd))
        return;
    cmd->res().categoryId = cmd->req().categoryId;
    cmd->res().discoveredHardware = discovered;
    cmd->setResult(true);
}

void FakeIoModuleDevice::onHikGet(int, IfHikvisionIoGetConfig* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    hikvisionGets.append(cmd->req());
    if (!begin(cmd))
        return;
    cmd->res() = hikvision;
    cmd->setResult(true);
}

void FakeIoModuleDevice::onHikChange(int, IfHikvisionIoChangeConfig* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    hikvisionChanges.append(cmd->req());
    hikvision.enabled = cmd->req().enabled;
    hikvision.singleboard = cmd->req().singleboard;
    cmd->setResult(true);
}

void FakeIoModuleDevice::onAdamAdd(int, IfAdvantechAdamAdd* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    adamAdds.append(cmd->req());
    cmd->setResult(true);
}

void FakeIoModuleDevice::onAdamGet(int, IfAdvantechAdamGetConfig* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    adamGets.append(cmd->req());
    if (!begin(cmd))
        return;
    cmd->res() = adam;
    cmd->setResult(true);
}

void FakeIoModuleDevice::onAdamChange(int, IfAdvantechAdamChangeConfig* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    adamChanges.append(cmd->req());
    adam.network = cmd->req().network;
    cmd->setResult(true);
}

void FakeIoModuleDevice::onModels(int, IfModbusGetHwModels* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    cmd->res() = modbusModels;
    cmd->setResult(true);
}

void FakeIoModuleDevice::onTcpAdd(int, IfModbusTcpAddConfig* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    modbusTcpAdds.append(cmd->req());
    QModbusGetConfigRes device;
    device.model = cmd->req().model;
    device.tcp = true;
    device.configTcp = cmd->req().config;
    device.serialPorts = modbusModels.serialPorts;
    modbusDevices.insert(QStringLiteral("modbus.%1").arg(modbusDevices.size()), device);
    cmd->setResult(true);
}

void FakeIoModuleDevice::onRtuAdd(int, IfModbusRtuAddConfig* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    modbusRtuAdds.append(cmd->req());
    QModbusGetConfigRes device;
    device.model = cmd->req().model;
    device.tcp = false;
    device.configRtu = cmd->req().config;
    device.serialPorts = modbusModels.serialPorts;
    modbusDevices.insert(QStringLiteral("modbus.%1").arg(modbusDevices.size()), device);
    cmd->setResult(true);
}

void FakeIoModuleDevice::onTcpSet(int, IfModbusTcpSetConfig* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    auto device = modbusDevices.find(cmd->req().hardwareId);
    if (device == modbusDevices.end()) {
        cmd->setError(5);
        return;
    }
    modbusTcpSets.append(cmd->req());
    device->tcp = true;
    device->configTcp = cmd->req().config;
    device->model.addressTable = cmd->req().addressTable;
    cmd->setResult(true);
}

void FakeIoModuleDevice::onRtuSet(int, IfModbusRtuSetConfig* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    auto device = modbusDevices.find(cmd->req().hardwareId);
    if (device == modbusDevices.end()) {
        cmd->setError(5);
        return;
    }
    modbusRtuSets.append(cmd->req());
    device->tcp = false;
    device->configRtu = cmd->req().config;
    device->model.addressTable = cmd->req().addressTable;
    cmd->setResult(true);
}

void FakeIoModuleDevice::onGetConfig(int, IfModbusGetConfig* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    const auto device = modbusDevices.constFind(cmd->req().hardwareId);
    if (device == modbusDevices.constEnd()) {
        cmd->setError(5);
        return;
    }
    cmd->res() = device.value();
    cmd->setResult(true);
}
