#pragma once

#include <QtCore/QString>
#include <QtCore/QtGlobal>

// How the rule editor's texts map to a rule's stored numbers. Sums and differences are 64-bit and
// stores saturate to int32: a peer's rule may hold any int32.

// The editor's direction (degrees, 0 = up, clockwise from the picture's point of view) and
// acceptance angle to the stored start and finish angles (tenths of a degree, counter-clockwise
// from three o'clock).
void directionToAngles(qint64 direction, qint64 acceptance, qint32& start, qint32& finish);
// And back; an odd acceptance angle loses one degree on the way there and back.
void anglesToDirection(qint32 start, qint32 finish, qint64& direction, qint64& acceptance);

// 0 to 100 % to 0 to 254.
qint32 percentToColorThreshold(qint64 percent);
qint64 colorThresholdToPercent(qint32 threshold);

// The width calibration text (percent of the picture width, decimals allowed) to hundredths of a
// percent, and back to a whole percent (halves away from zero).
qint32 widthTextToCalibration(const QString& text);
qint64 calibrationToWidth(qint32 calibration);

// A decimal integer text; 0 when it is not a number.
qint64 decimalOrZero(const QString& text);

// The rules tree row of a rule type; -1 for types without a row (10, and anything outside 1 to 18).
int ruleRowOfType(qint32 type);

// Brings an angle in degrees into -180 to 180.
qint64 wrapDegrees(qint64 degrees);

qint32 saturatedInt32(qint64 value);
