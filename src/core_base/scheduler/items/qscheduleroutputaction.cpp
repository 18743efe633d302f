#include "scheduler/items/qscheduleroutputaction.h"

#include "scheduler/items/qscheduleractionsupport.h"
#include "scheduler/items/qscheduleritemchoices.h"

#include "core_messages/scheduler/qschedulermessages.h"
#include "general/qiomessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifoutput.h"
#include "interfaces/ifsettings.h"

#include <QtCore/QCoreApplication>

namespace {
const char* const Context = "QSchedulerOutputAction";
const QString DelayKey = QStringLiteral("delayTime");
const QString OutputKey = QStringLiteral("outputId");
const QString PersistentKey = QStringLiteral("persistent");
const QString ActivateKey = QStringLiteral("activate");
}

QSchedulerOutputAction::QSchedulerOutputAction(IfApp* app, IfSchedulerTask* task, IfSettings* settings,
    IfTaskScheduler* scheduler, const QString& itemId)
    : m_app(app)
    , m_task(task)
    , m_settings(settings)
    , m_id(itemId)
    , m_timer(scheduler)
{
    Q_UNUSED(m_task)
    if (m_settings) {
        m_settings->addRef();
        m_delay = schedulerSecondsToMsec(m_settings->value(DelayKey, 0).toInt());
        m_outputId = m_settings->value(OutputKey, QString()).toString();
        m_persistent = m_settings->value(PersistentKey, false).toBool();
        m_activate = m_settings->value(ActivateKey, true).toBool();
    }
    if (!m_outputId.isEmpty() && m_app && m_app->objects())
        Q_VERIFY(m_app->objects()->object(m_outputId, &m_output));
}

QSchedulerOutputAction::~QSchedulerOutputAction()
{
    m_timer.cancel();
    releaseOutput();
    if (m_settings)
        m_settings->release();
}

bool QSchedulerOutputAction::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfSchedulerAction, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

QString QSchedulerOutputAction::description() const
{
    if (!m_output)
        return QCoreApplication::translate(Context, "Output (item not configured)");
    const QString title = schedulerChannelTitle(m_app, m_outputId);
    QString text = m_activate ? QCoreApplication::translate(Context, "Activate %1").arg(title)
                              : QCoreApplication::translate(Context, "Deactivate %1").arg(title);
    if (!m_persistent && m_delay > 0)
        text += QCoreApplication::translate(Context, " for at least %1 sec.")
                    .arg(schedulerMsecToSeconds(m_delay));
    return text;
}

void QSchedulerOutputAction::start()
{
    if (!m_output)
        return;
    m_timer.cancel();
    sendState(m_activate);
}

void QSchedulerOutputAction::stop()
{
    if (m_persistent)
        return;
    // set() drops a pending switch-back first, so repeated stops end in one run after the last delay.
    m_timer.set(this, &QSchedulerOutputAction::switchBack);
    m_timer.schedule(m_delay);
}

void QSchedulerOutputAction::execute(IfSchedulerEvent*, const QEventParameters&, bool taskActive)
{
    // While the task is active its own start and stop drive the output.
    if (taskActive)
        return;
    if (m_delay != 0 || m_persistent) {
        start();
        stop();
    }
}

void QSchedulerOutputAction::switchBack() { sendState(!m_activate); }

void QSchedulerOutputAction::sendState(bool on)
{
    // A Set may have removed the output while a switch-back was pending.
    if (!m_output)
        return;
    if (!Q_VERIFY(m_app->ioManager()))
        return;
    IfSetOutput* cmd = nullptr;
    if (!Q_VERIFY(m_app->ioManager()->create(&cmd)))
        return;
    cmd->req().on = on;
    m_output->send(cmd);
    cmd->release();
}

void QSchedulerOutputAction::releaseOutput()
{
    if (IfOutput* output = m_output) {
        m_output = nullptr;
        output->release();
    }
}

void QSchedulerOutputAction::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfSchedulerSetOutputAction> set
        = schedulerCommandAs<IfSchedulerSetOutputAction>(command)) {
        releaseOutput();
        const QSchedulerSetOutputActionReq& req = set->req();
        if (req.output.isEmpty() || !m_app || !m_app->objects()
            || !m_app->objects()->object(req.output, &m_output)) {
            // Unbound now; the other values and the stored settings stay as they were.
            set->setResult(false);
            return;
        }
        const qint64 delay = schedulerSecondsToMsec(req.delayTime);
        if (!schedulerStore(m_settings,
                { { DelayKey, schedulerMsecToSeconds(delay) }, { OutputKey, req.output },
                    { PersistentKey, req.persistent }, { ActivateKey, req.activate } },
                set.get())) {
            // The output its file keeps is bound again.
            releaseOutput();
            if (!m_outputId.isEmpty())
                Q_VERIFY(m_app->objects()->object(m_outputId, &m_output));
            return;
        }
        m_delay = delay;
        m_persistent = req.persistent;
        m_outputId = req.output;
        m_activate = req.activate;
        set->setResult(true);
        return;
    }
    if (const QIfPtr<IfSchedulerGetOutputAction> get
        = schedulerCommandAs<IfSchedulerGetOutputAction>(command)) {
        QSchedulerGetOutputActionRes& res = get->res();
        res.outputs = schedulerItemChoices(m_app, QStringLiteral("output"));
        res.output = m_outputId;
        res.delayTime = schedulerMsecToSeconds(m_delay);
        res.persistent = m_persistent;
        res.activate = m_activate;
        get->setResult(true);
    }
}
