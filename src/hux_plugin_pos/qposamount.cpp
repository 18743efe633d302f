#include "qposamount.h"

#include <QtCore/QLocale>

namespace {

constexpr quint64 MaxMagnitude = std::numeric_limits<quint64>::max();

// magnitude × 10 + digit; false once it no longer fits.
bool appendDigit(quint64& magnitude, int digit)
{
    if (magnitude > (MaxMagnitude - quint64(digit)) / 10)
        return false;
    magnitude = magnitude * 10 + quint64(digit);
    return true;
}

} // namespace

namespace QPosAmount {

bool fromText(const QString& text, int decimals, qint64* value, qint64 min, qint64 max)
{
    const QLocale locale;
    QString s = text.trimmed();
    const QChar point = locale.decimalPoint();
    if (locale.groupSeparator() != point && locale.groupSeparator() != QLatin1Char('.'))
        s.remove(locale.groupSeparator());
    int at = 0;
    bool negative = false;
    if (at < s.size() && (s.at(at) == QLatin1Char('-') || s.at(at) == QLatin1Char('+'))) {
        negative = s.at(at) == QLatin1Char('-');
        ++at;
    }
    // The digits as one string, and how many of them stood behind the point.
    QString digits;
    int fractionDigits = 0;
    bool seenPoint = false;
    for (; at < s.size(); ++at) {
        const QChar c = s.at(at);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits += c;
            fractionDigits += seenPoint;
        } else if (!seenPoint && (c == point || c == QLatin1Char('.'))) {
            seenPoint = true;
        } else {
            break;
        }
    }
    if (digits.isEmpty())
        return false;
    int exponent = 0;
    if (at < s.size() && (s.at(at) == QLatin1Char('e') || s.at(at) == QLatin1Char('E'))) {
        ++at;
        bool negativeExponent = false;
        if (at < s.size() && (s.at(at) == QLatin1Char('-') || s.at(at) == QLatin1Char('+'))) {
            negativeExponent = s.at(at) == QLatin1Char('-');
            ++at;
        }
        const int start = at;
        for (; at < s.size() && s.at(at) >= QLatin1Char('0') && s.at(at) <= QLatin1Char('9'); ++at)
            exponent = qMin(exponent * 10 + s.at(at).digitValue(), 100000);
        if (at == start)
            return false;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (at != s.size())
        return false;

    // Units = digits × 10^shift; a negative shift drops digits, the first dropped one rounds. When
    // more digits are dropped than were typed, the one that rounds is a zero in front of them.
    const qint64 shift = qint64(exponent) + decimals - fractionDigits;
    const qint64 roundAt = digits.size() + qMin<qint64>(shift, 0);
    const qint64 kept = qMax<qint64>(0, roundAt);
    quint64 magnitude = 0;
    bool fits = true;
    for (int i = 0; i < kept && fits; ++i)
        fits = appendDigit(magnitude, digits.at(i).digitValue());
    for (qint64 i = 0; i < shift && fits && magnitude != 0; ++i)
        fits = appendDigit(magnitude, 0);
    if (fits && roundAt >= 0 && roundAt < digits.size() && digits.at(int(roundAt)).digitValue() >= 5) {
        if (magnitude == MaxMagnitude)
            fits = false;
        else
            ++magnitude;
    }

    qint64 result = 0;
    if (!negative) {
        result = !fits || magnitude > quint64(max) ? max : qint64(magnitude);
    } else {
        // -min as an unsigned magnitude, also for the lowest 64-bit value.
        const quint64 lowest = min < 0 ? quint64(-(min + 1)) + 1 : 0;
        result = !fits || magnitude > lowest ? min : qint64(0 - magnitude);
    }
    *value = qBound(min, result, max);
    return true;
}

QString toText(qint64 value, int decimals)
{
    quint64 magnitude = value < 0 ? quint64(-(value + 1)) + 1 : quint64(value);
    QString fraction;
    for (int i = 0; i < decimals; ++i) {
        fraction.prepend(QLatin1Char(char('0' + magnitude % 10)));
        magnitude /= 10;
    }
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    QString out = QString::number(magnitude);
    if (!fraction.isEmpty())
        out += QLocale().decimalPoint() + fraction;
    return value < 0 ? QLatin1Char('-') + out : out;
}

} // namespace QPosAmount
