// One poll of 200 sensor readings into the PC health view's tree (the GUI-thread part of a reply:
// the four groups emptied and refilled, icons, visibility, expansion and the first column's width)
// next to a plain QTreeWidget filled with the same 200 items under the same four groups, same run.
#include "hardwaremonitor/qhardwaremonitormessages.h"
#include "qhardwaremonitorconfigview.h"

#include "fakehux.h"
#include "interfaces/iconmanagerinterface.h"

#include <benchmark/benchmark.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

namespace {

constexpr int Readings = 200;

class CachedIcons : public IconManagerInterface
{
public:
    CachedIcons()
    {
        QPixmap ok(16, 16);
        ok.fill(Qt::darkGreen);
        m_ok = QIcon(ok);
        QPixmap warning(16, 16);
        warning.fill(Qt::yellow);
        m_warning = QIcon(warning);
    }
    QStringList iconNames() override { return {}; }
    void addImage(const QString&, const QImage&) override { }
    void setIconAlias(const QString&, const QString&) override { }
    void removeIconAlias(const QString&) override { }
    QString iconAlias(const QString&) override { return {}; }
    QIcon icon(const QString& name, int = 0) override { return name == QLatin1String("warning") ? m_warning : m_ok; }
    QIcon icon(const QString& name, int, int) override { return icon(name, 0); }
    QPixmap pixmap(const QString& name, int, int) override { return icon(name, 0).pixmap(16, 16); }

private:
    QIcon m_ok;
    QIcon m_warning;
};

QList<QHardwareMonitorSensorValue> readings()
{
    QList<QHardwareMonitorSensorValue> out;
    for (int i = 0; i < Readings; ++i) {
        QHardwareMonitorSensorValue v;
        v.hardwareType = i % 5;
        v.sensorType = i % 4;
        v.sourceName = QStringLiteral("Sensor %1 of board %2").arg(i).arg(i / 20);
        v.value = 1000 + 37 * i;
        v.alarm = i % 9 == 0;
        out.append(v);
    }
    return out;
}

class BenchHux : public FakeHux
{
};

void BM_PcHealthTree(benchmark::State& state)
{
    CachedIcons icons;
    BenchHux hux;
    hux.iconManager = &icons;
    QHardwareMonitorConfigView view(&hux, QStringLiteral("HardwareMonitorConfigView"), nullptr, nullptr, QContextData(),
        nullptr);
    const QList<QHardwareMonitorSensorValue> values = readings();
    for (auto _ : state) {
        view.showSensorValues(values);
        benchmark::DoNotOptimize(view.tree()->topLevelItemCount());
    }
    state.SetItemsProcessed(state.iterations() * Readings);
}

// The anchor: the same groups and items with plain QTreeWidget calls and the same texts.
void BM_PlainTreeWidget(benchmark::State& state)
{
    CachedIcons icons;
    QTreeWidget tree;
    tree.setColumnCount(3);
    QTreeWidgetItem* groups[4];
    const int order[4] = { 0, 2, 1, 3 };
    for (int type : order) {
        groups[type] = new QTreeWidgetItem(&tree, QStringList(QStringLiteral("Group %1").arg(type)));
        groups[type]->setFlags(Qt::ItemIsEnabled);
    }
    const QList<QHardwareMonitorSensorValue> values = readings();
    for (auto _ : state) {
        for (QTreeWidgetItem* g : groups)
            qDeleteAll(g->takeChildren());
        for (const QHardwareMonitorSensorValue& v : values) {
            auto* item = new QTreeWidgetItem(
                QStringList { v.sourceName, QHardwareMonitorConfigView::sensorValueText(v.sensorType, v.value) });
            item->setFlags(Qt::ItemIsEnabled);
            item->setIcon(0, icons.icon(v.alarm ? QStringLiteral("warning") : QStringLiteral("ok")));
            groups[v.sensorType]->addChild(item);
        }
        for (QTreeWidgetItem* g : groups)
            g->setHidden(g->childCount() == 0);
        tree.expandAll();
        tree.resizeColumnToContents(0);
        tree.setColumnWidth(0, tree.columnWidth(0) + 30);
        benchmark::DoNotOptimize(tree.topLevelItemCount());
    }
    state.SetItemsProcessed(state.iterations() * Readings);
}

BENCHMARK(BM_PcHealthTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainTreeWidget)->Unit(benchmark::kMicrosecond);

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
