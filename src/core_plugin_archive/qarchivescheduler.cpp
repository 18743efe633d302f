#include "qarchivescheduler.h"

#include "archive/qarchivemessages.h"
#include "ifapp.h"
#include "interfaces/ifdevicemanager.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifscheduleritemfactory.h"
#include "interfaces/ifsettings.h"
#include "qassert.h"
#include "channels/qchannelinfo.h"
#include "callbacks/qcorecallbackqueued.h"
#include "scheduler/items/qscheduleractionsupport.h"
#include "scheduler/qscheduleractionfactory.h"

#include <QtCore/QCoreApplication>

namespace {

const char* const Context = "QArchiveScheduler";
const QString ChannelKey = QStringLiteral("channelId");
const QString ModeKey = QStringLiteral("mode");
const QString TimeKey = QStringLiteral("time");
constexpr qint32 Withdraw = 2;

template <class I> bool queryCommand(IfCmdBase* cmd, QIfPtr<I>* out)
{
    I* typed = nullptr;
    if (!cmd->queryInterface(I::IID, reinterpret_cast<void**>(&typed)) || !typed)
        return false;
    *out = QIfPtr<I>::adopt(typed);
    return true;
}

} // namespace

QArchiveScheduler::QArchiveScheduler(
    IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* queue, const QString& id)
    : m_id(id)
    , m_app(app)
    , m_callback(queue)
    , m_task(task)
    , m_settings(settings)
{
    Q_UNUSED(m_task)
    if (m_settings)
        m_settings->addRef();
    if (Q_ASSERTL(m_settings)) {
        m_action.channelId = m_settings->value(ChannelKey, QVariant()).toString();
        m_action.mode = m_settings->value(ModeKey, QVariant()).toInt();
        // Written as 64 bits, read back as a 32-bit integer.
        m_action.time = qint64(qint32(quint32(quint64(m_settings->value(TimeKey, QVariant()).toLongLong()))));
    }
    rebind();
}

QArchiveScheduler::~QArchiveScheduler()
{
    // Nothing is sent: a request without an end stays with the writer until it is recreated.
    m_callback.disconnectAll();
    if (m_proxy)
        m_proxy->release();
    if (m_settings)
        m_settings->release();
}

bool QArchiveScheduler::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfSchedulerAction, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

void QArchiveScheduler::rebind()
{
    if (m_active && m_proxy)
        send(Withdraw, 0);
    m_withdrawPending = false;
    m_callback.disconnectAll();
    if (IfObjectProxy* old = m_proxy) {
        m_proxy = nullptr;
        old->release();
    }
    if (!m_action.channelId.isEmpty()) {
        if (!m_app || !m_app->objects() || !Q_VERIFY(m_app->objects()->object(m_action.channelId, &m_proxy)))
            m_proxy = nullptr;
        if (m_proxy)
            m_callback.connectEmpty(m_proxy->connectionNotify(), this, &QArchiveScheduler::connectionChanged);
    }
    if (m_active && m_proxy)
        send(m_action.mode, 0);
}

void QArchiveScheduler::connectionChanged()
{
    // A channel object that comes back (or comes first) gets the active request again, or the
    // withdrawal of a stop it missed.
    if (!m_proxy || !m_proxy->isConnected())
        return;
    if (m_active)
        send(m_action.mode, 0);
    else if (m_withdrawPending && send(Withdraw, m_withdrawTime))
        m_withdrawPending = false;
}

bool QArchiveScheduler::send(qint32 mode, qint64 time)
{
    // Without a provider the command would only fail ("Destination object does not exist!"): the
    // players are made after the scheduler starts its tasks and go before it stops them.
    if (!m_proxy || !m_proxy->isConnected())
        return false;
    IfIoManager* io = m_app ? m_app->ioManager() : nullptr;
    IfArchiveRecordStart* cmd = nullptr;
    if (!io || !io->create(&cmd) || !cmd)
        return false;
    const QIfPtr<IfArchiveRecordStart> held = QIfPtr<IfArchiveRecordStart>::adopt(cmd);
    QArchiveRecordInfo& record = cmd->req().record;
    record.id = m_id;
    record.mode = mode;
    record.time = time;
    record.ignoreLimits = false;
    m_proxy->send(cmd);
    return true;
}

