#include "fakemotionsearchengine.h"

#include "devices/qconfigiteminfo.h"
#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifuserex.h"

#include <algorithm>

namespace {

const QString VideoType = QStringLiteral("video");
const QString MetaProperty = QStringLiteral("motionData");

} // namespace

FakeMotionSearchEngine::FakeMotionSearchEngine(IfApp* app, IfTaskQueue* queue, const QString& device)
    : m_app(app)
    , m_device(device)
    , m_name(QConfigItemInfo(QStringLiteral("object.motionSearch"), device).name())
    , observer(queue, device)
{
    observer.registerHandler<IfMotionSearchStart>(this, &FakeMotionSearchEngine::onStart);
    observer.registerHandler<IfMotionSearchCancel>(this, &FakeMotionSearchEngine::onCancel);
    observer.registerHandler<IfMotionSearchGetState>(this, &FakeMotionSearchEngine::onGetState);
    observer.registerHandler<IfMotionSearchAddMetaChannel>(this, &FakeMotionSearchEngine::onAdd);
    observer.registerHandler<IfMotionSearchDelMetaChannel>(this, &FakeMotionSearchEngine::onDel);
    observer.registerHandler<IfMotionSearchGetMetaChannels>(this, &FakeMotionSearchEngine::onGetMeta);
}

FakeMotionSearchEngine::~FakeMotionSearchEngine() { observer.disconnect(); }

bool FakeMotionSearchEngine::bind() { return observer.connectEx(m_app->objects(), m_name); }

void FakeMotionSearchEngine::setReady(bool ready)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ready = ready;
}

void FakeMotionSearchEngine::setConnectionRights(const Rights& rights)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rights = rights;
}

void FakeMotionSearchEngine::setRecordingSource(bool available)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_source = available;
}

void FakeMotionSearchEngine::setRecording(const QList<QMotionSearchResult>& events)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_recording = events;
}

void FakeMotionSearchEngine::setMaxResultCount(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_maxResults = count;
}

void FakeMotionSearchEngine::setHoldAtEnd(bool hold)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holdAtEnd = hold;
}

void FakeMotionSearchEngine::setNow(qint64 ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_now = ms;
}

QList<QMotionSearchStartReq> FakeMotionSearchEngine::starts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_starts;
}

QList<QMotionSearchGetStateReq> FakeMotionSearchEngine::stateRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_states;
}

QStringList FakeMotionSearchEngine::cancels() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cancels;
}

QList<qint32> FakeMotionSearchEngine::metaChannels() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<qint32> list = m_meta.values();
    std::sort(list.begin(), list.end());
    return list;
}

QList<QPair<QString, qint32>> FakeMotionSearchEngine::metaCommands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_metaCommands;
}

bool FakeMotionSearchEngine::isSearching() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hasSearch && !m_search.finished;
}

bool FakeMotionSearchEngine::admit(IfCmdBase* cmd, bool needAdmin, bool needArch)
{
    if (!m_ready) {
        cmd->setError(IfCmdBase::NotSupported);
        return false;
    }
    Rights rights = m_rights;
    IfUnknownObject* user = cmd->user();
    IfUserEx* ex = nullptr;
    if (user && user->queryInterface(IfUserEx::IID, reinterpret_cast<void**>(&ex)) && ex) {
        rights.admin = ex->isAdmin(m_device);
        rights.motionSearch = ex->hasRight(m_device, QStringLiteral("motionSearch"), -1);
        rights.videoArch = ex->hasRight(m_device, QStringLiteral("video.arch"), -1);
        ex->release();
    } else if (user) {
        rights = Rights { false, false, false };
    }
    if (needAdmin ? !rights.admin : !rights.motionSearch) {
        cmd->setError(IfCmdBase::PermissionDenied);
        return false;
    }
    if (needArch && !rights.videoArch) {
        cmd->setError(IfCmdBase::PermissionDenied);
        return false;
    }
    return true;
}

void FakeMotionSearchEngine::onStart(int, IfMotionSearchStart* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const QMotionSearchStartReq req = cmd->req();
    m_starts << req;
    if (!admit(cmd, false, false))
        return;
    if (req.from < 1 || req.to < 1 || req.from >= req.to || req.sensitivity < 1 || req.sensitivity > 255) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    if (!admit(cmd, false, true))
        return;
    if (m_hasSearch && !m_search.finished) {
        cmd->setError(IfCmdBase::ServerBusy);
        return;
    }
    if (!m_source) {
        cmd->setError(IfCmdBase::NotSupported);
        return;
    }
    m_search = Search();
    m_search.id = QStringLiteral("search.%1").arg(m_nextId++);
    m_search.request = req;
    if (m_search.request.device.isEmpty())
        m_search.request.device = m_device;
    m_search.currentTime = req.from;
    m_search.scanned = req.from - 1;
    m_search.lastPoll = m_now;
    m_hasSearch = true;
    if (req.fastSearch && !m_meta.contains(req.camera)) {
        m_search.finished = true;
        m_search.error = QStringLiteral("No metadada!");
    }
    cmd->res().id = m_search.id;
    cmd->setResult(true);
}

void FakeMotionSearchEngine::checkTimeoutLocked()
{
    if (!m_hasSearch || m_search.finished)
        return;
    if (m_now - m_search.lastPoll > qint64(m_search.request.timeout) * 1000) {
        m_search.finished = true;
        m_search.error = QStringLiteral("Timeout!");
    }
}

