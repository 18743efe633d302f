#include "qrtspdevicemanager.h"
#include "texts/qstringhelpers.h"

#include "app/qsettingswrites.h"
#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifsettings.h"
#include "interfaces/ifsettingsmanager.h"
#include "qassert.h"
#include "callbacks/qobjectproxyobserver.h"
#include "qrtspcamera.h"

#include <QtCore/QCoreApplication>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("QRtspDeviceManager", text); }

const QString kTypeId = QStringLiteral("rtspcamera");
const QString kGroup = QStringLiteral("rtspHardwareManager");

} // namespace

QRtspDeviceManager::QRtspDeviceManager(IfApp* app, IfHardwareManager* hardwareManager)
    : m_app(app)
    , m_hardwareManager(hardwareManager)
{
}

QRtspDeviceManager::~QRtspDeviceManager()
{
    deleteCameras();
    m_settings.reset();
    m_proxy.reset();
}

const char* QRtspDeviceManager::name() const { return "RtspDeviceManager"; }

bool QRtspDeviceManager::isCameraId(const QString& hardwareId)
{
    const QString prefix = kTypeId + QLatin1Char('.');
    if (!hardwareId.startsWith(prefix) || hardwareId.size() == prefix.size()
        || hardwareId.size() > prefix.size() + 9)
        return false;
    for (int i = prefix.size(); i < hardwareId.size(); ++i)
        if (hardwareId[i] < QLatin1Char('0') || hardwareId[i] > QLatin1Char('9'))
            return false;
    return true;
}

QRtspCamera* QRtspDeviceManager::camera(const QString& hardwareId) const
{
    return m_cameras.value(hardwareId);
}

void QRtspDeviceManager::init(IfTaskScheduler* scheduler, IfNetworkSocketFactory*, IfNetworkServerFactory*)
{
    m_queue = scheduler;
    m_hardwareType.id = kTypeId;
    m_hardwareType.itemName = tr("Any camera with RTSP support (advanced)");
    m_hardwareType.categoryId = QStringLiteral("NetworkCamera");
    m_hardwareType.addView = QStringLiteral("RtspCameraConfigView");
    m_hardwareType.configView = QString();
    m_hardwareType.interfaces = { IfRtspAddCamera::IID };
    m_hardwareType.object = QStringLiteral("object.rtsp.camera");
    if (!m_hardwareManager || !m_hardwareManager->addHardwareType(m_hardwareType))
        return;
    IfDeviceInfo* device = m_hardwareManager->device();
    m_proxy.reset(new QObjectProxyObserver(m_queue, device ? device->id() : QString(), 0));
    // The spelling of these calls is the text of their warnings.
    // clang-format off
    Q_VERIFY(m_proxy->connectEx(m_app->objects(), m_hardwareType.object));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QRtspDeviceManager::addCamera));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QRtspDeviceManager::removeCamera));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QRtspDeviceManager::connectHardware));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QRtspDeviceManager::disconnectHardware));
    // clang-format on
}

void QRtspDeviceManager::connect()
{
    m_settings.reset();
    IfSettingsManagerEx* settings = m_app->settings();
    IfSettings* group = nullptr;
    if (!settings || !settings->localGroupForConnection(kGroup, &group) || !group)
        return;
    m_settings = QIfPtr<IfSettings>::adopt(group);
    restrictRtspSettingsFile(m_app);
    for (const QString& id : m_settings->subgroups()) {
        // Deeper sections (a dot inside the name) belong to a camera's own subgroup.
        if (!isCameraId(id)) {
            if (!id.contains(QLatin1Char('.')) || !isCameraId(id.section(QLatin1Char('.'), 0, 1)))
                if (m_app->log())
                    m_app->log()->warning(
                        QStringLiteral("Skipped the settings subgroup \"%1\": not an RTSP camera id").arg(id),
                        QStringLiteral("RtspDeviceManager"), QString());
            continue;
        }
        if (m_cameras.contains(id))
            continue;
        auto* camera = new QRtspCamera(id, m_app, m_queue, m_hardwareManager, m_settings.get());
        m_cameras.insert(id, camera);
        camera->loadSettings();
        camera->connectChannels();
    }
}

