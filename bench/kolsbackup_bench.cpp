// One large file that the fake recorder's backup service on 127.0.0.1 serves in data messages of
// 1 MiB, downloaded by one backup task (stop and wait: a request, then one message, per MiB) into its
// data folder; MB/s, CPU seconds (and the kernel's part) of this process and of the server, and the peak RSS of this process,
// next to "curl -o" of the same file from "/usr/bin/python3 -m http.server" in the same run. Both
// copies are compared with the source.
//
//   kolsbackup_bench [--mib=N, default 2048] [--rounds=N, default 3]
//                    [--dir=PATH, default the system's temporary folder]
//
// Needs /usr/bin/python3 (the fake and the anchor's server), curl and cmp. The data (the source and
// one copy at a time) takes about twice the file's size on disk and is removed at the end.

#include "benchutil.h"
#include "fakekolsserver.h"
#include "fakelog.h"
#include "nettesting.h"
#include "qkolsbackupfolder.h"
#include "qkolsbackuptask.h"
#include "qnetworksocketfactory.h"
#include "threadstacks.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

int g_mib = 2048;
int g_rounds = 3;
QString g_dir;
constexpr int chunk = 1 << 20;
const QString fileName = QStringLiteral("backup.bin");

struct Side
{
    double seconds = 0;
    double cpu = 0;       // the client
    double sys = 0;       // of which in the kernel
    double serverCpu = 0; // the server process
    bool ok = false;
};

double systemSeconds(int who)
{
    rusage u {};
    getrusage(who, &u);
    return double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) / 1e6;
}

// The fake server is a child of this process running its script.
qint64 fakeServerPid()
{
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!stat.open(QIODevice::ReadOnly) || !cmd.open(QIODevice::ReadOnly))
            continue;
        const QByteArray s = stat.readAll();
        const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == getpid() && cmd.readAll().contains("fakekolsserver.py"))
            return pid;
    }
    return 0;
}

bool sameFile(const QString& a, const QString& b)
{
    QProcess cmp;
    cmp.start(QStringLiteral("cmp"), { QStringLiteral("-s"), a, b });
    return cmp.waitForFinished(600000) && cmp.exitStatus() == QProcess::NormalExit && cmp.exitCode() == 0;
}

Side anchor(const QString& source, const QString& target)
{
    Side side;
    const quint16 port = benchutil::freePort();
    QProcess server;
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(QStringLiteral("/usr/bin/python3"),
        { "-m", "http.server", QString::number(port), "--bind", "127.0.0.1", "--directory", source });
    QElapsedTimer wait;
    wait.start();
    while (!benchutil::portOpen(port) && wait.elapsed() < 10000)
        QProcess().execute(QStringLiteral("sleep"), { QStringLiteral("0.05") });
    if (!benchutil::portOpen(port))
        return side;
    const double server0 = cpuSecondsOf(server.processId());
    const double child0 = benchutil::cpuSeconds(RUSAGE_CHILDREN);
    const double childSys0 = systemSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"),
        { "-s", "-f", "-o", target, QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(fileName) });
    const bool fetched = curl.waitForFinished(600000) && curl.exitCode() == 0;
    side.seconds = double(timer.nsecsElapsed()) / 1e9;
    side.cpu = benchutil::cpuSeconds(RUSAGE_CHILDREN) - child0;
    side.sys = systemSeconds(RUSAGE_CHILDREN) - childSys0;
    side.serverCpu = cpuSecondsOf(server.processId()) - server0;
    server.kill();
    server.waitForFinished();
    side.ok = fetched && sameFile(QDir(source).filePath(fileName), target);
    QFile::remove(target);
    return side;
}

