#include "qcorepluginmotionsearch.h"

#include "app/qsettingswrites.h"
#include "callbacks/qobjectproxyobserver.h"
#include "ifapp.h"
#include "ifapplog.h"
#include "ifframemetadata.h"
#include "ifiomanager.h"
#include "interfaces/ifarchiveplugin.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/ifsettingsmanager.h"
#include "interfaces/ifuserex.h"
#include "qassert.h"
#include "qcoreutils.h"
#include "qmotionfastsearchchannel.h"
#include "qmotionsearchstate.h"
#include "qmotionsearchtask.h"
#include "tasks/qthreadpoolqueue.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtCore/QVariantList>

#include <algorithm>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("QCorePluginMotionSearch", text); }

} // namespace

QCorePluginMotionSearch::QCorePluginMotionSearch(const QString& deviceId, IfArchiveStorage* storage)
    : m_storage(storage)
    , m_deviceId(deviceId)
{
}

QCorePluginMotionSearch::~QCorePluginMotionSearch()
{
    // What save and stop did not get to.
    qDeleteAll(m_metaChannels);
    delete m_proxy;
    if (m_settings)
        m_settings->release();
    if (m_queue) {
        m_queue->cancel();
        m_queue->release();
    }
    delete m_state;
    if (m_device)
        m_device->release();
}

bool QCorePluginMotionSearch::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfPlugin, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

bool QCorePluginMotionSearch::init(IfApp* app, const QString&)
{
    IfApp* found = nullptr;
    if (!app || !app->queryInterface(IfApp::IID, reinterpret_cast<void**>(&found)) || !found)
        return false;
    m_app = found;
    if (m_app->ioManager())
        registerMotionSearchMessages(m_app->ioManager());
    if (!Q_VERIFYL(m_app->devices() && m_app->devices()->device(m_deviceId, &m_device)))
        m_device = nullptr;
    IfFrameAllocator* frames = m_app->frameAllocator();
    IfIoAllocator* meta = newMotionSearchMetaAllocator();
    if (!Q_VERIFY(frames && frames->setMetaAllocator(IfFrameMeta::MOTION, meta)))
        delete meta;
    return true;
}

void QCorePluginMotionSearch::start()
{
    if (!m_app)
        return;
    if (m_device) {
        m_device->addConfigItem(QString(), QLatin1String(ObjectName), tr("Motion search"), QStringLiteral("motion"),
            QStringLiteral("other"));
        m_device->setRight(QLatin1String(Right), tr("Motion search"));
    }
    IfFrameMetadataPlugin* metadata = nullptr;
    if (m_app->plugins()
        && m_app->plugins()->object(QLatin1String(MetadataPlugin), IfFrameMetadataPlugin::IID,
            reinterpret_cast<void**>(&metadata))
        && metadata)
        m_metaDevice = metadata->metadataDevice(m_deviceId);
    m_proxy = new QObjectProxyObserver(m_app->mainThread(), m_deviceId);
    const QString right = QLatin1String(Right);
    Q_VERIFY(m_proxy->registerHandlerForUserWithRight(right, this, &QCorePluginMotionSearch::startSearch));
    Q_VERIFY(m_proxy->registerHandlerForUserWithRight(right, this, &QCorePluginMotionSearch::cancelSearch));
    Q_VERIFY(m_proxy->registerHandlerForUserWithRight(right, this, &QCorePluginMotionSearch::getSearchState));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QCorePluginMotionSearch::addFastSearchChannel));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QCorePluginMotionSearch::delFastSearchChannel));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QCorePluginMotionSearch::getFastSearchChannels));
    Q_VERIFY(m_device && m_proxy->connectEx(m_app->objects(), m_device->configItemObject(QLatin1String(ObjectName))));
}

void QCorePluginMotionSearch::load()
{
    if (!m_app)
        return;
    delete m_state;
    m_state = new QMotionSearchState();
    m_state->setFinished(true);
    if (m_queue)
        m_queue->release();
    m_queue = new QThreadPoolQueue(m_app->taskPool(), 1);
    m_queue->addRef();
    if (!Q_VERIFY(m_app->settings()
            && m_app->settings()->localGroupForConnection(QLatin1String(SettingsGroup), &m_settings)))
        m_settings = nullptr;
    loadMetaChannels();
}

