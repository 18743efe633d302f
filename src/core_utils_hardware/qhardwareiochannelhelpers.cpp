#include "qhardwareiochannelhelpers.h"

#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifsettings.h"
#include "interfaces/iftask.h"
#include "qassert.h"
#include "qmsgorigin.h"

namespace {

const QString kNormallyClosed = QStringLiteral("normallyClosed");
const QString kSwitchOffAfterSec = QStringLiteral("switchOffAfterSec");

// Severity and type of the state events.
constexpr int kInputSeverity = 2; // warning
constexpr int kInputAlarm = 40;
constexpr int kOutputSeverity = 1; // normal
constexpr int kOutputOn = 50;

} // namespace

// --- input -----------------------------------------------------------------------------------------

QHardwareInputChannelHelper::QHardwareInputChannelHelper(const QString& hardwareId, int hardwareChannel,
    IfApp* app, IfTaskQueue* queue, IfHardwareManager* hardwareManager)
    : QHardwareChannelHelper(hardwareId, QStringLiteral("input"), hardwareChannel, app, queue, hardwareManager)
{
    m_nameEditable = true;
    m_configView = QStringLiteral("HardwareInputConfigView");
    setLogViewEnabled(false);
    setWebViewEnabled(false);
}

QHardwareInputChannelHelper::~QHardwareInputChannelHelper() { m_inputService.reset(); }

void QHardwareInputChannelHelper::registerHandlers()
{
    QHardwareChannelHelper::registerHandlers();
    // clang-format off
    Q_VERIFY(m_proxy.registerHandlerForAdmin(this,&QHardwareInputChannelHelper::inputConfigGet));
    Q_VERIFY(m_proxy.registerHandlerForAdmin(this,&QHardwareInputChannelHelper::inputConfigSet));
    // clang-format on
    if (!isStarted())
        return;
    m_inputService = lookup<IfInputService>();
    Q_VERIFY(m_inputService);
}

void QHardwareInputChannelHelper::releaseServices() { m_inputService.reset(); }

void QHardwareInputChannelHelper::loadSettings()
{
    QHardwareChannelHelper::loadSettings();
    if (!Q_ASSERTL(m_settings))
        return;
    m_normallyClosed = m_settings->value(kNormallyClosed, false).toBool();
}

void QHardwareInputChannelHelper::setInputState(bool on)
{
    if (!m_inputService)
        return;
    m_inputState = on;
    showState();
}

void QHardwareInputChannelHelper::showState()
{
    if (!m_inputService)
        return;
    const bool shown = (m_normalStateAvailable && m_normallyClosed) ? !m_inputState : m_inputState;
    if (m_inputService->setInputState(shown))
        postStateEvent(kInputSeverity, kInputAlarm, shown);
}

void QHardwareInputChannelHelper::inputConfigGet(int, IfInputConfigGet* cmd)
{
    cmd->res().normallyClosed = m_normallyClosed;
    cmd->res().normalStateAvailable = m_normalStateAvailable;
    cmd->setResult(true);
}

void QHardwareInputChannelHelper::inputConfigSet(int, IfInputConfigSet* cmd)
{
    if (!Q_ASSERTL(m_settings)) {
        cmd->setResult(false);
        return;
    }
    m_normallyClosed = cmd->req().normallyClosed;
    m_settings->setValue(kNormallyClosed, m_normallyClosed);
    m_settings->sync();
    cmd->setResult(true);
    showState();
}

// --- output ----------------------------------------------------------------------------------------

QHardwareOutputChannelHelper::QHardwareOutputChannelHelper(const QString& hardwareId, int hardwareChannel,
    IfApp* app, IfTaskScheduler* scheduler, IfHardwareManager* hardwareManager)
    : QHardwareChannelHelper(hardwareId, QStringLiteral("output"), hardwareChannel, app, scheduler, hardwareManager)
    , m_switchOffTask(scheduler)
    , m_pulseTask(scheduler)
{
    m_nameEditable = true;
    m_configView = QStringLiteral("HardwareOutputConfigView");
    setLogViewEnabled(false);
    setWebViewEnabled(false);
}

QHardwareOutputChannelHelper::~QHardwareOutputChannelHelper()
{
    m_switchOffTask.cancel();
    m_pulseTask.cancel();
    m_output.reset();
    m_outputService.reset();
}

void QHardwareOutputChannelHelper::registerHandlers()
{
    QHardwareChannelHelper::registerHandlers();
    Q_ASSERTL(m_proxy.isRegistered<IfSetOutput>());
    // clang-format off
    Q_VERIFY(m_proxy.registerHandlerForChannel(this,&QHardwareOutputChannelHelper::outputActivate));
    Q_VERIFY(m_proxy.registerHandlerForAdmin(this,&QHardwareOutputChannelHelper::outputConfigGet));
    Q_VERIFY(m_proxy.registerHandlerForAdmin(this,&QHardwareOutputChannelHelper::outputConfigSet));
    // clang-format on
    if (!isStarted())
        return;
    resetTasks();
    m_outputService = lookup<IfOutputService>();
    Q_VERIFY(m_outputService);
    m_output = lookup<IfOutput>();
    Q_VERIFY(m_output);
}

