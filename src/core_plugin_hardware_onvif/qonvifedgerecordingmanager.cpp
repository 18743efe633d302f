#include "qonvifedgerecordingmanager.h"

#include "app/qsettingswrites.h"
#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifsettings.h"
#include "interfaces/ifsettingsmanager.h"
#include "qassert.h"
#include "devices/qconfigiteminfo.h"
#include "tasks/qcoretaskscheduler.h"
#include "callbacks/qobjectproxyobserver.h"
#include "callbacks/qobjectproxyobserverhandler.h"
#include "qonvifdevicemanager.h"
#include "qonvifedgerecordingstore.h"
#include "qonvifrecordingcontrol.h"
#include "channels/qvideoplaybackwriter.h"

#include <QtCore/QBitArray>
#include <QtCore/QSet>

namespace {

const QString kGroup = QStringLiteral("OnvifEdgeRecordingManager");
const QString kPlayback = QStringLiteral("videoPlayback");
const QString kRight = QStringLiteral("EdgeRecording");
// Both masks: live and archive.
const int kBothKinds = 3;

bool sameChannel(const QOnvifEdgeRecordingChannel& a, const QOnvifEdgeRecordingChannel& b)
{
    return a.address == b.address && a.login == b.login && a.password == b.password
        && a.playbackChannel == b.playbackChannel && a.httpPort == b.httpPort && a.rtspPort == b.rtspPort;
}

// A function run once on another thread.
class PostedTask : public QRefCounted<IfTask>
{
public:
    explicit PostedTask(std::function<void()> f)
        : m_f(std::move(f))
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfTask, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    void run() override { m_f(); }

private:
    std::function<void()> m_f;
};

} // namespace

QOnvifEdgeRecordingManager::QOnvifEdgeRecordingManager(
    IfApp* app, const QString& deviceId, IfArchiveStorage* archive, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_deviceId(deviceId)
    , m_archive(archive)
{
}

QOnvifEdgeRecordingManager::~QOnvifEdgeRecordingManager()
{
    qDeleteAll(m_recordingControls);
    m_recordingControls.clear();
    if (m_archWriterThread) {
        m_archWriterThread->stop();
        delete m_archWriterThread;
    }
    m_proxy.reset();
    if (m_settings)
        m_settings->release();
    if (m_device)
        m_device->release();
}

const char* QOnvifEdgeRecordingManager::name() const { return "OnvifEdgeRecordingManager"; }

void QOnvifEdgeRecordingManager::warning(const QString& text) const
{
    if (m_app && m_app->log())
        m_app->log()->warning(text, QStringLiteral("OnvifEdgeRecordingManager"), QString());
}

void QOnvifEdgeRecordingManager::init(
    IfTaskScheduler* scheduler, IfNetworkSocketFactory*, IfNetworkServerFactory*)
{
    m_queue = scheduler;
    // The spelling of these calls is the text of their warnings.
    // clang-format off
    if (!m_app || !m_app->devices() || !Q_VERIFY(m_app->devices()->device(m_deviceId, &m_device)) || !m_device)
        return; // the playback channels are the local device's: without it nothing is served
    // clang-format on
    m_device->setRight(kRight, tr("Edge Recording"));
    m_device->addConfigItem(QStringLiteral("EdgeRecordingView"), QStringLiteral("object.onvif.edgeRecording"),
        tr("Edge Recording"), QStringLiteral("edge_recording"), QStringLiteral("other"));
    m_device->setConfigOnly(kPlayback, true);
    m_proxy.reset(new QObjectProxyObserver(m_queue, m_deviceId, 0));
    // clang-format off
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QOnvifEdgeRecordingManager::setDebugTrace));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QOnvifEdgeRecordingManager::addEdgeRecordingCamera));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QOnvifEdgeRecordingManager::delEdgeRecordingCamera));
    Q_VERIFY(m_proxy->registerHandlerForUserWithRight("EdgeRecording", this, &QOnvifEdgeRecordingManager::startPlayback));
    Q_VERIFY(m_proxy->registerHandlerForUserWithRight("EdgeRecording", this, &QOnvifEdgeRecordingManager::stopPlayback));
    Q_VERIFY(m_proxy->registerHandlerForUserWithRight("EdgeRecording", this, &QOnvifEdgeRecordingManager::getScheduledPlaybacks));
    Q_VERIFY(m_proxy->registerHandlerForUserWithRight("EdgeRecording", this, &QOnvifEdgeRecordingManager::getRecordings));
    Q_VERIFY(m_proxy->connectEx(m_app->objects(), QConfigItemInfo("object.onvif.edgeRecording", m_deviceId).name()));
    // clang-format on
}

