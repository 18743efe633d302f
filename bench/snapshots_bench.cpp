// The snapshots store listing and thumbnailing 2000 snapshots (the folder's names read back, every
// record's thumbnail decoded), next to QDir::entryList plus QImageReader with setScaledSize on the
// same pictures in the same run; and one poll of three SDL virtual joysticks through QJoystickPc,
// next to SDL's own SDL_JoystickUpdate and axis/button reads of the same three.

#include "fakehux.h"
#include "interfaces/cmdlineinterface.h"
#include "qhuxpluginsnapshots.h"
#include "qjoystickpc.h"
#include "services/qjoystickmanager.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtWidgets/QApplication>

#include <SDL.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kSnapshots = 2000;

struct Folder
{
    QTemporaryDir dir;
    std::unique_ptr<QHuxPluginSnapshots> store;
    Folder()
    {
        store.reset(new QHuxPluginSnapshots(QStringLiteral("hux")));
        store->initialize(QString(), nullptr);
        store->setPath(dir.path());
        QImage picture(640, 360, QImage::Format_RGB32);
        for (int i = 0; i < kSnapshots; ++i) {
            picture.fill(QColor::fromHsv(i % 360, 200, 200));
            SnapshotInfo info;
            info.time = 1700000000000LL + i * 1000;
            info.channel = i % 4;
            info.device = QStringLiteral("kols.001");
            info.name = QStringLiteral("snapshot %1").arg(i);
            store->saveSnapshot(info, picture);
        }
        store->directoryChanged();
    }
};

Folder& folder()
{
    static Folder f;
    return f;
}

void BM_SnapshotsListAndThumbnails(benchmark::State& state)
{
    QHuxPluginSnapshots* store = folder().store.get();
    for (auto _ : state) {
        store->directoryChanged();
        QList<SnapshotInfo> list;
        store->snapshots(QString(), 0, LLONG_MAX, list);
        qint64 pixels = 0;
        for (const SnapshotInfo& info : list)
            pixels += store->snapshotImage(info, true).width();
        benchmark::DoNotOptimize(pixels);
    }
    state.SetItemsProcessed(state.iterations() * kSnapshots);
}
BENCHMARK(BM_SnapshotsListAndThumbnails)->Unit(benchmark::kMillisecond);

// The anchor: the folder listed by Qt and every picture decoded straight into the thumbnail box.
void BM_AnchorEntryListScaledReader(benchmark::State& state)
{
    const QDir dir(folder().dir.path());
    for (auto _ : state) {
        const QStringList names = dir.entryList({ QStringLiteral("*.jpg") }, QDir::Files | QDir::Readable, QDir::Name);
        qint64 pixels = 0;
        for (const QString& name : names) {
            QImageReader reader(dir.filePath(name));
            reader.setScaledSize(QSize(200, 112));
            pixels += reader.read().width();
        }
        benchmark::DoNotOptimize(pixels);
    }
    state.SetItemsProcessed(state.iterations() * kSnapshots);
}
BENCHMARK(BM_AnchorEntryListScaledReader)->Unit(benchmark::kMillisecond);

struct Pads
{
    FakeHux hux;
    QJoystickManager manager;
    std::vector<SDL_Joystick*> held;
    std::vector<std::unique_ptr<QJoystickPc>> devices;
    Pads()
    {
        SDL_InitSubSystem(SDL_INIT_JOYSTICK);
        for (int i = 0; i < 3; ++i) {
            const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 4, 12, 0);
            held.push_back(SDL_JoystickOpen(index));
        }
        hux.joystickManager = &manager;
        for (int i = 0; i < 3; ++i) {
            devices.emplace_back(new QJoystickPc(&hux, QStringLiteral("PCJOY%1").arg(i), i));
            devices.back()->start();
            devices.back()->pollTimer()->stop();
        }
    }
};

Pads& pads()
{
    static Pads p;
    return p;
}

void BM_PollThreeJoysticks(benchmark::State& state)
{
    Pads& p = pads();
    int step = 0;
    for (auto _ : state) {
        // Polls are 200 ms apart: each timed poll starts with SDL's state not yet updated.
        state.PauseTiming();
        QThread::usleep(1100);
        for (SDL_Joystick* j : p.held)
            SDL_JoystickSetVirtualAxis(j, 0, Sint16((step++ % 2) ? 20000 : -20000));
        state.ResumeTiming();
        for (auto& device : p.devices)
            benchmark::DoNotOptimize(device->updateState());
    }
}
BENCHMARK(BM_PollThreeJoysticks)->Iterations(2000);

void BM_AnchorSdlUpdateAndReads(benchmark::State& state)
{
    Pads& p = pads();
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QThread::usleep(1100);
        for (SDL_Joystick* j : p.held)
            SDL_JoystickSetVirtualAxis(j, 0, Sint16((step++ % 2) ? 20000 : -20000));
        state.ResumeTiming();
        SDL_JoystickUpdate();
        int sum = 0;
        for (SDL_Joystick* j : p.held) {
            for (int a = 0; a < 4; ++a)
                sum += SDL_JoystickGetAxis(j, a);
            for (int b = 0; b < 12; ++b)
                sum += SDL_JoystickGetButton(j, b);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_AnchorSdlUpdateAndReads)->Iterations(2000);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
