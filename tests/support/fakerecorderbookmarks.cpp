#include "fakerecorderbookmarks.h"

#include "devices/qconfigiteminfo.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxyservice.h"

#include "interfaces/iftask.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>

#include <algorithm>
#include <atomic>
#include <memory>

FakeRecorderBookmarks::FakeRecorderBookmarks(
    IfApp* app, IfTaskQueue* queue, const QString& device, const QString& login, const QString& scheduler)
    : m_app(app)
    , m_queue(queue)
    , m_login(login)
    , m_bookmarksName(QConfigItemInfo(QStringLiteral("object.bookmarks"), device).name())
    , m_schedulerName(scheduler.isEmpty() ? QConfigItemInfo(QStringLiteral("object.scheduler"), device).name()
                                          : scheduler)
    , m_posName(QConfigItemInfo(QStringLiteral("object.pos.manager"), device).name())
    , bookmarksObserver(queue, device)
    , schedulerObserver(queue, device)
    , posObserver(queue, device)
{
    bookmarksObserver.registerHandler<IfBookmarkAdd>(this, &FakeRecorderBookmarks::onAdd);
    bookmarksObserver.registerHandler<IfBookmarkUpdate>(this, &FakeRecorderBookmarks::onUpdate);
    bookmarksObserver.registerHandler<IfBookmarkDel>(this, &FakeRecorderBookmarks::onDel);
    bookmarksObserver.registerHandler<IfBookmarkQuery>(this, &FakeRecorderBookmarks::onQuery);
    schedulerObserver.registerHandler<IfBookmarkGetSchedulerAction>(this, &FakeRecorderBookmarks::onGetAction);
    schedulerObserver.registerHandler<IfBookmarkSetSchedulerAction>(this, &FakeRecorderBookmarks::onSetAction);
    posObserver.registerHandler<IfPosGetCamOverlay>(this, &FakeRecorderBookmarks::onOverlay);
}

namespace {

// Sets its flag when its queue reaches it.
class Mark final : public QRefCounted<IfTask>
{
public:
    explicit Mark(std::shared_ptr<std::atomic<bool>> reached) : m_reached(std::move(reached)) { }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfTask, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    void run() override { m_reached->store(true); }

private:
    std::shared_ptr<std::atomic<bool>> m_reached;
};

} // namespace

FakeRecorderBookmarks::~FakeRecorderBookmarks()
{
    bookmarksObserver.disconnect();
    schedulerObserver.disconnect();
    posObserver.disconnect();
    // A command handed to a handler before the disconnect may still be running on the queue's thread:
    // the fake goes only once the queue has passed a mark put behind it.
    if (m_queue) {
        auto reached = std::make_shared<std::atomic<bool>>(false);
        const QIfPtr<Mark> mark(new Mark(reached));
        if (m_queue->queue(mark.get())) {
            QDeadlineTimer deadline(10000);
            while (!reached->load() && !deadline.hasExpired())
                QThread::yieldCurrentThread();
        }
    }
    QList<IfPosGetCamOverlay*> held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        held.swap(m_heldOverlays);
    }
    for (IfPosGetCamOverlay* cmd : held) {
        cmd->setError(IfCmdBase::Cancelled);
        cmd->release();
    }
    if (m_service)
        m_service->release();
}

bool FakeRecorderBookmarks::bind()
{
    IfObjectManager* objects = m_app->objects();
    if (!bookmarksObserver.connectEx(objects, m_bookmarksName) || !schedulerObserver.connectEx(objects, m_schedulerName)
        || !posObserver.connectEx(objects, m_posName))
        return false;
    IfObjectProxyService* service = nullptr;
    if (objects->object(m_bookmarksName, &service) && service) {
        if (m_service)
            m_service->release();
        m_service = service;
    }
    return true;
}

QList<QBookmark> FakeRecorderBookmarks::bookmarks() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_store.values();
}

void FakeRecorderBookmarks::setBookmarks(const QList<QBookmark>& bookmarks)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_store.clear();
    for (const QBookmark& b : bookmarks)
        m_store.insert(Key(b.camera, b.time), b);
}

void FakeRecorderBookmarks::setQueryAnswer(const QList<QBookmark>& answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fixedAnswer = true;
    m_answer = answer;
}

void FakeRecorderBookmarks::setFailure(int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failure = status;
}

QList<QBookmarkQueryReq> FakeRecorderBookmarks::queries() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queries;
}

QList<QBookmarkAddReq> FakeRecorderBookmarks::adds() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_adds;
}

QList<QBookmarkUpdateReq> FakeRecorderBookmarks::updates() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_updates;
}

QList<QBookmarkDelReq> FakeRecorderBookmarks::removals() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_removals;
}

int FakeRecorderBookmarks::commands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

int FakeRecorderBookmarks::notifications() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_notifications;
}

bool FakeRecorderBookmarks::failed(IfCmdBase* cmd)
{
    // Under the lock.
    ++m_commands;
    if (m_failure == 1)
        return false;
    cmd->setError(m_failure);
    return true;
}

