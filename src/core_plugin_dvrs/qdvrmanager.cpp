#include "qdvrmanager.h"

#include "dvrmanager/qdvrmanagermessages.h"
#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifpluginmanager.h"
#include "qdvrstoragedatabase.h"
#include "qdvrstoragesettings.h"
#include "servermanagerclient/qservermanagerclientmessages.h"

QDvrManager::QDvrManager(const QString& deviceId, bool settingsStorage)
    : m_deviceId(deviceId)
    , m_settingsStorage(settingsStorage)
{
}

QDvrManager::~QDvrManager()
{
    if (m_device)
        m_device->release();
}

bool QDvrManager::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfPlugin, IfUnknownInterface>(this, iid, out);
}

bool QDvrManager::init(IfApp* app, const QString&)
{
    IfApp* found = nullptr;
    if (!app || !app->queryInterface(IfApp::IID, reinterpret_cast<void**>(&found)) || !found)
        return false;
    m_app = found;
    if (m_app->ioManager()) {
        registerDvrManagerMessages(m_app->ioManager());
        registerServerManagerClientMessages(m_app->ioManager());
    }
    IfDeviceManager* devices = m_app->devices();
    IfDeviceInfo* device = nullptr;
    if (!m_device && devices && devices->device(m_deviceId, &device) && device)
        m_device = device;
    if (m_device) {
        m_device->addConfigItem(QString(), QStringLiteral("object.dvrs"), QString(), QString(), QString());
        m_device->setRight(QStringLiteral("DvrConfirmAlarm"), tr("Confirm Alarm"));
    }
    if (m_settingsStorage) {
        m_storage.reset(new QDvrStorageSettings(m_app, m_deviceId));
        return true;
    }
    // The database choice: the host plugin "Database" holds and drives the storage from now on.
    // Without one the list has no storage and commands to "object.dvrs" find no handler.
    IfPluginManager* plugins = m_app->plugins();
    IfDatabase* host = nullptr;
    if (plugins && plugins->object(QStringLiteral("Database"), &host) && host) {
        const QIfPtr<IfDatabasePlugin> storage(new QDvrStorageDatabase(m_app, m_deviceId));
        host->add(storage.get());
    }
    return true;
}

void QDvrManager::exit() { m_storage.reset(); }
