#include "tasks/qcmdwait.h"

#include "ifapplog.h"
#include "ifmsg.h"
#include "ifnotify.h"
#include "qassert.h"
#include "qcmdutils.h"
#include "callbacks/qcorecallbackdirect.h"
#include "texts/qparamstring.h"

#include <QtCore/QHash>

#include <algorithm>
#include <chrono>

namespace {
const QString kSource = QStringLiteral("CmdWait");
const QString kCategory = QStringLiteral("Core");

qint64 monotonicMsec()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The name of the object a command is addressed to: its attached name parameter.
QString objectOf(const IfCmdBase* cmd)
{
    IfUnknownObject* object = cmd->object();
    QIfPtr<IfParamString> name;
    if (!object || !object->query(name.out()) || !name)
        return QString();
    return name->value();
}

// Whether the outcome of a repeated command (a view's poll) is worth a line: a failure that differs
// from the last outcome of the same command to the same object in the same log. Waits are built per
// call, so the last outcomes live here; a view's polls make a few dozen of them.
bool isNewRepeatedOutcome(const IfAppLog* log, const QString& name, const QString& object, int state)
{
    // Never destroyed: a poll on another thread may still end while the process exits.
    struct Outcomes
    {
        std::mutex lock;
        QHash<QString, int> last;
    };
    static Outcomes* const outcomes = new Outcomes;
    const QString key = QString::number(quintptr(log)) + QLatin1Char('|') + name + QLatin1Char('|') + object;
    std::lock_guard<std::mutex> guard(outcomes->lock);
    const int before = outcomes->last.value(key, IfCmdBase::Success);
    outcomes->last.insert(key, state);
    return state != IfCmdBase::Success && state != before;
}
} // namespace

QCmdWait::QCmdWait(IfAppLog* log)
    : m_log(log)
    , m_clock(&monotonicMsec)
{
}

QCmdWait::~QCmdWait() = default;

void QCmdWait::setClock(std::function<qint64()> clock)
{
    m_clock = clock ? std::move(clock) : std::function<qint64()>(&monotonicMsec);
}

bool QCmdWait::wait(IfCmdBase* cmd) { return waitFor(cmd, 180000, true); }

bool QCmdWait::execute(IfCmdBase* cmd, IfAppLog* log, quint32 msec, bool completeOnTimeout)
{
    QCmdWait wait(log);
    return wait.waitFor(cmd, msec, completeOnTimeout);
}

void QCmdWait::wake()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_condition.notify_one();
}

bool QCmdWait::waitFor(IfCmdBase* cmd, quint32 msec, bool completeOnTimeout)
{
    if (!Q_ASSERTL(cmd))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_cmd)
            return false;
        m_cmd.reset(cmd);
    }
    const QString name = QString::fromUtf8(cmd->name());

    // Its own lock makes its disconnect wait for a wake in progress on the completing thread.
    QIfPtr<IfCallbackProxy> proxy;
    IfNotify* notify = cmd->notifier();
    if (Q_ASSERTL(notify))
        proxy.reset(new QCoreCallbackDirectEmpty<QCmdWait>(notify, this, &QCmdWait::wake, true));

    const qint64 start = m_clock();
    // A repeated command says only a changed failure: its start and its successes are the poll's pace.
    const bool repeated = cmd->isRepeated();
    if (m_log && !repeated)
        m_log->info(QStringLiteral("QCmdWait: Invoking '%1' ...").arg(name), kSource, kCategory);

    {
        // The wake needs this mutex, so a completion after the connect is never missed. A wake-up
        // without completion (spurious, or another firing) goes back to sleep until the deadline.
        using namespace std::chrono;
        const steady_clock::time_point deadline = steady_clock::now() + milliseconds(msec);
        std::unique_lock<std::mutex> lock(m_mutex);
        while (cmd->isReady()) {
            // Without a notifier nobody wakes us: look again now and then.
            const steady_clock::time_point until = proxy
                ? deadline
                : std::min(deadline, steady_clock::time_point(steady_clock::now() + milliseconds(20)));
            if (m_condition.wait_until(lock, until) == std::cv_status::timeout && until >= deadline)
                break;
        }
    }

    if (proxy) {
        proxy->disconnect();
        proxy.reset();
    }

    // The first completion wins: a command that completed meanwhile keeps its status.
    if (completeOnTimeout && cmd->isReady())
        cmd->setError(IfCmdBase::Timeout);

    const bool result = cmd->state() == IfCmdBase::Success;
    const qint64 seconds = (m_clock() - start) / 1000;
    if (m_log && (!repeated || isNewRepeatedOutcome(m_log, name, objectOf(cmd), cmd->state()))) {
        if (result)
            m_log->info(QStringLiteral("QCmdWait: Command '%1' finished successfully after %2 sec.")
                            .arg(name, QString::number(seconds)),
                kSource, kCategory);
        else
            m_log->info(QStringLiteral("QCmdWait: Command '%1' failed %2 after %3 sec")
                            .arg(name, QCmdUtils::statusText(cmd->state()), QString::number(seconds)),
                kSource, kCategory);
    }
    if (m_log) {
        if (seconds > 10)
            m_log->warning(QStringLiteral("QCmdWait: Executing command '%1' took %3 sec")
                               .arg(name, QString::number(seconds)),
                kSource, kCategory);
    }

    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cmd.reset();
    }
    const qint64 time = seconds;
    Q_ASSERTL(time < 60);
    return result;
}
