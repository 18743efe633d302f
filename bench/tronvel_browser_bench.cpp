// The Tronvel event browser under a full answer, next to its anchors in the same run:
// - 500 monitoring-log rows of 19 columns put into the event list (QTronvelEventBrowser::showEvents:
//   items with their sort values, the cameras resolved in the device tree of 16 named channels and
//   marked on the archive player, one sorted insertion), against a QTreeWidget filled with the same
//   19 texts per row by plain Qt calls;
// - 10^4 rows exported as CSV through the browser's "Export to CSV..." (file prompt answered, the
//   closing message box dismissed), against QHuxUtils::exportTreeToCsv alone writing a plain
//   QTreeWidget of the same texts to a file.
// Run interleaved: --benchmark_enable_random_interleaving=true --benchmark_repetitions=N.

#include "app/qhuxfiledialog.h"
#include "fakeapp.h"
#include "fakehux.h"
#include "qhuxutils.h"
#include "qtronveleventbrowser.h"

#include "devices/qdevicemanager.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "objects/qcoreobjectmanager.h"
#include "ifunknown.h"
#include "tasks/qcoretaskscheduler2.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kFound = 500;
constexpr int kExported = 10000;
const qint64 kStart = 1781600000000;

QTronvelEvent logRow(int i)
{
    QTronvelEvent e;
    e.id = i + 1;
    e.time = kStart - qint64(i) * 7000;
    // One or two of the 16 cameras, as the log's camera column names them.
    e.cameras = i % 3 ? QStringLiteral("Dock %1").arg(i % 16) : QStringLiteral("Dock %1,Gate %2").arg(i % 8).arg(i % 8);
    e.operations = i % 2 ? QStringLiteral("Pick") : QStringLiteral("Put");
    for (int k = 0; k < 10; ++k)
        e.values[k] = QStringLiteral("ORD-%1-%2 pallet %3").arg(i).arg(k).arg(i * 7 % 1000);
    for (int k = 0; k < 5; ++k)
        e.decimals[k] = qint64(i) * 12345 + k * 10000;
    return e;
}

class BenchPlayer : public ArchivePlayerInterface
{
public:
    QString name() const override { return QStringLiteral("player"); }
    qint64 mapBegin() const override { return 0; }
    qint64 mapEnd() const override { return 0; }
    void setMapRange(qint64, qint64) override { }
    void seek(qint64) override { }
    void addEvents(const QList<ArchivePlayerEvent>& events) override { marks += events.size(); }
    void removeEvents(const void*) override { marks = 0; }
    int marks = 0;
};

class BenchArchive : public ArchiveInterface
{
public:
    int playerCount() const override { return 1; }
    ArchivePlayerInterface* player(int index) override { return index == 0 ? &player0 : nullptr; }
    BenchPlayer player0;
};

// The browser on a GUI root with a device manager of two recorders of eight named cameras each and
// one archive player; no engine object (the answers are handed to the list directly).
struct Browser
{
    QCoreTaskScheduler2 main;
    FakeApp app;
    QCoreObjectManager objects;
    QDeviceManager devices { &main, &objects, nullptr };
    BenchArchive archive;
    FakeHux hux;
    std::unique_ptr<QTronvelEventBrowser> view;
    QTreeWidget* tree = nullptr;

    Browser()
    {
        app.setName(QStringLiteral("hux"));
        app.setMainThread(&main);
        app.setObjects(&objects);
        app.setDevices(&devices);
        for (int d = 0; d < 2; ++d) {
            IfDeviceInfo* raw = nullptr;
            if (!devices.device(QStringLiteral("dvr%1").arg(d), &raw))
                continue;
            QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
            device->setName(QStringLiteral("dvr%1").arg(d));
            for (int c = 0; c < 8; ++c) {
                device->setMaskBit(QStringLiteral("video"), c, true, 1, -1);
                device->setItemName(QStringLiteral("video"), c,
                    d == 0 ? QStringLiteral("Dock %1 north").arg(c) : QStringLiteral("Gate %1 south").arg(c));
            }
            device->setOnline(true);
        }
        hux.coreApp = &app;
        hux.archiveService = &archive;
        view.reset(new QTronvelEventBrowser(
            QStringLiteral("hux"), &hux, QStringLiteral("TronvelEventBrowser"), nullptr, nullptr, QContextData()));
        tree = view->findChild<QTreeWidget*>(QStringLiteral("eventsWidget"));
        // Every column shown but the id, as with a full column-name table.
        for (int c = 1; c < tree->columnCount(); ++c)
            tree->setColumnHidden(c, false);
    }
};

