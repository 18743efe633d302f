// Eight concurrent 1080p H.264 streams from the local GStreamer server on one RTSP thread: CPU
// seconds per stream-minute and time to first frame, next to ffmpeg copying the same streams
// ("ffmpeg -rtsp_transport tcp -i URL -c copy -f null -") in the same run.
//
//   rtsp_bench [seconds per phase, default 20] [path of tests/support/rtsptestserver.py]
//   rtsp_bench latency [seconds per source, default 20] [path of the server script]
//
// The latency phase measures, for a 640x480 H.264 source at 25 and at 1 picture a second, the time
// from a picture's last packet leaving the server's payloader (the server prints the wall clock) to
// the picture's arrival in the engine's video channel: median and worst over the run, and the first
// picture; next to the time ffmpeg with "-fflags nobuffer" takes to hand out its first picture of the
// same stream ("-c copy" to a pipe, so neither side decodes).
//
// The server shares one encoder between all clients (mount /bench1080), and one ffmpeg client keeps
// that encoder running throughout, so neither side pays for starting it.

#include "benchutil.h"
#include "fakeapp.h"
#include "fakechannelregistry.h"
#include "fakeclockscheduler.h"
#include "fakelog.h"
#include "fakevideochannel.h"
#include "interfaces/ifframe.h"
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

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using namespace benchutil;

constexpr int Streams = 8;

QStringList ffmpegArgs(const QString& url, int seconds)
{
    return { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-rtsp_transport"), QStringLiteral("tcp"), QStringLiteral("-i"), url,
        QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-t"), QString::number(seconds),
        QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-progress"), QStringLiteral("pipe:1"),
        QStringLiteral("-stats_period"), QStringLiteral("0.05"), QStringLiteral("-") };
}

qint64 realtimeUs()
{
    timespec t {};
    clock_gettime(CLOCK_REALTIME, &t);
    return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// The latency server's lines: the media it made and when each of their pictures left.
class SentPictures
{
public:
    explicit SentPictures(QProcess& server)
        : m_server(server)
    {
    }
    void poll(int waitMsec = 0)
    {
        m_server.waitForReadyRead(waitMsec);
        m_pending += m_server.readAllStandardOutput();
        int end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> f = m_pending.left(end).trimmed().split(' ');
            m_pending.remove(0, end + 1);
            if (f.size() == 2 && f[0] == "MEDIA")
                m_media = qMax(m_media, f[1].toInt());
            else if (f.size() == 4 && f[0] == "SENT")
                m_sent[f[1].toInt()].push_back(f[3].toLongLong());
        }
    }
    int media() const { return m_media; }
    std::vector<qint64> sent(int media) const
    {
        const auto it = m_sent.find(media);
        return it == m_sent.end() ? std::vector<qint64>() : it->second;
    }

private:
    QProcess& m_server;
    QByteArray m_pending;
    int m_media = 0;
    std::map<int, std::vector<qint64>> m_sent;
};

struct Latency
{
    int pictures = 0;
    double first = -1;
    double median = -1;
    double worst = -1;
};

// One engine session on the path for the given time; picture k of the channel is picture k the
// server sent (over TCP nothing is lost, and the first picture is an intra one with its sets).
Latency engineLatency(SentPictures& server, quint16 port, const QString& path, int seconds)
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
    const QIfPtr<FakeVideoChannel> channel = FakeVideoChannel::create();
    std::mutex lock;
    std::vector<qint64> arrived;
    channel->setSendHook([&](int, IfFrame*) {
        const qint64 now = realtimeUs();
        std::lock_guard<std::mutex> guard(lock);
        arrived.push_back(now);
    });
    objects.add(QStringLiteral("video"), static_cast<IfVideoChannel*>(channel.get()));
    QCorePluginNetworkRtsp plugin;
    plugin.init(&app, QString());
    plugin.start();
    server.poll();
    const int media = server.media() + 1;
    QRtspSessionOptions o;
    o.address = QStringLiteral("127.0.0.1");
    o.port = port;
    o.uri = path;
    o.transport = 1;
    o.media = 0;
    o.dstVideoChannel = QStringLiteral("video");
    plugin.createSession(o);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < seconds * 1000) {
        mainThread.runPending();
        server.poll(5);
    }
    plugin.stop();
    plugin.exit();
    objects.clear();
    server.poll(100);

    const std::vector<qint64> sent = server.sent(media);
    Latency l;
    std::vector<double> ms;
    {
        std::lock_guard<std::mutex> guard(lock);
        // A picture is the first arrival once its last packet has left (earlier arrivals are
        // pieces, or the picture before it held back by a parser that waits for the next one).
        size_t j = 0;
        for (const qint64 left : sent) {
            while (j < arrived.size() && arrived[j] < left)
                ++j;
            if (j == arrived.size())
                break;
            ms.push_back(double(arrived[j++] - left) / 1000.0);
        }
    }
    l.pictures = int(ms.size());
    if (!ms.empty()) {
        l.first = ms.front();
        l.worst = *std::max_element(ms.begin(), ms.end());
        l.median = median(ms);
    }
    return l;
}

