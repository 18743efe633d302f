#include "qtronveldecimal.h"

#include <limits>

namespace {

constexpr int kUnitDigits = 4; // 1/10000
constexpr int kMaxExponent = 100000;

} // namespace

qint64 qTronvelDecimalUnits(const QString& input)
{
    const QString text = input.trimmed();
    int i = 0;
    const int n = text.size();
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');

    QByteArray digits; // the significant digits, without leading zeros
    int scale = 0;     // value = digits x 10^scale
    bool anyDigit = false;
    for (; i < n && text[i].isDigit() && text[i].unicode() < 128; ++i) {
        anyDigit = true;
        if (!(digits.isEmpty() && text[i] == QLatin1Char('0')))
            digits.append(char(text[i].unicode()));
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        for (; i < n && text[i].isDigit() && text[i].unicode() < 128; ++i) {
            anyDigit = true;
            --scale;
            if (!(digits.isEmpty() && text[i] == QLatin1Char('0')))
                digits.append(char(text[i].unicode()));
        }
    }
    if (!anyDigit)
        return 0;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
            negativeExponent = text[i++] == QLatin1Char('-');
        if (i >= n)
            return 0;
        int exponent = 0;
        for (; i < n && text[i].isDigit() && text[i].unicode() < 128; ++i)
            exponent = qMin(kMaxExponent, exponent * 10 + (text[i].unicode() - '0'));
        scale += negativeExponent ? -exponent : exponent;
    }
    if (i != n)
        return 0;
    if (digits.isEmpty())
        return 0;
    scale += kUnitDigits;

    // Split into the whole units and the first dropped digit (with whether any later one is set).
    QByteArray whole = digits;
    int dropped = 0;
    bool droppedRest = false;
    if (scale >= 0) {
        if (scale > 19)
            return 0;
        whole.append(QByteArray(scale, '0'));
    } else {
        const int cut = -scale;
        if (cut > whole.size()) {
            whole.clear(); // the first dropped digit is a leading zero: below half a unit
        } else {
            const QByteArray rest = whole.right(cut);
            whole.chop(cut);
            dropped = rest.at(0) - '0';
            for (int k = 1; k < rest.size(); ++k)
                droppedRest = droppedRest || rest.at(k) != '0';
        }
    }
    if (whole.size() > 19)
        return 0;
    quint64 units = 0;
    for (char c : whole) {
        const quint64 next = units * 10 + quint64(c - '0');
        if (units > (std::numeric_limits<quint64>::max() - 9) / 10)
            return 0;
        units = next;
    }
    const bool half = dropped == 5 && !droppedRest;
    const bool above = dropped > 5 || (dropped == 5 && droppedRest);
    // Halves go towards plus infinity: up for positive values, towards zero for negative ones.
    if (above || (half && !negative))
        ++units;
    constexpr quint64 maxPositive = quint64(std::numeric_limits<qint64>::max());
    if (negative) {
        if (units > maxPositive + 1)
            return 0;
        return units == maxPositive + 1 ? std::numeric_limits<qint64>::min() : -qint64(units);
    }
    if (units > maxPositive)
        return 0;
    return qint64(units);
}
