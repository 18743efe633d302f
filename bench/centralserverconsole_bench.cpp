// The central server's console following 100000 log lines that arrive in replies of 500 (the fake
// console object bound in a small engine, the real query, callback and reply path) with
// "logMaxLines" 500, against a QPlainTextEdit with maximumBlockCount 500 appending the same lines
// one call a line, in the same run (offscreen platform). Target: the console within 1.2 times the
// anchor. Both report the GUI thread's CPU time.

#include "centralservertestkit.h"
#include "fakecentral/fakeconsoleobject.h"
#include "fakequeue.h"
#include "qcentralserverconsoleview.h"

#include "centralserver/qcentralservermessages.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>

#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>

namespace {

constexpr int kLines = 100000;
constexpr int kReply = 500;

QApplication* g_app = nullptr;

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

QString line(int i)
{
    return QStringLiteral("2026-12-29 06:%1:%2 [System] camera %3 frame %4 received\n")
        .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(i % 60, 2, 10, QLatin1Char('0'))
        .arg(i % 16)
        .arg(i);
}

QStringList allLines()
{
    QStringList lines;
    lines.reserve(kLines);
    for (int i = 0; i < kLines; ++i)
        lines << line(i);
    return lines;
}

void BM_ConsoleFollowing(benchmark::State& state)
{
    CentralServerTestKit::Engine engine;
    registerCentralServerMessages(&engine.io);
    engine.hux.options.values.insert(QStringLiteral("logMaxLines"), 500);
    QFakeThreadQueue queue;
    FakeConsoleObject console(&engine.app, &queue);
    console.setReplyLimit(kReply);
    console.append(allLines());
    console.bind();
    std::function<void()> pending;
    QCentralServerConsoleView::setTimerStarter(
        [&pending](QObject*, int, std::function<void()> fire) { pending = std::move(fire); });
    for (auto _ : state) {
        const double start = threadCpuSeconds();
        QCentralServerConsoleView view(
            &engine.hux, QStringLiteral("CesConsoleView"), nullptr, nullptr, QContextData(), nullptr);
        view.resize(680, 300);
        view.show();
        while (view.currentLine() < kLines) {
            if (pending) {
                auto fire = std::move(pending);
                pending = nullptr;
                fire();
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        }
        state.SetIterationTime(threadCpuSeconds() - start);
        benchmark::DoNotOptimize(view.document()->blockCount());
        pending = nullptr;
    }
    QCentralServerConsoleView::setTimerStarter(nullptr);
    console.unbind();
    queue.waitIdle();
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_AppendPlainTextAnchor(benchmark::State& state)
{
    const QStringList lines = allLines();
    for (auto _ : state) {
        const double start = threadCpuSeconds();
        QPlainTextEdit edit;
        edit.setReadOnly(true);
        edit.setLineWrapMode(QPlainTextEdit::NoWrap);
        edit.document()->setMaximumBlockCount(500);
        edit.resize(680, 300);
        edit.show();
        for (const QString& text : lines)
            edit.appendPlainText(text.left(text.size() - 1));
        QCoreApplication::processEvents();
        state.SetIterationTime(threadCpuSeconds() - start);
        benchmark::DoNotOptimize(edit.document()->blockCount());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

BENCHMARK(BM_ConsoleFollowing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AppendPlainTextAnchor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_app = &app;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
