#include "qpluginarchivefile.h"

#include "archive/qarchivemessages.h"
#include "devices/qconfigiteminfo.h"
#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "qarchivestoragecontrollerfile.h"
#include "qassert.h"
#include "qkolsarchivestoragefactory.h"
#include "tasks/qcoretaskscheduler.h"

namespace {

// The player's archive is the second archive player, as the workstation's local archive.
constexpr int FilePlayer = 1;

} // namespace

QPluginArchiveFile::QPluginArchiveFile(const QString& device, const QString& libraryFolder)
    : QArchivePluginBase(device, libraryFolder, QStringLiteral("archiveFileThread"))
{
    Q_ASSERTL(!device.isEmpty());
}

bool QPluginArchiveFile::init(IfApp* app, const QString&)
{
    if (m_device.isEmpty())
        return false;
    IfApp* found = nullptr;
    if (!app || !app->queryInterface(IfApp::IID, reinterpret_cast<void**>(&found)) || !found)
        return false;
    m_app = found;
    if (m_app->ioManager())
        registerArchiveMessages(m_app->ioManager());
    IfDeviceManager* devices = m_app->devices();
    if (!m_deviceInfo && (!devices || !devices->device(m_device, &m_deviceInfo) || !m_deviceInfo)) {
        m_deviceInfo = nullptr;
        return false;
    }
    m_deviceInfo->addConfigItem(QString(), QStringLiteral("object.archive.file.status"), QString(), QString(), QString());
    return loadFactory();
}

void QPluginArchiveFile::started()
{
    if (!Q_ASSERTL(m_factory))
        return;
    setController(new QArchiveStorageControllerFile(m_app, m_thread.get(), m_factory.get(), m_device,
        QConfigItemInfo::fileArchiveStorage(m_device), QConfigItemInfo::fileArchiveStatus(m_device), FilePlayer));
}

QArchiveStorageControllerFile* QPluginArchiveFile::controller() const
{
    return static_cast<QArchiveStorageControllerFile*>(controllerObject());
}

IfArchiveStorage* QPluginArchiveFile::storage()
{
    QArchiveStorageControllerFile* current = controller();
    if (!Q_ASSERTL(current))
        return nullptr;
    return current->storage();
}
