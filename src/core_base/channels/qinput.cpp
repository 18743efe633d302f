#include "channels/qinput.h"

#include "general/qiomessages.h"
#include "channels/qchannelobjecthelpers.h"

QInput::QInput(IfApp* app, const QString& name)
    : Base(app, name)
    , m_initTask(app ? app->mainThread() : nullptr)
    , m_filter(new QMsgFilter(name, QString()))
    , m_info(name)
{
}

QInput::~QInput() { m_initTask.cancel(); }

QString QInput::channelName() const { return qChannelDisplayName(m_app, m_objectName); }

bool QInput::inputState() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_state;
}

bool QInput::isCommitted() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_committed;
}

QIfPtr<IfCmd> QInput::commit()
{
    bool committed = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (!m_committed) {
            m_committed = true;
            committed = true;
        }
    }
    if (committed)
        m_committedNotify.notify(nullptr, 0);
    return QIfPtr<IfCmd>();
}

bool QInput::setInputState(bool on)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (on == m_state)
            return false;
        m_state = on;
        if (on)
            m_committed = false;
        publish(on, true);
    }
    m_stateNotify.notify(nullptr, 0);
    // Every activation asks for an acknowledgement again, even while the last one is still missing.
    if (on)
        m_committedNotify.notify(nullptr, 0);
    return true;
}

void QInput::publish(bool state, bool changed)
{
    qPublishChannelState<IfInputNotify>(m_app, m_filter.get(), &m_messages, state, changed);
}

void QInput::initState()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    qAskProviderState<IfInputGetState>(m_app, m_observer, m_name.get());
}

void QInput::onConnected()
{
    // Asked later from "mainThread", never from inside connect.
    m_initTask.set(this, &QInput::initState);
    m_initTask.queue();
}

bool QInput::interceptPost(IfMsg* message)
{
    const QIfPtr<IfInputNotify> notify = qChannelMessageAs<IfInputNotify>(message);
    if (!notify)
        return false;
    setInputState(notify->data().state);
    return true;
}

bool QInput::interceptSend(IfMsgBase* message)
{
    return qAnswerStateQuery<IfInputGetState>(message, m_info, m_state, [this] { publish(m_state, false); });
}
