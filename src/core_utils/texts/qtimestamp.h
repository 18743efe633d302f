#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QtGlobal>

// Conversions and texts of the system's time stamps: signed milliseconds since 1970-01-01 00:00 UTC.
class QTimestamp
{
public:
    QTimestamp() = delete;

    static qint64 now();
    // The local wall-clock time of the instant, written as if it were UTC.
    static qint64 utcToLocal(qint64 ms);
    // Which instant a wall-clock time of the hour a change back to standard time repeats stands for.
    enum class RepeatedHour { Earlier, Later };
    // Inverse of utcToLocal: the wall-clock time held in ms is read as local time. The same in
    // every call and process: a repeated hour reads as its earlier pass unless the caller knows
    // better; an hour skipped by a change forward reads with the offset before the change (02:30 of
    // a skipped 02:00-03:00 is the instant shown as 03:30).
    static qint64 localToUtc(qint64 ms);
    static qint64 localToUtc(qint64 ms, RepeatedHour side);
    // The wall-clock time held in ms occurs twice (the hour a change back repeats).
    static bool isRepeatedLocalTime(qint64 ms);
    // The local date and time of the instant as fields: the result's time spec is not the local
    // zone's, so only its date(), time() and zone-less formats are meant. Invalid where Qt's own
    // local conversion is.
    static QDateTime localDateTime(qint64 ms);
    // A Windows FILETIME (100 ns since 1601-01-01) that holds a local time.
    static qint64 fromWindowsTime(qint64 fileTime);
    static qint64 fromWindowsTime(qint64 fileTime, RepeatedHour side);
    // The wall-clock milliseconds (read as UTC) a local FILETIME holds.
    static qint64 windowsTimeToLocal(qint64 fileTime);
    static qint64 toWindowsTime(qint64 ms);

    static QString toDateString(qint64 ms);
    // Always shows seconds, even when the locale's short format has none.
    static QString toTimeString(qint64 ms);
    static QString toString(qint64 ms);
    // The system locale's short date and time, as Qt writes a local date-time.
    static QString toShortDateTimeString(qint64 ms);
    static QString toYmdString(qint64 ms);
    static QString toYmdHmsString(qint64 ms);
    static QString toPreciseString(qint64 ms);
    // The local time of a log line or a range text: "yyyy.MM.dd HH:mm:ss.zzz".
    static QString toLogString(qint64 ms);
    // 0 for an empty or unreadable text.
    static qint64 fromIsoString(const QString& text);
};