void QOnvifEdgeRecordingManager::connect()
{
    if (m_archive)
        createArchiveThread();
    IfSettingsManagerEx* settings = m_app->settings();
    IfSettings* group = nullptr;
    if (!settings || !settings->localGroupForConnection(kGroup, &group) || !group)
        return;
    m_settings = group;
    QOnvifDeviceManager::restrictSettingsFile(m_app, kGroup);
    loadSettings();
}

void QOnvifEdgeRecordingManager::createArchiveThread()
{
    Q_ASSERTL(m_archWriterThread == nullptr);
    if (m_archWriterThread)
        return;
    m_archWriterThread = new QCoreTaskScheduler(this);
    m_archWriterThread->setObjectName(QStringLiteral("edgeRecordingArchiveThread"));
    m_archWriterThread->start(QThread::InheritPriority);
}

void QOnvifEdgeRecordingManager::postToArchive(std::function<void()> f)
{
    if (!m_archWriterThread)
        return;
    PostedTask* task = new PostedTask(std::move(f));
    task->addRef();
    m_archWriterThread->queue(task);
    task->release();
}

void QOnvifEdgeRecordingManager::createWriter(int playbackChannel)
{
    if (m_writers.contains(playbackChannel))
        return;
    auto* writer = new QVideoPlaybackWriter(m_app, m_archive, m_archWriterThread, m_device, playbackChannel);
    m_writers.insert(playbackChannel, writer);
    m_writerCount = m_writers.size();
    // A writer that cannot start stays, without effect, until the thread ends.
    writer->start();
}

void QOnvifEdgeRecordingManager::deleteWriter(int playbackChannel)
{
    delete m_writers.take(playbackChannel);
    m_writerCount = m_writers.size();
}

void QOnvifEdgeRecordingManager::stopped()
{
    qDeleteAll(m_writers);
    m_writers.clear();
    m_writerCount = 0;
}

void QOnvifEdgeRecordingManager::loadSettings()
{
    if (!m_settings)
        return;
    const QVariantList channels = m_settings->value(QStringLiteral("channels")).toList();
    const QVariantMap stored = m_settings->value(QStringLiteral("scheduledPlaybacks")).toMap();
    QSet<QString> oldAddresses;
    for (const QVariant& entry : channels) {
        bool trace = false;
        const QOnvifEdgeRecordingChannel info
            = QOnvifEdgeRecordingStore::decodeChannel(entry.toMap(), &trace);
        if (!QOnvifEdgeRecordingStore::isValid(info)) {
            warning(QStringLiteral("Skipped a stored edge-recording camera: its record is invalid"));
            continue;
        }
        // Never written so, but the file can be edited: the first entry keeps the channel.
        if (m_recordingControls.contains(info.playbackChannel)) {
            warning(QStringLiteral("Skipped a second stored edge-recording camera on playback channel %1")
                        .arg(info.playbackChannel));
            continue;
        }
        addCamera(info);
        QOnvifRecordingControl* control = m_recordingControls.value(info.playbackChannel);
        control->setDebugTrace(trace);
        // Files written before the ranges were kept per playback channel hold them under the camera
        // address: the first channel of that address takes them, and the next save moves them.
        const QString key = QOnvifEdgeRecordingStore::rangesKey(info.playbackChannel);
        QVariant ranges = stored.value(key);
        if (!stored.contains(key) && !oldAddresses.contains(info.address)) {
            oldAddresses.insert(info.address);
            ranges = stored.value(info.address);
        }
        control->schedulePlaybacks(QOnvifEdgeRecordingStore::decodeOptionsList(ranges.toList()));
    }
}

