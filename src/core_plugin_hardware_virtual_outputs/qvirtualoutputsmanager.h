#pragma once

#include "general/qiomessages.h"
#include "hardware/qhardwaremessages.h"
#include "ifhardwaremanager.h"

#include <memory>
#include <vector>

class IfApp;
class IfSettings;
class QHardwareOutputChannelHelper;
class QObjectProxyObserver;

// The virtual outputs: output switches without a device, one hardware device of type
// "virtualOutputs" whose "output" channels are switched by hand to trigger scheduler tasks. It keeps
// the number of outputs ("outputCount" in the settings group "VirtualOutputs"), one output helper per
// output, and answers the type's commands on "object.virtualOutputs". Everything runs on "mainThread".
class QVirtualOutputsManager
{
public:
    // The device model keeps names for this many items of one type.
    static constexpr int MaxOutputCount = 4096;

    QVirtualOutputsManager(IfApp* app, IfHardwareManager* hardwareManager);
    ~QVirtualOutputsManager();
    QVirtualOutputsManager(const QVirtualOutputsManager&) = delete;
    QVirtualOutputsManager& operator=(const QVirtualOutputsManager&) = delete;

    void load();
    void save();

    QString hardwareId() const { return m_hardwareDevice.hardwareId; }
    int outputCount() const { return m_outputCount; }
    // The helper of output n; null outside 0 to count - 1.
    QHardwareOutputChannelHelper* output(int n) const;

    void connectHardware(int, IfHardwareConnect* cmd);
    void disconnectHardware(int, IfHardwareDisconnect* cmd);
    void getOutputCount(int, IfHardwareGetVirtualOutputCount* cmd);
    void setOutputCount(int, IfHardwareSetVirtualOutputCount* cmd);
    void setOutput(int index, IfSetOutput* cmd);

private:
    void buildDevice();
    void createOutputs();
    void connectOutputs();
    void disconnectOutputs();
    void deleteOutputs();

    IfApp* const m_app;
    IfHardwareManager* const m_hardwareManager;
    std::unique_ptr<QObjectProxyObserver> m_proxy;
    QIfPtr<IfSettings> m_settings;
    QHardwareType m_hardwareType;
    QHardwareDeviceData m_hardwareDevice;
    std::vector<std::unique_ptr<QHardwareOutputChannelHelper>> m_outputs;
    qint32 m_outputCount = 0;
};
