#pragma once

#include <QtCore/QString>

// The figures and connection-state texts that the server views show for a recording server.

// The five figures of a server's last report (minutes, megabytes and percent).
struct QDvrReport
{
    qint32 appUptime = 0;
    qint32 sysUptime = 0;
    qint32 recordTime = 0;
    qint32 recordUsed = 0;
    qint32 recordSize = 0;
};

// Starts the record at all zeros, then reads the root "report"'s figures (a missing or non-numeric
// one stays 0; another root leaves them all 0). False only for a text that does not parse, and, as
// with parseServerReport, for one beyond a report's bounds (size, depth, document type).
bool parseDvrReport(const QString& text, QDvrReport& report);

// 0 empty, 1 "Ready", 2 "Connecting...", 3 "Logging in...", 4 "Connected", 5 "Closed", 6 any other.
int kolsStateCode(const QString& text);
// The part before the first " / " (the join of two differing texts) trimmed (empty for an empty
// text); a "/" without blanks on both sides, as in "http://", joins nothing.
QString primaryStateText(const QString& text);
// The part between the first and second " / " trimmed; without one the whole text trimmed.
QString secondaryStateText(const QString& text);
// Trimmed, with each "/" made "-".
QString normalizeStateText(const QString& text);
// The primary part translated, and " / " with the secondary part when they differ; each part whole,
// its own "/" kept.
QString serverStateText(const QString& text);
