#pragma once

// A second of one colour as MPEG-4 pictures (25 at 25 a second, a key picture every 5), made by
// ffmpeg's colour source: the clip a fake recorder's camera sends in the roads.

#include <QtCore/QProcess>
#include <QtCore/QSize>
#include <QtCore/QString>

inline bool makeColourClip(const QString& path, const QString& colour = QStringLiteral("0000c0"),
    const QSize& size = QSize(352, 288))
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { "-loglevel", "error", "-y", "-f", "lavfi", "-i",
            QStringLiteral("color=c=0x%1:size=%2x%3:rate=25").arg(colour).arg(size.width()).arg(size.height()),
            "-frames:v", "25", "-c:v", "mpeg4", "-g", "5", "-f", "m4v", path });
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}
