#include "qonvifdevicemanager.h"

#include "app/qsettingswrites.h"
#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifconnectionmanager.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifsettings.h"
#include "interfaces/ifsettingsmanager.h"
#include "qassert.h"
#include "callbacks/qobjectproxyobserver.h"
#include "qonvifcamera.h"
#include "qonvifnetworkdiscovery.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QVariantHash>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("QOnvifDeviceManager", text); }

const QString kTypeId = QStringLiteral("onvifcamera");
const QString kGroup = QStringLiteral("OnvifDeviceManager");
const QString kDiscoveryTrace = QStringLiteral("networkDiscovery");
const QString kDebugTraceKey = QStringLiteral("debugTrace");

} // namespace

QOnvifDeviceManager::QOnvifDeviceManager(IfApp* app, IfHardwareManager* hardwareManager)
    : m_app(app)
    , m_hardwareManager(hardwareManager)
{
}

QOnvifDeviceManager::~QOnvifDeviceManager()
{
    const QMap<QString, QOnvifCamera*> cameras = m_cameras;
    m_cameras.clear();
    qDeleteAll(cameras);
    m_settings.reset();
    m_proxy.reset();
    delete m_networkDiscovery;
}

void QOnvifDeviceManager::restrictSettingsFile(IfApp* app, const QString& group)
{
    IfSettingsManagerEx* manager = app ? app->settings() : nullptr;
    IfConnectionManager* connections = app ? app->connectionManager() : nullptr;
    if (!manager || !connections || connections->id().isEmpty() || manager->corePath().isEmpty())
        return;
    const QString path
        = manager->corePath() + QLatin1String("/local/") + connections->id() + QLatin1Char('/') + group + ".ini";
    if (!QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

const char* QOnvifDeviceManager::name() const { return "OnvifDeviceManager"; }

bool QOnvifDeviceManager::isCameraId(const QString& hardwareId)
{
    const QString prefix = kTypeId + QLatin1Char('.');
    if (!hardwareId.startsWith(prefix) || hardwareId.size() == prefix.size() || hardwareId.size() > prefix.size() + 9)
        return false;
    for (int i = prefix.size(); i < hardwareId.size(); ++i) {
        if (hardwareId[i] < QLatin1Char('0') || hardwareId[i] > QLatin1Char('9'))
            return false;
    }
    return true;
}

void QOnvifDeviceManager::warning(const QString& text) const
{
    if (m_app && m_app->log())
        m_app->log()->warning(text, QStringLiteral("OnvifDeviceManager"), QString());
}

void QOnvifDeviceManager::init(IfTaskScheduler* scheduler, IfNetworkSocketFactory*, IfNetworkServerFactory*)
{
    m_scheduler = scheduler;
    m_hardwareType.id = kTypeId;
    m_hardwareType.itemName = tr("ONVIF compliant camera (recommended)");
    m_hardwareType.categoryId = QStringLiteral("NetworkCamera");
    m_hardwareType.addView = QStringLiteral("OnvifCamerasAddView");
    m_hardwareType.configView = QStringLiteral("OnvifDeviceConfigView");
    m_hardwareType.interfaces = { IfOnvifAddCameras::IID, IfOnvifGetCameraData::IID,
        IfOnvifChangeDeviceConfiguration::IID, IfOnvifReloadDeviceConfiguration::IID, IfOnvifGetDebugTrace::IID,
        IfOnvifSetDebugTrace::IID };
    m_hardwareType.object = QStringLiteral("object.onvif.cameras");
    if (!m_hardwareManager)
        return;
    // The hardware manager looks the type's object up once, when the type is added: the object must
    // be bound by then, or the commands it passes on would find no object.
    IfDeviceInfo* device = m_hardwareManager->device();
    m_proxy.reset(new QObjectProxyObserver(m_scheduler, device ? device->id() : QString(), 0));
    // The spelling of these calls is the text of their warnings.
    // clang-format off
    Q_VERIFY(m_proxy->connectEx(m_app->objects(), m_hardwareType.object));
    // clang-format on
    if (!m_hardwareManager->addHardwareType(m_hardwareType)) {
        m_proxy.reset();
        return;
    }
    // clang-format off
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QOnvifDeviceManager::discoveryStart));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QOnvifDeviceManager::discoveryCancel));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QOnvifDeviceManager::discoveryData));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QOnvifDeviceManager::addCameras));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QOnvifDeviceManager::removeCamera));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QOnvifDeviceManager::connectHardware));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QOnvifDeviceManager::disconnectHardware));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QOnvifDeviceManager::getCameraData));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QOnvifDeviceManager::changeConfiguration));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QOnvifDeviceManager::reloadConfiguration));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QOnvifDeviceManager::setDebugTrace));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QOnvifDeviceManager::getDebugTrace));
    // clang-format on
    m_networkDiscovery = new QOnvifNetworkDiscovery(m_app->log(), m_scheduler);
}

