// The door-event views under load, with the views' test kit (the engine's real device manager and
// registry, the door-events object served by a provider on a thread of its own, one archive player
// that keeps its marks), each next to a plain QTreeWidget doing the same row work in the same run:
//
// - Live: one minute of 50 access events a second (3000 DoorEventNotify posts) reaching the live
//   list, which inserts each at the top and keeps 100 rows; the anchor inserts the same seven texts
//   at the top of a tree, makes it current and trims the tree to 100 rows (no column fitting; the
//   view fits its columns after every event).
// - Browser: a search answered with 500 events, the result table filled and 500 timeline marks
//   handed to the player; the anchor fills a tree with the same 500 rows of texts and fits its
//   columns once, as the browser does.
//
// Both views and the anchor trees are shown (offscreen platform) and the event loop runs after each
// batch of 50, so that layout and painting are counted. Times are the GUI thread's CPU time.
//
//   QT_QPA_PLATFORM=offscreen doorevents_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "dialogs/qviewhooks.h"
#include "eventkit.h"
#include "events/qdooreventbrowser.h"
#include "events/qdooreventliveview.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int LiveEvents = 60 * 50;
constexpr int BrowserEvents = 500;

QDoorEvent benchEvent(int i)
{
    return eventkit::event(i, i % 2, 2, 40 + i % 4, eventkit::EventBench::Now + i * 20, 7, QStringLiteral("C%1").arg(i), 1 + i % 2);
}

QStringList texts(const QDoorEvent& e)
{
    return { QLocale::system().toString(QDateTime::fromMSecsSinceEpoch(e.time), QLocale::ShortFormat), e.doorName,
        QString(), QDoorEventRows::typeName(e.type), e.stateString, e.cardNo, QStringLiteral("Ada Lovelace") };
}

std::unique_ptr<eventkit::EventBench> makeBench()
{
    auto bench = std::make_unique<eventkit::EventBench>();
    bench->hux.currentItem.setDevice(QStringLiteral("acs"));
    bench->personsPlugin.persons.list = { eventkit::person(7, "Ada", "Lovelace", "C7") };
    bench->link(0, QStringLiteral("video..live..0..acs..0"));
    return bench;
}

void live(benchmark::State& state)
{
    auto bench = makeBench();
    QList<QDoorEvent> events;
    for (int i = 0; i < LiveEvents; ++i)
        events << benchEvent(i);
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<QDoorEventLiveView>(&bench->hux, "DoorLiveView", nullptr, nullptr, QContextData(), nullptr);
        view->resize(900, 900);
        view->show();
        QApplication::processEvents();
        state.ResumeTiming();
        for (int i = 0; i < events.size(); ++i) {
            bench->post(events.at(i));
            if (i % 50 == 49)
                QApplication::processEvents();
        }
        benchmark::DoNotOptimize(view->tree()->topLevelItemCount());
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}

void liveAnchor(benchmark::State& state)
{
    QList<QStringList> rows;
    for (int i = 0; i < LiveEvents; ++i)
        rows << texts(benchEvent(i));
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<QTreeWidget>();
        tree->setHeaderLabels(QDoorEventRows::headers());
        tree->resize(900, 900);
        tree->show();
        QApplication::processEvents();
        state.ResumeTiming();
        for (int i = 0; i < rows.size(); ++i) {
            while (tree->topLevelItemCount() > 99)
                delete tree->takeTopLevelItem(tree->topLevelItemCount() - 1);
            tree->insertTopLevelItem(0, new QTreeWidgetItem(rows.at(i)));
            tree->setCurrentItem(tree->topLevelItem(0));
            if (i % 50 == 49)
                QApplication::processEvents();
        }
        benchmark::DoNotOptimize(tree->topLevelItemCount());
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
}

void browser(benchmark::State& state)
{
    auto bench = makeBench();
    for (int i = 0; i < BrowserEvents; ++i)
        bench->answer << benchEvent(i);
    QViewHooks::setMessageBox(
        [](QMessageBox::Icon, QWidget*, const QString&, const QString&, QMessageBox::StandardButtons) {
            return QMessageBox::Ok;
        });
    auto view = std::make_unique<QDoorEventBrowser>(&bench->hux, "DoorBrowserView", nullptr, nullptr, QContextData(), nullptr);
    view->resize(1147, 874);
    view->show();
    QApplication::processEvents();
    for (auto _ : state) {
        view->searchEvents();
        QApplication::processEvents();
        benchmark::DoNotOptimize(bench->archive.player0.marks.size());
    }
    if (bench->archive.player0.marks.size() != BrowserEvents)
        state.SkipWithError("marks missing");
    view.reset();
    QViewHooks::setMessageBox(nullptr);
}

void browserAnchor(benchmark::State& state)
{
    QList<QStringList> rows;
    for (int i = 0; i < BrowserEvents; ++i)
        rows << texts(benchEvent(i));
    auto tree = std::make_unique<QTreeWidget>();
    tree->setHeaderLabels(QDoorEventRows::headers());
    tree->resize(1147, 600);
    tree->show();
    QApplication::processEvents();
    for (auto _ : state) {
        tree->setSortingEnabled(false);
        tree->clear();
        for (const QStringList& row : qAsConst(rows))
            tree->addTopLevelItem(new QTreeWidgetItem(row));
        tree->setSortingEnabled(true);
        for (int c = 0; c < tree->columnCount(); ++c)
            tree->resizeColumnToContents(c);
        QApplication::processEvents();
        benchmark::DoNotOptimize(tree->topLevelItemCount());
    }
}

} // namespace

int main(int argc, char** argv)
{
    Q_INIT_RESOURCE(hux_base);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("Live/QDoorEventLiveView", live)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Live/QTreeWidget", liveAnchor)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Browser/QDoorEventBrowser", browser)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Browser/QTreeWidget", browserAnchor)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
