#pragma once

// The records of the central-server console family: the live system log, the log files and the
// error-reporting policy of the central server. Field order is the order of all three encodings.

#include "qrecord.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QStringList>

// startLine: the server's line counter up to which the sender holds the log; 0 holds nothing.
struct QCesLastEntriesReq
{
    qint32 startLine = 0;

    Q_DECLARE_RECORD(QCesLastEntriesReq)
    template <class V> void fields(V& v) { v("startLine", startLine); }
};

// The lines written after startLine, oldest first, each with its own line end; currentLine is the
// counter after the last of them, sent back as the next startLine.
struct QCesLastEntriesRes
{
    QStringList entries;
    qint32 currentLine = 0;

    Q_DECLARE_RECORD(QCesLastEntriesRes)
    template <class V> void fields(V& v) { v("entries", entries), v("currentLine", currentLine); }
};

struct QCesGetLogsReq
{
    Q_DECLARE_RECORD(QCesGetLogsReq)
    template <class V> void fields(V&) { }
};

// One item per log file, each in qCompress form (4-byte big-endian length, then a zlib stream). The
// length comes from the peer: inflate only with a bound.
struct QCesGetLogsRes
{
    QList<QByteArray> logs;

    Q_DECLARE_RECORD(QCesGetLogsRes)
    template <class V> void fields(V& v) { v("logs", logs); }
};

struct QCesGetConfigurationReq
{
    Q_DECLARE_RECORD(QCesGetConfigurationReq)
    template <class V> void fields(V&) { }
};

struct QCesGetConfigurationRes
{
    bool reportErrors = false; // the server sends error reports

    Q_DECLARE_RECORD(QCesGetConfigurationRes)
    template <class V> void fields(V& v) { v("reportErrors", reportErrors); }
};

struct QCesSetConfigurationReq
{
    bool reportErrors = false;

    Q_DECLARE_RECORD(QCesSetConfigurationReq)
    template <class V> void fields(V& v) { v("reportErrors", reportErrors); }
};

struct QCesSetConfigurationRes
{
    Q_DECLARE_RECORD(QCesSetConfigurationRes)
    template <class V> void fields(V&) { }
};
