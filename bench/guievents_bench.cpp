// 100000 mouse moves delivered through QApplication::notify to a plain widget, with and without the
// GUI root's application-wide event filter installed, in the same run (offscreen platform). The
// filter emits mouseMoved for every move, so the figure is the cost of watching every event; with a
// listener connected the emission also calls it. The baseline runs twice, first and last.

#include "fakeapp.h"
#include "fakelog.h"
#include "qhux.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kMoves = 100000;

QApplication* g_app = nullptr;

void deliverMoves(benchmark::State& state)
{
    QWidget widget;
    widget.resize(200, 200);
    for (auto _ : state) {
        for (int i = 0; i < kMoves; ++i) {
            QMouseEvent move(QEvent::MouseMove, QPointF(i % 200, 50), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&widget, &move);
        }
    }
    state.SetItemsProcessed(state.iterations() * kMoves);
}

void BM_MouseMovesWithoutFilter(benchmark::State& state) { deliverMoves(state); }

// The root as it is installed; listen adds one connected slot, as a view that follows the mouse.
void withRootFilter(benchmark::State& state, bool listen)
{
    QTemporaryDir home;
    FakeLog log;
    FakeApp app;
    app.setLog(&log);
    QHux hux(g_app, &app, { "hux", "-settings_path", home.path() }, home.path());
    int moved = 0;
    if (listen)
        QObject::connect(&hux, &QHux::mouseMoved, [&moved](QWidget*, QMouseEvent*) { ++moved; });
    deliverMoves(state);
    benchmark::DoNotOptimize(moved);
}

void BM_MouseMovesWithRootFilter(benchmark::State& state) { withRootFilter(state, false); }
void BM_MouseMovesWithRootFilterAndListener(benchmark::State& state) { withRootFilter(state, true); }

BENCHMARK(BM_MouseMovesWithoutFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MouseMovesWithRootFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MouseMovesWithRootFilterAndListener)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MouseMovesWithoutFilter)->Unit(benchmark::kMillisecond);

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
