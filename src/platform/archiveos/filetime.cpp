#include "filetime.h"

#include <cstdio>

#include "clock.h"

namespace archiveos {

namespace {
// Days from 1601-01-01 for a proleptic Gregorian date (civil-from-days arithmetic).
int64_t daysFromCivil(int64_t y, int m, int d)
{
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 134774; // 134774 days from 1601-01-01 to 1970-01-01
}

void civilFromDays(int64_t days, int& y, int& m, int& d)
{
    int64_t z = days - 134774 + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
} // namespace

bool fileTimeToCalendar(int64_t fileTime, CalendarTime& out)
{
    if (fileTime < 0)
        return false;
    int64_t days = fileTime / FileTimePerDay;
    int64_t rest = fileTime % FileTimePerDay;
    civilFromDays(days, out.year, out.month, out.day);
    if (out.year > 30827)
        return false;
    out.hour = int(rest / (3600 * FileTimePerSecond));
    rest %= 3600 * FileTimePerSecond;
    out.minute = int(rest / (60 * FileTimePerSecond));
    rest %= 60 * FileTimePerSecond;
    out.second = int(rest / FileTimePerSecond);
    rest %= FileTimePerSecond;
    out.millisecond = int(rest / 10000);
    out.tick = int(rest % 10000);
    return true;
}

int64_t fileTimeFromFields(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1)
        return 0;
    int dim = monthDays[month - 1] + (month == 2 && isLeap(year) ? 1 : 0);
    if (day > dim || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        millisecond < 0 || millisecond > 999)
        return 0;
    int64_t days = daysFromCivil(year, month, day);
    return days * FileTimePerDay + ((int64_t(hour) * 60 + minute) * 60 + second) * FileTimePerSecond +
           int64_t(millisecond) * 10000;
}

int64_t startOfDay(int64_t fileTime)
{
    CalendarTime c{};
    if (!fileTimeToCalendar(fileTime, c))
        return 0;
    return fileTimeFromFields(c.year, c.month, c.day, 0, 0, 0, 0);
}

int64_t endOfDay(int64_t fileTime) { return startOfDay(fileTime) + FileTimePerDay - 1; }

std::string dateText(int64_t fileTime)
{
    CalendarTime c{};
    if (!fileTimeToCalendar(fileTime, c))
        return std::string();
    char text[16];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", c.month, c.day, c.year);
    return text;
}

std::string timeText(int64_t fileTime)
{
    CalendarTime c{};
    if (!fileTimeToCalendar(fileTime, c))
        return std::string();
    int hour12 = c.hour % 12 == 0 ? 12 : c.hour % 12;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d %s", hour12, c.minute, c.second, c.hour < 12 ? "AM" : "PM");
    return text;
}

std::string dateTimeText(int64_t fileTime) { return timeText(fileTime) + " " + dateText(fileTime); }

int64_t nowLocal() { return clock().nowLocalFileTime(); }
int64_t nowUtc() { return clock().nowUtcFileTime(); }

} // namespace archiveos
