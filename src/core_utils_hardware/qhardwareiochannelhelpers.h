#pragma once

#include "general/qiomessages.h"
#include "interfaces/ifinputservice.h"
#include "interfaces/ifoutput.h"
#include "interfaces/ifoutputservice.h"
#include "tasks/qcoretask.h"
#include "qhardwarechannelhelper.h"

class IfTaskScheduler;

// A plugin's digital input ("input"): its "normallyClosed" setting, its state and the "Input alarm"
// events of its changes.
class QHardwareInputChannelHelper : public QHardwareChannelHelper
{
public:
    QHardwareInputChannelHelper(const QString& hardwareId, int hardwareChannel, IfApp* app, IfTaskQueue* queue,
        IfHardwareManager* hardwareManager);
    ~QHardwareInputChannelHelper() override;

    void loadSettings() override;
    void registerHandlers() override;
    void releaseServices() override;

    // Before start: whether "normallyClosed" inverts the state shown.
    void setNormalStateAvailable(bool on) { m_normalStateAvailable = on; }
    // The contact's raw state, as the plugin learns it.
    void setInputState(bool on);
    bool isNormallyClosed() const { return m_normallyClosed; }

    void inputConfigGet(int, IfInputConfigGet* cmd);
    void inputConfigSet(int, IfInputConfigSet* cmd);

private:
    void showState();

    QIfPtr<IfInputService> m_inputService;
    bool m_normalStateAvailable = false;
    bool m_normallyClosed = false;
    bool m_inputState = false;
};

// A plugin's relay output ("output"): its configuration, activation with pulse and automatic
// switch-off, its state with the "Output on" events, and a filter on every "SetOutput" that turns the
// shown state into the contact state and arms the switch-off for users' commands. The plugin handles
// "SetOutput" itself and registers that handler on proxy() before start. The timed tasks run on the
// plugin's scheduler.
class QHardwareOutputChannelHelper : public QHardwareChannelHelper
{
public:
    QHardwareOutputChannelHelper(const QString& hardwareId, int hardwareChannel, IfApp* app,
        IfTaskScheduler* scheduler, IfHardwareManager* hardwareManager);
    ~QHardwareOutputChannelHelper() override;

    bool filter(IfCmdBase* cmd) override;
    void loadSettings() override;
    void registerHandlers() override;
    void releaseServices() override;

    void setNormalStateAvailable(bool on) { m_normalStateAvailable = on; }
    // The contact's raw state, as the plugin applied or learnt it.
    void setOutputState(bool on);
    bool isNormallyClosed() const { return m_normallyClosed; }
    int switchOffAfterSec() const { return m_switchOffAfterSec; }

    // Switch-off delays above this (100 hours) are refused: the scheduler takes delays below 360000000 ms.
    static constexpr int MaxSwitchOffAfterSec = 360000;
    static constexpr qint64 PulseMsec = 1000;

    void outputActivate(int, IfOutputActivate* cmd);
    void outputConfigGet(int, IfOutputConfigGet* cmd);
    void outputConfigSet(int, IfOutputConfigSet* cmd);

private:
    void applySetOutput(IfSetOutput* cmd);
    void resetTasks();
    void pulse();
    void switchOff();
    void sendSetOutput(bool on);
    void showState();

    QCoreTask m_switchOffTask;
    QCoreTask m_pulseTask;
    QIfPtr<IfOutput> m_output;
    QIfPtr<IfOutputService> m_outputService;
    bool m_normallyClosed = false;
    int m_switchOffAfterSec = 0;
    bool m_normalStateAvailable = false;
    bool m_pulsePhase = false;
    bool m_outputState = false;
};
