// Every end of the real program saves what it can: with a camera recording into the local archive,
// SIGTERM, SIGINT and SIGHUP (a closed terminal, an ended session) end it in order with 0, a lost
// display (its X server killed) with its own code 3, a frozen display under SIGTERM with the end
// watchdog's 6; after each the archive was closed (the next start rebuilds nothing) and the
// engine's settings of the run (the archive's path, the recording task) read back.

#include "huxarchivefiles.h"
#include "huxtestkit.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <csignal>
#include <functional>

namespace {

struct End
{
    const char* name;
    QStringList options;
    std::function<void(HuxRun& hux)> end;
    int exitCode;
};

QByteArray fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(HuxEndsRoad, EveryEndClosesTheArchiveAndKeepsTheEnginesSettings)
{
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
    const End ends[] = {
        { "SIGTERM", {}, [](HuxRun& hux) { hux.signal(SIGTERM); }, 0 },
        { "SIGINT", {}, [](HuxRun& hux) { hux.signal(SIGINT); }, 0 },
        { "SIGHUP", {}, [](HuxRun& hux) { hux.signal(SIGHUP); }, 0 },
        { "a lost display", {}, [](HuxRun& hux) { hux.killDisplay(); }, 3 },
        { "a frozen display", { "-debug.test.signalTakeMsec", "3000" },
            [](HuxRun& hux) {
                hux.signalDisplay(SIGSTOP);
                // A repaint (the window's clock) brings the GUI thread into its wait for the server.
                QThread::msleep(2500);
                hux.signal(SIGTERM);
            },
            6 },
    };
    RtspTestServer server;
    ASSERT_TRUE(server.start()) << server.output().constData();
    for (const End& end : ends) {
        SCOPED_TRACE(end.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const int port = freePort();
        enableHttpApi(dir.path(), port);
        storeRtspCamera(dir.path(), server.port(), QStringLiteral("/h264"));
        const QString data = dir.path() + "/rec";
        ASSERT_TRUE(QDir().mkpath(data));
        const QString core = dir.path() + "/settings/core";
        const QString archivePath = core + "/local/local/archive";
        {
            HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
            ASSERT_TRUE(hux.start(QStringList { "-s", "1", "-debug.Hux.testConfig", "1" } + end.options));
            ASSERT_NO_FATAL_FAILURE(recordCameraInto(port, data, archivePath, 4, 64));
            // Recording: the archive's open marker is there while pictures come.
            QDeadlineTimer recording = hux_test::scaledDeadline(60000);
            while (recordingsOnDisk(data).isEmpty() && !recording.hasExpired())
                QThread::msleep(200);
            ASSERT_FALSE(recordingsOnDisk(data).isEmpty()) << hux.runTexts().join('\n').toStdString();
            end.end(hux);
            const bool ended = hux.finish(120000);
            if (!ended)
                hux.signalDisplay(SIGCONT);
            ASSERT_TRUE(ended || hux.finish(30000)) << "still running";
            EXPECT_TRUE(ended) << "ended only once the display went on";
            EXPECT_EQ(hux.process().exitStatus(), QProcess::NormalExit) << hux.runTexts().join('\n').toStdString();
            EXPECT_EQ(hux.process().exitCode(), end.exitCode) << hux.runTexts().join('\n').toStdString();
            EXPECT_TRUE(hux.runTexts().contains("Core app stopped ...")) << "the engine's orderly stop ran\n"
                                                                         << hux.runTexts().join('\n').toStdString();
        }
        // The engine's settings of the run are on the disk.
        EXPECT_TRUE(fileText(core + "/local/local/rtspHardwareManager.ini").contains("stream1.uri=/h264"));
        EXPECT_TRUE(fileText(core + "/local/local/ArchiveStorage.ini").contains("channels=video..arch..0..hux.."))
            << fileText(core + "/local/local/ArchiveStorage.ini").constData();
        QStringList schedulers = QDir(core + "/global/local").entryList({ "scheduler*.ini" }, QDir::Files);
        ASSERT_EQ(schedulers.size(), 1) << QDir(core + "/global/local").entryList().join(' ').toStdString();
        EXPECT_TRUE(fileText(core + "/global/local/" + schedulers.first()).contains("rec"));
        // The next start finds the archive closed: nothing to repair or rebuild.
        HuxRun again(QStringLiteral(HUX_BINARY), dir.path());
        ASSERT_TRUE(again.start({ "-s", "1", "-debug.Hux.testConfig", "1" }));
        ASSERT_TRUE(again.waitFor(QStringLiteral("Opening local archive: ") + archivePath, 60000))
            << again.runTexts().join('\n').toStdString();
        EXPECT_TRUE(again.waitFor(QStringLiteral("Repair:: Archive database ok."), 60000))
            << again.runTexts().filter("::").join('\n').toStdString();
        for (const char* line : { "'check1.vlock' found.", "'check2.vlock' found.", "Archive was not closed properly",
                 "Rebuilding archive index" })
            EXPECT_TRUE(again.runTexts().filter(QLatin1String(line)).isEmpty())
                << line << "\n" << again.runTexts().filter("::").join('\n').toStdString();
        again.signal(SIGTERM);
        ASSERT_TRUE(again.finish(60000));
        EXPECT_EQ(again.process().exitCode(), 0);
    }
    server.stop();
}

} // namespace
