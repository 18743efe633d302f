#include "editors/qvcaruleconversions.h"

#include <cmath>
#include <limits>

qint32 saturatedInt32(qint64 value)
{
    return qint32(
        qBound<qint64>(std::numeric_limits<qint32>::min(), value, std::numeric_limits<qint32>::max()));
}

qint64 wrapDegrees(qint64 degrees)
{
    // Modulo instead of repeated steps: a peer's angle may be many turns out.
    if (degrees > 180 || degrees < -180) {
        degrees %= 360;
        if (degrees > 180)
            degrees -= 360;
        else if (degrees < -180)
            degrees += 360;
    }
    return degrees;
}

void directionToAngles(qint64 direction, qint64 acceptance, qint32& start, qint32& finish)
{
    const qint64 n = wrapDegrees(90 - wrapDegrees(direction));
    const qint64 half = acceptance / 2;
    start = saturatedInt32((n - half) * 10);
    finish = saturatedInt32((n + half) * 10);
}

void anglesToDirection(qint32 start, qint32 finish, qint64& direction, qint64& acceptance)
{
    const qint64 c = ((qint64(start) + finish) / 2) / 10;
    direction = wrapDegrees(90 - c);
    acceptance = (qint64(finish) - start) / 10;
    if (acceptance < 0)
        acceptance += 360;
}

qint32 percentToColorThreshold(qint64 percent)
{
    return saturatedInt32(qint64(std::trunc(double(percent) * 2.54 + 0.5)));
}

qint64 colorThresholdToPercent(qint32 threshold) { return qint64(float(threshold / 2.54 + 0.5)); }

qint32 widthTextToCalibration(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    // The decimal text is meant exactly: 6.10 is 610, where the binary product alone gave 609.
    const double hundredths = std::trunc(value * 100 + (value < 0 ? -1e-6 : 1e-6));
    return saturatedInt32(qint64(qBound(-9.2e18, hundredths, 9.2e18)));
}

qint64 calibrationToWidth(qint32 calibration) { return std::lround(calibration / 100.0); }

qint64 decimalOrZero(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    return ok ? value : 0;
}

int ruleRowOfType(qint32 type)
{
    if (type >= 1 && type <= 9)
        return type - 1;
    switch (type) {
    case 11:
        return 9;
    case 13:
    case 14:
        return 10;
    case 12:
    case 15:
        return 11;
    case 17:
        return 12;
    case 18:
        return 13;
    case 16:
        return 14;
    default:
        return -1;
    }
}
