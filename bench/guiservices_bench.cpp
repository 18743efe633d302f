// Engine firings reaching the GUI thread: QCallback (bounded queue, one posted event per firing)
// next to a queued QMetaObject::invokeMethod from the same threads; and the CSV export of a table
// (python's csv.writer on the same rows is timed by scripts, see docs/benchmarks.md).
#include "qcallback.h"
#include "qcallbackqueue.h"
#include "qhuxutils.h"
#include "qnotify.h"

#include <benchmark/benchmark.h>

#include <QtCore/QBuffer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTableWidget>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int Threads = 8;
constexpr int Firings = 100000;

class Counter : public QObject
{
    Q_OBJECT
public:
    long count = 0;
public slots:
    void onFired(QCallbackArgs*) { ++count; }
};

void runUntil(const Counter& counter, long total)
{
    while (counter.count < total)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void BM_QCallback(benchmark::State& state)
{
    for (auto _ : state) {
        QNotify notify;
        Counter counter;
        QCallback callback(&counter, SLOT(onFired(QCallbackArgs*)), &notify, nullptr, Threads * Firings);
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < Firings; ++i)
                    notify.notify(nullptr, i);
            });
        for (auto& thread : threads)
            thread.join();
        runUntil(counter, long(Threads) * Firings);
    }
    state.SetItemsProcessed(state.iterations() * Threads * Firings);
}

// The queue alone, called as a notifier calls its observers, without the notifier's own lock.
void BM_QCallbackQueue(benchmark::State& state)
{
    for (auto _ : state) {
        QNotify notify;
        Counter counter;
        QCallback callback(&counter, SLOT(onFired(QCallbackArgs*)), &notify, nullptr, Threads * Firings);
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < Firings; ++i)
                    callback.queue()->call(nullptr, nullptr, i);
            });
        for (auto& thread : threads)
            thread.join();
        runUntil(counter, long(Threads) * Firings);
    }
    state.SetItemsProcessed(state.iterations() * Threads * Firings);
}

void BM_InvokeMethodQueued(benchmark::State& state)
{
    for (auto _ : state) {
        Counter counter;
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < Firings; ++i)
                    QMetaObject::invokeMethod(&counter, [&counter] { ++counter.count; }, Qt::QueuedConnection);
            });
        for (auto& thread : threads)
            thread.join();
        runUntil(counter, long(Threads) * Firings);
    }
    state.SetItemsProcessed(state.iterations() * Threads * Firings);
}

void BM_CsvTable(benchmark::State& state)
{
    const int rows = 100000;
    QTableWidget table(rows, 4);
    table.setHorizontalHeaderLabels({ "Time", "Camera", "Event", "Value" });
    for (int r = 0; r < rows; ++r) {
        table.setItem(r, 0, new QTableWidgetItem(QStringLiteral("2026-12-19 10:00:%1").arg(r % 60)));
        table.setItem(r, 1, new QTableWidgetItem(QStringLiteral("Camera \"%1\"").arg(r % 32)));
        table.setItem(r, 2, new QTableWidgetItem(QStringLiteral("Motion")));
        table.setItem(r, 3, new QTableWidgetItem(QString::number(r)));
    }
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QHuxUtils::CsvWriter csv(&buffer);
        QHuxUtils::exportTableToCsv(&table, csv, true, false);
        csv.flush();
        benchmark::DoNotOptimize(bytes.size());
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

BENCHMARK(BM_QCallback)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QCallbackQueue)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InvokeMethodQueued)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CsvTable)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

#include "guiservices_bench.moc"