QOnvifCamera* QOnvifDeviceManager::createCamera(const QString& hardwareId)
{
    return new QOnvifCamera(hardwareId, m_app, m_hardwareManager, m_settings.get(), m_scheduler);
}

void QOnvifDeviceManager::connect()
{
    m_settings.reset();
    IfSettingsManagerEx* settings = m_app->settings();
    IfSettings* group = nullptr;
    if (!settings || !settings->localGroupForConnection(kGroup, &group) || !group)
        return;
    m_settings = QIfPtr<IfSettings>::adopt(group);
    restrictSettingsFile(m_app, kGroup);
    loadSettings();
    for (const QString& id : m_settings->subgroups()) {
        // A hand-edited subgroup must not register a device of another plugin.
        if (!isCameraId(id)) {
            warning(QStringLiteral("Skipped the settings subgroup \"%1\": not an ONVIF camera id").arg(id));
            continue;
        }
        if (m_cameras.contains(id))
            continue;
        QOnvifCamera* camera = createCamera(id);
        camera->loadSettings();
        camera->connectDevice();
        camera->setDebugTrace(m_debugTrace.value(id, false));
        m_cameras.insert(id, camera);
        m_addresses.insert(camera->cameraData().address, id);
    }
}

void QOnvifDeviceManager::loadSettings()
{
    m_debugTrace = decodeDebugTrace(m_settings->value(kDebugTraceKey));
    if (m_networkDiscovery)
        m_networkDiscovery->setDebugTrace(m_debugTrace.value(kDiscoveryTrace, false));
}

QHash<QString, bool> QOnvifDeviceManager::decodeDebugTrace(const QVariant& stored)
{
    QHash<QString, bool> trace;
    const QVariantHash map = stored.toHash();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        trace.insert(it.key(), it.value().toBool());
    return trace;
}

QVariant QOnvifDeviceManager::encodeDebugTrace(const QHash<QString, bool>& trace)
{
    QVariantHash map;
    for (auto it = trace.cbegin(); it != trace.cend(); ++it)
        map.insert(it.key(), QVariant(it.value()));
    return map;
}

void QOnvifDeviceManager::disconnect()
{
    const QMap<QString, QOnvifCamera*> cameras = m_cameras;
    for (QOnvifCamera* camera : cameras) {
        camera->disconnectDevice();
        camera->deleteLater();
    }
    m_cameras.clear();
    m_addresses.clear();
    m_settings.reset();
}

void QOnvifDeviceManager::exit()
{
    m_proxy.reset();
    delete m_networkDiscovery;
    m_networkDiscovery = nullptr;
}

bool QOnvifDeviceManager::saveCameras()
{
    if (!m_settings)
        return false;
    const QMap<QString, QOnvifCamera*> cameras = m_cameras;
    for (QOnvifCamera* camera : cameras)
        camera->saveSettings();
    const bool written = m_settings->sync();
    // Writing replaces the file, which then has the default permissions again.
    restrictSettingsFile(m_app, kGroup);
    return written;
}

bool QOnvifDeviceManager::saveDebugTrace()
{
    if (!m_settings)
        return true;
    m_settings->setValue(kDebugTraceKey, encodeDebugTrace(m_debugTrace));
    const bool written = m_settings->sync();
    restrictSettingsFile(m_app, kGroup);
    return written;
}

void QOnvifDeviceManager::discoveryStart(int, IfHardwareDiscoveryStart* cmd)
{
    if (Q_ASSERTL(m_networkDiscovery))
        m_networkDiscovery->startDiscovery();
    cmd->setResult(true);
}

