#include "qschedulerkolsrecordaction.h"

#include "archive/qarchivemessages.h"
#include "ifapp.h"
#include "interfaces/ifdevicemanager.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifscheduleritemfactory.h"
#include "interfaces/ifsettings.h"
#include "qassert.h"
#include "callbacks/qcorecallbackqueued.h"
#include "channels/qchannelinfo.h"
#include "scheduler/items/qscheduleractionsupport.h"
#include "scheduler/qscheduleractionfactory.h"

#include <QtCore/QCoreApplication>

namespace {
const char* const Context = "QSchedulerKolsRecordAction";
const QString ChannelKey = QStringLiteral("channelId");
const QString ModeKey = QStringLiteral("mode");
const QString TimeKey = QStringLiteral("time");
const QString IgnoreLimitsKey = QStringLiteral("ignoreLimits");
// The recording side ends the requester's recording on this mode.
constexpr qint32 EndRecordingMode = 2;

// A command looked up under one of its interfaces, with one reference.
class CommandQuery
{
public:
    explicit CommandQuery(IfCmdBase* command) : m_command(command) { }
    template <class I> bool query(QIfPtr<I>* out) const
    {
        I* typed = nullptr;
        if (!m_command->queryInterface(I::IID, reinterpret_cast<void**>(&typed)) || !typed)
            return false;
        *out = QIfPtr<I>::adopt(typed);
        return true;
    }

private:
    IfCmdBase* const m_command;
};
} // namespace

QSchedulerKolsRecordAction::QSchedulerKolsRecordAction(
    IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* queue, const QString& id)
    : m_id(id)
    , m_app(app)
    , m_callbacks(queue)
    , m_task(task)
    , m_settings(settings)
{
    Q_UNUSED(m_task)
    if (m_settings)
        m_settings->addRef();
    loadSettings();
    connectChannel();
}

QSchedulerKolsRecordAction::~QSchedulerKolsRecordAction()
{
    // The recording side keeps the last request until its time runs out.
    m_callbacks.disconnectAll();
    if (m_proxy)
        m_proxy->release();
    if (m_settings)
        m_settings->release();
}

bool QSchedulerKolsRecordAction::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfSchedulerAction, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

void QSchedulerKolsRecordAction::loadSettings()
{
    if (!Q_ASSERTL(m_settings))
        return;
    m_action.channelId = m_settings->value(ChannelKey, QVariant()).toString();
    m_action.mode = m_settings->value(ModeKey, QVariant()).toInt();
    // Stored as 64 bits but read back as an int: the low 32 bits, sign-extended, whatever the store.
    m_action.time = qint64(qint32(quint32(quint64(m_settings->value(TimeKey, QVariant()).toLongLong()))));
    m_action.ignoreLimits = m_settings->value(IgnoreLimitsKey, QVariant()).toBool();
}

void QSchedulerKolsRecordAction::connectChannel()
{
    if (m_running && m_proxy)
        sendRecord(EndRecordingMode, 0, false);
    m_callbacks.disconnectAll();
    if (IfObjectProxy* old = m_proxy) {
        m_proxy = nullptr;
        old->release();
    }
    if (m_action.channelId.isEmpty())
        return;
    if (!m_app || !m_app->objects()
        || !Q_VERIFY(m_app->objects()->object(m_action.channelId, &m_proxy))) {
        // Unbound until the next Set.
        m_proxy = nullptr;
        return;
    }
    m_callbacks.connectEmpty(m_proxy->connectionNotify(), this, &QSchedulerKolsRecordAction::channelChanged);
    if (m_running)
        sendRecord(m_action.mode, 0, m_action.ignoreLimits);
}

void QSchedulerKolsRecordAction::channelChanged()
{
    // Every bind of a provider while running asks it to record; an unbind sends nothing.
    if (m_running && m_proxy && m_proxy->isConnected())
        sendRecord(m_action.mode, 0, m_action.ignoreLimits);
}

void QSchedulerKolsRecordAction::sendRecord(qint32 mode, qint64 time, bool ignoreLimits)
{
    if (!m_proxy || !m_proxy->isConnected())
        return;
    IfIoManager* io = m_app ? m_app->ioManager() : nullptr;
    IfArchiveRecordStartMsg* msg = nullptr;
    if (!io || !io->create(&msg) || !msg)
        return;
    QArchiveRecordInfo& record = msg->data().record;
    record.id = m_id;
    record.mode = mode;
    record.time = time;
    record.ignoreLimits = ignoreLimits;
    m_proxy->send(msg);
    msg->release();
}

