#include "qposcammap.h"

#include "callbacks/qcorecallbackqueued.h"
#include "devices/qconfigiteminfo.h"
#include "ifapp.h"
#include "ifapplog.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "pos/qposmessages.h"

#include <QtCore/QTimer>

struct QPosCamMap::Pending
{
    QIfPtr<IfPosGetCamOverlay> cmd;
    std::unique_ptr<QCoreCallback> callback;
    std::unique_ptr<QTimer> timer;
};

QPosCamMap::QPosCamMap(IfApp* app, IfTaskQueue* queue, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_queue(queue)
{
}

QPosCamMap::~QPosCamMap()
{
    // Nothing may come back to a map that is gone: the callbacks first, then the commands.
    for (auto& p : m_pending)
        p.second->callback->disconnectAll();
    for (auto& p : m_pending)
        p.second->cmd->cancel();
}

bool QPosCamMap::posManager(const QString& serverId, IfObjectProxy** out) const
{
    if (!out || !m_app || !m_app->objects())
        return false;
    *out = nullptr;
    const QString name = QConfigItemInfo(QStringLiteral("object.pos.manager"), serverId).name();
    return m_app->objects()->object(name, out) && *out;
}

bool QPosCamMap::isLoading(const QString& serverId) const { return m_pending.count(serverId) != 0; }

void QPosCamMap::load(const QString& serverId)
{
    if (!m_app || !m_queue || isLoading(serverId))
        return;
    IfObjectProxy* proxy = nullptr;
    if (!posManager(serverId, &proxy))
        return;
    const QIfPtr<IfObjectProxy> heldProxy = QIfPtr<IfObjectProxy>::adopt(proxy);
    IfPosGetCamOverlay* cmd = nullptr;
    if (!m_app->ioManager() || !m_app->ioManager()->create(&cmd) || !cmd)
        return;
    auto pending = std::make_unique<Pending>();
    pending->cmd = QIfPtr<IfPosGetCamOverlay>::adopt(cmd);
    pending->callback = std::make_unique<QCoreCallback>(m_queue);
    if (!pending->callback->connectEmpty(cmd->notifier(), this, &QPosCamMap::finished, serverId))
        return;
    pending->timer = std::make_unique<QTimer>();
    pending->timer->setSingleShot(true);
    connect(pending->timer.get(), &QTimer::timeout, this, [this, serverId] { timedOut(serverId); });
    pending->timer->start(m_timeoutMsec);
    m_pending[serverId] = std::move(pending);
    proxy->send(cmd);
}

void QPosCamMap::timedOut(const QString& serverId)
{
    auto it = m_pending.find(serverId);
    if (it == m_pending.end())
        return;
    // Completed as timed out: the callback brings the end as for any other failure.
    it->second->cmd->setError(IfCmdBase::Timeout);
}

void QPosCamMap::finished(QString serverId)
{
    auto it = m_pending.find(serverId);
    if (it == m_pending.end() || !it->second->cmd->isFinished())
        return;
    std::unique_ptr<Pending> done = std::move(it->second);
    m_pending.erase(it);
    done->timer->stop();
    done->callback->disconnectAll();
    const bool ok = done->cmd->isSuccess();
    if (ok) {
        int dropped = 0;
        m_map.insert(serverId, build(done->cmd->res(), &dropped));
        if (dropped > 0 && m_app && m_app->log())
            m_app->log()->warning(QStringLiteral("PosGetCamOverlay of %1: %2 entries out of range left out")
                                      .arg(serverId)
                                      .arg(dropped),
                QStringLiteral("QPosCamMap"), QString());
    }
    emit loaded(serverId, ok);
}

QPosCamMap::Entry QPosCamMap::build(const QPosGetCamOverlayResponse& response, int* dropped)
{
    Entry entry;
    int skipped = 0;
    for (const QPosCamOverlayInfo& item : response.list) {
        QList<int> found;
        for (const QPosCamOverlayItem& info : item.info) {
            // Negative numbers mark empty entries; numbers beyond any channel are damage.
            if (info.camera > MaxCamera)
                ++skipped;
            if (info.camera >= 0 && info.camera <= MaxCamera)
                found << info.camera;
        }
        if (found.isEmpty())
            continue;
        auto it = entry.find(item.posId);
        if (it == entry.end()) {
            if (entry.size() >= MaxPosEntries) {
                ++skipped;
                continue;
            }
            entry.insert(item.posId, found);
        } else {
            *it << found;
        }
    }
    if (dropped)
        *dropped = skipped;
    return entry;
}

QList<int> QPosCamMap::cameras(const QString& serverId, int pos) const
{
    return m_map.value(serverId).value(pos);
}
