// Eight concurrent 1080p H.264 streams from the local GStreamer server on one RTSP thread: CPU
// seconds per stream-minute and time to first frame, next to ffmpeg copying the same streams
// ("ffmpeg -rtsp_transport tcp -i URL -c copy -f null -") in the same run.
//
//   rtsp_bench [seconds per phase, default 20] [path of tests/platform/rtsp/rtsptestserver.py]
//
// The server shares one encoder between all clients (mount /bench1080), and one ffmpeg client keeps
// that encoder running throughout, so neither side pays for starting it.

#include "fakeapp.h"
#include "fakechannelregistry.h"
#include "fakeclockscheduler.h"
#include "fakelog.h"
#include "fakevideochannel.h"
#include "ifframe.h"
#include "qcorepluginnetworkrtsp.h"
#include "qmediaframeallocator.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Streams = 8;

quint16 freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

bool portOpen(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

double cpuSeconds(int who)
{
    rusage u {};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
        + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

QStringList ffmpegArgs(const QString& url, int seconds)
{
    return { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-rtsp_transport"), QStringLiteral("tcp"), QStringLiteral("-i"), url,
        QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-t"), QString::number(seconds),
        QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-progress"), QStringLiteral("pipe:1"),
        QStringLiteral("-stats_period"), QStringLiteral("0.05"), QStringLiteral("-") };
}

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int seconds = argc > 1 ? qMax(5, atoi(argv[1])) : 20;
    const QString script = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                    : QFileInfo(QStringLiteral(__FILE__)).absolutePath()
            + QStringLiteral("/../tests/platform/rtsp/rtsptestserver.py");
    const quint16 port = freePort();
    const QString url = QStringLiteral("rtsp://127.0.0.1:%1/bench1080").arg(port);

    QProcess server;
    server.start(
        QStringLiteral("/usr/bin/python3"), { script, QString::number(port), QStringLiteral("--bench") });
    QElapsedTimer wait;
    wait.start();
    while (!portOpen(port) && wait.elapsed() < 20000)
        QThread::msleep(20);
    if (!portOpen(port)) {
        fprintf(stderr, "the RTSP test server did not start\n");
        return 1;
    }
    QProcess keeper;
    keeper.start(QStringLiteral("ffmpeg"), ffmpegArgs(url, 10 * seconds + 60));
    keeper.waitForReadyRead(20000);

    // The engine: 8 sessions, all on RTSP thread 0.
    double engineCpu = 0;
    std::vector<double> engineFirst;
    {
        QMediaFrameAllocator allocator;
        FakeLog log;
        FakeChannelRegistry objects;
        QFakeClockScheduler mainThread;
        FakeApp app;
        app.setLog(&log);
        app.setObjects(&objects);
        app.setMainThread(&mainThread);
        app.setFrameAllocator(&allocator);
        std::vector<QIfPtr<FakeVideoChannel>> channels;
        for (int i = 0; i < Streams; ++i) {
            channels.push_back(FakeVideoChannel::create());
            objects.add(
                QStringLiteral("video%1").arg(i), static_cast<IfVideoChannel*>(channels.back().get()));
        }
        QCorePluginNetworkRtsp plugin;
        plugin.init(&app, QString());
        plugin.start();
        const double cpu0 = cpuSeconds(RUSAGE_SELF);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < Streams; ++i) {
            QRtspSessionOptions o;
            o.address = QStringLiteral("127.0.0.1");
            o.port = port;
            o.uri = QStringLiteral("/bench1080");
            o.transport = 1;
            o.media = 0;
            o.dstVideoChannel = QStringLiteral("video%1").arg(i);
            plugin.createSession(o);
        }
        engineFirst.assign(Streams, -1);
        while (timer.elapsed() < seconds * 1000) {
            mainThread.runPending();
            for (int i = 0; i < Streams; ++i)
                if (engineFirst[size_t(i)] < 0 && !channels[size_t(i)]->sentFrames().isEmpty())
                    engineFirst[size_t(i)] = double(timer.elapsed());
            QThread::msleep(10);
        }
        engineCpu = cpuSeconds(RUSAGE_SELF) - cpu0;
        plugin.stop();
        plugin.exit();
        objects.clear();
    }

    // ffmpeg, the same streams, the same length.
    std::vector<std::unique_ptr<QProcess>> copies;
    std::vector<double> ffmpegFirst(Streams, -1);
    const double child0 = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Streams; ++i) {
        copies.push_back(std::make_unique<QProcess>());
        copies.back()->start(QStringLiteral("ffmpeg"), ffmpegArgs(url, seconds));
    }
    bool running = true;
    while (running && timer.elapsed() < (seconds + 30) * 1000) {
        running = false;
        for (int i = 0; i < Streams; ++i) {
            QProcess& p = *copies[size_t(i)];
            p.waitForReadyRead(1);
            while (p.canReadLine()) {
                const QByteArray line = p.readLine().trimmed();
                if (ffmpegFirst[size_t(i)] < 0 && line.startsWith("frame=") && line.mid(6).toInt() > 0)
                    ffmpegFirst[size_t(i)] = double(timer.elapsed());
            }
            running = running || p.state() != QProcess::NotRunning;
        }
    }
    for (auto& p : copies)
        p->waitForFinished(30000);
    const double ffmpegCpu = cpuSeconds(RUSAGE_CHILDREN) - child0;

    keeper.kill();
    keeper.waitForFinished(10000);
    server.kill();
    server.waitForFinished(10000);

    const double streamMinutes = Streams * seconds / 60.0;
    printf("%d streams of 1920x1080 H.264 at 25 fps over TCP, %d s each side\n", Streams, seconds);
    printf(
        "engine (one RTSP thread): %.3f CPU s per stream-minute, first frame median %.0f ms, worst %.0f ms\n",
        engineCpu / streamMinutes, median(engineFirst),
        *std::max_element(engineFirst.begin(), engineFirst.end()));
    printf(
        "ffmpeg -c copy          : %.3f CPU s per stream-minute, first frame median %.0f ms, worst %.0f ms\n",
        ffmpegCpu / streamMinutes, median(ffmpegFirst),
        *std::max_element(ffmpegFirst.begin(), ffmpegFirst.end()));
    return 0;
}
