#include "qarchivepluginbase.h"

#include "ifapp.h"
#include "interfaces/ifarchivestorage.h"
#include "interfaces/ifdeviceinfo.h"
#include "qkolsarchivestoragefactory.h"
#include "tasks/qcoretaskscheduler.h"

QArchivePluginBase::QArchivePluginBase(
    const QString& device, const QString& libraryFolder, const QString& threadName)
    : m_device(device)
    , m_libraryFolder(libraryFolder)
    , m_threadName(threadName)
{
}

QArchivePluginBase::~QArchivePluginBase()
{
    // A plugin manager that never called exit: nothing may outlive the plugin.
    exit();
    if (m_deviceInfo)
        m_deviceInfo->release();
}

bool QArchivePluginBase::queryInterface(const QGuid& iid, void** out)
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

bool QArchivePluginBase::loadFactory()
{
    m_factory = std::make_unique<QKolsArchiveStorageFactory>(
        m_app->frameAllocator(), m_app->log(), m_libraryFolder);
    if (m_factory->load())
        return true;
    m_factory.reset();
    return false;
}

void QArchivePluginBase::load()
{
    if (!m_factory || m_thread)
        return;
    m_thread = std::make_unique<QCoreTaskScheduler>(this);
    m_thread->setObjectName(m_threadName);
    m_thread->start(QThread::InheritPriority);
}

void QArchivePluginBase::stopped() { delete m_controller.exchange(nullptr); }

void QArchivePluginBase::stopThread()
{
    if (!m_thread)
        return;
    // A disk that holds the closing longer than the wait leaves the thread with what it closes.
    if (!m_thread->stop(StopWaitMsec)) {
        (void)m_thread.release();
        m_threadLeft = true;
        return;
    }
    m_thread.reset();
}

void QArchivePluginBase::save() { stopThread(); }

void QArchivePluginBase::exit()
{
    stopThread();
    if (m_threadLeft)
        return;
    delete m_controller.exchange(nullptr);
    m_factory.reset();
}
