#pragma once

// The I/O module service of a device, bound under a hardware manager object name (for example
// "object.hardware..srv1"), answering the Hikvision, Advantech and Modbus commands the way the
// device plugins outside this program do: it keeps the boards' and modules' settings and the Modbus
// devices it created, answers the hardware discovery commands, records each command by name, and fails the
// commands of a name with a planned status. Only administrators of its device are served; locally created
// commands pass.
//
// Where it differs from a real service: it talks to no board, module or Modbus device.

#include "advantech/qadvantechmessages.h"
#include "callbacks/qobjectproxyobserver.h"
#include "hardware/qhardwaremessages.h"
#include "hikvision/qhikvisionmessages.h"
#include "modbus/qmodbusmessages.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QStringList>

#include <mutex>

class IfObjectManager;
class IfTaskQueue;

class FakeIoModuleDevice
{
public:
    explicit FakeIoModuleDevice(IfTaskQueue* queue, const QString& device = QStringLiteral("srv1"));
    ~FakeIoModuleDevice();

    bool bind(IfObjectManager* objects, const QString& name);
    void unbind();

    void failCommand(const QString& name, int status);
    QStringList received() const;

    // Discovery, as the hardware manager answers it for the category asked: what has been found
    // so far, and what a start adds to it.
    QList<QHardwareDeviceData> discovered;
    QList<QHardwareDeviceData> foundOnStart;
    QStringList discoveryCategories; // of every start and data request, in order

    // Hikvision: the board's mode as answered, and every change in order.
    QHikvisionIoGetConfigRes hikvision;
    QList<QHikvisionIoGetConfigReq> hikvisionGets;
    QList<QHikvisionIoChangeConfigReq> hikvisionChanges;

    // Advantech: the module's answer, every add and change in order.
    QAdvantechAdamGetConfigRes adam;
    QList<QAdvantechAdamGetConfigReq> adamGets;
    QList<QAdvantechAdamAddReq> adamAdds;
    QList<QAdvantechAdamChangeConfigReq> adamChanges;

    // Modbus: the models and ports offered, the devices by hardware id; an add creates
    // "modbus.<n>" with the model's table.
    QModbusGetHwModelsRes modbusModels;
    QMap<QString, QModbusGetConfigRes> modbusDevices;
    QList<QModbusTcpAddConfigReq> modbusTcpAdds;
    QList<QModbusRtuAddConfigReq> modbusRtuAdds;
    QList<QModbusTcpSetConfigReq> modbusTcpSets;
    QList<QModbusRtuSetConfigReq> modbusRtuSets;

    // Every member above is read and written under this lock once bound.
    std::mutex& mutex() { return m_mutex; }

private:
    bool begin(IfCmd* cmd);
    void onDiscoveryStart(int, IfHardwareDiscoveryStart* cmd);
    void onDiscoveryData(int, IfHardwareDiscoveryData* cmd);
    void onHikGet(int, IfHikvisionIoGetConfig* cmd);
    void onHikChange(int, IfHikvisionIoChangeConfig* cmd);
    void onAdamAdd(int, IfAdvantechAdamAdd* cmd);
    void onAdamGet(int, IfAdvantechAdamGetConfig* cmd);
    void onAdamChange(int, IfAdvantechAdamChangeConfig* cmd);
    void onModels(int, IfModbusGetHwModels* cmd);
    void onTcpAdd(int, IfModbusTcpAddConfig* cmd);
    void onRtuAdd(int, IfModbusRtuAddConfig* cmd);
    void onTcpSet(int, IfModbusTcpSetConfig* cmd);
    void onRtuSet(int, IfModbusRtuSetConfig* cmd);
    void onGetConfig(int, IfModbusGetConfig* cmd);

    mutable std::mutex m_mutex;
    QMap<QString, int> m_failures;
    QStringList m_received;
    QObjectProxyObserver m_observer;
};
