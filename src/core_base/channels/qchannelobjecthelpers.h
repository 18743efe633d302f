#pragma once

#include "auth/qmsgfilter.h"
#include "callbacks/qobjectproxyobserverhandler.h"
#include "channels/qchannelinfo.h"
#include "devices/qconfigiteminfo.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifdevicesettings.h"
#include "interfaces/ifinput.h"
#include "interfaces/ifinputservice.h"
#include "interfaces/ifobjectmanager.h"
#include "qassert.h"
#include "qnotify.h"

// Helpers shared by the runtime objects of inputs, outputs, doors and alarm-system sensors and zones.

// A verification logged under the expression the operators know rather than the one evaluated.
#ifndef Q_CHECK_TEXT
#define Q_CHECK_TEXT(cond, text)                                                                             \
    ::qAssertL(static_cast<bool>(cond), text " failed at " __FILE__ ":" Q_ASSERTL_STR(__LINE__), __FILE__,   \
        __LINE__)
#endif

// A zone or a sensor answers for the plain input interfaces too: any consumer or provider of inputs
// handles it. AsInput and AsService are its own interfaces in their places.
template <class AsInput, class AsService, class Object>
bool qAnswerAsInput(Object* self, const QGuid& iid, void** out)
{
    if (!out)
        return false;
    if (iid == IfInput::IID)
        *out = static_cast<AsInput*>(self);
    else if (iid == IfInputService::IID)
        *out = static_cast<AsService*>(self);
    else
        return false;
    self->addRef();
    return true;
}

// A new message of the registered type I with the caller's reference; null when it cannot be made.
template <class I> QIfPtr<I> qCreateChannelMessage(IfApp* app) { return qCreateMessage<I>(app); }

// The panel command of type I when allowed (by the channel's flags), filled and sent through the
// channel to its provider; null when not allowed or not made. The channel's state changes with the
// panel's next report, not here.
template <class I, class Channel, class Fill>
QIfPtr<IfCmd> qSendChannelCommand(IfApp* app, Channel* channel, bool allowed, Fill&& fill)
{
    if (!allowed)
        return QIfPtr<IfCmd>();
    const QIfPtr<I> created = qCreateChannelMessage<I>(app);
    if (!created)
        return QIfPtr<IfCmd>();
    fill(created->req());
    channel->send(created.get());
    return QIfPtr<IfCmd>(created);
}

// The message as interface I with a reference; null when it is something else.
template <class I> QIfPtr<I> qChannelMessageAs(IfMsgBase* message)
{
    I* typed = nullptr;
    if (!message || !message->queryInterface(I::IID, reinterpret_cast<void**>(&typed)) || !typed)
        return QIfPtr<I>();
    return QIfPtr<I>::adopt(typed);
}

// The channel's name in its device's schema; empty when the device manager does not know it.
inline QString qChannelDisplayName(IfApp* app, const QString& objectName)
{
    IfDeviceManager* devices = app ? app->devices() : nullptr;
    return devices ? devices->channelName(objectName) : QString();
}

// A state the object answers from memory goes to local senders and to peers whose user may see the
// channel, the same users the object's notifications reach.
inline bool qSenderMaySeeChannel(IfMsgBase* message, const QChannelInfo& channel)
{
    return qCheckSenderRights(message,
        [&](const IfUserEx& user) { return user.hasRight(channel.device, channel.type, channel.number); });
}

// The settings object of the device of a channel name ("settings..<device>"); null when the
// registry has none.
inline QIfPtr<IfDeviceSettings> qFindDeviceSettings(IfApp* app, const QString& objectName)
{
    IfObjectManager* objects = app ? app->objects() : nullptr;
    const QConfigItemInfo deviceSettingsInfo(QStringLiteral("settings"), QChannelInfo(objectName).device);
    IfDeviceSettings* found = nullptr;
    if (!objects || !objects->object(deviceSettingsInfo.name(), &found) || !found)
        return QIfPtr<IfDeviceSettings>();
    return QIfPtr<IfDeviceSettings>::adopt(found);
}

// A notification of type Notify to the channel's subscribers, its data filled by fill, under the
// channel's filter.
template <class Notify, class Fill>
void qPublishChannelMessage(IfApp* app, QMsgFilter* filter, QNotify* messages, Fill&& fill)
{
    const QIfPtr<Notify> message = qCreateChannelMessage<Notify>(app);
    if (!message)
        return;
    message->setFilter(filter);
    fill(message->data());
    messages->notify(message.get(), 0);
}

// The on/off state of an input or an output as a notification of type Notify ("InputNotify",
// "OutputNotify") to the object's subscribers, with the channel's filter.
template <class Notify>
void qPublishChannelState(IfApp* app, QMsgFilter* filter, QNotify* messages, bool state, bool changed)
{
    qPublishChannelMessage<Notify>(app, filter, messages, [&](auto& data) {
        data.state = state;
        data.changed = changed;
    });
}

// Asks the bound provider for its state with a query of type Query that also publishes it; without
// a provider the query ends with "no object".
template <class Query, class Observer, class Name>
void qAskProviderState(IfApp* app, Observer* observer, Name* objectName)
{
    const QIfPtr<Query> query = qCreateChannelMessage<Query>(app);
    if (!query)
        return;
    query->req().notify = true;
    if (observer) {
        query->setObject(objectName);
        observer->deliver(query.get());
    } else {
        query->setError(IfCmdBase::NoObject);
    }
}

// Answers a state query of type Query from the stored state: false for other messages; a peer whose
// user may not see the channel gets "permission denied". publish runs when the query asks for the
// state to be published too.
template <class Query, class Publish>
bool qAnswerStateQuery(IfMsgBase* message, const QChannelInfo& channel, bool state, Publish publish)
{
    const QIfPtr<Query> query = qChannelMessageAs<Query>(message);
    if (!query)
        return false;
    if (!qSenderMaySeeChannel(query.get(), channel)) {
        query->setError(IfCmdBase::PermissionDenied);
        return true;
    }
    query->res().state = state;
    query->setResult(true);
    if (query->req().notify)
        publish();
    return true;
}
