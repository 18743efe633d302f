#include "qpluginarchive.h"

#include "archive/qarchivemessages.h"
#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "qarchivescheduler.h"
#include "qarchivestoragecontroller.h"
#include "qassert.h"
#include "interfaces/ifcmdline.h"
#include "qkolsarchivestoragefactory.h"
#include "qkolsutils.h"
#include "tasks/qcoretaskscheduler.h"

#include <QtCore/QObject>
#include <QtCore/QTextCodec>

namespace {

const QString kStorageObject = QStringLiteral("object.archive.local.storage");
const QString kStatusObject = QStringLiteral("object.archive.local.status");
// The local archive is the second archive player.
constexpr int LocalPlayer = 1;

// The library's 8-bit texts in the codec the recorders use (the option "kols.textCodec"), so that
// a name or a text frame reads the same in both archives; Latin-1 for a name Qt does not know, as
// the recorders take it.
void setTextCodecFromOptions(IfCmdLine* options)
{
    const QString name = options
        ? options->value(QStringLiteral("kols.textCodec"), QStringLiteral("Windows-1250")).toString()
        : QStringLiteral("Windows-1250");
    QTextCodec* codec = QTextCodec::codecForName(name.toLatin1());
    setArchiveTextCodec(codec ? codec : QTextCodec::codecForName("ISO-8859-1"));
}

} // namespace

QPluginArchive::QPluginArchive(const QString& device, const QString& libraryFolder)
    : QArchivePluginBase(device, libraryFolder, QStringLiteral("coreArchiveThread"))
{
}

bool QPluginArchive::init(IfApp* app, const QString&)
{
    if (!Q_ASSERTL(!m_device.isEmpty()) || !app)
        return false;
    m_app = app;
    setTextCodecFromOptions(m_app->cmdLine());
    registerArchiveMessages(m_app->ioManager());
    IfDeviceManager* devices = m_app->devices();
    if (!devices || !devices->device(m_device, &m_deviceInfo) || !m_deviceInfo) {
        m_deviceInfo = nullptr;
        return false;
    }
    m_deviceInfo->addConfigItem(QStringLiteral("ArchiveStorageView"), kStorageObject,
        QObject::tr("Local archive"), QStringLiteral("hdd"), QString());
    m_deviceInfo->addConfigItem(QString(), kStatusObject, QString(), QString(), QString());
    registerArchiveRecordAction(m_app);
    if (loadFactory())
        return true;
    if (IfAppLog* log = m_app->log())
        log->systemError(QStringLiteral("Video database"),
            QObject::tr("Can't open database. Program installation corrupted !"));
    return false;
}

void QPluginArchive::started()
{
    if (!Q_ASSERTL(m_factory))
        return;
    auto* controller = new QArchiveStorageController(m_app, m_thread.get(), m_factory.get(), m_device,
        kStorageObject + QStringLiteral("..") + m_device, kStatusObject + QStringLiteral("..") + m_device,
        LocalPlayer);
    setController(controller);
    controller->start();
}

QArchiveStorageController* QPluginArchive::controller() const
{
    return static_cast<QArchiveStorageController*>(controllerObject());
}

IfArchiveStorage* QPluginArchive::storage()
{
    QArchiveStorageController* current = controller();
    return current ? current->storage() : nullptr;
}
