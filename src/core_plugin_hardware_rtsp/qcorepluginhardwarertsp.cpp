#include "qcorepluginhardwarertsp.h"

#include "ifapp.h"
#include "ifhardwaremanager.h"
#include "ifnetworkplugin.h"
#include "interfaces/ifpluginmanager.h"
#include "qassert.h"
#include "qrtspdevicemanager.h"
#include "rtspcamera/qrtspcameramessages.h"

QCorePluginHardwareRtsp::QCorePluginHardwareRtsp() = default;

QCorePluginHardwareRtsp::~QCorePluginHardwareRtsp() { exit(); }

bool QCorePluginHardwareRtsp::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfPlugin, IfUnknownInterface>(this, iid, out);
}

void QCorePluginHardwareRtsp::destroy() { delete this; }

QString QCorePluginHardwareRtsp::name() const { return QStringLiteral("HardwareRtsp"); }

bool QCorePluginHardwareRtsp::init(IfApp* app, const QString&)
{
    IfApp* found = nullptr;
    if (!app || !app->queryInterface(IfApp::IID, reinterpret_cast<void**>(&found)) || !found)
        return false;
    m_app = found;
    registerRtspCameraMessages(m_app->ioManager());
    IfNetworkManager* networkManager = nullptr;
    IfHardwareManager* hardwareManager = nullptr;
    IfPluginManager* plugins = m_app->plugins();
    // The spelling of these calls is the text of their warnings.
    // clang-format off
    const bool haveNetwork = plugins && Q_VERIFY(m_app->plugins()->object("NetworkHttp", IfNetworkManager::IID, reinterpret_cast<void**>(&networkManager))) && networkManager;
    const bool haveHardware = plugins && Q_VERIFY(m_app->plugins()->object("HardwareManager", IfHardwareManager::IID, reinterpret_cast<void**>(&hardwareManager))) && hardwareManager;
    // clang-format on
    if (!haveNetwork || !haveHardware)
        return false;
    m_networkManager = networkManager;
    m_manager.reset(new QRtspDeviceManager(m_app, hardwareManager));
    m_networkManager->addPlugin(m_manager.get());
    return true;
}

void QCorePluginHardwareRtsp::start() { }

void QCorePluginHardwareRtsp::load() { }

void QCorePluginHardwareRtsp::save() { }

void QCorePluginHardwareRtsp::stop() { }

void QCorePluginHardwareRtsp::exit()
{
    // "NetworkHttp" has called the manager's exit when its thread stopped; it must not keep a
    // pointer to a deleted plugin.
    if (m_manager && m_networkManager)
        m_networkManager->removePlugin(m_manager.get());
    m_manager.reset();
    m_networkManager = nullptr;
}
