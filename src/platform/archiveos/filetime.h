#pragma once

// Calendar arithmetic on 64-bit file times (100 ns units since 1601-01-01) and their texts.

#include <cstdint>
#include <string>

namespace archiveos {

struct CalendarTime {
    int year, month, day, hour, minute, second, millisecond;
    int tick; // 100 ns units below the millisecond
};

bool fileTimeToCalendar(int64_t fileTime, CalendarTime& out);
int64_t fileTimeFromFields(int year, int month, int day, int hour, int minute, int second, int millisecond); // 0 when invalid
int64_t startOfDay(int64_t fileTime);
int64_t endOfDay(int64_t fileTime);
std::string dateText(int64_t fileTime);     // "MM.dd.yyyy", empty when the time cannot be converted
std::string timeText(int64_t fileTime);     // "hh:mm:ss AM" (12-hour clock)
std::string dateTimeText(int64_t fileTime); // time text, a blank, date text

int64_t nowLocal();
int64_t nowUtc();

} // namespace archiveos
