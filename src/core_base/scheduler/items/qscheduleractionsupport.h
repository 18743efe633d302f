#pragma once

#include "ifmsg.h"

#include <QtCore/QString>

class IfApp;

// What the built-in actions share: channel titles, durations and the typed look-up of a command.

// The display name of a channel object (its device's name for that channel); empty when the engine
// has no device manager or the device does not know the channel.
QString schedulerChannelTitle(IfApp* app, const QString& objectName);

// Durations are configured in whole seconds and kept in milliseconds. Computed in 64 bits so that a
// large value cannot wrap, and never negative: a negative wait has no meaning.
qint64 schedulerSecondsToMsec(int seconds);
int schedulerMsecToSeconds(qint64 msec);

// The command as interface I with one reference, or null when it is not of that type.
template <class I> QIfPtr<I> schedulerCommandAs(IfCmdBase* command)
{
    I* typed = nullptr;
    if (!command || !command->queryInterface(I::IID, reinterpret_cast<void**>(&typed)) || !typed)
        return QIfPtr<I>();
    return QIfPtr<I>::adopt(typed);
}
