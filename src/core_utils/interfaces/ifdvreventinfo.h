#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

// A provider of system-event types beyond the built-in ones (the alarm-panel events, for one),
// registered with registerDvrEventInfo.
class IfDvrEventInfo
{
public:
    // Empty when the type is not one of this provider's.
    virtual QString typeName(int type) const = 0;
    // This provider's types for a source type ("zone", "sensor", ...).
    virtual QList<int> types(const QString& sourceType) const = 0;
    // All of this provider's types.
    virtual QList<int> types() const = 0;
    virtual ~IfDvrEventInfo() = default;
};
