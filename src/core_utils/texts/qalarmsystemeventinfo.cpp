#include "texts/qalarmsystemeventinfo.h"

#include <QtCore/QCoreApplication>

#include <iterator>

namespace {
constexpr int firstZoneType = 200;
constexpr int firstSensorType = 230;

const char* const zoneTypeNames[] = {
    QT_TRANSLATE_NOOP("QObject", "Armed zone"),
    QT_TRANSLATE_NOOP("QObject", "Time to enter the zone"),
    QT_TRANSLATE_NOOP("QObject", "Time to leave the zone"),
    QT_TRANSLATE_NOOP("QObject", "Zone alarm"),
    QT_TRANSLATE_NOOP("QObject", "Zone fire alarm"),
    QT_TRANSLATE_NOOP("QObject", "Zone temporary blocked"),
    QT_TRANSLATE_NOOP("QObject", "Zone blocked for guard round"),
    QT_TRANSLATE_NOOP("QObject", "Zone with violated sensors"),
    QT_TRANSLATE_NOOP("QObject", "Zone alarm test"),
};

const char* const sensorTypeNames[] = {
    QT_TRANSLATE_NOOP("QObject", "Sensor violation"),
    QT_TRANSLATE_NOOP("QObject", "Sensor tamper"),
    QT_TRANSLATE_NOOP("QObject", "Sensor alarm"),
    QT_TRANSLATE_NOOP("QObject", "Sensor tamper alarm"),
    QT_TRANSLATE_NOOP("QObject", "Sensor alarms blocked"),
    QT_TRANSLATE_NOOP("QObject", "Sensor alarms blocked permanently"),
    QT_TRANSLATE_NOOP("QObject", "Sensor trouble"),
    QT_TRANSLATE_NOOP("QObject", "Sensor fire alarm"),
    QT_TRANSLATE_NOOP("QObject", "Sensor test"),
};

template <std::size_t N> QString rangeName(const char* const (&names)[N], int first, int type)
{
    const int index = type - first;
    return index >= 0 && index < int(N) ? QCoreApplication::translate("QObject", names[index]) : QString();
}

template <std::size_t N> QList<int> rangeTypes(const char* const (&)[N], int first)
{
    QList<int> types;
    for (int i = 0; i < int(N); ++i)
        types.append(first + i);
    return types;
}
} // namespace

QString QAlarmSystemEventInfo::typeName(int type) const
{
    const QString zone = rangeName(zoneTypeNames, firstZoneType, type);
    return zone.isEmpty() ? rangeName(sensorTypeNames, firstSensorType, type) : zone;
}

QList<int> QAlarmSystemEventInfo::types(const QString& sourceType) const
{
    if (sourceType == QLatin1String("zone"))
        return rangeTypes(zoneTypeNames, firstZoneType);
    if (sourceType == QLatin1String("sensor"))
        return rangeTypes(sensorTypeNames, firstSensorType);
    return QList<int>();
}

QList<int> QAlarmSystemEventInfo::types() const
{
    return types(QStringLiteral("zone")) + types(QStringLiteral("sensor"));
}
