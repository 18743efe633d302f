#include "scheduler/items/qscheduleroutputevent.h"

#include "scheduler/items/qscheduleractionsupport.h"
#include "scheduler/items/qscheduleritemchoices.h"

#include "core_messages/scheduler/qschedulermessages.h"
#include "interfaces/ifoutput.h"

#include <QtCore/QCoreApplication>

namespace {
const char* const Context = "QSchedulerOutputEvent";
const QString TimeKey = QStringLiteral("activationTime");
const QString OutputKey = QStringLiteral("outputId");
const QString ConditionKey = QStringLiteral("activationCondition");
}

QSchedulerOutputEvent::QSchedulerOutputEvent(IfApp* app, IfSchedulerTask* task, IfSettings* settings,
    IfTaskScheduler* scheduler, const QString& itemId)
    : QSchedulerDeviceEvent(app, task, settings, scheduler, itemId)
{
    setActivationSeconds(setting(TimeKey, 0).toInt());
    m_outputId = setting(OutputKey, QString()).toString();
    m_condition = setting(ConditionKey, true).toBool();
    // The current state does not arm: only a later change of the output does.
    bind(m_outputId);
}

QSchedulerOutputEvent::~QSchedulerOutputEvent() { stopWatching(); }

bool QSchedulerOutputEvent::bind(const QString& name)
{
    m_output = lookup<IfOutput>(name);
    if (!m_output)
        return false;
    subscribe(m_output->outputStateNotify());
    return true;
}

QString QSchedulerOutputEvent::description() const
{
    if (!m_output)
        return QCoreApplication::translate(Context, "Output (item not configured)");
    const QString text = m_condition ? QCoreApplication::translate(Context, "%1 is active for %2 sec.")
                                     : QCoreApplication::translate(Context, "%1 is inactive for %2 sec.");
    return text.arg(channelTitle(m_outputId)).arg(activationSeconds());
}

QEventParameterTexts QSchedulerOutputEvent::parameters() const { return eventParameterDescriptions(false); }

void QSchedulerOutputEvent::notified()
{
    if (!m_output)
        return;
    if (m_output->outputState() == m_condition)
        arm(); // a repeated match restarts the delay
    else if (m_active)
        end();
    else
        disarm();
}

void QSchedulerOutputEvent::activated() { fire(objectEventParameters(m_app, m_outputId, false)); }

void QSchedulerOutputEvent::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfSchedulerSetOutputEvent> set
        = schedulerCommandAs<IfSchedulerSetOutputEvent>(command)) {
        const QSchedulerSetOutputEventReq& req = set->req();
        // Stored first: one its file cannot keep is refused with the event left as it was.
        if (lookup<IfOutput>(req.output)
            && !store({ { TimeKey, storedSeconds(req.activationTime) }, { OutputKey, req.output },
                          { ConditionKey, req.activated } },
                set.get()))
            return;
        detach();
        m_output.reset();
        if (!bind(req.output)) {
            // Unbound until the next good Set; the remembered values and the settings stay.
            set->setResult(false);
            return;
        }
        setActivationSeconds(req.activationTime);
        m_outputId = req.output;
        m_condition = req.activated;
        set->setResult(true);
        return;
    }
    if (const QIfPtr<IfSchedulerGetOutputEvent> get
        = schedulerCommandAs<IfSchedulerGetOutputEvent>(command)) {
        QSchedulerGetOutputEventRes& res = get->res();
        res.outputs = schedulerItemChoices(m_app, QStringLiteral("output"));
        res.output = m_outputId;
        res.activationTime = activationSeconds();
        res.activated = m_condition;
        get->setResult(true);
    }
}
