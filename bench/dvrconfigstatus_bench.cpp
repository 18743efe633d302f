// The status list of the server database page: a reply of 2000 servers merged into rows that exist
// already (the steady state, every 1.5 s) and into an empty list (the first reply), next to
// filling a bare QTreeWidget with the same five texts per row.
#include "config/qdvrconfigmessages.h"
#include "config/qdvrconfigurationmanagerview.h"

#include <benchmark/benchmark.h>

#include <QtCore/QDateTime>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

namespace {

constexpr int Servers = 2000;

// Every changeEvery-th server shows the round in its status and times; the others as in round 0.
QVector<QDvrConfigStatus> reply(int round, int changeEvery = 1)
{
    QVector<QDvrConfigStatus> list;
    list.reserve(Servers);
    const qint64 now = QDateTime(QDate(2026, 1, 2), QTime(3, 4)).toMSecsSinceEpoch();
    for (int i = 0; i < Servers; ++i) {
        const int r = i % changeEvery == 0 ? round : 0;
        QDvrConfigStatus s;
        s.dvrId = QStringLiteral("kols.server%1").arg(i);
        s.dvrName = QStringLiteral("Server %1").arg(i);
        s.status = (i + r) % 6;
        // One synchronisation run: the servers finish one after another over a few minutes.
        s.lastTry = now + i * 137 + r * 1500;
        s.lastSuccess = i % 7 ? now : 0;
        s.message = i % 5 ? QString() : QStringLiteral("connection refused");
        list << s;
    }
    return list;
}

void BM_MergeIntoExistingRows(benchmark::State& state)
{
    QDvrConfigurationManagerView page(nullptr, QStringLiteral("DvrConfigurationManagerView"), nullptr, nullptr,
        QContextData(), nullptr);
    // Argument: one server in this many changes between two replies (1: all of them).
    const QVector<QDvrConfigStatus> first = reply(0), second = reply(1, int(state.range(0)));
    page.mergeStatus(first);
    bool odd = false;
    for (auto _ : state) {
        page.mergeStatus(odd ? first : second);
        odd = !odd;
    }
    state.SetItemsProcessed(state.iterations() * Servers);
}

void BM_MergeIntoEmptyList(benchmark::State& state)
{
    QDvrConfigurationManagerView page(nullptr, QStringLiteral("DvrConfigurationManagerView"), nullptr, nullptr,
        QContextData(), nullptr);
    const QVector<QDvrConfigStatus> list = reply(0);
    for (auto _ : state) {
        page.mergeStatus(list);
        state.PauseTiming();
        // "Refresh DVR list": the rows and the page's index of them go.
        QMetaObject::invokeMethod(&page, "clearStatusWidget");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Servers);
}

// Anchor: the same rows as plain texts into an empty QTreeWidget, no lookup, no formatting.
void BM_FillTreeWidget(benchmark::State& state)
{
    QTreeWidget tree;
    tree.setColumnCount(5);
    QVector<QStringList> rows;
    for (const QDvrConfigStatus& s : reply(0))
        rows << QStringList { s.dvrName, QStringLiteral("Updated"), QStringLiteral("1/2/26 3:04 AM"),
            QStringLiteral("1/2/26 3:04 AM"), s.message };
    for (auto _ : state) {
        for (const QStringList& texts : rows)
            new QTreeWidgetItem(&tree, texts);
        state.PauseTiming();
        tree.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Servers);
}

BENCHMARK(BM_MergeIntoExistingRows)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeIntoEmptyList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillTreeWidget)->Unit(benchmark::kMillisecond);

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