void QRtspDeviceManager::disconnect()
{
    for (QRtspCamera* camera : qAsConst(m_cameras))
        camera->disconnectChannels();
    deleteCameras();
    m_settings.reset();
}

void QRtspDeviceManager::exit() { m_proxy.reset(); }

void QRtspDeviceManager::deleteCameras()
{
    const QMap<QString, QRtspCamera*> cameras = m_cameras;
    m_cameras.clear();
    qDeleteAll(cameras);
}

void QRtspDeviceManager::addCamera(int, IfRtspAddCamera* cmd)
{
    const QRtspCameraConfig& config = cmd->req().config;
    // The address first: an empty one is refused with its reason like every other refused address.
    if (!rtspAddressAccepted(m_app, config.address, QStringLiteral("RtspDeviceManager"), cmd))
        return;
    if (config.stream1.uri.isEmpty()) {
        cmd->setError(IfCmdBase::InvalidArgument, QStringLiteral("The first stream needs a path."));
        return;
    }
    const QString ports = QRtspCamera::portsRefusal(config);
    if (!ports.isEmpty()) {
        cmd->setError(IfCmdBase::InvalidArgument, ports + QLatin1Char('.'));
        return;
    }
    // Without the settings group the camera could not be kept: nothing is created.
    if (!m_settings) {
        cmd->setError(IfCmdBase::Failed, QStringLiteral("The camera settings cannot be stored."));
        return;
    }
    const QString id = m_hardwareManager->newHardwareId(kTypeId);
    auto* camera = new QRtspCamera(id, m_app, m_queue, m_hardwareManager, m_settings.get());
    m_cameras.insert(id, camera);
    camera->setConfig(config);
    // A camera its file cannot keep (a full disk) would be gone at the next start, and channels or
    // a number the hardware manager's file cannot keep would go to another device then: it is
    // undone, as a removal does, its channels dropped (its number stays used), and the add refused
    // with the reason.
    const auto refuse = [&](const QString& refusal) {
        delete m_cameras.take(id);
        m_settings->removeSubgroup(id);
        m_settings->sync();
        m_hardwareManager->dropAdded(id);
        cmd->setError(IfCmdBase::Failed, refusal);
    };
    if (!m_settings->sync()) {
        refuse(QSettingsWrites::refusal(QStringLiteral("The camera"), m_settings.get()));
        return;
    }
    camera->connectChannels();
    QString refusal;
    if (!m_hardwareManager->storeAdded(&refusal)) {
        refuse(refusal);
        return;
    }
    cmd->res().hardwareId = id;
    cmd->setResult(true);
}

void QRtspDeviceManager::removeCamera(int, IfHardwareRemove* cmd)
{
    const QString id = cmd->req().hardwareId;
    if (!m_cameras.contains(id)) {
        cmd->setError(
            IfCmdBase::InvalidArgument, QStringLiteral("No RTSP camera %1.").arg(QStringHelpers::shownText(id)));
        return;
    }
    // Only this camera's section goes: the others stay in the file at every moment. It goes
    // first: a camera its file still holds would be back at the next start.
    if (m_settings && !QSettingsWrites::removeSubgroup(m_settings.get(), id)) {
        cmd->setError(
            IfCmdBase::Failed, QSettingsWrites::refusal(QStringLiteral("The camera"), m_settings.get()));
        return;
    }
    delete m_cameras.take(id);
    cmd->setResult(true);
}

void QRtspDeviceManager::connectHardware(int, IfHardwareConnect* cmd)
{
    if (QRtspCamera* camera = m_cameras.value(cmd->req().hardwareId))
        camera->connectChannels();
    cmd->setResult(true);
}

void QRtspDeviceManager::disconnectHardware(int, IfHardwareDisconnect* cmd)
{
    if (QRtspCamera* camera = m_cameras.value(cmd->req().hardwareId))
        camera->disconnectChannels();
    cmd->setResult(true);
}
