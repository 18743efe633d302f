// The hardware manager's device list with 500 devices of 16 channels each, every channel with a
// state: one reload (five list commands through the real manager in-process, the rows built from
// the schemas) and one state refresh, next to filling a bare QTreeWidget with the same rows.
#include "hardwareguikit.h"
#include "manager/qhardwaremanagerconfigview.h"

#include <benchmark/benchmark.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

namespace {

constexpr int Devices = 500;
constexpr int Channels = 16;

// The kit with its devices, made once: the manager's registries are what the bench reads.
HardwareGuiKit& kit()
{
    static HardwareGuiKit* made = [] {
        auto* k = new HardwareGuiKit;
        k->start(4);
        QHardwareType type;
        type.id = QStringLiteral("board");
        type.itemName = QStringLiteral("board");
        type.categoryId = QStringLiteral("IoBoard");
        type.object = QStringLiteral("object.board");
        k->manager->addHardwareType(type);
        QList<QPair<QString, int>> channels;
        for (int c = 0; c < Channels; ++c)
            channels << qMakePair(QStringLiteral("input"), c);
        const QString schema = k->schema(channels);
        for (int d = 0; d < Devices; ++d) {
            QHardwareDeviceData device;
            device.hardwareId = QStringLiteral("board.%1").arg(d);
            device.manufacturer = QStringLiteral("Acme");
            device.model = QStringLiteral("IO-16");
            device.address = QStringLiteral("10.0.%1.%2").arg(d / 250).arg(d % 250);
            device.schema = schema;
            k->manager->addHardwareDevice(device);
            for (int c = 0; c < Channels; ++c) {
                QHardwareState s;
                s.message = QStringLiteral("Contact %1").arg(c % 2 ? "open" : "closed");
                s.error = c == 0;
                k->manager->setHardwareState({ QStringLiteral("input"), device.hardwareId, c }, s);
            }
        }
        HardwareGuiKit::spin(200);
        return k;
    }();
    return *made;
}

void BM_ViewReload(benchmark::State& state)
{
    QHardwareManagerConfigView view(&kit().hux, QStringLiteral("HardwareManagerConfigView.object.hardware..hux"),
        nullptr, nullptr, QContextData(), nullptr);
    for (auto _ : state)
        view.reload();
    state.SetItemsProcessed(state.iterations() * Devices * (Channels + 1));
}

void BM_ViewStateRefresh(benchmark::State& state)
{
    QHardwareManagerConfigView view(&kit().hux, QStringLiteral("HardwareManagerConfigView.object.hardware..hux"),
        nullptr, nullptr, QContextData(), nullptr);
    for (auto _ : state)
        view.refreshStatus();
    state.SetItemsProcessed(state.iterations() * Devices * (Channels + 1));
}

void BM_FillTreeWidget(benchmark::State& state)
{
    QTreeWidget tree;
    tree.setColumnCount(4);
    for (auto _ : state) {
        auto* category = new QTreeWidgetItem(&tree, QStringList { QStringLiteral("I/O BOARDS") });
        for (int d = 0; d < Devices; ++d) {
            auto* device = new QTreeWidgetItem(category,
                QStringList { QStringLiteral("Acme IO-16"), QString(), QStringLiteral("10.0.0.%1").arg(d), QString() });
            for (int c = 0; c < Channels; ++c) {
                new QTreeWidgetItem(device, QStringList { QStringLiteral("input %1").arg(c + 1),
                                                QStringLiteral("turned off"), QString(), QStringLiteral("Contact") });
            }
        }
        tree.expandAll();
        state.PauseTiming();
        tree.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Devices * (Channels + 1));
}

BENCHMARK(BM_ViewReload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewStateRefresh)->Unit(benchmark::kMillisecond);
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