void QSchedulerKolsRecordAction::start()
{
    m_running = true;
    sendRecord(m_action.mode, 0, m_action.ignoreLimits);
}

void QSchedulerKolsRecordAction::stop()
{
    m_running = false;
    sendRecord(m_action.mode, m_action.time, m_action.ignoreLimits);
}

void QSchedulerKolsRecordAction::execute(IfSchedulerEvent*, const QEventParameters&, bool taskActive)
{
    // While the task is active start already keeps the channel recording.
    if (!taskActive)
        sendRecord(m_action.mode, m_action.time, m_action.ignoreLimits);
}

void QSchedulerKolsRecordAction::processCommand(IfCmdBase* command)
{
    if (!command)
        return;
    const CommandQuery query(command);
    const CommandQuery* cmd = &query;
    const QGuid* iid = command->interfaceId();
    if (iid && *iid == IfSetSchedulerArchiveRecordAction::IID) {
        QIfPtr<IfSetSchedulerArchiveRecordAction> setActionCmd;
        if (!Q_VERIFY(cmd->query(&setActionCmd))) {
            command->cancel();
            return;
        }
        if (!m_settings) {
            // Nowhere to keep a configuration: the action keeps its defaults and says so.
            Q_ASSERTL(m_settings);
            setActionCmd->setResult(false);
            return;
        }
        const QSetSchedulerArchiveRecordActionReq& req = setActionCmd->req();
        // Stored first: one its file cannot keep is refused with the action as it was, on its channel.
        if (!schedulerStore(m_settings,
                { { ChannelKey, req.channelId }, { ModeKey, req.mode }, { TimeKey, req.time },
                    { IgnoreLimitsKey, req.ignoreLimits } },
                setActionCmd.get()))
            return;
        m_action.channelId = req.channelId;
        m_action.mode = req.mode;
        m_action.time = req.time;
        m_action.ignoreLimits = req.ignoreLimits;
        connectChannel();
        setActionCmd->setResult(true);
        return;
    }
    if (iid && *iid == IfGetSchedulerArchiveRecordAction::IID) {
        QIfPtr<IfGetSchedulerArchiveRecordAction> getActionCmd;
        if (!Q_VERIFY(cmd->query(&getActionCmd))) {
            command->cancel();
            return;
        }
        QGetSchedulerArchiveRecordActionRes& res = getActionCmd->res();
        res.channelId = m_action.channelId;
        res.time = m_action.time;
        res.mode = m_action.mode;
        res.ignoreLimits = m_action.ignoreLimits;
        getActionCmd->setResult(true);
        return;
    }
    Q_ASSERTL(0);
    command->cancel();
}

QString QSchedulerKolsRecordAction::channelTitle() const
{
    IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
    const QChannelInfo info(m_action.channelId);
    // Asked by name only: the device manager's device() would register an unknown id.
    if (!devices || info.device.isEmpty() || devices->deviceText(info.device).isEmpty())
        return m_action.channelId;
    return devices->channelName(info.device, info.type, info.number);
}

QString QSchedulerKolsRecordAction::description() const
{
    if (m_action.channelId.isEmpty())
        return QCoreApplication::translate(Context, "DVR record (item not configured)");
    return QCoreApplication::translate(Context, "DVR record channel %1").arg(channelTitle());
}

bool registerKolsRecordAction(IfApp* app)
{
    IfSchedulerItemFactory* items = app ? app->schedulerItems() : nullptr;
    if (!items)
        return false;
    // Set and Get must exist wherever the action does; a family registered before stays as it is.
    registerArchiveMessages(app->ioManager());
    const QString category = QStringLiteral("Archive");
    items->addCategory(category, QCoreApplication::translate(Context, "Archive"));
    auto* factory = new QSchedulerActionFactory1<IfApp, QSchedulerKolsRecordAction,
        IfSetSchedulerArchiveRecordAction, IfGetSchedulerArchiveRecordAction>(app,
        QCoreApplication::translate(Context, "DVR recording"), QStringLiteral("record_media"),
        QStringLiteral("KolsRecordSchedulerConfig"));
    // The registry destroys a factory it refuses.
    return items->addActionFactory(category, QStringLiteral("KolsRecordSchedulerAction"), factory);
}
