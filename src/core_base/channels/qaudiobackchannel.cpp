#include "channels/qaudiobackchannel.h"

#include "general/qchannelstatemessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/iftask.h"
#include "interfaces/ifuserex.h"

#include <climits>

namespace {

bool sameSessions(const QAudioBackSessionData& a, const QAudioBackSessionData& b)
{
    return a.sessions == b.sessions && a.users == b.users && a.state == b.state;
}

} // namespace

// One run of the idle check. It does not keep the channel alive (a pending check must not hold a
// channel nobody uses): it takes a reference for its run only while the channel still has one, and
// the channel detaches it when it is cancelled or destroyed.
class QAudioBackChannel::IdleTask final : public QRefCounted<IfTaskCancellable>
{
public:
    explicit IdleTask(QAudioBackChannel* channel)
        : m_channel(channel)
    {
    }

    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfTaskCancellable, IfTask, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }

    void run() override
    {
        QIfPtr<IfAudioBackChannel> held;
        QAudioBackChannel* channel = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_channel || !m_channel->retainIfAlive())
                return;
            channel = m_channel;
            held = QIfPtr<IfAudioBackChannel>::adopt(static_cast<IfAudioBackChannel*>(channel));
        }
        channel->onIdleTimer(this);
    }

    bool cancel() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const bool was = m_channel == nullptr;
        m_channel = nullptr;
        return was;
    }

private:
    std::mutex m_mutex;
    QAudioBackChannel* m_channel;
};

QAudioBackChannel::QAudioBackChannel(IfApp* app, const QString& name)
    : Base(name)
    , m_app(app)
    , m_info(name)
{
}

QAudioBackChannel::~QAudioBackChannel()
{
    // Waits for a check that is taking its reference right now; it then finds none.
    if (m_idleTask)
        m_idleTask->cancel();
}

bool QAudioBackChannel::hasSessions()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return !m_data.sessions.isEmpty();
}

bool QAudioBackChannel::hasSession(const QString& sessionId)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_sessionSet.contains(sessionId);
}

QAudioBackSessionData QAudioBackChannel::sessionData()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_data;
}

int QAudioBackChannel::sessionState()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_data.state;
}

bool QAudioBackChannel::isMixing() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return bool(m_mixer);
}

int QAudioBackChannel::idleTimeout() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_idleTimeout;
}

void QAudioBackChannel::setMixing(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (on) {
        if (m_mixer)
            return;
        IfAudioBackMixerFactory* factory = nullptr;
        if (m_app && m_app->query(&factory) && factory)
            m_mixer.reset(factory->createMixer());
        Q_ASSERTL(m_mixer);
        return;
    }
    if (!m_mixer)
        return;
    m_mixer.reset();
    // The sessions went with the mixer.
    publishEmpty();
}

void QAudioBackChannel::setReturnData(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_returnData = on;
}

void QAudioBackChannel::setIdleTimeout(int ms)
{
    Q_ASSERTL(ms >= 0);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_idleTimeout = qMax(0, ms);
}

void QAudioBackChannel::pushFrame(const QString& sessionId, IfFrame* frame, int maxBufferSize)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_mixer || !frame || !admit(sessionId, nullptr, QString()))
        return;
    if (m_mixer->pushFrame(sessionId, frame, maxBufferSize))
        return;
    m_mixer->removeSource(sessionId);
    publishSessions();
}

void QAudioBackChannel::setSessionData(const QAudioBackSessionData& data)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (sameSessions(data, m_data))
        return;
    IfIoManager* messages = m_app ? m_app->ioManager() : nullptr;
    IfAudioBackSessionStateNotify* created = nullptr;
    if (!Q_VERIFY(messages && messages->create(&created) && created))
        return;
    const QIfPtr<IfAudioBackSessionStateNotify> notify
        = QIfPtr<IfAudioBackSessionStateNotify>::adopt(created);
    notify->data() = data;
    post(notify.get());
}

void QAudioBackChannel::publishSessions()
{
    QAudioBackSessionData data;
    if (m_mixer) {
        data.sessions = m_mixer->sessionIds();
        data.users = m_mixer->users();
    }
    data.state = m_data.state;
    setSessionData(data);
}

void QAudioBackChannel::publishEmpty()
{
    QAudioBackSessionData data;
    data.state = m_data.state;
    setSessionData(data);
}

void QAudioBackChannel::setState(int state)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    QAudioBackSessionData data = m_data;
    data.state = state;
    setSessionData(data);
}

bool QAudioBackChannel::read(int codec, int frequency, int samples, QByteArray* output)
{
    if (!output || frequency < IfAudioBackMixer::MinFrequency || frequency > IfAudioBackMixer::MaxFrequency
        || samples < 1)
        return false;
    QByteArray mixed;
    bool returnData = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (!m_mixer)
            return false;
        const qint64 blockMsec = qint64(samples) * 1000 / frequency;
        if (m_mixer->bufferTime() < blockMsec && blockMsec <= INT_MAX)
            m_mixer->setBufferTime(int(blockMsec));
        if (!m_mixer->read(codec, frequency, samples, &mixed))
            return false;
        returnData = m_returnData;
    }
    *output = mixed;
    if (!returnData)
        return true;
    // What the device plays goes back to the subscribers; posted outside the lock, it is only sound.
    IfIoManager* messages = m_app ? m_app->ioManager() : nullptr;
    IfAudioBackDataMsg* created = nullptr;
    if (!messages || !messages->create(&created) || !created)
        return true;
    const QIfPtr<IfAudioBackDataMsg> message = QIfPtr<IfAudioBackDataMsg>::adopt(created);
    QAudioBackData& data = message->data();
    data.maxBufferSize = frequency * 2;
    data.frequency = frequency;
    data.codec = codec;
    data.sessionId = QStringLiteral("returndata");
    data.data = mixed;
    post(message.get());
    return true;
}