void QOnvifDeviceManager::discoveryCancel(int, IfHardwareDiscoveryCancel* cmd)
{
    if (Q_ASSERTL(m_networkDiscovery))
        m_networkDiscovery->cancelDiscovery();
    cmd->setResult(true);
}

void QOnvifDeviceManager::discoveryData(int, IfHardwareDiscoveryData* cmd)
{
    QHardwareDiscoveryDataRes& res = cmd->res();
    res.categoryId = QStringLiteral("NetworkCamera");
    if (Q_ASSERTL(m_networkDiscovery)) {
        res.running = m_networkDiscovery->isDiscoveryRunning();
        res.discoveredHardware = m_networkDiscovery->discoveredDevices();
    }
    for (QHardwareDeviceData& device : res.discoveredHardware)
        device.hardwareId = m_addresses.value(device.address); // the one added last
    cmd->setResult(true);
}

void QOnvifDeviceManager::addCameras(int, IfOnvifAddCameras* cmd)
{
    // A camera keeps its record in the settings group: without one nothing can be created.
    if (!m_settings) {
        cmd->setResult(false);
        return;
    }
    const QList<QOnvifCameraData> cameras = cmd->req().cameras;
    QList<QOnvifCamera*> added;
    for (const QOnvifCameraData& record : cameras) {
        if (record.address.isEmpty())
            continue;
        const QString id = m_hardwareManager->newHardwareId(kTypeId);
        if (m_cameras.contains(id))
            continue;
        QOnvifCamera* camera = createCamera(id);
        QOnvifCameraData data = record;
        data.hardwareId = id;
        camera->setCameraData(data);
        m_cameras.insert(id, camera);
        m_addresses.insert(record.address, id);
        added << camera;
    }
    // Cameras their file cannot keep (a full disk) would be gone at the next start, and numbers the
    // hardware manager's file cannot keep would be handed out again: they are undone, as a removal
    // does, and the add is refused with the reason. Their channels come once they connect, after
    // the answer, and are saved as a burst.
    const bool camerasKept = saveCameras();
    QString refusal;
    if (!camerasKept || (!added.isEmpty() && !m_hardwareManager->storeAdded(&refusal))) {
        for (QOnvifCamera* camera : qAsConst(added)) {
            const QString id = camera->cameraData().hardwareId;
            m_addresses.remove(camera->cameraData().address, id);
            m_cameras.remove(id);
            delete camera;
            m_settings->removeSubgroup(id);
            m_hardwareManager->dropAdded(id);
        }
        m_settings->sync();
        cmd->setError(IfCmdBase::Failed,
            camerasKept ? refusal : QSettingsWrites::refusal(QStringLiteral("The camera"), m_settings.get()));
        return;
    }
    for (QOnvifCamera* camera : qAsConst(added))
        camera->connectDevice();
    cmd->setResult(true);
}

void QOnvifDeviceManager::removeCamera(int, IfHardwareRemove* cmd)
{
    const QString id = cmd->req().hardwareId;
    QOnvifCamera* camera = m_cameras.value(id);
    if (!camera) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    // The record goes first: a camera its file still holds would be back at the next start.
    if (m_settings && !QSettingsWrites::removeSubgroup(m_settings.get(), id)) {
        cmd->setError(
            IfCmdBase::Failed, QSettingsWrites::refusal(QStringLiteral("The camera"), m_settings.get()));
        return;
    }
    m_addresses.remove(camera->cameraData().address, id);
    delete camera;
    m_cameras.remove(id);
    saveCameras();
    cmd->setResult(true);
}

void QOnvifDeviceManager::connectHardware(int, IfHardwareConnect* cmd)
{
    QOnvifCamera* camera = m_cameras.value(cmd->req().hardwareId);
    if (!camera) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    camera->connectDevice();
    cmd->setResult(true);
}

void QOnvifDeviceManager::disconnectHardware(int, IfHardwareDisconnect* cmd)
{
    QOnvifCamera* camera = m_cameras.value(cmd->req().hardwareId);
    if (!camera) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    camera->disconnectDevice();
    cmd->setResult(true);
}

void QOnvifDeviceManager::getCameraData(int, IfOnvifGetCameraData* cmd)
{
    QOnvifCamera* camera = m_cameras.value(cmd->req().hardwareId);
    if (!camera) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    cmd->res().cameraData = camera->cameraData();
    // The configuration view fills its form from this answer: the password stays here.
    cmd->res().cameraData.password.clear();
    cmd->setResult(true);
}

