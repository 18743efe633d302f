#pragma once

#include "ifmsg.h"

#include <QtCore/QString>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QVariantHash>

class IfApp;
class IfSettings;

// What the built-in actions share: channel titles, durations and the typed look-up of a command.

// The display name of a channel object (its device's name for that channel); empty when the engine
// has no device manager or the device does not know the channel.
QString schedulerChannelTitle(IfApp* app, const QString& objectName);

// Durations are configured in whole seconds and kept in milliseconds. Computed in 64 bits so that a
// large value cannot wrap, and never negative: a negative wait has no meaning.
qint64 schedulerSecondsToMsec(int seconds);
int schedulerMsecToSeconds(qint64 msec);

// Stores an item's new settings before the item takes them, and whether its file took them: what
// the file cannot take (a full or read-only disk) is set back as the file keeps it and the command
// refused with why ("The task cannot be saved: …"), so that the item, left as it was, is what the
// next start finds. No settings: nothing to keep, true.
bool schedulerStore(IfSettings* settings, const QVariantHash& values, IfCmdBase* command);
// The same, the values set in this order.
bool schedulerStoreInOrder(IfSettings* settings, const QList<QPair<QString, QVariant>>& values, IfCmdBase* command);

// The command as interface I with one reference, or null when it is not of that type.
template <class I> QIfPtr<I> schedulerCommandAs(IfCmdBase* command)
{
    I* typed = nullptr;
    if (!command || !command->queryInterface(I::IID, reinterpret_cast<void**>(&typed)) || !typed)
        return QIfPtr<I>();
    return QIfPtr<I>::adopt(typed);
}
