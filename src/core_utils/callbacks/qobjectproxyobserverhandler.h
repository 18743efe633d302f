#pragma once

#include "ifmsg.h"
#include "interfaces/ifuserex.h"
#include "qassert.h"
#include "channels/qchannelinfo.h"
#include "qmsgorigin.h"

// A message that names a peer but carries no user arrived from outside without the user of its
// connection: it is not authenticated and passes no access check.
inline bool qIsUnauthenticatedPeerMessage(const IfMsgBase* message)
{
    return !message || (!message->user() && !qIsLocalMessage(message));
}

// The access rule shared by the handlers with a check: a local message passes; a remote one passes
// when its user offers the rights interface and check(user) holds.
template <class Check> bool qCheckSenderRights(IfMsgBase* message, Check&& check)
{
    if (!message)
        return false;
    if (qIsLocalMessage(message))
        return true;
    IfUnknownObject* user = message->user();
    if (!user)
        return false;
    IfUserEx* rights = nullptr;
    if (!user->queryInterface(IfUserEx::IID, reinterpret_cast<void**>(&rights)) || !rights)
        return false;
    const QIfPtr<IfUserEx> held = QIfPtr<IfUserEx>::adopt(rights);
    return check(*held);
}

// What an observer's owner consults for every command after the sender's access check and before the
// handler's method: filter returns true to block the command (it is then cancelled) and may change
// the command's request.
class QObjectProxyObserverFilter
{
public:
    virtual ~QObjectProxyObserverFilter() = default;
    virtual bool filter(IfCmdBase* cmd)
    {
        Q_UNUSED(cmd)
        return false;
    }
};

// One registered message handler of an object proxy observer.
template <class K> class IfObjectProxyObserverHandler
{
public:
    virtual ~IfObjectProxyObserverHandler() = default;
    // filter may be null.
    virtual void dispatch(const K& key, const QChannelInfo& channel, IfMsgBase* message,
        QObjectProxyObserverFilter* filter = nullptr)
        = 0;
    virtual bool accept(const QChannelInfo& channel, IfMsgBase* message) = 0;
};

// Calls T's member function for messages of interface If, for every sender.
template <class K, class T, class If>
class QObjectProxyObserverHandler : public IfObjectProxyObserverHandler<K>
{
public:
    using Method = void (T::*)(K, If*);

    QObjectProxyObserverHandler(T* object, Method method)
        : m_object(object)
        , m_method(method)
    {
    }

    void dispatch(const K& key, const QChannelInfo& channel, IfMsgBase* message,
        QObjectProxyObserverFilter* filter = nullptr) override
    {
        if (!message)
            return;
        if (!this->accept(channel, message)) {
            message->setError(IfCmdBase::PermissionDenied);
            return;
        }
        if (filter && message->isCommand()) {
            IfCmdBase* cmd = nullptr;
            if (message->queryInterface(IfCmdBase::IID, reinterpret_cast<void**>(&cmd)) && cmd) {
                const QIfPtr<IfCmdBase> held = QIfPtr<IfCmdBase>::adopt(cmd);
                if (filter->filter(cmd)) {
                    Q_ASSERTL(0);
                    message->cancel();
                    return;
                }
            }
        }
        If* typed = nullptr;
        if (message->queryInterface(If::IID, reinterpret_cast<void**>(&typed)) && typed) {
            const QIfPtr<If> held = QIfPtr<If>::adopt(typed);
            if (m_object && m_method) {
                (m_object->*m_method)(key, typed);
                return;
            }
        }
        Q_ASSERTL(0);
        message->cancel();
    }

    bool accept(const QChannelInfo&, IfMsgBase* message) override
    {
        return !qIsUnauthenticatedPeerMessage(message);
    }

protected:
    T* m_object;
    Method m_method;
};

// Administrators of the channel's device only.
template <class K, class T, class If>
class QObjectProxyObserverHandlerAdmin : public QObjectProxyObserverHandler<K, T, If>
{
public:
    using QObjectProxyObserverHandler<K, T, If>::QObjectProxyObserverHandler;

    bool accept(const QChannelInfo& channel, IfMsgBase* message) override
    {
        return qCheckSenderRights(
            message, [&](const IfUserEx& user) { return user.isAdmin(channel.device); });
    }
};

// Users holding a named right ("ptz", "video.arch") on the channel's device.
template <class K, class T, class If>
class QObjectProxyObserverHandlerRight : public QObjectProxyObserverHandler<K, T, If>
{
public:
    using Method = typename QObjectProxyObserverHandler<K, T, If>::Method;

    QObjectProxyObserverHandlerRight(const QString& right, T* object, Method method)
        : QObjectProxyObserverHandler<K, T, If>(object, method)
        , m_right(right)
    {
    }

    bool accept(const QChannelInfo& channel, IfMsgBase* message) override
    {
        Q_ASSERTL(!channel.device.isEmpty());
        Q_ASSERTL(!m_right.isEmpty());
        return qCheckSenderRights(
            message, [&](const IfUserEx& user) { return user.hasRight(channel.device, m_right, -1); });
    }

private:
    QString m_right;
};

// Users holding the right of the observer's own channel (named by its type, for its number).
template <class K, class T, class If>
class QObjectProxyObserverHandlerChannel : public QObjectProxyObserverHandler<K, T, If>
{
public:
    using QObjectProxyObserverHandler<K, T, If>::QObjectProxyObserverHandler;

    bool accept(const QChannelInfo& channel, IfMsgBase* message) override
    {
        Q_ASSERTL(!channel.device.isEmpty());
        Q_ASSERTL(!channel.type.isEmpty());
        Q_ASSERTL(channel.number >= 0);
        return qCheckSenderRights(message, [&](const IfUserEx& user) {
            return user.hasRight(channel.device, channel.type, channel.number);
        });
    }
};

// Users holding the right of a channel given at registration, on the observer's device.
template <class K, class T, class If>
class QObjectProxyObserverHandlerChannelCustom : public QObjectProxyObserverHandler<K, T, If>
{
public:
    using Method = typename QObjectProxyObserverHandler<K, T, If>::Method;

    QObjectProxyObserverHandlerChannelCustom(
        const QString& channelType, int channelNumber, T* object, Method method)
        : QObjectProxyObserverHandler<K, T, If>(object, method)
        , m_channelType(channelType)
        , m_channelNumber(channelNumber)
    {
    }

    bool accept(const QChannelInfo& channel, IfMsgBase* message) override
    {
        Q_ASSERTL(!channel.device.isEmpty());
        Q_ASSERTL(!m_channelType.isEmpty());
        Q_ASSERTL(m_channelNumber >= 0);
        return qCheckSenderRights(message, [&](const IfUserEx& user) {
            return user.hasRight(channel.device, m_channelType, m_channelNumber);
        });
    }

private:
    QString m_channelType;
    int m_channelNumber;
};

// Users with access to the observer's device (any right on it); local senders pass.
template <class K, class T, class If>
class QObjectProxyObserverHandlerDevice : public QObjectProxyObserverHandler<K, T, If>
{
public:
    using QObjectProxyObserverHandler<K, T, If>::QObjectProxyObserverHandler;

    bool accept(const QChannelInfo& channel, IfMsgBase* message) override
    {
        return qCheckSenderRights(message, [&](const IfUserEx& user) { return user.hasAccess(channel.device); });
    }
};
