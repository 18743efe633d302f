#pragma once

#include <QtCore/QString>

// The decimal text of a database field (C locale, an exponent allowed: SQLite's driver writes
// "5.0e-05") as a number of 1/10000 units, read exactly rather than through a double (0.00015 is
// 1.5 units, which a double makes 1.4999999999999998) and rounded to the nearest unit, halves
// towards plus infinity. Empty or unreadable text, and values beyond 64 bits, give 0.
qint64 qTronvelDecimalUnits(const QString& text);
