// 100000 mouse moves delivered through QApplication::notify to a plain widget, with and without the
// GUI root's application-wide event filter installed, in the same run (offscreen platform). The
// filter emits mouseMoved for every move, so the figure is the cost of watching every event; with a
// listener connected the emission also calls it. The baseline runs twice, first and last.
// Key events follow the same pattern with the keyboard shortcut service behind the filter, and once
// through an application filter that does nothing, which is what Qt itself adds to every key.

#include "fakeapp.h"
#include "fakelog.h"
#include "interfaces/actionfactoryinterface.h"
#include "services/qactionmanager.h"
#include "app/connection/qconnectionmanager.h"
#include "app/qhux.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAction>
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

// 100000 key events (press and release in turn) to a plain widget: without a filter, through the
// root's filter with the shortcut service's sets active and the key unbound, and with the key bound
// to an action (each press triggers it and the event goes no further).
constexpr int kKeys = 100000;

class PlainActions : public ActionFactoryInterface
{
public:
    bool hasFlags(unsigned) const override { return true; }
    QAction* create(QObject* parent, const QString&, const QContextData&) override { return new QAction(parent); }
    bool isGroup() const override { return false; }
    void appendGroupActions(QDomElement&) override {}
};

void deliverKeys(benchmark::State& state, int key)
{
    QWidget widget;
    for (auto _ : state) {
        for (int i = 0; i < kKeys; ++i) {
            QKeyEvent event(i % 2 ? QEvent::KeyRelease : QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(&widget, &event);
        }
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_KeysWithoutFilter(benchmark::State& state) { deliverKeys(state, Qt::Key_F1); }

// Qt's own share: an application filter that only looks at the event's type and passes it on.
class PassingFilter : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::None; }
};

void BM_KeysThroughAPassingFilter(benchmark::State& state)
{
    PassingFilter filter;
    g_app->installEventFilter(&filter);
    deliverKeys(state, Qt::Key_F11);
    g_app->removeEventFilter(&filter);
}

void withShortcuts(benchmark::State& state, int key)
{
    QTemporaryDir home;
    FakeLog log;
    FakeApp app;
    app.setLog(&log);
    QHux hux(g_app, &app, { "hux", "-settings_path", home.path() }, home.path());
    hux.actionManager()->addFactory("PtzPreset", QString(), QString(), QString(), new PlainActions);
    // The sets become active as on a connection; the default set holds F1 to F10.
    emit hux.connectionManager()->connectionStateChanged(true);
    deliverKeys(state, key);
}

void BM_KeysUnboundThroughShortcuts(benchmark::State& state) { withShortcuts(state, Qt::Key_F11); }
void BM_KeysBoundThroughShortcuts(benchmark::State& state) { withShortcuts(state, Qt::Key_F1); }

BENCHMARK(BM_MouseMovesWithoutFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MouseMovesWithRootFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MouseMovesWithRootFilterAndListener)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MouseMovesWithoutFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeysWithoutFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeysThroughAPassingFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeysUnboundThroughShortcuts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeysBoundThroughShortcuts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeysWithoutFilter)->Unit(benchmark::kMillisecond);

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
