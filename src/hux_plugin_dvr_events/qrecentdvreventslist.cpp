#include "qrecentdvreventslist.h"

#include "callbacks/qcorecallbackqueued.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/apploginterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"

#include <QtCore/QDateTime>

namespace {

constexpr int SystemRunning = 11;
constexpr qint64 Day = 86400000;

} // namespace

QRecentDvrEventsList::QRecentDvrEventsList(
    HuxInterface* app, const QString& eventsObject, QObject* parent, Clock clock)
    : QObject(parent)
    , m_app(app)
    , m_objectName(eventsObject)
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); }))
    , m_callback(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    m_limit = sizeParameter(QStringLiteral("dvrEvents.recentListSize"), DefaultLimit);
    IfApp* core = app ? app->core() : nullptr;
    if (eventsObject.isEmpty() || !core || !core->objects())
        return;
    IfObjectProxy* proxy = nullptr;
    if (!core->objects()->object(eventsObject, &proxy) || !proxy)
        return;
    m_proxy = proxy;
    m_callback->connectEmpty(m_proxy->connectionNotify(), this, &QRecentDvrEventsList::onProxyStateChanged);
    if (m_proxy->isConnected()) {
        reload();
    } else {
        m_events.clear();
        m_callback->disconnect(m_proxy->messageNotify());
    }
}

QRecentDvrEventsList::~QRecentDvrEventsList()
{
    m_callback->disconnectAll();
    dropPending();
    if (m_proxy)
        m_proxy->release();
}

int QRecentDvrEventsList::sizeParameter(const QString& key, int defaultValue) const
{
    CmdLineInterface* cmdLine = m_app ? m_app->cmdLine() : nullptr;
    if (!cmdLine)
        return defaultValue;
    const QVariant raw = cmdLine->value(key, defaultValue);
    bool ok = false;
    const qlonglong value = raw.toLongLong(&ok);
    if (ok && value >= 1 && value <= MaxLimit)
        return int(value);
    // 0 would drop every new event at once; a huge value would ask the server for everything.
    const QString warning = QStringLiteral("%1 = \"%2\" lies outside 1 to %3; %4 is used")
                                .arg(key, raw.toString())
                                .arg(MaxLimit)
                                .arg(defaultValue);
    if (AppLogInterface* log = m_app->log())
        log->write(warning);
    else
        qWarning("%s", qPrintable(warning));
    return defaultValue;
}

QDvrEvent QRecentDvrEventsList::event(qint64 id) const { return m_events.value(id, QDvrEvent()); }

QList<QDvrEvent> QRecentDvrEventsList::events() const { return m_events.values(); }

void QRecentDvrEventsList::dropPending()
{
    if (!m_pending)
        return;
    m_callback->disconnect(m_pending->notifier());
    m_pending->cancel();
    m_pending->release();
    m_pending = nullptr;
}

void QRecentDvrEventsList::onProxyStateChanged()
{
    if (!m_proxy)
        return;
    if (m_proxy->isConnected()) {
        reload();
    } else {
        m_events.clear();
        m_callback->disconnect(m_proxy->messageNotify());
    }
}

void QRecentDvrEventsList::reload()
{
    dropPending();
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfDvrEventBrowse* cmd = nullptr;
    if (!core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd)
        return;
    const qint64 now = m_clock();
    cmd->req().limit = sizeParameter(QStringLiteral("dvrEvents.recentListSizeInit"), DefaultInitLimit);
    cmd->req().source = -1;
    cmd->req().time1 = now - Day;
    cmd->req().time2 = now;
    m_pending = cmd;
    m_callback->connectEmpty(cmd->notifier(), this, &QRecentDvrEventsList::onBrowseFinished);
    m_proxy->send(cmd);
}

void QRecentDvrEventsList::onBrowseFinished()
{
    if (!m_pending || !m_pending->isFinished())
        return;
    m_callback->disconnect(m_pending->notifier());
    if (m_pending->isSuccess()) {
        for (const QDvrEvent& e : m_pending->res().events)
            m_events.insert(e.id, e);
    }
    m_pending->release();
    m_pending = nullptr;
    // A second subscription after a reconnection would deliver every event twice.
    m_callback->disconnect(m_proxy->messageNotify());
    m_callback->connect(m_proxy->messageNotify(), this, &QRecentDvrEventsList::onEventNotify);
    emit initialized();
}

void QRecentDvrEventsList::onEventNotify(IfDvrEventNotify* notify)
{
    if (!notify)
        return;
    const QDvrEvent e = notify->data().event;
    if (e.type == SystemRunning)
        finishOngoingEvents(e.dvrId, qMax(e.time1, e.time2));
    addEvent(e);
}

void QRecentDvrEventsList::finishOngoingEvents(const QString& dvrId, qint64 end)
{
    const QMap<qint64, QDvrEvent> snapshot = m_events;
    for (const QDvrEvent& held : snapshot) {
        if (held.dvrId != dvrId || held.time1 <= 0 || held.time2 != 0)
            continue;
        QDvrEvent finished = held;
        finished.time1 = 0;
        finished.time2 = end;
        addEvent(finished);
    }
}

void QRecentDvrEventsList::addEvent(const QDvrEvent& e)
{
    if (e.time1 == 0) {
        auto it = m_events.find(e.id);
        if (it != m_events.end()) {
            it->time2 = e.time2;
            it->localTime2 = e.localTime2;
            emit eventFinished(e.id);
            return;
        }
    }
    m_events.insert(e.id, e);
    if (m_events.size() > m_limit)
        m_events.erase(m_events.begin());
    emit newEvent(e.id);
}
