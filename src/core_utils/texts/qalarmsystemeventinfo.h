#pragma once

#include "interfaces/ifdvreventinfo.h"

// The system-event types of alarm panels: zone events 200 to 208 and sensor events 230 to 238. The
// engine root owns one instance and registers it with registerDvrEventInfo.
class QAlarmSystemEventInfo : public IfDvrEventInfo
{
public:
    // The translated name of an alarm-panel type; empty for any other code.
    QString typeName(int type) const override;
    // 200 to 208 for "zone", 230 to 238 for "sensor", ascending; empty for any other source type.
    QList<int> types(const QString& sourceType) const override;
    // The zone types followed by the sensor types.
    QList<int> types() const override;
};