void QArchiveScheduler::start()
{
    m_active = true;
    m_withdrawPending = false;
    send(m_action.mode, 0);
}

void QArchiveScheduler::stop()
{
    m_active = false;
    m_withdrawPending = !send(Withdraw, m_action.time);
    m_withdrawTime = m_action.time;
}

void QArchiveScheduler::execute(IfSchedulerEvent*, const QEventParameters&, bool flag)
{
    if (!flag)
        send(m_action.mode, m_action.time);
}

void QArchiveScheduler::processCommand(IfCmdBase* cmd)
{
    if (!cmd)
        return;
    const QGuid* iid = cmd->interfaceId();
    if (iid && *iid == IfSetSchedulerArchiveRecordAction::IID) {
        QIfPtr<IfSetSchedulerArchiveRecordAction> setActionCmd;
        if (!Q_VERIFY(queryCommand(cmd, &setActionCmd))) {
            cmd->cancel();
            return;
        }
        const QSetSchedulerArchiveRecordActionReq& req = setActionCmd->req();
        // Stored first: one its file cannot keep is refused with the action as it was, on its channel.
        if (Q_ASSERTL(m_settings)
            && !schedulerStore(m_settings,
                { { ChannelKey, req.channelId }, { ModeKey, req.mode }, { TimeKey, req.time } }, setActionCmd.get()))
            return;
        m_action.channelId = req.channelId;
        m_action.mode = req.mode;
        m_action.time = req.time;
        rebind();
        setActionCmd->setResult(true);
        return;
    }
    if (iid && *iid == IfGetSchedulerArchiveRecordAction::IID) {
        QIfPtr<IfGetSchedulerArchiveRecordAction> getActionCmd;
        if (!Q_VERIFY(queryCommand(cmd, &getActionCmd))) {
            cmd->cancel();
            return;
        }
        QGetSchedulerArchiveRecordActionRes& res = getActionCmd->res();
        res.channelId = m_action.channelId;
        res.time = m_action.time;
        res.mode = m_action.mode;
        res.ignoreLimits = false;
        getActionCmd->setResult(true);
        return;
    }
    Q_ASSERTL(0);
    cmd->cancel();
}

QString QArchiveScheduler::description() const
{
    if (m_action.channelId.isEmpty())
        return QCoreApplication::translate(Context, "Record (item not configured)");
    IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
    const QChannelInfo info(m_action.channelId);
    // Asked by name only: device() would register an unknown id.
    QString title = m_action.channelId;
    if (devices && !info.device.isEmpty() && !devices->deviceText(info.device).isEmpty())
        title = devices->channelName(info.device, info.type, info.number);
    return QCoreApplication::translate(Context, "Record channel %1").arg(title);
}

bool registerArchiveRecordAction(IfApp* app)
{
    IfSchedulerItemFactory* items = app ? app->schedulerItems() : nullptr;
    if (!items)
        return false;
    const QString category = QStringLiteral("Archive");
    // A category added before (by the recording-server plugin) is no error.
    items->addCategory(category, QCoreApplication::translate(Context, "Archive"));
    auto* factory = new QSchedulerActionFactory1<IfApp, QArchiveScheduler, IfSetSchedulerArchiveRecordAction,
        IfGetSchedulerArchiveRecordAction>(app, QCoreApplication::translate(Context, "Local recording"),
        QStringLiteral("record_media"), QStringLiteral("ArchiveSchedulerConfig"));
    // The registry destroys a factory it refuses.
    return items->addActionFactory(category, QStringLiteral("QArchiveScheduler"), factory);
}
