#include "app/qcorelog.h"

#include "interfaces/ifcmdline.h"
#include "ifmsg.h"
#include "channels/qchannelinfo.h"
#include "qcmdutils.h"
#include "devices/qconfigiteminfo.h"
#include "qcoreutils.h"
#include "texts/qparamstring.h"
#include "texts/qstringhelpers.h"
#include "texts/qtimestamp.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace {

constexpr qint64 DefaultMaxSize = 2097152;

// The name of the object a message is addressed to: its attached name parameter.
QString objectName(const IfMsgBase* msg)
{
    IfUnknownObject* object = msg ? msg->object() : nullptr;
    if (!object)
        return QString();
    QIfPtr<IfParamString> name;
    if (!object->query(name.out()) || !name)
        return QString();
    return name->value();
}

} // namespace

QCoreLog::QCoreLog(bool echo)
    : m_errors(QStringLiteral("errors"), false, QString())
    , m_log(QStringLiteral("log"), echo, QString())
{
}

QCoreLog::~QCoreLog() = default;

bool QCoreLog::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfAppLog, IfUnknownInterface>(this, iid, out);
}

void QCoreLog::setFilter(IfAppLogFilter* filter)
{
    std::lock_guard<std::recursive_mutex> lock(m_writeLock);
    m_filter = filter;
}

bool QCoreLog::hasEventObserver() const
{
    std::lock_guard<std::recursive_mutex> lock(m_eventLock);
    return m_observer != nullptr;
}

void QCoreLog::setEventObserver(IfAppLogEventObserver* observer)
{
    QList<QDvrEvent> pending;
    {
        std::lock_guard<std::recursive_mutex> lock(m_eventLock);
        m_observer = observer;
        if (observer)
            pending.swap(m_pending);
    }
    // Outside the lock: the observer may post or log while it takes the backlog.
    for (const QDvrEvent& event : qAsConst(pending))
        observer->receiveEvent(event);
}

void QCoreLog::write(bool isWarning, const QString& text, const QString& source, const QString& category)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_writeLock);
        if (!m_filter || m_filter->accept(text, source, category))
            m_log.write(text, source, category);
        if (isWarning)
            m_errors.write(text, source, category);
    }
    m_notify.notify(nullptr, 0);
}

void QCoreLog::info(const QString& text, const QString& source, const QString& category)
{
    write(false, text, source, category);
}

void QCoreLog::warning(const QString& text, const QString& source, const QString& category)
{
    write(true, text, source, category);
}

void QCoreLog::makeEvent(QDvrEvent* event, int severity, int type, IfCmdBase* cmd)
{
    if (!event)
        return;
    *event = QDvrEvent();
    const qint64 now = QTimestamp::now();
    event->time1 = now;
    event->time2 = now;
    event->localTime1 = QTimestamp::utcToLocal(now);
    event->localTime2 = event->localTime1;
    event->severity = severity;
    event->type = type;
    if (!cmd)
        return;
    const QString name = objectName(cmd);
    const QChannelInfo channel(name);
    if (channel.isValid()) {
        event->dvrId = channel.device;
        event->source = channel.number;
        event->sourceType = channel.type;
    } else {
        const QConfigItemInfo item(name);
        if (item.isValid())
            event->dvrId = item.device;
    }
    event->user = messageUserName(cmd);
}

void QCoreLog::postEvent(const QDvrEvent& event)
{
    write(event.severity == 3, event.message, QStringLiteral("SystemEvent"), event.sourceName);
    std::lock_guard<std::recursive_mutex> lock(m_eventLock);
    if (m_observer)
        m_observer->receiveEvent(event);
    else if (m_pending.size() < MaxPendingEvents)
        m_pending.append(event);
}

void QCoreLog::systemError(const QString& sourceName, const QString& message)
{
    QDvrEvent event;
    makeEvent(&event, 3, 2, nullptr);
    event.sourceName = sourceName;
    event.message = message;
    postEvent(event);
}

void QCoreLog::configurationChanged(const QString& message, const QString& user)
{
    QDvrEvent event;
    makeEvent(&event, 1, 1, nullptr);
    event.sourceName = QStringLiteral("Configuration");
    event.message = message;
    event.user = user;
    postEvent(event);
}

void QCoreLog::conditionEvent(
    QDvrEvent* event, const QString& sourceName, const QString& message, const QString& dvrId, int type)
{
    makeEvent(event, 3, 2, nullptr);
    event->type = type;
    event->severity = 3;
    event->message = message;
    event->dvrId = dvrId;
    event->sourceName = sourceName;
}

QString QCoreLog::conditionKey(const QDvrEvent& event)
{
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(event.message, QString::number(event.value), event.dvrId, event.sourceName,
            QString::number(event.type));
}