void FakeRecorderBookmarks::changed(qint64 time, qint32 camera)
{
    IfBookmarkListChangedMsg* msg = nullptr;
    if (!m_service || !m_app->ioManager()->create(&msg) || !msg)
        return;
    msg->data().time = time;
    msg->data().camera = camera;
    if (m_service->post(msg)) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_notifications;
    }
    msg->release();
}

void FakeRecorderBookmarks::onAdd(int, IfBookmarkAdd* cmd)
{
    QBookmark b = cmd->req().bookmark;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_adds << cmd->req();
        if (failed(cmd))
            return;
        b.user = cmd->req().privateAccess ? m_login : QString();
        m_store.insert(Key(b.camera, b.time), b);
    }
    cmd->setResult(true);
    changed(b.time, b.camera);
}

void FakeRecorderBookmarks::onUpdate(int, IfBookmarkUpdate* cmd)
{
    const QBookmarkUpdateReq req = cmd->req();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_updates << req;
        if (failed(cmd))
            return;
        auto it = m_store.find(Key(req.camera, req.time));
        if (it == m_store.end()) {
            cmd->setError(IfCmdBase::InvalidArgument);
            return;
        }
        it->description = req.description;
        it->user = req.privateAccess ? m_login : QString();
    }
    cmd->setResult(true);
    changed(req.time, req.camera);
}

void FakeRecorderBookmarks::onDel(int, IfBookmarkDel* cmd)
{
    const QBookmarkDelReq req = cmd->req();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_removals << req;
        if (failed(cmd))
            return;
        if (!m_store.remove(Key(req.camera, req.time))) {
            cmd->setError(IfCmdBase::InvalidArgument);
            return;
        }
    }
    cmd->setResult(true);
    changed(req.time, req.camera);
}

void FakeRecorderBookmarks::onQuery(int, IfBookmarkQuery* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const QBookmarkQueryReq req = cmd->req();
    m_queries << req;
    if (failed(cmd))
        return;
    if (m_fixedAnswer) {
        cmd->res().bookmarks = m_answer;
        cmd->setResult(true);
        return;
    }
    QList<QBookmark> found;
    for (const QBookmark& b : m_store) {
        if (b.time < req.from || b.time > req.to)
            continue;
        if (!req.cameras.isEmpty() && !req.cameras.contains(b.camera))
            continue;
        if (!b.description.contains(req.description, Qt::CaseInsensitive))
            continue;
        if (req.privateOnly && b.user.isEmpty())
            continue;
        found << b;
    }
    std::stable_sort(found.begin(), found.end(), [](const QBookmark& a, const QBookmark& b) { return a.time < b.time; });
    cmd->res().bookmarks = found.mid(0, qMax(0, req.maxCount));
    cmd->setResult(true);
}

void FakeRecorderBookmarks::setAction(const QString& taskId, const QString& actionId, const Action& action)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_actions.insert(taskId + QLatin1Char('\n') + actionId, action);
}

FakeRecorderBookmarks::Action FakeRecorderBookmarks::action(const QString& taskId, const QString& actionId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_actions.value(taskId + QLatin1Char('\n') + actionId);
}

void FakeRecorderBookmarks::setSchedulerFailure(int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_schedulerFailure = status;
}

int FakeRecorderBookmarks::schedulerSets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_schedulerSets;
}

void FakeRecorderBookmarks::onGetAction(int, IfBookmarkGetSchedulerAction* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Action a = m_actions.value(cmd->req().taskId + QLatin1Char('\n') + cmd->req().actionId);
    cmd->res().cameras = a.cameras;
    cmd->res().camera = a.camera;
    cmd->res().description = a.description;
    cmd->setResult(true);
}

void FakeRecorderBookmarks::onSetAction(int, IfBookmarkSetSchedulerAction* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_schedulerSets;
    if (m_schedulerFailure != 1) {
        cmd->setError(m_schedulerFailure);
        return;
    }
    const QString key = cmd->req().taskId + QLatin1Char('\n') + cmd->req().actionId;
    Action& a = m_actions[key];
    a.camera = cmd->req().camera;
    a.description = cmd->req().description;
    cmd->setResult(true);
}

void FakeRecorderBookmarks::setOverlay(const QPosGetCamOverlayResponse& answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_overlay = answer;
}

void FakeRecorderBookmarks::holdOverlays(bool hold)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holdOverlays = hold;
}

void FakeRecorderBookmarks::releaseOverlays()
{
    QList<IfPosGetCamOverlay*> held;
    QPosGetCamOverlayResponse answer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        held.swap(m_heldOverlays);
        answer = m_overlay;
    }
    for (IfPosGetCamOverlay* cmd : held) {
        cmd->res() = answer;
        cmd->setResult(true);
        cmd->release();
    }
}

int FakeRecorderBookmarks::overlayRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_overlayRequests;
}

void FakeRecorderBookmarks::onOverlay(int, IfPosGetCamOverlay* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_overlayRequests;
    if (m_holdOverlays) {
        cmd->addRef();
        m_heldOverlays << cmd;
        return;
    }
    cmd->res() = m_overlay;
    cmd->setResult(true);
}