void FakeMotionSearchEngine::advanceLocked(qint64 time)
{
    checkTimeoutLocked();
    if (!m_hasSearch || m_search.finished)
        return;
    const QMotionSearchStartReq& req = m_search.request;
    const qint64 reached = qMin(time, req.to);
    const int threshold = 255 - req.sensitivity;
    // Events already scanned lie at or before the time reached before, which starts at from - 1.
    const qint64 scanned = m_search.scanned;
    for (const QMotionSearchResult& event : m_recording) {
        if (event.camera != req.camera || event.time1 <= scanned || event.time1 > reached)
            continue;
        QMotionSearchResult found = event;
        bool moved = false;
        for (int i = 0; i < kMotionGridSize; ++i) {
            const qint32 level = event.motionMask[std::size_t(i)];
            const bool counts = req.detectionMask[std::size_t(i)] && level >= threshold && level > 0;
            found.motionMask[std::size_t(i)] = counts ? level : 0;
            moved = moved || counts;
        }
        if (!moved)
            continue;
        if (m_search.results.size() >= m_maxResults) {
            m_search.finished = true;
            m_search.error = QStringLiteral("Event number limit exceeded!");
            return;
        }
        m_search.results << found;
    }
    m_search.currentTime = reached;
    m_search.scanned = reached;
    if (reached >= req.to && !m_holdAtEnd)
        m_search.finished = true;
}

void FakeMotionSearchEngine::advanceTo(qint64 time)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    advanceLocked(time);
}

void FakeMotionSearchEngine::endSearch(const QString& error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_hasSearch || m_search.finished)
        return;
    m_search.finished = true;
    m_search.error = error;
}

void FakeMotionSearchEngine::onGetState(int, IfMotionSearchGetState* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const QMotionSearchGetStateReq req = cmd->req();
    m_states << req;
    if (!admit(cmd, false, false))
        return;
    checkTimeoutLocked();
    if (m_hasSearch && req.id == m_search.id) {
        m_search.lastPoll = m_now;
        QMotionSearchGetStateRes& res = cmd->res();
        const QMotionSearchStartReq& s = m_search.request;
        res.device = s.device;
        res.camera = s.camera;
        const qint64 range = s.to - s.from;
        res.progress = range <= 0 ? 0 : int((m_search.currentTime - s.from) * 100 / range);
        res.finished = m_search.finished;
        res.currentTime = m_search.currentTime;
        res.error = m_search.error;
        res.totalCount = m_search.results.size();
        res.user = m_search.user;
        const int first = qMax(0, req.start);
        const qint64 last = req.count < 0 ? m_search.results.size()
                                          : qMin<qint64>(m_search.results.size(), qint64(req.start) + req.count);
        for (qint64 i = first; i < last; ++i) {
            QMotionSearchResult r = m_search.results.at(int(i));
            if (!req.images)
                r.image.clear();
            res.results << r;
        }
    }
    cmd->setResult(true);
}

void FakeMotionSearchEngine::onCancel(int, IfMotionSearchCancel* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cancels << cmd->req().id;
    if (!admit(cmd, false, false))
        return;
    if (!m_hasSearch || cmd->req().id != m_search.id) {
        cmd->setError(IfCmdBase::PermissionDenied);
        return;
    }
    m_search.finished = true;
    cmd->setResult(true);
}

bool FakeMotionSearchEngine::setDeviceProperty(qint32 camera, bool on, bool* hasChannel)
{
    IfDeviceInfo* device = nullptr;
    *hasChannel = false;
    if (!m_app->devices() || !m_app->devices()->device(m_device, &device) || !device)
        return false;
    const QBitArray mask = device->mask(VideoType);
    *hasChannel = camera >= 0 && camera < mask.size() && mask.testBit(camera);
    if (*hasChannel) {
        if (on)
            device->addItemProperty(VideoType, camera, MetaProperty);
        else
            device->removeItemProperty(VideoType, camera, MetaProperty);
    }
    device->release();
    return true;
}

void FakeMotionSearchEngine::onAdd(int, IfMotionSearchAddMetaChannel* cmd)
{
    const qint32 camera = cmd->req().camera;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_metaCommands << qMakePair(QStringLiteral("add"), camera);
        if (!admit(cmd, true, false))
            return;
        if (m_meta.contains(camera)) {
            cmd->setResult(true);
            return;
        }
    }
    bool hasChannel = false;
    setDeviceProperty(camera, true, &hasChannel);
    if (!hasChannel) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_meta.insert(camera);
    }
    cmd->setResult(true);
}

void FakeMotionSearchEngine::onDel(int, IfMotionSearchDelMetaChannel* cmd)
{
    const qint32 camera = cmd->req().camera;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_metaCommands << qMakePair(QStringLiteral("del"), camera);
        if (!admit(cmd, true, false))
            return;
        if (!m_meta.contains(camera)) {
            cmd->setError(IfCmdBase::InvalidArgument);
            return;
        }
        m_meta.remove(camera);
    }
    bool hasChannel = false;
    setDeviceProperty(camera, false, &hasChannel);
    cmd->setResult(true);
}

void FakeMotionSearchEngine::onGetMeta(int, IfMotionSearchGetMetaChannels* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!admit(cmd, true, false))
        return;
    QList<qint32> list = m_meta.values();
    std::sort(list.begin(), list.end());
    cmd->res().cameras = list;
    cmd->setResult(true);
}
