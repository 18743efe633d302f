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
    : m_device(device)
    , m_libraryFolder(libraryFolder)
{
    Q_ASSERTL(!device.isEmpty());
}

QPluginArchiveFile::~QPluginArchiveFile()
{
    // A plugin manager that never called exit: nothing may outlive the plugin.
    exit();
    if (m_deviceInfo)
        m_deviceInfo->release();
}

bool QPluginArchiveFile::queryInterface(const QGuid& iid, void** out)
{
    if (!out)
        return false;
    if (iid == IfUnknownInterface::IID || iid == IfPlugin::IID || iid == IfUnknownDeleteable::IID) {
        *out = static_cast<IfPlugin*>(this);
        return true;
    }
    if (iid == IfArchivePlugin::IID) {
        *out = static_cast<IfArchivePlugin*>(this);
        return true;
    }
    *out = nullptr;
    return false;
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
    m_factory = std::make_unique<QKolsArchiveStorageFactory>(m_app->frameAllocator(), m_app->log(), m_libraryFolder);
    if (m_factory->load())
        return true;
    m_factory.reset();
    return false;
}

void QPluginArchiveFile::load()
{
    if (!m_factory || m_thread)
        return;
    m_thread = std::make_unique<QCoreTaskScheduler>(this);
    m_thread->setObjectName(QStringLiteral("archiveFileThread"));
    m_thread->start(QThread::InheritPriority);
}

void QPluginArchiveFile::started()
{
    if (!Q_ASSERTL(m_factory))
        return;
    m_storageFile = new QArchiveStorageControllerFile(m_app, m_thread.get(), m_factory.get(), m_device,
        QConfigItemInfo::fileArchiveStorage(m_device), QConfigItemInfo::fileArchiveStatus(m_device), FilePlayer);
}

void QPluginArchiveFile::stopped() { delete m_storageFile.exchange(nullptr); }

void QPluginArchiveFile::stopThread()
{
    if (!m_thread)
        return;
    m_thread->stop();
    m_thread.reset();
}

void QPluginArchiveFile::save() { stopThread(); }

void QPluginArchiveFile::exit()
{
    // The thread first, so the controller is never deleted while its thread may use it.
    stopThread();
    delete m_storageFile.exchange(nullptr);
    m_factory.reset();
}

IfArchiveStorage* QPluginArchiveFile::storage()
{
    QArchiveStorageControllerFile* controller = m_storageFile.load();
    if (!Q_ASSERTL(controller))
        return nullptr;
    return controller->storage();
}