QVariantList QOnvifEdgeRecordingManager::cameraList(
    int replaced, const QOnvifEdgeRecordingChannel* with, bool trace) const
{
    QVariantList list;
    for (QOnvifRecordingControl* control : qAsConst(m_recordingControls)) {
        if (control->channelInfo().playbackChannel != replaced)
            list << QOnvifEdgeRecordingStore::encodeChannel(control->channelInfo(), control->debugTrace());
    }
    if (with)
        list << QOnvifEdgeRecordingStore::encodeChannel(*with, trace);
    return list;
}

QVariantMap QOnvifEdgeRecordingManager::playbackMap(int without) const
{
    QVariantMap map;
    for (QOnvifRecordingControl* control : qAsConst(m_recordingControls)) {
        const int p = control->channelInfo().playbackChannel;
        const QList<QOnvifPlaybackOptions> ranges = control->requestedPlaybacks();
        if (p == without || ranges.isEmpty())
            continue;
        QVariantList encoded;
        for (const QOnvifPlaybackOptions& range : ranges)
            encoded << QOnvifEdgeRecordingStore::encodeOptions(range);
        map.insert(QOnvifEdgeRecordingStore::rangesKey(p), encoded);
    }
    return map;
}

bool QOnvifEdgeRecordingManager::storeCameras(
    IfCmdBase* cmd, const QVariantList& cameras, const QVariantMap* playbacks)
{
    if (!m_settings)
        return true;
    QVariantHash values { { QStringLiteral("channels"), cameras } };
    if (playbacks)
        values.insert(QStringLiteral("scheduledPlaybacks"), *playbacks);
    const bool written = QSettingsWrites::storeValues(m_settings, values);
    // Writing replaces the file, which then has the default permissions again.
    QOnvifDeviceManager::restrictSettingsFile(m_app, kGroup);
    if (written)
        return true;
    cmd->setError(IfCmdBase::Failed,
        QSettingsWrites::refusal(QStringLiteral("The edge recording camera"), m_settings));
    return false;
}

void QOnvifEdgeRecordingManager::saveScheduledPlaybacks()
{
    if (!m_settings)
        return;
    m_settings->setValue(QStringLiteral("scheduledPlaybacks"), playbackMap());
    m_settings->sync();
    QOnvifDeviceManager::restrictSettingsFile(m_app, kGroup);
}

void QOnvifEdgeRecordingManager::addCamera(const QOnvifEdgeRecordingChannel& info)
{
    const int p = info.playbackChannel;
    if (!Q_ASSERTL(!m_recordingControls.contains(info.playbackChannel)))
        return;
    auto* control = new QOnvifRecordingControl(m_app, m_queue, m_device, info);
    control->requestCapabilities();
    m_recordingControls.insert(p, control);
    if (m_device) {
        m_device->setMaskBit(kPlayback, p, true, kBothKinds, -1);
        m_device->setItemName(kPlayback, p, tr("C%1 Edge recording").arg(p + 1));
        m_device->addItemProperty(QStringLiteral("video"), p, QStringLiteral("edge"));
    }
    postToArchive([this, p] { createWriter(p); });
}

void QOnvifEdgeRecordingManager::removeCamera(int playbackChannel, bool removeWriter)
{
    if (m_device) {
        m_device->removeItemProperty(QStringLiteral("video"), playbackChannel, QStringLiteral("edge"));
        m_device->setMaskBit(kPlayback, playbackChannel, false, kBothKinds, -1);
    }
    if (QOnvifRecordingControl* control = m_recordingControls.take(playbackChannel)) {
        control->stopCurrentPlayback();
        // Not from inside the control: no call of it is on the stack here.
        delete control;
    }
    if (removeWriter)
        postToArchive([this, playbackChannel] { deleteWriter(playbackChannel); });
}

void QOnvifEdgeRecordingManager::disconnect()
{
    saveScheduledPlaybacks();
    const QHash<int, QOnvifRecordingControl*> controls = m_recordingControls;
    m_recordingControls.clear();
    for (QOnvifRecordingControl* control : controls) {
        control->stopCurrentPlayback();
        delete control;
    }
    if (m_settings) {
        m_settings->release();
        m_settings = nullptr;
    }
    if (m_archWriterThread) {
        // The thread deletes its writers as it ends.
        m_archWriterThread->stop();
        delete m_archWriterThread;
        m_archWriterThread = nullptr;
    }
    if (m_device)
        m_device->setMask(kPlayback, QBitArray(), kBothKinds, -1);
}

