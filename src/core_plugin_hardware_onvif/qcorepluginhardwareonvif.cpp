#include "qcorepluginhardwareonvif.h"

#include "ifapp.h"
#include "ifhardwaremanager.h"
#include "ifnetworkplugin.h"
#include "interfaces/ifpluginmanager.h"
#include "onvif/qonvifmessages.h"
#include "qassert.h"
#include "qonvifdevicemanager.h"
#include "qonvifedgerecordingmanager.h"

QCorePluginHardwareOnvif::QCorePluginHardwareOnvif(const QString& deviceName)
    : m_deviceName(deviceName)
{
}

QCorePluginHardwareOnvif::~QCorePluginHardwareOnvif() { exit(); }

bool QCorePluginHardwareOnvif::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfPlugin, IfUnknownInterface>(this, iid, out);
}

void QCorePluginHardwareOnvif::destroy() { delete this; }

QString QCorePluginHardwareOnvif::name() const { return QStringLiteral("HardwareOnvif"); }

bool QCorePluginHardwareOnvif::init(IfApp* app, const QString&)
{
    IfApp* found = nullptr;
    if (!app || !app->queryInterface(IfApp::IID, reinterpret_cast<void**>(&found)) || !found)
        return false;
    m_app = found;
    registerOnvifMessages(m_app->ioManager());
    IfNetworkManager* networkManager = nullptr;
    IfHardwareManager* hardwareManager = nullptr;
    IfPluginManager* plugins = m_app->plugins();
    // The spelling of these calls is the text of their warnings.
    // clang-format off
    const bool haveNetwork = plugins && Q_VERIFY(m_app->plugins()->object("NetworkHttp", IfNetworkManager::IID, reinterpret_cast<void**>(&networkManager))) && networkManager;
    if (!haveNetwork)
        return false;
    m_networkManager = networkManager;
    const bool haveHardware = plugins && Q_VERIFY(m_app->plugins()->object("HardwareManager", IfHardwareManager::IID, reinterpret_cast<void**>(&hardwareManager))) && hardwareManager;
    // clang-format on
    if (haveHardware) {
        m_deviceManager.reset(new QOnvifDeviceManager(m_app, hardwareManager));
        m_networkManager->addPlugin(m_deviceManager.get());
    }
    // The workstation keeps no copy of edge recordings: no archive, so no archive thread.
    m_edgeRecordingManager.reset(new QOnvifEdgeRecordingManager(m_app, m_deviceName, nullptr));
    m_networkManager->addPlugin(m_edgeRecordingManager.get());
    return true;
}

void QCorePluginHardwareOnvif::start() { }

void QCorePluginHardwareOnvif::load() { }

void QCorePluginHardwareOnvif::save() { }

void QCorePluginHardwareOnvif::stop() { }

void QCorePluginHardwareOnvif::exit()
{
    // "NetworkHttp" has called the registry's exit when its thread stopped; it must not keep a
    // pointer to a deleted plugin.
    if (m_deviceManager && m_networkManager)
        m_networkManager->removePlugin(m_deviceManager.get());
    if (m_edgeRecordingManager && m_networkManager)
        m_networkManager->removePlugin(m_edgeRecordingManager.get());
    m_deviceManager.reset();
    m_edgeRecordingManager.reset();
    m_networkManager = nullptr;
}