// ffmpeg's first picture of the path: from its leaving the server to ffmpeg writing it out.
double ffmpegFirstPicture(SentPictures& server, const QString& url)
{
    server.poll();
    const int media = server.media() + 1;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-fflags"), QStringLiteral("nobuffer"), QStringLiteral("-rtsp_transport"),
            QStringLiteral("tcp"), QStringLiteral("-i"), url, QStringLiteral("-frames:v"), QStringLiteral("1"),
            QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-flush_packets"), QStringLiteral("1"),
            QStringLiteral("-f"), QStringLiteral("h264"), QStringLiteral("pipe:1") });
    qint64 out = -1;
    QElapsedTimer timer;
    timer.start();
    while (out < 0 && timer.elapsed() < 60000 && ffmpeg.state() != QProcess::NotRunning) {
        if (ffmpeg.waitForReadyRead(1) && !ffmpeg.readAllStandardOutput().isEmpty())
            out = realtimeUs();
        server.poll();
    }
    ffmpeg.kill();
    ffmpeg.waitForFinished(10000);
    server.poll(100);
    const std::vector<qint64> sent = server.sent(media);
    return out < 0 || sent.empty() ? -1 : double(out - sent.front()) / 1000.0;
}

int latencyMain(int argc, char** argv)
{
    const int seconds = argc > 2 ? qMax(5, atoi(argv[2])) : 20;
    const QString script = argc > 3 ? QString::fromLocal8Bit(argv[3])
                                    : QFileInfo(QStringLiteral(__FILE__)).absolutePath()
            + QStringLiteral("/../tests/support/rtsptestserver.py");
    const quint16 port = freePort();
    QProcess process;
    process.start(
        QStringLiteral("/usr/bin/python3"), { script, QString::number(port), QStringLiteral("--latency") });
    SentPictures server(process);
    QElapsedTimer wait;
    wait.start();
    while (!portOpen(port) && wait.elapsed() < 20000)
        QThread::msleep(20);
    if (!portOpen(port)) {
        fprintf(stderr, "the RTSP test server did not start\n");
        return 1;
    }
    printf("640x480 H.264 over TCP from the local GStreamer server, %d s a source; milliseconds from a\n"
           "picture leaving the server to its arrival (ffmpeg: to its first picture on its output)\n",
        seconds);
    printf("%-7s %9s %8s %8s %8s %22s\n", "source", "pictures", "median", "worst", "first",
        "ffmpeg nobuffer first");
    for (const int rate : { 25, 1 }) {
        const QString path = QStringLiteral("/latency%1").arg(rate);
        const Latency ours = engineLatency(server, port, path, seconds);
        const double theirs
            = ffmpegFirstPicture(server, QStringLiteral("rtsp://127.0.0.1:%1%2").arg(port).arg(path));
        printf("%2d fps  %9d %8.1f %8.1f %8.1f %22.1f\n", rate, ours.pictures, ours.median, ours.worst,
            ours.first, theirs);
    }
    process.kill();
    process.waitForFinished(10000);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "latency")
        return latencyMain(argc, argv);
    const int seconds = argc > 1 ? qMax(5, atoi(argv[1])) : 20;
    const QString script = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                    : QFileInfo(QStringLiteral(__FILE__)).absolutePath()
            + QStringLiteral("/../tests/support/rtsptestserver.py");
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
