#pragma once
// The archive roads on a small disk: one tmpfs holds the settings (the archive's index among them)
// and the data path, the project's RTSP camera sends moving bars at 3840x2160 and 16 Mbit/s, and
// the real program records it with its HTTP API on.

#include "huxarchivefiles.h"
#include "huxtestkit.h"
#include "smallvolume.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

struct SmallDiskRecording
{
    // The disk of tmpfs size (e.g. "size=128m"), the program started, the camera recorded into the
    // data path in files of fileMb MiB on a path of sizeMb. Call it inside ASSERT_NO_FATAL_FAILURE.
    void start(const QByteArray& size, int fileMb, int sizeMb)
    {
        ASSERT_TRUE(server.start()) << server.output().constData();
        ASSERT_TRUE(dir.isValid());
        disk = std::make_unique<SmallVolume>(dir.path() + "/settings", size);
        ASSERT_TRUE(disk->mounted()) << "no tmpfs could be mounted (the tests run as root)";
        port = freePort();
        enableHttpApi(dir.path(), port);
        storeRtspCamera(dir.path(), server.port(), QStringLiteral("/bars2160"));
        data = disk->filePath("rec");
        ASSERT_TRUE(QDir().mkpath(data));
        archivePath = dir.path() + "/settings/core/local/local/archive";
        hux = std::make_unique<HuxRun>(QStringLiteral(HUX_BINARY), dir.path());
        ASSERT_TRUE(hux->start({ "-s", "1", "-debug.Hux.testConfig", "1" }));
        ASSERT_NO_FATAL_FAILURE(recordCameraInto(port, data, archivePath, fileMb, sizeMb));
    }

    RtspTestServer server { { QStringLiteral("--bench") } };
    QTemporaryDir dir;
    std::unique_ptr<SmallVolume> disk;
    int port = 0;
    QString data;
    QString archivePath;
    std::unique_ptr<HuxRun> hux;
};
