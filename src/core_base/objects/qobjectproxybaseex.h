#pragma once

#include "ifapp.h"
#include "ifiomanager.h"
#include "qbinio.h"
#include "auth/qmsgfilter.h"
#include "objects/qobjectproxybase.h"

#include <QtCore/QHash>

// The object proxy with a cache of channel states: the latest message of each type that the
// provider published (in a "ChannelStateNotify" envelope or through setChannelState), replayed to the
// consumers before an "InitObjectStateMsg" reaches the provider, so that late consumers and remote
// peers learn them too. The cache empties when the provider unbinds. Only some interfaces expose it
// (IfVideoChannel's state, stateNotify and setState): their proxies answer those with the members here.
template <class If, class IfService> class QObjectProxyBaseEx : public QObjectProxyBase<If, IfService>
{
    using Base = QObjectProxyBase<If, IfService>;

public:
    IfNotify* channelStateNotify() { return &m_stateNotify; }

    // The kept state of that type with one reference.
    bool channelState(const QGuid& iid, void** out)
    {
        std::lock_guard<std::recursive_mutex> lock(this->m_lock);
        IfMsg* found = m_states.value(iid);
        if (!found || !out)
            return false;
        found->addRef();
        *out = static_cast<IfMsg*>(found);
        return true;
    }

    // A provider's state: kept under its type (with a filter of the access right when one is given)
    // and published at once.
    void setChannelState(IfMsg* message, const QString& accessRight)
    {
        if (!message)
            return;
        std::lock_guard<std::recursive_mutex> lock(this->m_lock);
        if (!accessRight.isEmpty())
            message->setFilter(QIfPtr<QMsgFilter>(new QMsgFilter(m_objectName, accessRight)).get());
        store(message);
        publishState(message, false);
        m_stateNotify.notify(message, 0);
    }

protected:
    QObjectProxyBaseEx(IfApp* app, const QString& name)
        : Base(name)
        , m_app(app)
        , m_objectName(name)
    {
    }
    ~QObjectProxyBaseEx() override { clearStates(); }

    void onDisconnected() override { clearStates(); }

    bool interceptPost(IfMsg* message) override
    {
        IfChannelStateNotify* envelope = nullptr;
        if (!message->queryInterface(IfChannelStateNotify::IID, reinterpret_cast<void**>(&envelope))
            || !envelope)
            return false;
        const QIfPtr<IfChannelStateNotify> held = QIfPtr<IfChannelStateNotify>::adopt(envelope);
        std::lock_guard<std::recursive_mutex> lock(this->m_lock);
        const QChannelStateNotifyData& data = envelope->data();
        const QIfPtr<IfMsg> inner = createMessage(qGuidFromRfc4122(data.uuid));
        if (!inner)
            return false;
        QBinIoReader reader(data.data.constData(), data.data.constData() + data.data.size());
        if (!inner->readData(reader))
            return false;
        if (!data.accessRight.isEmpty())
            inner->setFilter(QIfPtr<QMsgFilter>(new QMsgFilter(m_objectName, data.accessRight)).get());
        store(inner.get());
        m_stateNotify.notify(inner.get(), 0);
        // The envelope itself still reaches the subscribers.
        return false;
    }

    bool interceptSend(IfMsgBase* message) override
    {
        IfInitObjectStateMsg* request = nullptr;
        if (message->queryInterface(IfInitObjectStateMsg::IID, reinterpret_cast<void**>(&request))
            && request) {
            request->release();
            const QList<IfMsg*> states = m_states.values();
            for (IfMsg* state : states)
                publishState(state, true);
        }
        // The provider still answers with its own current state.
        return false;
    }

    // Wraps a kept state in a "ChannelStateNotify" for the subscribers; with the lock held.
    void publishState(IfMsg* message, bool initState)
    {
        IfIoManager* messages = m_app ? m_app->ioManager() : nullptr;
        IfChannelStateNotify* created = nullptr;
        if (!messages || !messages->create(&created) || !created)
            return;
        const QIfPtr<IfChannelStateNotify> envelope = QIfPtr<IfChannelStateNotify>::adopt(created);
        QString accessRight;
        IfMsgFilter* filter = nullptr;
        if (message->filter(&filter) && filter) {
            const QIfPtr<IfMsgFilter> heldFilter = QIfPtr<IfMsgFilter>::adopt(filter);
            if (const QMsgFilter* typed = dynamic_cast<const QMsgFilter*>(filter))
                accessRight = typed->right();
            if (!accessRight.isEmpty())
                envelope->setFilter(filter);
        }
        QChannelStateNotifyData& data = envelope->data();
        data.initState = initState;
        data.uuid = qGuidToRfc4122(*message->interfaceId());
        QBinIoWriter writer(message->dataSize());
        data.data = message->writeData(writer) ? writer.bytes() : QByteArray();
        data.accessRight = accessRight;
        envelope->setObject(this->m_name.get());
        this->m_messages.notify(envelope.get(), 0);
    }

    void clearStates()
    {
        QHash<QGuid, IfMsg*> states;
        {
            std::lock_guard<std::recursive_mutex> lock(this->m_lock);
            states.swap(m_states);
        }
        for (IfMsg* state : qAsConst(states))
            state->release();
    }

    IfApp* const m_app;
    const QString m_objectName;
    QNotify m_stateNotify;

private:
    QIfPtr<IfMsg> createMessage(const QGuid& iid) const
    {
        IfIoManager* messages = m_app ? m_app->ioManager() : nullptr;
        IfMsgBase* base = nullptr;
        if (iid.isNull() || !messages || !messages->create(iid, &base) || !base)
            return QIfPtr<IfMsg>();
        const QIfPtr<IfMsgBase> held = QIfPtr<IfMsgBase>::adopt(base);
        return held.template query<IfMsg>();
    }

    // Takes a reference on the new state and drops the one it replaces.
    void store(IfMsg* message)
    {
        const QGuid* iid = message->interfaceId();
        if (!iid)
            return;
        message->addRef();
        if (IfMsg* previous = m_states.value(*iid))
            previous->release();
        m_states.insert(*iid, message);
    }

    QHash<QGuid, IfMsg*> m_states;
};
