// The server-event views under load, each next to its anchor in the same run:
// - 10000 DvrEventNotify posted by the events object, through the recent-events list into two live
//   views, against a QTreeWidget capped at 100 rows fed the same texts directly;
// - 500 found events shown by the browser and exported as CSV, against a QTreeWidget of the same
//   500 rows written by a plain QTextStream.

#include "app/qhuxfiledialog.h"
#include "dvreventskit.h"
#include "qdvreventsbrowser.h"
#include "qdvreventsliveview.h"
#include "qrecentdvreventslist.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

#include <benchmark/benchmark.h>

namespace {

constexpr int kNotifications = 10000;
constexpr int kFound = 500;

QDvrEvent benchEvent(int i)
{
    QDvrEvent e = makeEvent(1000 + i, QStringLiteral("kols"), 1 + i % 3, 1700000000000 + qint64(i) * 1000,
        1700000000000 + qint64(i) * 1000 + 5000, QStringLiteral("Motion in zone %1 after hours").arg(i % 7));
    e.sourceName = QStringLiteral("Camera %1").arg(i % 16);
    e.user = QStringLiteral("operator");
    return e;
}

void BM_LiveViewsTenThousandNotifications(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        EventsKit kit;
        kit.events->bind();
        QRecentDvrEventsList list(&kit.hux, EventsKit::eventsObject(), nullptr, kit.clock.function());
        bool loaded = false;
        QObject::connect(&list, &QRecentDvrEventsList::initialized, [&] { loaded = true; });
        waitUntil([&] { return loaded; });
        QDvrEventsLiveView one(&list, &kit.hux, QStringLiteral("DvrEventsLiveView"), nullptr, nullptr, {});
        QDvrEventsLiveView two(&list, &kit.hux, QStringLiteral("DvrEventsLiveView"), nullptr, nullptr, {});
        int seen = 0;
        QObject::connect(&list, &QRecentDvrEventsList::newEvent, [&] { ++seen; });
        state.ResumeTiming();
        for (int i = 0; i < kNotifications; ++i)
            kit.events->postEvent(benchEvent(i));
        // The views take a burst on the event loop's next turn: the clock stops when both show
        // the last event.
        const QString last = QString::number(benchEvent(kNotifications - 1).id);
        const auto shows = [&](QDvrEventsLiveView& view) {
            QTreeWidget* tree = view.tree();
            return tree->topLevelItemCount() > 0
                && tree->topLevelItem(tree->topLevelItemCount() - 1)->text(0) == last;
        };
        waitUntil([&] { return seen >= kNotifications && shows(one) && shows(two); }, 120000);
        state.counters["rows"] = one.tree()->topLevelItemCount() + two.tree()->topLevelItemCount();
    }
}
BENCHMARK(BM_LiveViewsTenThousandNotifications)->Iterations(3)->Unit(benchmark::kMillisecond);

// The same hand-over into the list alone: how much of the live case the views take.
void BM_RecentListAloneTenThousandNotifications(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        EventsKit kit;
        kit.events->bind();
        QRecentDvrEventsList list(&kit.hux, EventsKit::eventsObject(), nullptr, kit.clock.function());
        bool loaded = false;
        QObject::connect(&list, &QRecentDvrEventsList::initialized, [&] { loaded = true; });
        waitUntil([&] { return loaded; });
        int seen = 0;
        QObject::connect(&list, &QRecentDvrEventsList::newEvent, [&] { ++seen; });
        state.ResumeTiming();
        for (int i = 0; i < kNotifications; ++i)
            kit.events->postEvent(benchEvent(i));
        waitUntil([&] { return seen >= kNotifications; }, 120000);
    }
}
BENCHMARK(BM_RecentListAloneTenThousandNotifications)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_AnchorCappedTreeTenThousandRows(benchmark::State& state)
{
    // Two trees, as two views are fed, each capped at 100 rows.
    for (auto _ : state) {
        QTreeWidget trees[2];
        for (QTreeWidget& tree : trees)
            tree.setColumnCount(10);
        for (int i = 0; i < kNotifications; ++i) {
            const QDvrEvent e = benchEvent(i);
            const QStringList texts { QString::number(e.id), e.message, e.dvrId, e.sourceName, e.user,
                QString::number(e.type), QString::number(e.severity), QString::number(e.time1),
                QString::number(e.time2), QString() };
            for (QTreeWidget& tree : trees) {
                tree.addTopLevelItem(new QTreeWidgetItem(texts));
                if (tree.topLevelItemCount() > 100)
                    delete tree.takeTopLevelItem(0);
            }
        }
        benchmark::DoNotOptimize(trees[0].topLevelItemCount());
    }
}
BENCHMARK(BM_AnchorCappedTreeTenThousandRows)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_BrowserShowAndExportFiveHundred(benchmark::State& state)
{
    EventsKit kit;
    ScriptedHooks hooks;
    kit.events->bind();
    QDvrEventBrowseRes answer;
    for (int i = 0; i < kFound; ++i)
        answer.events << benchEvent(i);
    kit.events->setBrowseAnswer(answer);
    QTemporaryDir dir;
    const QString file = dir.filePath("found.csv");
    QHuxFileDialog::Prompts prompts;
    prompts.saveFileName = [&](QWidget*, const QString&, const QString&, const QString&, QString*,
                               QFileDialog::Options) { return file; };
    QHuxFileDialog::setPrompts(prompts);
    QDvrEventsBrowser browser(
        EventsKit::eventsObject(), &kit.hux, QStringLiteral("DvrEventsBrowser"), nullptr, nullptr, {});
    for (auto _ : state) {
        browser.searchEvents();
        browser.exportToCSV();
        state.counters["rows"] = browser.results()->topLevelItemCount();
    }
    QHuxFileDialog::resetPrompts();
}
BENCHMARK(BM_BrowserShowAndExportFiveHundred)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_AnchorTreeAndTextStreamFiveHundred(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("anchor.csv");
    for (auto _ : state) {
        QTreeWidget tree;
        tree.setColumnCount(6);
        for (int i = 0; i < kFound; ++i) {
            const QDvrEvent e = benchEvent(i);
            tree.addTopLevelItem(new QTreeWidgetItem(QStringList { e.message, e.dvrId, e.sourceName, e.user,
                QString::number(e.time1), QString::number(e.time2 - e.time1) }));
        }
        for (int c = 0; c < 6; ++c)
            tree.resizeColumnToContents(c);
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QTextStream out(&file);
        for (int i = 0; i < tree.topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree.topLevelItem(i);
            for (int c = 0; c < 6; ++c)
                out << (c ? "," : "") << '"' << item->text(c) << '"';
            out << "\r\n";
        }
    }
}
BENCHMARK(BM_AnchorTreeAndTextStreamFiveHundred)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
