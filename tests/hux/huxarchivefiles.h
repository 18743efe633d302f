#pragma once

// The local archive's files as the roads read them back behind the real program: the pictures'
// times through the independent reader (sbfiles.py), the media files on disk and the rows of the
// index. Needs SBFILES_PY and sqlite3.

#include "testtime.h"

#include <QtCore/QDateTime>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QSettings>
#include <QtCore/QStringList>

constexpr qint64 FileTimeSecond = 10000000; // file-time units

// Now on the archive's clock: local time in 100 ns units since 1601.
inline qint64 localFileTimeNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    return (now.toMSecsSinceEpoch() + qint64(now.offsetFromUtc()) * 1000) * 10000 + 116444736000000000LL;
}

// The times of the records of one media file in the order written, as the independent reader finds
// them: the pictures only, or with the library's text frames too (which the day maps mark).
inline QList<qint64> fileRecordTimes(const QString& file, bool picturesOnly = true)
{
    QList<qint64> times;
    QProcess reader;
    // Digests for the payloads: a media file of a large camera dumped whole would be twice its size.
    reader.start("/usr/bin/python3", { SBFILES_PY, "dump-vsd", file, "--md5" });
    if (!reader.waitForFinished(hux_test::scaledMsec(60000))) {
        reader.kill();
        reader.waitForFinished(10000);
        return times;
    }
    const QJsonObject dump = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    for (const QJsonValue segment : dump.value("segments").toArray())
        for (const QJsonValue record : segment.toObject().value("records").toArray())
            if (!picturesOnly || record.toObject().value("kind").toInt() <= 2)
                times << qint64(record.toObject().value("time").toDouble());
    return times;
}

// The times of the pictures of one media file.
inline QSet<qint64> filePictureTimes(const QString& file)
{
    const QList<qint64> times = fileRecordTimes(file);
    return QSet<qint64>(times.cbegin(), times.cend());
}

// The times of the pictures in every media file under data (regular files only).
inline QSet<qint64> pictureTimes(const QString& data)
{
    QSet<qint64> times;
    QDirIterator files(data, { "*.vsd" }, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        if (QFileInfo(file).isFile() && !QFileInfo(file).isSymLink())
            times.unite(filePictureTimes(file));
    }
    return times;
}

// "channel|time" of every media file under data (regular files only).
inline QStringList filesOnDisk(const QString& data)
{
    QStringList out;
    QDirIterator files(data, { "m*.vsd" }, QDir::Files, QDirIterator::Subdirectories);
    const QRegularExpression name(QStringLiteral("^m(-?\\d+)\\.(\\d+)\\.vsd$"));
    while (files.hasNext()) {
        files.next();
        if (files.fileInfo().isSymLink() || !files.fileInfo().isFile())
            continue;
        const QRegularExpressionMatch m = name.match(files.fileName());
        if (m.hasMatch())
            out << QStringLiteral("%1|%2").arg(m.captured(1).toInt()).arg(m.captured(2));
    }
    out.sort();
    return out;
}

// The channels' media files under data by name ("channel|time"), free files left out.
inline QStringList recordingsOnDisk(const QString& data)
{
    QStringList names;
    for (const QString& file : filesOnDisk(data))
        if (!file.startsWith(QLatin1String("-1|")))
            names << file;
    return names;
}

// The path of the media file "channel|time" under data; empty when it is not there.
inline QString mediaFilePath(const QString& data, const QString& file)
{
    const QString name = QStringLiteral("m%1.%2.vsd")
                             .arg(file.section('|', 0, 0).toInt(), 3, 10, QLatin1Char('0'))
                             .arg(file.section('|', 1));
    QDirIterator it(data, { name }, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

// "channel|time" of every row of the index in the archive's settings folder.
inline QStringList indexRows(const QString& archivePath)
{
    QProcess sqlite;
    sqlite.start(
        "sqlite3", { archivePath + "/index.vdb", "SELECT channel || '|' || time FROM files ORDER BY 1;" });
    if (!sqlite.waitForFinished(hux_test::scaledMsec(30000))) {
        sqlite.kill();
        sqlite.waitForFinished(10000);
        return { "sqlite3 did not answer" };
    }
    QStringList rows = QString::fromUtf8(sqlite.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    rows.sort();
    return rows;
}

// The RTSP camera "rtspcamera.<number>" of the test server's mount uri, stored in the settings below
// folder.
inline void storeRtspCamera(const QString& folder, int rtspPort, const QString& uri, int number = 1)
{
    QSettings cameras(folder + "/settings/core/local/local/rtspHardwareManager.ini", QSettings::IniFormat);
    const QString s = QStringLiteral("rtspHardwareManager.rtspcamera.%1/").arg(number);
    cameras.setValue(s + "address", "127.0.0.1");
    cameras.setValue(s + "enabled", true);
    cameras.setValue(s + "stream1.uri", uri);
    cameras.setValue(s + "stream1.port", rtspPort);
    cameras.setValue(s + "stream1.transport", 1);
}