void QCoreLog::beginCondition(
    const QString& sourceName, const QString& message, const QString& dvrId, int type)
{
    QDvrEvent event;
    conditionEvent(&event, sourceName, message, dvrId, type);
    event.time2 = 0;
    event.localTime2 = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_eventLock);
        const QString key = conditionKey(event);
        if (m_conditions.contains(key))
            return;
        m_conditions.insert(key);
    }
    postEvent(event);
}

void QCoreLog::endCondition(const QString& sourceName, const QString& message, const QString& dvrId, int type)
{
    QDvrEvent event;
    conditionEvent(&event, sourceName, message, dvrId, type);
    event.time1 = 0;
    event.localTime1 = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_eventLock);
        if (!m_conditions.remove(conditionKey(event)))
            return;
    }
    postEvent(event);
}

void QCoreLog::logCommand(IfCmdBase* cmd)
{
    if (!cmd)
        return;
    const QString name = QString::fromLatin1(cmd->name());
    // The console polls for lines; logging its polls would flood the lines it reads.
    if (name == QLatin1String("CesConsoleGetLastEntries"))
        return;
    const QString object = objectName(cmd);
    // A failure that says why is traced with its reason (QCmdUtils::outcomeText): "Unknown error!"
    // would only contradict the refusal its provider gave. Bounded at whole characters, since the
    // reason may quote what a peer sent.
    const QString outcome = QStringHelpers::boundedText(QCmdUtils::outcomeText(cmd), MaxReasonLength);
    if (!cmd->isRepeated() || isNewRepeatedOutcome(name, object, cmd->state()))
        info(QStringLiteral("`%1` [%2] %3").arg(name, object, outcome), QStringLiteral("System"),
            messageUserName(cmd));

    const int flags = cmd->auditFlags();
    auto audit = [&](int type) {
        QDvrEvent event;
        makeEvent(&event, 1, type, cmd);
        if (type == 1 && event.sourceType.isEmpty())
            event.sourceName = QStringLiteral("Configuration");
        event.value = cmd->auditValue();
        event.flags = cmd->state();
        event.data = name;
        postEvent(event);
    };
    if (flags & 1)
        audit(1);
    if (flags & 2)
        audit(3);
}

bool QCoreLog::isNewRepeatedOutcome(const QString& name, const QString& object, int state)
{
    const QString key = name + QLatin1Char('|') + object;
    std::lock_guard<std::recursive_mutex> lock(m_eventLock);
    const int last = m_repeatedOutcomes.value(key, IfCmdBase::Success);
    m_repeatedOutcomes.insert(key, state);
    return state != IfCmdBase::Success && state != last;
}

int QCoreLog::lastEntries(QStringList* out, int first) const
{
    std::lock_guard<std::recursive_mutex> lock(m_writeLock);
    return m_log.lines(first, out);
}

QString QCoreLog::logPath() const
{
    std::lock_guard<std::recursive_mutex> lock(m_writeLock);
    return m_log.folder();
}

void QCoreLog::setFolder(const QString& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_writeLock);
    m_errors.setFolder(path);
    m_log.setFolder(path);
}

void QCoreLog::setMaxSize(qint64 bytes)
{
    std::lock_guard<std::recursive_mutex> lock(m_writeLock);
    m_errors.setMaxSize(bytes);
    m_log.setMaxSize(bytes);
}

void QCoreLog::setClock(QLogFileSet::Clock clock)
{
    std::lock_guard<std::recursive_mutex> lock(m_writeLock);
    m_errors.setClock(clock);
    m_log.setClock(clock);
}

void QCoreLog::applyOptions(const IfCmdLine* cmdLine, const QString& appName)
{
    QString path;
    qint64 size = DefaultMaxSize;
    if (cmdLine) {
        path = cmdLine->value(QStringLiteral("log_path")).toString();
        bool ok = false;
        const qint64 given = cmdLine->value(QStringLiteral("log_size")).toLongLong(&ok);
        if (ok && given > 0)
            size = given;
    }
    setFolder(path.isEmpty() ? defaultLogPath(appName) : path);
    setMaxSize(size);
}

QString QCoreLog::defaultLogPath(const QString& appName)
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // XDG ignores a relative XDG_STATE_HOME.
    if (state.isEmpty() || QFileInfo(state).isRelative())
        state = QDir::homePath() + QStringLiteral("/.local/state");
    // One plain folder name: the application name cannot lead the path elsewhere.
    QString folder = QFileInfo(appName).fileName();
    if (folder.isEmpty() || folder == QLatin1String(".") || folder == QLatin1String(".."))
        folder = QStringLiteral("hux");
    return state + QLatin1Char('/') + folder + QStringLiteral("/log");
}

int QCoreLog::pendingEventCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_eventLock);
    return m_pending.size();
}
