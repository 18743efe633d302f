#include "channels/qoutput.h"

#include "general/qiomessages.h"
#include "channels/qchannelobjecthelpers.h"

QOutput::QOutput(IfApp* app, const QString& name)
    : Base(app, name)
    , m_filter(new QMsgFilter(name, QString()))
    , m_initTask(app ? app->mainThread() : nullptr)
    , m_info(name)
{
}

QOutput::~QOutput() { m_initTask.cancel(); }

QString QOutput::channelName() const { return qChannelDisplayName(m_app, m_objectName); }

QIfPtr<IfCmd> QOutput::setOutput(bool on)
{
    const QIfPtr<IfSetOutput> command = qCreateChannelMessage<IfSetOutput>(m_app);
    if (!command)
        return QIfPtr<IfCmd>();
    command->req().on = on;
    // The state follows when the provider reports it.
    send(command.get());
    return QIfPtr<IfCmd>(command);
}

bool QOutput::outputState() const
{
    // Read under the lock: the provider writes it from its own thread.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_state;
}

bool QOutput::setOutputState(bool on)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (on == m_state)
            return false;
        m_state = on;
        publish(on, true);
    }
    m_stateNotify.notify(nullptr, 0);
    return true;
}

void QOutput::publish(bool state, bool changed)
{
    qPublishChannelState<IfOutputNotify>(m_app, m_filter.get(), &m_messages, state, changed);
}

void QOutput::initState()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    qAskProviderState<IfOutputGetState>(m_app, m_observer, m_name.get());
}

void QOutput::onConnected()
{
    // Asked later from "mainThread", never from inside connect.
    m_initTask.set(this, &QOutput::initState);
    m_initTask.queue();
}

bool QOutput::interceptPost(IfMsg* message)
{
    const QIfPtr<IfOutputNotify> notify = qChannelMessageAs<IfOutputNotify>(message);
    if (!notify)
        return false;
    setOutputState(notify->data().state);
    return true;
}

bool QOutput::interceptSend(IfMsgBase* message)
{
    return qAnswerStateQuery<IfOutputGetState>(message, m_info, m_state, [this] { publish(m_state, false); });
}