void QHardwareOutputChannelHelper::releaseServices()
{
    m_outputService.reset();
    m_output.reset();
    // Nothing timed outlives the channel.
    m_switchOffTask.cancel();
    m_pulseTask.cancel();
}

void QHardwareOutputChannelHelper::loadSettings()
{
    QHardwareChannelHelper::loadSettings();
    if (!Q_ASSERTL(m_settings))
        return;
    m_normallyClosed = m_settings->value(kNormallyClosed, false).toBool();
    m_switchOffAfterSec = m_settings->value(kSwitchOffAfterSec, 0).toInt();
}

void QHardwareOutputChannelHelper::setOutputState(bool on)
{
    if (!m_outputService)
        return;
    m_outputState = on;
    showState();
}

void QHardwareOutputChannelHelper::showState()
{
    if (!m_outputService)
        return;
    const bool shown = (m_normalStateAvailable && m_normallyClosed) ? !m_outputState : m_outputState;
    if (m_outputService->setOutputState(shown))
        postStateEvent(kOutputSeverity, kOutputOn, shown);
}

bool QHardwareOutputChannelHelper::filter(IfCmdBase* cmd)
{
    IfSetOutput* setOutput = nullptr;
    if (cmd && cmd->queryInterface(IfSetOutput::IID, reinterpret_cast<void**>(&setOutput)) && setOutput) {
        const QIfPtr<IfSetOutput> held = QIfPtr<IfSetOutput>::adopt(setOutput);
        applySetOutput(setOutput);
    }
    return false;
}

void QHardwareOutputChannelHelper::applySetOutput(IfSetOutput* cmd)
{
    // The switch-off follows the requested (logical) state; only the device gets the inverted one.
    const bool on = cmd->req().on;
    if (m_normalStateAvailable && m_normallyClosed)
        cmd->req().on = !on;
    // The helper's own commands (pulse, switch-off) leave the running timeline alone.
    if (cmd->address() == qInternalAddress())
        return;
    resetTasks();
    if (on && m_switchOffAfterSec > 0)
        m_switchOffTask.schedule(qint64(m_switchOffAfterSec) * 1000);
}

void QHardwareOutputChannelHelper::resetTasks()
{
    m_switchOffTask.cancel();
    m_pulseTask.cancel();
    m_pulseTask.set(this, &QHardwareOutputChannelHelper::pulse);
    m_switchOffTask.set(this, &QHardwareOutputChannelHelper::switchOff);
}

void QHardwareOutputChannelHelper::pulse()
{
    m_pulsePhase = !m_pulsePhase;
    sendSetOutput(m_pulsePhase);
    m_pulseTask.schedule(PulseMsec);
}

void QHardwareOutputChannelHelper::switchOff()
{
    resetTasks();
    m_pulsePhase = false;
    sendSetOutput(false);
}

void QHardwareOutputChannelHelper::sendSetOutput(bool on)
{
    if (!m_output)
        return;
    IfIoManager* messages = m_app ? m_app->ioManager() : nullptr;
    IfSetOutput* raw = nullptr;
    if (!messages || !messages->create(&raw) || !raw)
        return;
    const QIfPtr<IfSetOutput> cmd = QIfPtr<IfSetOutput>::adopt(raw);
    cmd->setAddress(qInternalAddress());
    cmd->req().on = on;
    m_output->send(cmd.get());
}

void QHardwareOutputChannelHelper::outputActivate(int, IfOutputActivate* cmd)
{
    const QOutputActivateReq& req = cmd->req();
    if (req.switchOffAfterSec > MaxSwitchOffAfterSec) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    resetTasks();
    if (req.switchOffAfterSec > 0)
        m_switchOffTask.schedule(qint64(req.switchOffAfterSec) * 1000);
    if (req.pulse) {
        m_pulseTask.schedule(PulseMsec);
        m_pulsePhase = true;
    }
    sendSetOutput(true);
    cmd->setResult(true);
}

void QHardwareOutputChannelHelper::outputConfigGet(int, IfOutputConfigGet* cmd)
{
    cmd->res().normallyClosed = m_normallyClosed;
    cmd->res().switchOffAfterSec = m_switchOffAfterSec;
    cmd->res().normalStateAvailable = m_normalStateAvailable;
    cmd->setResult(true);
}

void QHardwareOutputChannelHelper::outputConfigSet(int, IfOutputConfigSet* cmd)
{
    if (!Q_ASSERTL(m_settings)) {
        cmd->setResult(false);
        return;
    }
    if (cmd->req().switchOffAfterSec > MaxSwitchOffAfterSec) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    m_normallyClosed = cmd->req().normallyClosed;
    m_switchOffAfterSec = cmd->req().switchOffAfterSec;
    m_settings->setValue(kSwitchOffAfterSec, m_switchOffAfterSec);
    m_settings->setValue(kNormallyClosed, m_normallyClosed);
    m_settings->sync();
    cmd->setResult(true);
    showState();
}
