#include "scheduler/items/qschedulerbackchannelaction.h"

#include "scheduler/items/qscheduleractionsupport.h"
#include "scheduler/items/qscheduleritemchoices.h"

#include "core_messages/scheduler/qschedulermessages.h"
#include "general/qaudiomessages.h"
#include "ifapp.h"
#include "interfaces/ifaudiobackchannel.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifsettings.h"
#include "qassert.h"

#include <QtCore/QCoreApplication>

namespace {
const char* const Context = "QSchedulerBackChannelAction";
const QString ChannelKey = QStringLiteral("backChannelId");
const QString SoundKey = QStringLiteral("soundName");
}

QSchedulerBackChannelAction::QSchedulerBackChannelAction(
    IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler*, const QString& itemId)
    : m_app(app)
    , m_task(task)
    , m_settings(settings)
    , m_id(itemId)
{
    Q_UNUSED(m_task)
    if (m_settings) {
        m_settings->addRef();
        m_backChannelId = m_settings->value(ChannelKey, QString()).toString();
        m_soundName = m_settings->value(SoundKey, QString()).toString();
    }
    bind();
}

QSchedulerBackChannelAction::~QSchedulerBackChannelAction()
{
    releaseChannel();
    if (m_settings)
        m_settings->release();
}

bool QSchedulerBackChannelAction::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfSchedulerAction, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

QString QSchedulerBackChannelAction::description() const
{
    if (m_soundName.isEmpty() || !m_backChannel)
        return QCoreApplication::translate(Context, "Play sound on the camera (item not configured)");
    // One step, so that a channel title holding "%2" stays as it is.
    return QCoreApplication::translate(Context, "%1 - play sound: \"%2\"")
        .arg(schedulerChannelTitle(m_app, m_backChannelId), m_soundName);
}

void QSchedulerBackChannelAction::execute(IfSchedulerEvent*, const QEventParameters&, bool)
{
    if (m_soundName.isEmpty() || !m_backChannel || !m_backChannel->isConnected())
        return;
    IfIoManager* io = m_app->ioManager();
    IfAudioBackPlaySound* cmd = nullptr;
    if (!io || !io->create(&cmd))
        return;
    cmd->req().name = m_soundName;
    m_backChannel->send(cmd);
    cmd->release();
}

void QSchedulerBackChannelAction::bind()
{
    if (!m_backChannelId.isEmpty() && m_app && m_app->objects())
        Q_VERIFY(m_app->objects()->object(m_backChannelId, &m_backChannel));
}

void QSchedulerBackChannelAction::releaseChannel()
{
    if (IfAudioBackChannel* channel = m_backChannel) {
        m_backChannel = nullptr;
        channel->release();
    }
}

void QSchedulerBackChannelAction::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfSchedulerSetBackChannelAction> set
        = schedulerCommandAs<IfSchedulerSetBackChannelAction>(command)) {
        // Stored even when the channel is missing: it may exist when the task is loaded again.
        if (!schedulerStore(m_settings,
                { { ChannelKey, set->req().backChannelId }, { SoundKey, set->req().soundName } }, set.get()))
            return;
        m_backChannelId = set->req().backChannelId;
        m_soundName = set->req().soundName;
        releaseChannel();
        bind();
        set->setResult(true);
        return;
    }
    if (const QIfPtr<IfSchedulerGetBackChannelAction> get
        = schedulerCommandAs<IfSchedulerGetBackChannelAction>(command)) {
        QSchedulerGetBackChannelActionRes& res = get->res();
        res.backChannelId = m_backChannelId;
        res.soundName = m_soundName;
        res.backChannels = schedulerItemChoices(m_app, QStringLiteral("audioback"));
        get->setResult(true);
    }
}