void QAudioBackChannel::onConnected() { publishEmpty(); }

void QAudioBackChannel::onDisconnected()
{
    m_mixer.reset();
    publishEmpty();
}

bool QAudioBackChannel::interceptPost(IfMsg* message)
{
    IfAudioBackSessionStateNotify* notify = nullptr;
    if (!message || !message->query(&notify) || !notify)
        return false;
    const QIfPtr<IfAudioBackSessionStateNotify> held = QIfPtr<IfAudioBackSessionStateNotify>::adopt(notify);
    bool changed = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        const QAudioBackSessionData& data = notify->data();
        if (!sameSessions(data, m_data)) {
            if (m_data.sessions.isEmpty() && !data.sessions.isEmpty()) {
                startIdleTimer();
            } else if (!m_data.sessions.isEmpty() && data.sessions.isEmpty()) {
                stopIdleTimer();
                if (m_mixer)
                    m_mixer->clear();
            }
            m_data = data;
            m_sessionSet = QSet<QString>(m_data.sessions.begin(), m_data.sessions.end());
            changed = true;
        }
    }
    if (changed)
        m_sessionNotify.notify(nullptr, 0);
    return false;
}

bool QAudioBackChannel::interceptSend(IfMsgBase* message)
{
    if (!message)
        return false;
    IfInitObjectStateMsg* init = nullptr;
    if (message->query(&init) && init) {
        init->release();
        IfIoManager* messages = m_app ? m_app->ioManager() : nullptr;
        IfAudioBackSessionStateNotify* created = nullptr;
        if (messages && messages->create(&created) && created) {
            const QIfPtr<IfAudioBackSessionStateNotify> notify
                = QIfPtr<IfAudioBackSessionStateNotify>::adopt(created);
            notify->data() = m_data;
            notify->setObject(m_name.get());
            m_messages.notify(notify.get(), 0);
        }
        return true;
    }
    return handleData(message);
}

bool QAudioBackChannel::handleData(IfMsgBase* message)
{
    const QAudioBackData* data = nullptr;
    QIfPtr<IfAudioBackDataCmd> cmd = QIfPtr<IfMsgBase>(message).query<IfAudioBackDataCmd>();
    QIfPtr<IfAudioBackDataMsg> msg;
    if (cmd) {
        data = &cmd->req();
    } else {
        msg = QIfPtr<IfMsgBase>(message).query<IfAudioBackDataMsg>();
        if (!msg)
            return false;
        data = &msg->data();
    }
    if (!m_mixer)
        return false;
    if (!admit(data->sessionId, message->user(), message->address())) {
        message->setError(IfCmdBase::PermissionDenied);
        return true;
    }
    if (m_mixer->push(data->sessionId, data->codec, data->frequency, data->data, data->maxBufferSize)) {
        message->setResult(true);
        return true;
    }
    message->setError(IfCmdBase::InvalidArgument);
    m_mixer->removeSource(data->sessionId);
    publishSessions();
    return true;
}

// A sender may use a session only when it has the right to this channel and is the one that opened
// it (same user name and address). A message from a peer always carries its connection's user; one
// with an address but no user, or with a user whose rights cannot be read, is refused.
bool QAudioBackChannel::admit(const QString& sessionId, IfUnknownObject* user, const QString& address)
{
    if (sessionId.isEmpty() || !m_mixer)
        return false;
    QString userName;
    if (user) {
        const QIfPtr<IfUserEx> userEx = QIfPtr<IfUnknownObject>(user).query<IfUserEx>();
        if (!userEx || !userEx->hasRight(m_info.device, m_info.type, m_info.number))
            return false;
        userName = userEx->login();
    } else if (!address.isEmpty()) {
        return false;
    }
    if (m_mixer->contains(sessionId))
        return m_mixer->user(sessionId) == userName && m_mixer->address(sessionId) == address;
    if (m_mixer->count() >= MaxSessions)
        return false;
    m_mixer->addSource(sessionId, userName, address);
    publishSessions();
    return true;
}

void QAudioBackChannel::startIdleTimer()
{
    stopIdleTimer();
    IfTaskScheduler* scheduler = m_app ? m_app->mainThread() : nullptr;
    if (!Q_ASSERTL(scheduler))
        return;
    m_idleTask.reset(new IdleTask(this));
    if (!scheduler->schedule(IdleCheckMsec, m_idleTask.get()))
        stopIdleTimer();
}

void QAudioBackChannel::stopIdleTimer()
{
    if (m_idleTask) {
        m_idleTask->cancel();
        m_idleTask.reset();
    }
}

void QAudioBackChannel::onIdleTimer(IdleTask* task)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // A check that was stopped while it waited for the lock does nothing.
    if (m_idleTask.get() != task)
        return;
    m_idleTask.reset();
    if (m_data.sessions.isEmpty())
        return;
    if (m_mixer) {
        const QStringList removed = m_mixer->removeIdleSources(m_idleTimeout);
        if (m_mixer->isEmpty())
            publishEmpty();
        else if (!removed.isEmpty())
            publishSessions();
    }
    if (!m_data.sessions.isEmpty() && !m_idleTask)
        startIdleTimer();
}
