// The log view following the engine's log while 4 engine threads write 100000 lines, against
// QPlainTextEdit::appendPlainText of the same lines (one call a line, the same 500-line limit), in
// the same run (offscreen platform). Both report the GUI thread's CPU time only: the writers' own
// time (formatting, the log files) is the engine's, not the view's.

#include "fakeapp.h"
#include "app/qcorelog.h"
#include "app/qhux.h"
#include "views/qlogview.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>

#include <benchmark/benchmark.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 4;
constexpr int kLines = 100000;

QApplication* g_app = nullptr;

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

QString message(int thread, int i)
{
    return QStringLiteral("channel %1 frame %2 received, queue depth %3").arg(thread).arg(i).arg(i % 17);
}

void BM_LogViewFollowing(benchmark::State& state)
{
    QTemporaryDir home;
    QTemporaryDir logs;
    QCoreLog log;
    log.setFolder(logs.path());
    FakeApp app;
    app.setLog(&log);
    QHux hux(g_app, &app, { "hux", "-settings_path", home.path() }, home.path());
    for (auto _ : state) {
        QLogView view(&hux, "LogView", nullptr, nullptr, QContextData(), nullptr);
        view.resize(680, 300);
        view.show();
        QCoreApplication::processEvents();
        const int end = log.lastEntries(nullptr, 0) + kLines;
        std::atomic<int> running { kThreads };
        const double start = threadCpuSeconds();
        std::vector<std::thread> writers;
        for (int t = 0; t < kThreads; ++t) {
            writers.emplace_back([&log, &running, t] {
                for (int i = 0; i < kLines / kThreads; ++i)
                    log.info(message(t, i), QStringLiteral("Bench"), QStringLiteral("bench"));
                --running;
            });
        }
        // The GUI thread runs its loop until the view has read every line.
        while (running > 0 || view.readPosition() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        state.SetIterationTime(threadCpuSeconds() - start);
        for (std::thread& w : writers)
            w.join();
        benchmark::DoNotOptimize(view.document()->blockCount());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

// The same lines as the log keeps them (its time stamp and columns), each appended on its own.
void BM_AppendPlainTextAnchor(benchmark::State& state)
{
    QCoreLog log;
    log.info(message(0, 0), QStringLiteral("Bench"), QStringLiteral("bench"));
    QStringList sample;
    log.lastEntries(&sample, 0);
    QString prefix = sample.value(0);
    prefix.chop(prefix.size() - prefix.lastIndexOf(message(0, 0)));
    QStringList lines;
    lines.reserve(kLines);
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kLines / kThreads; ++i)
            lines << prefix + message(t, i);
    }
    for (auto _ : state) {
        QPlainTextEdit edit;
        edit.setMaximumBlockCount(500);
        edit.setReadOnly(true);
        edit.setLineWrapMode(QPlainTextEdit::NoWrap);
        edit.resize(680, 300);
        edit.show();
        QCoreApplication::processEvents();
        const double start = threadCpuSeconds();
        for (const QString& line : lines)
            edit.appendPlainText(line);
        QCoreApplication::processEvents();
        state.SetIterationTime(threadCpuSeconds() - start);
        benchmark::DoNotOptimize(edit.document()->blockCount());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

BENCHMARK(BM_AppendPlainTextAnchor)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogViewFollowing)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendPlainTextAnchor)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_app = &app;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
