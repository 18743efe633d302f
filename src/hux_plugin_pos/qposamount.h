#pragma once

#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <limits>

// POS amounts travel as integers of a fixed number of decimals (prices in thousandths, the
// scheduler's prices in hundredths). The text is converted digit by digit: going through a double
// made 4.02 × 1000 = 4019.999… and cut it to 4019.
namespace QPosAmount {

// The typed number (the locale's decimal point or ".", the locale's group separators, a sign and
// an exponent as the double validators let through) in units of 10^-decimals, rounded to the
// nearest unit, half away from zero, and held within [min, max]. False for text that is not a
// number; value is then left alone.
bool fromText(const QString& text, int decimals, qint64* value, qint64 min = std::numeric_limits<qint64>::min(),
    qint64 max = std::numeric_limits<qint64>::max());
// The exact decimal text of value units of 10^-decimals with the locale's decimal point, without
// trailing zeros of the fraction: 4020, 3 -> "4.02"; -5, 3 -> "-0.005".
QString toText(qint64 value, int decimals);

} // namespace QPosAmount