void QOnvifDeviceManager::changeConfiguration(int, IfOnvifChangeDeviceConfiguration* cmd)
{
    const QOnvifChangeDeviceConfigReq& req = cmd->req();
    const QString id = req.hardwareId;
    QOnvifCamera* camera = m_cameras.value(id);
    if (!camera) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    QOnvifCameraData data = camera->cameraData();
    // The form never shows the stored password, so an empty one keeps it.
    const QString password = req.password.isEmpty() ? data.password : req.password;
    if (req.address == data.address) {
        if (req.login != data.login || password != data.password) {
            const QOnvifCameraData before = data;
            data.login = req.login;
            data.password = password;
            camera->disconnectDevice();
            camera->setCameraData(data);
            // Kept now: the camera stores its data only when it answers, and a camera that refuses
            // the new login would otherwise come back with the old one at the next start. A login
            // its file cannot take is undone: the camera goes on with the one the file keeps.
            const bool written = camera->saveSettings();
            if (!written) {
                camera->setCameraData(before);
                camera->saveSettings();
            }
            restrictSettingsFile(m_app, kGroup);
            camera->connectDevice();
            if (!written) {
                cmd->setError(
                    IfCmdBase::Failed, QSettingsWrites::refusal(QStringLiteral("The camera"), m_settings.get()));
                return;
            }
        }
        cmd->setResult(true);
        return;
    }
    data.login = req.login;
    data.password = password;
    camera->setCameraData(data);
    const QString oldAddress = data.address;
    const QString newAddress = req.address;
    const QIfPtr<IfOnvifChangeDeviceConfiguration> held(cmd);
    camera->changeAddress(newAddress, [this, held, id, oldAddress, newAddress](bool ok) {
        if (ok && m_cameras.contains(id)) {
            m_addresses.remove(oldAddress, id);
            m_addresses.insert(newAddress, id);
            // The camera took the new address already and cannot be given the old one back from
            // here: a file that cannot keep it is said, as the next start would seek the old one.
            if (m_settings && !m_settings->sync()) {
                held->setError(
                    IfCmdBase::Failed, QSettingsWrites::refusal(QStringLiteral("The camera"), m_settings.get()));
                return;
            }
        }
        held->setResult(ok);
    });
}

void QOnvifDeviceManager::reloadConfiguration(int, IfOnvifReloadDeviceConfiguration* cmd)
{
    QOnvifCamera* camera = m_cameras.value(cmd->req().hardwareId);
    if (!camera) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    camera->reconnectDevice();
    cmd->setResult(true);
}

void QOnvifDeviceManager::setDebugTrace(int, IfOnvifSetDebugTrace* cmd)
{
    const QString id = cmd->req().hardwareId;
    const bool trace = cmd->req().trace;
    QOnvifCamera* camera = id.isEmpty() ? nullptr : m_cameras.value(id);
    if (!camera && (!id.isEmpty() || !m_networkDiscovery)) {
        cmd->setResult(true);
        return;
    }
    // A switch its file cannot keep is undone: it would be otherwise at the next start.
    const QHash<QString, bool> before = m_debugTrace;
    m_debugTrace.insert(camera ? id : kDiscoveryTrace, trace);
    if (!saveDebugTrace()) {
        m_debugTrace = before;
        saveDebugTrace();
        cmd->setError(
            IfCmdBase::Failed, QSettingsWrites::refusal(QStringLiteral("The debug trace"), m_settings.get()));
        return;
    }
    if (camera)
        camera->setDebugTrace(trace);
    else
        m_networkDiscovery->setDebugTrace(trace);
    cmd->setResult(true);
}

void QOnvifDeviceManager::getDebugTrace(int, IfOnvifGetDebugTrace* cmd)
{
    const QString id = cmd->req().hardwareId;
    if (id.isEmpty())
        cmd->res().trace = m_networkDiscovery && m_networkDiscovery->debugTrace();
    else if (QOnvifCamera* camera = m_cameras.value(id))
        cmd->res().trace = camera->debugTrace();
    else
        cmd->res().trace = false;
    cmd->setResult(true);
}
