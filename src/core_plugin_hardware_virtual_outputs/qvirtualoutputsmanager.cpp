#include "qvirtualoutputsmanager.h"

#include "app/qsettingswrites.h"
#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifsettings.h"
#include "interfaces/ifsettingsmanager.h"
#include "qassert.h"
#include "qhardwareiochannelhelpers.h"
#include "callbacks/qobjectproxyobserver.h"

#include <QtCore/QCoreApplication>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("QVirtualOutputsManager", text); }

const QString kTypeId = QStringLiteral("virtualOutputs");
const QString kOutputCount = QStringLiteral("outputCount");
// The hardware id the device was first given: the manager never hands one out again, so a new one
// at each start would move the switches to other device channels.
const QString kHardwareIdKey = QStringLiteral("hardwareId");

} // namespace

QVirtualOutputsManager::QVirtualOutputsManager(IfApp* app, IfHardwareManager* hardwareManager)
    : m_app(app)
    , m_hardwareManager(hardwareManager)
{
    m_hardwareType.id = kTypeId;
    m_hardwareType.itemName = tr("Virtual outputs");
    m_hardwareType.categoryId = QStringLiteral("IoBoard");
    m_hardwareType.configView = QStringLiteral("VirualOutputsConfigView");
    m_hardwareType.interfaces = { IfHardwareGetVirtualOutputCount::IID, IfHardwareSetVirtualOutputCount::IID };
    m_hardwareType.object = QStringLiteral("object.virtualOutputs");
    if (!m_app || !m_hardwareManager || !m_hardwareManager->addHardwareType(m_hardwareType))
        return;

    m_hardwareDevice = QHardwareDeviceData();
    m_hardwareDevice.model = tr("Virtual outputs");
    m_hardwareDevice.icon = QStringLiteral("output");
    m_hardwareDevice.hardwareId = m_hardwareManager->newHardwareId(kTypeId);

    IfDeviceInfo* device = m_hardwareManager->device();
    m_proxy.reset(new QObjectProxyObserver(m_app->mainThread(), device ? device->id() : QString(), 0));
    // The spelling of these calls is the text of their warnings.
    // clang-format off
    Q_VERIFY(m_proxy->connectEx(m_app->objects(), m_hardwareType.object));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QVirtualOutputsManager::connectHardware));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QVirtualOutputsManager::disconnectHardware));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QVirtualOutputsManager::getOutputCount));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QVirtualOutputsManager::setOutputCount));
    // clang-format on
}

QVirtualOutputsManager::~QVirtualOutputsManager()
{
    if (m_proxy)
        m_proxy->disconnect();
    disconnectOutputs();
    deleteOutputs();
    m_proxy.reset();
    m_settings.reset();
}

QHardwareOutputChannelHelper* QVirtualOutputsManager::output(int n) const
{
    return n >= 0 && n < int(m_outputs.size()) ? m_outputs[size_t(n)].get() : nullptr;
}

void QVirtualOutputsManager::load()
{
    if (!m_proxy)
        return; // the type was refused: nothing to publish
    m_settings.reset();
    IfSettingsManagerEx* settings = m_app->settings();
    IfSettings* group = nullptr;
    if (!settings || !settings->group(QStringLiteral("VirtualOutputs"), &group) || !group)
        return;
    m_settings = QIfPtr<IfSettings>::adopt(group);
    // A hand-edited count outside what the device model holds is taken as none.
    m_outputCount = m_settings->value(kOutputCount, 0).toInt();
    if (m_outputCount < 0 || m_outputCount > MaxOutputCount)
        m_outputCount = 0;
    const QString kept = m_settings->value(kHardwareIdKey, QString()).toString();
    if (kept.startsWith(kTypeId + QLatin1Char('.')) && kept.size() <= 64) {
        m_hardwareDevice.hardwareId = kept;
    } else {
        m_settings->setValue(kHardwareIdKey, m_hardwareDevice.hardwareId);
        m_settings->sync();
    }
    buildDevice();
    m_hardwareManager->addHardwareDevice(m_hardwareDevice);
    createOutputs();
    connectOutputs();
}