QVector<QTronvelEvent> answer(int rows)
{
    QVector<QTronvelEvent> events;
    for (int i = 0; i < rows; ++i)
        events << logRow(i);
    return events;
}

// The list's texts as the CSV writer reads them (the time through the list's delegate).
QList<QStringList> shownTexts(QTreeWidget* tree)
{
    QList<QStringList> rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QStringList texts;
        for (int c = 0; c < tree->columnCount(); ++c)
            texts << QHuxUtils::treeCellText(tree, tree->topLevelItem(i), c);
        rows << texts;
    }
    return rows;
}

void BM_BrowserFillFiveHundred(benchmark::State& state)
{
    Browser b;
    const QVector<QTronvelEvent> events = answer(kFound);
    for (auto _ : state)
        b.view->showEvents(events);
    state.counters["rows"] = b.tree->topLevelItemCount();
    state.counters["marks"] = b.archive.player0.marks;
}
BENCHMARK(BM_BrowserFillFiveHundred)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_AnchorTreeFillFiveHundred(benchmark::State& state)
{
    QList<QStringList> rows;
    {
        Browser b;
        b.view->showEvents(answer(kFound));
        rows = shownTexts(b.tree);
    }
    QTreeWidget tree;
    tree.setColumnCount(19);
    for (auto _ : state) {
        tree.clear();
        for (const QStringList& row : rows)
            tree.addTopLevelItem(new QTreeWidgetItem(row));
        benchmark::DoNotOptimize(tree.topLevelItemCount());
    }
    state.counters["rows"] = tree.topLevelItemCount();
}
BENCHMARK(BM_AnchorTreeFillFiveHundred)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_BrowserExportTenThousand(benchmark::State& state)
{
    Browser b;
    b.view->showEvents(answer(kExported));
    QTemporaryDir dir;
    const QString file = dir.filePath("events.csv");
    QHuxFileDialog::Prompts prompts;
    prompts.saveFileName = [&](QWidget*, const QString&, const QString&, const QString&, QString*,
                               QFileDialog::Options) { return file; };
    QHuxFileDialog::setPrompts(prompts);
    // "Export finished!" is dismissed as soon as it is up.
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    closer.start();
    for (auto _ : state)
        b.view->exportToCSV();
    QHuxFileDialog::resetPrompts();
    state.counters["bytes"] = QFileInfo(file).size();
    state.counters["rows"] = b.tree->topLevelItemCount();
}
BENCHMARK(BM_BrowserExportTenThousand)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_AnchorExportTreeToCsvTenThousand(benchmark::State& state)
{
    QTreeWidget tree;
    tree.setColumnCount(19);
    {
        Browser b;
        b.view->showEvents(answer(kExported));
        QStringList header;
        for (int c = 0; c < b.tree->columnCount(); ++c)
            header << b.tree->headerItem()->text(c);
        tree.setHeaderLabels(header);
        for (const QStringList& row : shownTexts(b.tree))
            tree.addTopLevelItem(new QTreeWidgetItem(row));
    }
    tree.setColumnHidden(0, true);
    QTemporaryDir dir;
    const QString file = dir.filePath("plain.csv");
    for (auto _ : state) {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            state.SkipWithError("cannot write the file");
            return;
        }
        QHuxUtils::CsvWriter csv(&out);
        QHuxUtils::exportTreeToCsv(&tree, csv, true);
        csv.flush();
        out.close();
    }
    state.counters["bytes"] = QFileInfo(file).size();
}
BENCHMARK(BM_AnchorExportTreeToCsvTenThousand)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
