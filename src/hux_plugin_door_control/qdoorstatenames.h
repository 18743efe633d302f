#pragma once

#include "texts/qstatetexts.h"

#include <QtCore/QString>

// The name of a door's state within its own group of codes: the one table of door codes holds every
// group, so a value of another group (a peer may report anything) gives an empty name, not that
// group's.
inline QString doorCodeName(int value, int first, int last)
{
    return value >= first && value <= last ? doorStateText(value) : QString();
}
inline QString doorModeName(int mode) { return doorCodeName(mode, 0, 7); }
inline QString doorAlarmName(int alarmState) { return doorCodeName(alarmState, 10, 12); }
inline QString doorPhysicalName(int physicalState) { return doorCodeName(physicalState, 20, 23); }
inline QString doorAccessName(int lastAccessState) { return doorCodeName(lastAccessState, 40, 47); }
