#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

// State texts of alarm sensors, alarm zones and doors, translated in the default context. Codes
// without a text give an empty one.

QString alarmSensorStateText(int state);
QString alarmZoneAlarmStateText(int state);
QString alarmZoneArmStateText(int state);

// Any door state code of any group, and 47 "No access request", which belongs to no group.
QString doorStateText(int state);
QString doorStateGroupText(int group);
// 0, 2, 3, 4, 5, 6, 7, 8, 9, then 1 (Configuration last).
QList<int> doorStateGroups();
// The states of a group in their display order; for a group outside 0 to 9 those of every group in
// the order of doorStateGroups.
QList<int> doorStates(int group);
