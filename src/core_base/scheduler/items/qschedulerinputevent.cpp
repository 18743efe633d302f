#include "scheduler/items/qschedulerinputevent.h"

#include "scheduler/items/qscheduleractionsupport.h"
#include "scheduler/items/qscheduleritemchoices.h"

#include "core_messages/scheduler/qschedulermessages.h"
#include "interfaces/ifinput.h"

#include <QtCore/QCoreApplication>

namespace {
const char* const Context = "QSchedulerInputEvent";
const QString TimeKey = QStringLiteral("activationTime");
const QString InputKey = QStringLiteral("inputId");
const QString ConditionKey = QStringLiteral("alarmCondition");
}

QSchedulerInputEvent::QSchedulerInputEvent(IfApp* app, IfSchedulerTask* task, IfSettings* settings,
    IfTaskScheduler* scheduler, const QString& itemId)
    : QSchedulerDeviceEvent(app, task, settings, scheduler, itemId)
{
    setActivationSeconds(setting(TimeKey, 0).toInt());
    m_inputId = setting(InputKey, QString()).toString();
    m_condition = setting(ConditionKey, true).toBool();
    // The current state does not arm: only a later change of the input does.
    bind(m_inputId);
}

QSchedulerInputEvent::~QSchedulerInputEvent() { stopWatching(); }

bool QSchedulerInputEvent::bind(const QString& name)
{
    m_input = lookup<IfInput>(name);
    if (!m_input)
        return false;
    subscribe(m_input->inputStateNotify());
    return true;
}

QString QSchedulerInputEvent::description() const
{
    if (!m_input)
        return QCoreApplication::translate(Context, "Input (item not configured)");
    const QString text = m_condition ? QCoreApplication::translate(Context, "%1 is active for %2 sec.")
                                     : QCoreApplication::translate(Context, "%1 is inactive for %2 sec.");
    return text.arg(channelTitle(m_inputId)).arg(activationSeconds());
}

QEventParameterTexts QSchedulerInputEvent::parameters() const { return eventParameterDescriptions(false); }

void QSchedulerInputEvent::notified()
{
    if (!m_input)
        return;
    if (m_input->inputState() == m_condition)
        arm(); // a repeated match restarts the delay
    else if (m_active)
        end();
    else
        disarm();
}

void QSchedulerInputEvent::activated()
{
    if (m_active)
        return;
    fire(objectEventParameters(m_app, m_inputId, false));
}

void QSchedulerInputEvent::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfSchedulerSetInputEvent> set = schedulerCommandAs<IfSchedulerSetInputEvent>(command)) {
        const QSchedulerSetInputEventReq& req = set->req();
        // Stored first: one its file cannot keep is refused with the event left as it was.
        if (lookup<IfInput>(req.input)
            && !store({ { TimeKey, storedSeconds(req.activationTime) }, { InputKey, req.input },
                          { ConditionKey, req.activated } },
                set.get()))
            return;
        detach();
        m_input.reset();
        if (!bind(req.input)) {
            // Unbound until the next good Set; the remembered values and the settings stay.
            set->setResult(false);
            return;
        }
        setActivationSeconds(req.activationTime);
        m_inputId = req.input;
        m_condition = req.activated;
        set->setResult(true);
        return;
    }
    if (const QIfPtr<IfSchedulerGetInputEvent> get = schedulerCommandAs<IfSchedulerGetInputEvent>(command)) {
        QSchedulerGetInputEventRes& res = get->res();
        res.inputs = schedulerItemChoices(m_app, QStringLiteral("input"));
        res.input = m_inputId;
        res.activationTime = activationSeconds();
        res.activated = m_condition;
        get->setResult(true);
    }
}
