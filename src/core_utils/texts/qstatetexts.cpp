#include "texts/qstatetexts.h"

#include <QtCore/QCoreApplication>

#include <iterator>

namespace {
const char* const textContext = "QObject";

QString tr(const char* text) { return QCoreApplication::translate(textContext, text); }

template <std::size_t N> QString tableText(const char* const (&texts)[N], int code)
{
    return code >= 0 && code < int(N) ? tr(texts[code]) : QString();
}

struct DoorState
{
    int code;
    const char* text;
};

struct DoorGroup
{
    const char* text;
    QList<int> states;
};

const DoorState doorStateTexts[] = {
    { 0, QT_TRANSLATE_NOOP("QObject", "Unknown mode") },
    { 1, QT_TRANSLATE_NOOP("QObject", "Locked") },
    { 2, QT_TRANSLATE_NOOP("QObject", "Unlocked") },
    { 3, QT_TRANSLATE_NOOP("QObject", "Accessed") },
    { 4, QT_TRANSLATE_NOOP("QObject", "Blocked") },
    { 5, QT_TRANSLATE_NOOP("QObject", "Locked down") },
    { 6, QT_TRANSLATE_NOOP("QObject", "Locked open") },
    { 7, QT_TRANSLATE_NOOP("QObject", "Double locked") },
    { 10, QT_TRANSLATE_NOOP("QObject", "No alarm") },
    { 11, QT_TRANSLATE_NOOP("QObject", "Door forced open") },
    { 12, QT_TRANSLATE_NOOP("QObject", "Door open too long") },
    { 20, QT_TRANSLATE_NOOP("QObject", "Unknown physical state") },
    { 21, QT_TRANSLATE_NOOP("QObject", "Open") },
    { 22, QT_TRANSLATE_NOOP("QObject", "Closed") },
    { 23, QT_TRANSLATE_NOOP("QObject", "Door monitor fault") },
    { 30, QT_TRANSLATE_NOOP("QObject", "Door configuration changed") },
    { 31, QT_TRANSLATE_NOOP("QObject", "Door added") },
    { 32, QT_TRANSLATE_NOOP("QObject", "Door removed") },
    { 40, QT_TRANSLATE_NOOP("QObject", "Access granted") },
    { 41, QT_TRANSLATE_NOOP("QObject", "Access taken") },
    { 42, QT_TRANSLATE_NOOP("QObject", "Access not taken") },
    { 43, QT_TRANSLATE_NOOP("QObject", "Access denied") },
    { 44, QT_TRANSLATE_NOOP("QObject", "Duress detected") },
    { 45, QT_TRANSLATE_NOOP("QObject", "External authorization required") },
    { 46, QT_TRANSLATE_NOOP("QObject", "External authorization timeout") },
    { 47, QT_TRANSLATE_NOOP("QObject", "No access request") },
    { 50, QT_TRANSLATE_NOOP("QObject", "Unknown lock state") },
    { 51, QT_TRANSLATE_NOOP("QObject", "Lock opened") },
    { 52, QT_TRANSLATE_NOOP("QObject", "Lock closed") },
    { 53, QT_TRANSLATE_NOOP("QObject", "Lock fault detected") },
    { 54, QT_TRANSLATE_NOOP("QObject", "Unknown double lock state") },
    { 55, QT_TRANSLATE_NOOP("QObject", "Double lock opened") },
    { 56, QT_TRANSLATE_NOOP("QObject", "Double lock closed") },
    { 57, QT_TRANSLATE_NOOP("QObject", "Double lock fault detected") },
    { 58, QT_TRANSLATE_NOOP("QObject", "No warning") },
    { 59, QT_TRANSLATE_NOOP("QObject", "Door is soon held open too long") },
    { 60, QT_TRANSLATE_NOOP("QObject", "Unknown tampering state") },
    { 61, QT_TRANSLATE_NOOP("QObject", "No tampering detected") },
    { 62, QT_TRANSLATE_NOOP("QObject", "Tampering detected") },
    { 63, QT_TRANSLATE_NOOP("QObject", "Fault state unknown") },
    { 64, QT_TRANSLATE_NOOP("QObject", "No fault detected") },
    { 65, QT_TRANSLATE_NOOP("QObject", "Fault detected") },
};

// Indexed by group number.
const DoorGroup& doorGroup(int group)
{
    static const DoorGroup groups[] = {
        { QT_TRANSLATE_NOOP("QObject", "Door Mode"), { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { QT_TRANSLATE_NOOP("QObject", "Configuration"), { 30, 31, 32 } },
        { QT_TRANSLATE_NOOP("QObject", "Access Control"), { 40, 41, 42, 43, 45, 46, 44 } },
        { QT_TRANSLATE_NOOP("QObject", "Door Alarm"), { 10, 11, 12 } },
        { QT_TRANSLATE_NOOP("QObject", "Door physical state"), { 20, 21, 22, 23 } },
        { QT_TRANSLATE_NOOP("QObject", "Lock physical state"), { 50, 51, 52, 53 } },
        { QT_TRANSLATE_NOOP("QObject", "Double lock physical state"), { 54, 55, 56, 57 } },
        { QT_TRANSLATE_NOOP("QObject", "Door Warning"), { 58, 59 } },
        { QT_TRANSLATE_NOOP("QObject", "Door Tamper"), { 60, 61, 62 } },
        { QT_TRANSLATE_NOOP("QObject", "Door Fault"), { 63, 64, 65 } },
    };
    return groups[group];
}

constexpr int doorGroupCount = 10;

bool isDoorGroup(int group) { return group >= 0 && group < doorGroupCount; }
} // namespace

QString alarmSensorStateText(int state)
{
    static const char* const texts[] = {
        QT_TRANSLATE_NOOP("QObject", "Sensor ok"),
        QT_TRANSLATE_NOOP("QObject", "Temporary blocked"),
        QT_TRANSLATE_NOOP("QObject", "Blocked permanently"),
        QT_TRANSLATE_NOOP("QObject", "Sensor violation!"),
        QT_TRANSLATE_NOOP("QObject", "Sensor tamper!"),
        QT_TRANSLATE_NOOP("QObject", "Sensor alarm!"),
        QT_TRANSLATE_NOOP("QObject", "Sensor tamper alarm!"),
        QT_TRANSLATE_NOOP("QObject", "Alarm memory"),
        QT_TRANSLATE_NOOP("QObject", "Tamper alarm memory"),
        QT_TRANSLATE_NOOP("QObject", "Sensor trouble"),
        QT_TRANSLATE_NOOP("QObject", "Sensor test"),
        QT_TRANSLATE_NOOP("QObject", "Fire alarm!"),
        QT_TRANSLATE_NOOP("QObject", "Sensor service"),
    };
    return tableText(texts, state);
}

QString alarmZoneAlarmStateText(int state)
{
    static const char* const texts[] = {
        QT_TRANSLATE_NOOP("QObject", "No alarm"),
        QT_TRANSLATE_NOOP("QObject", "Zone blocked"),
        QT_TRANSLATE_NOOP("QObject", "Sensors violated!"),
        QT_TRANSLATE_NOOP("QObject", "Alarm!"),
        QT_TRANSLATE_NOOP("QObject", "Fire alarm!"),
        QT_TRANSLATE_NOOP("QObject", "Alarm memory"),
        QT_TRANSLATE_NOOP("QObject", "Fire alarm memory"),
        QT_TRANSLATE_NOOP("QObject", "Test"),
    };
    return tableText(texts, state);
}

QString alarmZoneArmStateText(int state)
{
    static const char* const texts[] = {
        QT_TRANSLATE_NOOP("QObject", "Zone disarmed"),
        QT_TRANSLATE_NOOP("QObject", "Zone armed"),
        QT_TRANSLATE_NOOP("QObject", "Time to enter zone"),
        QT_TRANSLATE_NOOP("QObject", "Time to exit zone"),
    };
    return tableText(texts, state);
}

QString doorStateText(int state)
{
    for (const DoorState& entry : doorStateTexts) {
        if (entry.code == state)
            return tr(entry.text);
    }
    return QString();
}

QString doorStateGroupText(int group) { return isDoorGroup(group) ? tr(doorGroup(group).text) : QString(); }

QList<int> doorStateGroups() { return { 0, 2, 3, 4, 5, 6, 7, 8, 9, 1 }; }

QList<int> doorStates(int group)
{
    if (isDoorGroup(group))
        return doorGroup(group).states;
    QList<int> states;
    for (int each : doorStateGroups())
        states += doorGroup(each).states;
    return states;
}