void QOnvifEdgeRecordingManager::exit()
{
    if (m_device) {
        m_device->release();
        m_device = nullptr;
    }
    m_proxy.reset();
    m_queue = nullptr;
}

void QOnvifEdgeRecordingManager::setDebugTrace(int, IfOnvifSetDebugTrace* cmd)
{
    // The camera's "hardware id" here is its playback channel; a text that is no number reads as 0.
    const int p = cmd->req().hardwareId.toInt();
    if (QOnvifRecordingControl* control = m_recordingControls.value(p)) {
        const QOnvifEdgeRecordingChannel info = control->channelInfo();
        if (!storeCameras(cmd, cameraList(p, &info, cmd->req().trace)))
            return;
        control->setDebugTrace(cmd->req().trace);
    }
    cmd->setResult(true);
}

void QOnvifEdgeRecordingManager::addEdgeRecordingCamera(int, IfOnvifAddEdgeRecordingCamera* cmd)
{
    const QOnvifEdgeRecordingChannel& info = cmd->req().channelInfo;
    if (!QOnvifEdgeRecordingStore::isValid(info)) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    if (!storeCameras(cmd, cameraList(info.playbackChannel, &info)))
        return;
    if (m_recordingControls.contains(info.playbackChannel))
        removeCamera(info.playbackChannel, false);
    addCamera(info);
    cmd->setResult(true);
}

void QOnvifEdgeRecordingManager::delEdgeRecordingCamera(int, IfOnvifDelEdgeRecordingCamera* cmd)
{
    const int p = cmd->req().playbackChannel;
    if (m_recordingControls.contains(p)) {
        const QVariantMap playbacks = playbackMap(p);
        if (!storeCameras(cmd, cameraList(p), &playbacks))
            return;
        removeCamera(p, true);
    }
    cmd->setResult(true);
}

void QOnvifEdgeRecordingManager::startPlayback(int, IfOnvifStartPlayback* cmd)
{
    const QOnvifStartPlaybackReq& req = cmd->req();
    const QOnvifEdgeRecordingChannel& info = req.channelInfo;
    if (!QOnvifEdgeRecordingStore::isValid(info)) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    const int playbackChannel = info.playbackChannel;
    QOnvifRecordingControl* control = m_recordingControls.value(playbackChannel);
    const bool same = control && sameChannel(control->channelInfo(), info);
    // Adding or replacing a camera is an administrator's business; the right alone queues ranges on
    // a camera that is configured already.
    if (!same && !qCheckSenderRights(cmd, [&](const IfUserEx& user) { return user.isAdmin(m_deviceId); })) {
        cmd->setError(IfCmdBase::PermissionDenied);
        return;
    }
    if (!same && !storeCameras(cmd, cameraList(playbackChannel, &info)))
        return;
    if (control && !same)
        removeCamera(playbackChannel, false);
    if (!m_recordingControls.contains(playbackChannel))
        addCamera(info);
    control = m_recordingControls.value(playbackChannel);
    if (!Q_ASSERTL(m_recordingControls.contains(playbackChannel)) || !control) {
        cmd->setResult(true);
        return;
    }
    control->setDebugTrace(req.debugTrace);
    // A refused range is no failure of the command.
    control->schedulePlayback(req.options);
    cmd->setResult(true);
}

void QOnvifEdgeRecordingManager::stopPlayback(int, IfOnvifStopPlayback* cmd)
{
    QOnvifRecordingControl* control = m_recordingControls.value(cmd->req().playbackChannel);
    if (!control) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    control->stopPlayback(cmd->req().startTime, cmd->req().endTime);
    cmd->setResult(true);
}

void QOnvifEdgeRecordingManager::getScheduledPlaybacks(int, IfOnvifGetScheduledPlaybacks* cmd)
{
    if (QOnvifRecordingControl* control = m_recordingControls.value(cmd->req().playbackChannel))
        cmd->res().playbacks = control->scheduledPlaybacks();
    cmd->setResult(true);
}

void QOnvifEdgeRecordingManager::getRecordings(int, IfOnvifGetRecordings* cmd)
{
    if (QOnvifRecordingControl* control = m_recordingControls.value(cmd->req().playbackChannel)) {
        cmd->res().recordings = control->recordings();
        control->requestSearch();
    }
    cmd->setResult(true);
}