void QCorePluginMotionSearch::save()
{
    const QList<int> cameras = m_metaChannels.keys();
    for (int camera : cameras)
        removeMetaChannel(camera);
    if (m_settings)
        m_settings->release();
    m_settings = nullptr;
    if (m_queue) {
        m_queue->cancel();
        // The running search ends at its next frame; it still writes to the state until then.
        while (m_queue->activeCount() > 0)
            QThread::msleep(100);
        m_queue->release();
        m_queue = nullptr;
    }
    delete m_state;
    m_state = nullptr;
}

void QCorePluginMotionSearch::stop()
{
    m_metaDevice = nullptr;
    delete m_proxy;
    m_proxy = nullptr;
}

void QCorePluginMotionSearch::startSearch(int, IfMotionSearchStart* cmd)
{
    if (!m_queue || !m_state) {
        cmd->setError(IfCmdBase::NotSupported);
        return;
    }
    const QMotionSearchStartReq& req = cmd->req();
    if (req.from <= 0 || req.to <= 0 || req.from >= req.to || req.sensitivity < 1 || req.sensitivity > 255) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    if (!qCheckSenderRights(cmd, [&](const IfUserEx& user) {
            return user.hasRight(m_deviceId, QStringLiteral("video.arch"), req.camera);
        })) {
        cmd->setError(IfCmdBase::PermissionDenied);
        return;
    }
    // A search waiting in the queue counts as running: it shares the one state.
    if (m_queue->activeCount() > 0) {
        cmd->setError(IfCmdBase::ServerBusy);
        return;
    }
    const QString user = messageUserName(cmd);
    IfArchiveStorage* storage = findStorage();
    QMotionSearchStartReq request = req;
    if (request.device.isEmpty())
        request.device = m_deviceId;
    if (!storage) {
        cmd->setError(IfCmdBase::NotSupported);
        return;
    }
    QIfPtr<QMotionSearchTask> task(new QMotionSearchTask(m_app, storage, request, m_state, user));
    m_queue->queue(task.get());
    cmd->res().id = m_state->id();
    cmd->setResult(true);
}

void QCorePluginMotionSearch::cancelSearch(int, IfMotionSearchCancel* cmd)
{
    if (!m_queue || !m_state) {
        cmd->setError(IfCmdBase::NotSupported);
        return;
    }
    if (!mayAccessSearch(cmd->req().id, cmd)) {
        cmd->setError(IfCmdBase::PermissionDenied);
        return;
    }
    m_queue->cancel();
    cmd->setResult(true);
}

void QCorePluginMotionSearch::getSearchState(int, IfMotionSearchGetState* cmd)
{
    if (m_queue && m_state && mayAccessSearch(cmd->req().id, cmd)) {
        QMotionSearchGetStateRes& res = cmd->res();
        res.camera = m_state->camera();
        res.progress = m_state->progress();
        res.finished = m_state->finished();
        res.currentTime = m_state->currentTime();
        res.error = m_state->error();
        res.user = m_state->user();
        res.totalCount = m_state->resultCount();
        const int start = cmd->req().start;
        const int count = cmd->req().count;
        // In 64 bits: start + count must not wrap.
        const qint64 end = count == -1 ? qint64(res.totalCount) : qMax<qint64>(0, qint64(start) + qMax(0, count));
        res.results = m_state->results(start, int(qMin<qint64>(end, res.totalCount)));
        if (!cmd->req().images)
            for (QMotionSearchResult& r : res.results)
                r.image.clear();
        m_state->touch();
    }
    cmd->setResult(true);
}

bool QCorePluginMotionSearch::mayAccessSearch(const QString& id, IfMsgBase* cmd) const
{
    if (!m_state)
        return false;
    if (qCheckSenderRights(cmd, [&](const IfUserEx& user) { return user.isAdmin(m_deviceId); }))
        return true;
    return id == m_state->id();
}

void QCorePluginMotionSearch::addFastSearchChannel(int, IfMotionSearchAddMetaChannel* cmd)
{
    if (!m_metaDevice || !m_queue || !m_state) {
        cmd->setError(IfCmdBase::NotSupported);
        return;
    }
    const int camera = cmd->req().camera;
    if (m_metaChannels.contains(camera)) {
        cmd->setResult(true);
        return;
    }
    const bool known = m_device && camera >= 0
        && (m_device->inMask(QStringLiteral("video"), camera, 1, -1) || m_device->inMask(QStringLiteral("video"), camera, 2, -1));
    if (!known) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    QList<int> cameras = m_metaChannels.keys();
    cameras << camera;
    if (!storeMetaChannels(cameras, cmd))
        return;
    addMetaChannel(camera);
    cmd->setResult(true);
}

