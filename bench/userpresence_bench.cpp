// 100000 mouse moves and key presses (in turn) delivered through the GUI root's application-wide
// event filter to a plain widget, with the user presence plugin's inactivity check on (every move
// and key reaches its slots) and with it off, in the same run (offscreen platform). The figure to
// watch is the GUI thread's CPU time of the first next to the second (target at most 1.05 x).

#include "app/qhux.h"
#include "devices/qdevicemanager.h"
#include "fakeapp.h"
#include "fakelog.h"
#include "interfaces/ifdeviceinfo.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "qhuxpluginuserpresence.h"
#include "services/settings/qsettingslocal.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kEvents = 100000;

QApplication* g_app = nullptr;

void deliver(benchmark::State& state, bool enabled)
{
    QTemporaryDir home;
    QSettingsLocal::setDirectory(home.path());
    FakeLog log;
    FakeApp app;
    app.setLog(&log);
    QIoManager io;
    io.init(&app);
    app.setIoManager(&io);
    QCoreObjectManager objects;
    objects.registerObject("object", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
    app.setObjects(&objects);
    QHux hux(g_app, &app, { "hux", "-settings_path", home.path() }, home.path());
    QDeviceManager devices(hux.guiThread(), &objects, nullptr);
    app.setDevices(&devices);
    IfDeviceInfo* device = nullptr;
    devices.device(QStringLiteral("hux"), &device);
    const QIfPtr<IfDeviceInfo> held = QIfPtr<IfDeviceInfo>::adopt(device);
    auto* plugin = new QHuxPluginUserPresence(QStringLiteral("hux"));
    if (!plugin->initialize(QString(), &hux)) {
        state.SkipWithError("the plugin did not initialize");
        delete plugin;
        return;
    }
    plugin->startPlugin();
    plugin->setEnabled(enabled);
    QWidget widget;
    widget.resize(200, 200);
    for (auto _ : state) {
        for (int i = 0; i < kEvents; ++i) {
            if (i % 2) {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
                QApplication::sendEvent(&widget, &key);
            } else {
                QMouseEvent move(
                    QEvent::MouseMove, QPointF(i % 200, 50), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(&widget, &move);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
    plugin->stopPlugin();
    plugin->exit();
    delete plugin;
    io.exit();
}

void BM_InputWithPresenceCheckOff(benchmark::State& state) { deliver(state, false); }
void BM_InputWithPresenceCheckOn(benchmark::State& state) { deliver(state, true); }

BENCHMARK(BM_InputWithPresenceCheckOff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InputWithPresenceCheckOn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InputWithPresenceCheckOff)->Unit(benchmark::kMillisecond);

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
