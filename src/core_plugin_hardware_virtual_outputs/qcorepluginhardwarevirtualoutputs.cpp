#include "qcorepluginhardwarevirtualoutputs.h"

#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "ifhardwaremanager.h"
#include "interfaces/ifpluginmanager.h"
#include "qassert.h"
#include "qvirtualoutputsmanager.h"

#include <QtCore/QCoreApplication>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("QCorePluginHardwareVirtualOutputs", text); }

} // namespace

QCorePluginHardwareVirtualOutputs::QCorePluginHardwareVirtualOutputs(const QString& deviceId)
    : m_deviceId(deviceId)
{
}

QCorePluginHardwareVirtualOutputs::~QCorePluginHardwareVirtualOutputs() = default;

bool QCorePluginHardwareVirtualOutputs::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfPlugin, IfUnknownInterface>(this, iid, out);
}

void QCorePluginHardwareVirtualOutputs::destroy() { delete this; }

QString QCorePluginHardwareVirtualOutputs::name() const { return QStringLiteral("VirtualOutputs"); }

bool QCorePluginHardwareVirtualOutputs::init(IfApp* app, const QString&)
{
    IfApp* found = nullptr;
    if (!app || !app->queryInterface(IfApp::IID, reinterpret_cast<void**>(&found)) || !found)
        return false;
    m_app = found;
    return true;
}

void QCorePluginHardwareVirtualOutputs::start()
{
    if (!m_app || m_manager)
        return;
    IfHardwareManager* hardwareManager = nullptr;
    // clang-format off
    if (!m_app->plugins() || !Q_VERIFY(m_app->plugins()->object("HardwareManager", IfHardwareManager::IID, reinterpret_cast<void**>(&hardwareManager))) || !hardwareManager)
        return;
    // clang-format on
    IfDeviceInfo* device = nullptr;
    if (m_app->devices() && m_app->devices()->device(m_deviceId, &device) && device) {
        device->addConfigItem(QStringLiteral("VirualOutputsConfigView"), QStringLiteral("object.hardware"),
            tr("Virtual outputs"), QStringLiteral("output"), QString());
        device->release();
    }
    m_manager.reset(new QVirtualOutputsManager(m_app, hardwareManager));
}

void QCorePluginHardwareVirtualOutputs::load()
{
    if (m_manager)
        m_manager->load();
}

void QCorePluginHardwareVirtualOutputs::save()
{
    if (m_manager)
        m_manager->save();
}

void QCorePluginHardwareVirtualOutputs::stop() { m_manager.reset(); }

void QCorePluginHardwareVirtualOutputs::exit() { }