void QCorePluginMotionSearch::delFastSearchChannel(int, IfMotionSearchDelMetaChannel* cmd)
{
    if (!m_metaDevice || !m_queue || !m_state) {
        cmd->setError(IfCmdBase::NotSupported);
        return;
    }
    const int camera = cmd->req().camera;
    if (!m_metaChannels.contains(camera)) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    QList<int> cameras = m_metaChannels.keys();
    cameras.removeAll(camera);
    if (!storeMetaChannels(cameras, cmd))
        return;
    removeMetaChannel(camera);
    cmd->setResult(true);
}

void QCorePluginMotionSearch::getFastSearchChannels(int, IfMotionSearchGetMetaChannels* cmd)
{
    if (!m_queue || !m_state) {
        cmd->setError(IfCmdBase::NotSupported);
        return;
    }
    cmd->res().cameras = m_metaChannels.keys();
    cmd->setResult(true);
}

void QCorePluginMotionSearch::addMetaChannel(int camera)
{
    Q_ASSERTL(!m_metaChannels.contains(camera));
    Q_ASSERTL(m_metaDevice);
    if (m_metaChannels.contains(camera) || !m_device)
        return;
    m_device->addItemProperty(QStringLiteral("video"), camera, QStringLiteral("motionData"));
    auto* channel = new QMotionFastSearchChannel(m_app, m_device->channelObject(QStringLiteral("video"), camera, -1));
    m_metaChannels.insert(camera, channel);
    if (m_metaDevice)
        m_metaDevice->setProvider(camera, IfFrameMeta::MOTION, 0, channel);
}

void QCorePluginMotionSearch::removeMetaChannel(int camera)
{
    if (!Q_ASSERTL(m_metaChannels.contains(camera)))
        return;
    if (m_device)
        m_device->removeItemProperty(QStringLiteral("video"), camera, QStringLiteral("motionData"));
    if (m_metaDevice)
        m_metaDevice->setProvider(camera, IfFrameMeta::MOTION, 0, nullptr);
    delete m_metaChannels.take(camera);
}

void QCorePluginMotionSearch::loadMetaChannels()
{
    if (!m_settings || !m_metaDevice)
        return;
    Q_ASSERTL(m_metaChannels.isEmpty());
    const QVariantList cameras = m_settings->value(QLatin1String(ChannelsKey), QVariantList()).toList();
    for (const QVariant& camera : cameras) {
        bool ok = false;
        const int number = camera.toInt(&ok);
        // A stored number outside the channel range is damage, not a camera.
        if (!ok || number < 0 || number > 4095) {
            if (m_app->log())
                m_app->log()->warning(QStringLiteral("A fast-search camera number %1 was skipped").arg(camera.toString()),
                    QStringLiteral("qcorepluginmotionsearch"), QString());
            continue;
        }
        if (!m_metaChannels.contains(number))
            addMetaChannel(number);
    }
}

bool QCorePluginMotionSearch::storeMetaChannels(QList<int> cameras, IfCmdBase* cmd)
{
    if (!m_settings || !m_metaDevice)
        return true;
    std::sort(cameras.begin(), cameras.end());
    QVariantList stored;
    for (int camera : qAsConst(cameras))
        stored << camera;
    // Stored first: a list its file cannot keep is refused, the channels left as they were.
    if (QSettingsWrites::storeValues(m_settings, { { QLatin1String(ChannelsKey), stored } }))
        return true;
    cmd->setError(IfCmdBase::Failed, QSettingsWrites::refusal(QStringLiteral("The fast search channels"), m_settings));
    return false;
}

IfArchiveStorage* QCorePluginMotionSearch::findStorage() const
{
    if (m_storage)
        return m_storage;
    IfPluginManager* plugins = m_app ? m_app->plugins() : nullptr;
    if (!plugins)
        return nullptr;
    for (const char* name : { "Archive", "ArchiveFile" }) {
        IfArchivePlugin* archive = nullptr;
        if (plugins->object(QLatin1String(name), IfArchivePlugin::IID, reinterpret_cast<void**>(&archive)) && archive)
            if (IfArchiveStorage* storage = archive->storage())
                return storage;
    }
    return nullptr;
}
