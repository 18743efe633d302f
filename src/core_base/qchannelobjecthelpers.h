#pragma once

#include "ifapp.h"
#include "ifdevicemanager.h"
#include "ifdevicesettings.h"
#include "ifiomanager.h"
#include "ifobjectmanager.h"
#include "qassert.h"
#include "qchannelinfo.h"
#include "qconfigiteminfo.h"
#include "qobjectproxyobserverhandler.h"

// Helpers shared by the runtime objects of inputs, outputs, doors and alarm-system sensors and zones.

// A verification logged under the expression the operators know rather than the one evaluated.
#ifndef Q_CHECK_TEXT
#define Q_CHECK_TEXT(cond, text)                                                                             \
    ::qAssertL(static_cast<bool>(cond), text " failed at " __FILE__ ":" Q_ASSERTL_STR(__LINE__), __FILE__,   \
        __LINE__)
#endif

// A new message of the registered type I with the caller's reference; null when it cannot be made.
template <class I> QIfPtr<I> qCreateChannelMessage(IfApp* app)
{
    IfIoManager* messages = app ? app->ioManager() : nullptr;
    I* created = nullptr;
    if (!messages || !messages->create(&created) || !created)
        return QIfPtr<I>();
    return QIfPtr<I>::adopt(created);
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
