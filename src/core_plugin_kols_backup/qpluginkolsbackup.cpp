#include "qpluginkolsbackup.h"

#include "ifapp.h"
#include "ifnetworkplugin.h"
#include "kolsbackup/qkolsbackupmessages.h"
#include "qkolsbackupmanager.h"
#include "qkolsbackupscheduleraction.h"

QPluginKolsBackup::QPluginKolsBackup(const QString& device)
    : m_device(device)
{
}

QPluginKolsBackup::~QPluginKolsBackup() { exit(); }

bool QPluginKolsBackup::queryInterface(const QGuid& iid, void** out)
{
    if (!out)
        return false;
    if (iid == IfUnknownInterface::IID || iid == IfPlugin::IID || iid == IfUnknownDeleteable::IID) {
        *out = static_cast<IfPlugin*>(this);
        return true;
    }
    if (iid == IfKolsBackup::IID) {
        *out = static_cast<IfKolsBackup*>(this);
        return true;
    }
    *out = nullptr;
    return false;
}

bool QPluginKolsBackup::init(IfApp* app, const QString&)
{
    if (!app || m_manager)
        return false;
    m_app = app;
    registerKolsBackupMessages(m_app->ioManager());
    m_manager = std::make_unique<QKolsBackupManager>(m_app, m_device, &m_master);
    registerKolsBackupAction(m_app);
    if (IfNetworkManager* network = m_app->network())
        network->addPlugin(m_manager.get());
    return true;
}

void QPluginKolsBackup::exit()
{
    if (!m_manager)
        return;
    // The network manager has exited its plugins by now; it must not keep a pointer to this one.
    if (IfNetworkManager* network = m_app ? m_app->network() : nullptr)
        network->removePlugin(m_manager.get());
    m_manager.reset();
}
