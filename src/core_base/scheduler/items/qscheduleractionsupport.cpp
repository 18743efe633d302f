#include "scheduler/items/qscheduleractionsupport.h"

#include "app/qsettingswrites.h"
#include "ifapp.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifsettings.h"

#include <limits>

QString schedulerChannelTitle(IfApp* app, const QString& objectName)
{
    IfDeviceManager* devices = app ? app->devices() : nullptr;
    if (!devices || objectName.isEmpty())
        return QString();
    const QChannelInfo info = devices->channelInfo(objectName);
    return devices->channelName(info.device, info.type, info.number);
}

bool schedulerStore(IfSettings* settings, const QVariantHash& values, IfCmdBase* command)
{
    QList<QPair<QString, QVariant>> ordered;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        ordered.append({ it.key(), it.value() });
    return schedulerStoreInOrder(settings, ordered, command);
}

bool schedulerStoreInOrder(IfSettings* settings, const QList<QPair<QString, QVariant>>& values, IfCmdBase* command)
{
    if (!settings || QSettingsWrites::storeValuesInOrder(settings, values))
        return true;
    if (command)
        command->setError(IfCmdBase::Failed, QSettingsWrites::refusal(QStringLiteral("The task"), settings));
    return false;
}

qint64 schedulerSecondsToMsec(int seconds) { return seconds > 0 ? qint64(seconds) * 1000 : 0; }

int schedulerMsecToSeconds(qint64 msec)
{
    const qint64 seconds = msec / 1000;
    return seconds > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(seconds);
}