Side ours(const QString& source, const QString& target, long* peakRssKiB)
{
    Side side;
    QNetTestLoop loop;
    FakeLog log;
    QNetworkSocketFactory factory { &log, nullptr, &loop.scheduler, loop.io };
    FakeKolsServer fake;
    if (!fake.start())
        return side;
    int ended = 0;
    fake.setSpin([&] { loop.io.run_for(std::chrono::milliseconds(5)); });
    fake.command({ { "cmd", "backup" }, { "folder", source }, { "chunk", chunk }, { "user", "operator" },
        { "password", "secret" } });
    if (!fake.waitFor([&] { return !fake.events(QStringLiteral("backup_port")).isEmpty(); }))
        return side;
    const qint64 serverPid = fakeServerPid();

    QKolsBackupTaskData data;
    data.taskId = QStringLiteral("bench");
    data.taskName = QStringLiteral("Bench");
    data.connection.address = QStringLiteral("127.0.0.1");
    data.connection.port = quint16(fake.events(QStringLiteral("backup_port")).last().value(QStringLiteral("port")).toInt());
    data.connection.login = QStringLiteral("operator");
    data.connection.password = QStringLiteral("secret");
    data.time1 = 1700000000000;
    data.time2 = 1700003600000;
    data.channels = { 0 };
    data.destinationPath = target;
    QKolsBackupTask::Environment env;
    env.nowMs = [] { return qint64(1800000000000); };
    env.minimumDelayMs = 0;
    env.startDelayMin = 0;
    env.ended = [&](QKolsBackupTask*) { ++ended; };
    env.locationIni = [](const QKolsBackupTaskData& d) {
        return QKolsBackupFolder::locationIniText(d.channels, [](int) { return QStringLiteral("Bench"); });
    };
    auto task = std::make_unique<QKolsBackupTask>(&loop.scheduler, &factory, 0, data, env);

    const double server0 = cpuSecondsOf(serverPid);
    const double cpu0 = benchutil::cpuSeconds(RUSAGE_SELF);
    const double sys0 = systemSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    task->start();
    const bool done = fake.waitFor([&] { return ended > 0; }, 600000);
    side.seconds = double(timer.nsecsElapsed()) / 1e9;
    side.cpu = benchutil::cpuSeconds(RUSAGE_SELF) - cpu0;
    side.sys = systemSeconds(RUSAGE_SELF) - sys0;
    side.serverCpu = cpuSecondsOf(serverPid) - server0;
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    *peakRssKiB = u.ru_maxrss;
    const QKolsBackupTaskStateData state = task->stateData();
    task.reset();
    fake.stop();
    side.ok = done && state.state == QKolsBackupTask::Finished && state.files == 1 && state.progress == 100
        && fake.events(QStringLiteral("backup_bad_count")).isEmpty()
        && sameFile(QDir(source).filePath(fileName), QDir(target).filePath(fileName));
    if (!side.ok)
        std::fprintf(stderr, "backup: state %d \"%s\", files %lld, progress %lld\n", int(state.state),
            qPrintable(state.message), (long long)state.files, (long long)state.progress);
    QDir(target).removeRecursively();
    return side;
}

void BM_KolsBackup(benchmark::State& state)
{
    QTemporaryDir dir(QDir(g_dir.isEmpty() ? QDir::tempPath() : g_dir).filePath(QStringLiteral("kolsbackup-XXXXXX")));
    const QString source = dir.filePath(QStringLiteral("source"));
    QDir().mkpath(source);
    {
        // Bytes that do not compress, written a MiB at a time.
        QFile f(QDir(source).filePath(fileName));
        if (!f.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the source file");
            return;
        }
        std::mt19937_64 random(34);
        QByteArray block(chunk, Qt::Uninitialized);
        for (int i = 0; i < g_mib; ++i) {
            auto* words = reinterpret_cast<quint64*>(block.data());
            for (int k = 0; k < chunk / 8; ++k)
                words[k] = random();
            if (f.write(block) != chunk) {
                state.SkipWithError("cannot write the source file");
                return;
            }
        }
    }
    // Rounds alternate which side goes first (the page cache and the writeback of the previous copy
    // weigh on the second); the figures are medians over the rounds.
    std::vector<Side> as, os;
    long rss = 0;
    for (auto _ : state) {
        for (int round = 0; round < g_rounds; ++round) {
            const bool anchorFirst = round % 2 == 0;
            if (anchorFirst)
                as.push_back(anchor(source, dir.filePath(QStringLiteral("curl.bin"))));
            os.push_back(ours(source, dir.filePath(QStringLiteral("ours")), &rss));
            if (!anchorFirst)
                as.push_back(anchor(source, dir.filePath(QStringLiteral("curl.bin"))));
            if (!as.back().ok || !os.back().ok) {
                state.SkipWithError(!as.back().ok ? "curl did not fetch the file" : "the backup did not complete");
                return;
            }
        }
    }
    const auto med = [](const std::vector<Side>& v, double Side::*field) {
        std::vector<double> values;
        for (const Side& x : v)
            values.push_back(x.*field);
        return benchutil::median(values);
    };
    Side a, o;
    for (double Side::*field : { &Side::seconds, &Side::cpu, &Side::sys, &Side::serverCpu }) {
        a.*field = med(as, field);
        o.*field = med(os, field);
    }
    const double mb = double(g_mib) * chunk / 1e6;
    state.counters["MB"] = mb;
    state.counters["ours_MBps"] = mb / o.seconds;
    state.counters["curl_MBps"] = mb / a.seconds;
    state.counters["ours_per_curl"] = a.seconds / o.seconds;
    state.counters["ours_cpu_s"] = o.cpu;
    state.counters["fake_cpu_s"] = o.serverCpu;
    state.counters["ours_sys_s"] = o.sys;
    state.counters["curl_cpu_s"] = a.cpu;
    state.counters["curl_sys_s"] = a.sys;
    state.counters["httpserver_cpu_s"] = a.serverCpu;
    state.counters["ours_peak_rss_MiB"] = double(rss) / 1024;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (int k = 1; k < argc; ++k) {
        if (std::strncmp(argv[k], "--mib=", 6) == 0)
            g_mib = std::max(1, std::atoi(argv[k] + 6));
        else if (std::strncmp(argv[k], "--rounds=", 9) == 0)
            g_rounds = std::max(1, std::atoi(argv[k] + 9));
        else if (std::strncmp(argv[k], "--dir=", 6) == 0)
            g_dir = QString::fromLocal8Bit(argv[k] + 6);
    }
    benchmark::RegisterBenchmark("KolsBackup/1MiB_messages", BM_KolsBackup)
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