void QVirtualOutputsManager::save()
{
    disconnectOutputs();
    deleteOutputs();
    if (m_proxy)
        m_hardwareManager->delHardwareDevice(m_hardwareDevice.hardwareId);
}

void QVirtualOutputsManager::buildDevice()
{
    IfDeviceInfo* deviceInfo = nullptr;
    // clang-format off
    if (!Q_VERIFY(m_app->devices()->createDetachedDevice(m_hardwareDevice.hardwareId, &deviceInfo)) || !deviceInfo)
        return;
    // clang-format on
    const QIfPtr<IfDeviceInfo> held = QIfPtr<IfDeviceInfo>::adopt(deviceInfo);
    deviceInfo->setName(tr("Virtual outputs"));
    for (int n = 0; n < m_outputCount; ++n) {
        deviceInfo->setMaskBit(QStringLiteral("output"), n, true, 3, -1);
        deviceInfo->setItemName(QStringLiteral("output"), n, tr("Output switch %1").arg(n + 1));
    }
    m_hardwareDevice.schema = deviceInfo->schema();
}

void QVirtualOutputsManager::createOutputs()
{
    IfTaskScheduler* mainThread = m_app->mainThread();
    for (int n = 0; n < m_outputCount; ++n) {
        auto helper = std::make_unique<QHardwareOutputChannelHelper>(
            m_hardwareDevice.hardwareId, n, m_app, mainThread, m_hardwareManager);
        // A switch has no contact to invert.
        helper->setNormalStateAvailable(false);
        m_outputs.push_back(std::move(helper));
    }
}

void QVirtualOutputsManager::connectOutputs()
{
    for (const auto& helper : m_outputs) {
        if (!helper->proxy()->isRegistered<IfSetOutput>()) {
            // clang-format off
            Q_VERIFY(helper->proxy()->registerHandlerForChannel(this, &QVirtualOutputsManager::setOutput));
            // clang-format on
        }
        helper->start();
    }
}

void QVirtualOutputsManager::disconnectOutputs()
{
    for (const auto& helper : m_outputs)
        helper->stop();
}

void QVirtualOutputsManager::deleteOutputs() { m_outputs.clear(); }

void QVirtualOutputsManager::connectHardware(int, IfHardwareConnect* cmd)
{
    if (cmd->req().hardwareId != m_hardwareDevice.hardwareId) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    connectOutputs();
    cmd->setResult(true);
}

void QVirtualOutputsManager::disconnectHardware(int, IfHardwareDisconnect* cmd)
{
    if (cmd->req().hardwareId != m_hardwareDevice.hardwareId) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    disconnectOutputs();
    cmd->setResult(true);
}

void QVirtualOutputsManager::getOutputCount(int, IfHardwareGetVirtualOutputCount* cmd)
{
    cmd->res().count = m_outputCount;
    cmd->setResult(true);
}

void QVirtualOutputsManager::setOutputCount(int, IfHardwareSetVirtualOutputCount* cmd)
{
    const qint32 count = cmd->req().count;
    if (count < 0 || count > MaxOutputCount) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    // Before the first load there is nowhere to keep the count, and no device to change.
    if (!m_settings) {
        cmd->setResult(false);
        return;
    }
    if (count == m_outputCount) {
        cmd->setResult(true);
        return;
    }
    // Stored before the outputs change: a count the file cannot take would be gone at the next
    // start, with the scheduler's actions on the outputs it made.
    if (!QSettingsWrites::storeValues(m_settings.get(), { { kOutputCount, count } })) {
        cmd->setError(
            IfCmdBase::Failed, QSettingsWrites::refusal(QStringLiteral("The virtual outputs"), m_settings.get()));
        return;
    }
    m_outputCount = count;
    disconnectOutputs();
    deleteOutputs();
    createOutputs();
    connectOutputs();
    buildDevice();
    m_hardwareManager->setHardwareDevice(m_hardwareDevice);
    cmd->setResult(true);
}

void QVirtualOutputsManager::setOutput(int index, IfSetOutput* cmd)
{
    QHardwareOutputChannelHelper* helper = output(index);
    if (!Q_ASSERTL(helper)) {
        cmd->setResult(false);
        return;
    }
    helper->setOutputState(cmd->req().on);
    cmd->setResult(true);
}
