// The preset editor over what a channel's provider may publish: the input is split into a
// PtzPresetListState and a PtzCmdListState body (binary form); what reads is published on a channel
// object, and the editor must list one item per preset and command under action names that give
// the preset number back.
// Input: two bytes of preset-body length (little-endian), the preset body, then the command body.

#include "qptzpresetlisteditview.h"

#include "channels/qvideochannel.h"
#include "channels/qvideochannelobserver.h"
#include "fakeapp.h"
#include "fakehux.h"
#include "general/qgeneralmessages.h"
#include "general/qptzmessages.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "qassert.h"
#include "qbinio.h"
#include "widgets/qdevicetreewidget.h"

#include <QtWidgets/QApplication>

#include <cstdint>
#include <cstdlib>

namespace {

const QString Channel = QStringLiteral("video..live..0..cam..0");

void quiet(const char*, const char*, int) { }

void check(bool condition)
{
    if (!condition)
        std::abort();
}

class Root : public FakeHux
{
public:
    IfApp* core() override { return app; }
    IfApp* app = nullptr;
};

// No command reaches the camera here: its queue takes none.
class NoQueue : public IfTaskQueue
{
public:
    bool queryInterface(const QGuid&, void**) override { return false; }
    bool isConcurrent() const override { return false; }
    bool invoke(IfTask*) override { return false; }
    bool queue(IfTask*) override { return false; }
};

struct Engine
{
    FakeApp app;
    QIoManager io;
    QCoreObjectManager objects;
    NoQueue queue;
    std::unique_ptr<QVideoChannelObserver1> camera;
    QVideoChannel* channel = nullptr;
    Root root;

    Engine()
    {
        registerGeneralMessages(&io);
        app.setIoManager(&io);
        io.init(&app);
        app.setObjects(&objects);
        objects.registerObject(
            QStringLiteral("video"), QIfPtr<IfObjectFactory>(new QObjectFactory<QVideoChannel>(&app)).get());
        camera.reset(new QVideoChannelObserver1(&queue, &app, 1, QStringLiteral("cam")));
        camera->connectEx(&objects, Channel);
        IfVideoChannel* found = nullptr;
        if (objects.object(Channel, &found) && found) {
            channel = dynamic_cast<QVideoChannel*>(found);
            found->release(); // the registry keeps it while the observer is connected
        }
        root.app = &app;
    }
};

int items(QDeviceTreeWidget* tree)
{
    int n = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        ++n;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(*argc, *argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (qSetAssertSink(&quiet), true);
    (void)silenced;
    static Engine* engine = new Engine;
    if (size < 2 || !engine->channel)
        return 0;
    const size_t presetSize = qMin<size_t>(size - 2, size_t(data[0]) | (size_t(data[1]) << 8));
    const QByteArray presetBody(reinterpret_cast<const char*>(data + 2), int(presetSize));
    const QByteArray commandBody(
        reinterpret_cast<const char*>(data + 2 + presetSize), int(size - 2 - presetSize));

    QPtzPresetListData presets;
    QBinIoReader presetReader(presetBody);
    if (!presetReader.read(presets) || presets.presets.size() > 2000)
        presets = QPtzPresetListData();
    QPtzCmdListData commands;
    QBinIoReader commandReader(commandBody);
    if (!commandReader.read(commands) || commands.commands.size() > 2000)
        commands = QPtzCmdListData();

    IfPtzCmdListState* commandState = nullptr;
    if (engine->io.create(&commandState) && commandState) {
        commandState->data() = commands;
        engine->channel->setState(commandState, QStringLiteral("ptz"));
        commandState->release();
    }
    QPtzPresetListEditView view(
        &engine->root, QStringLiteral("PtzPresetListEditView.") + Channel, nullptr, nullptr, QContextData());
    check(items(view.commandWidget()) == commands.commands.size());
    // A state published while the editor is open rebuilds its list.
    IfPtzPresetListState* presetState = nullptr;
    if (engine->io.create(&presetState) && presetState) {
        presetState->data() = presets;
        engine->channel->setState(presetState, QStringLiteral("ptz"));
        presetState->release();
    }
    view.refreshPresets();
    check(items(view.presetWidget()) == presets.presets.size());
    for (auto it = presets.presets.constBegin(); it != presets.presets.constEnd(); ++it) {
        view.presetWidget()->setSelectedObject(
            QStringLiteral("PtzPreset.recall.%1.%2").arg(it.key()).arg(Channel));
        // Negative numbers are no preset the editor can act on.
        check(view.currentPreset() == (it.key() >= 0 ? it.key() : -1));
    }
    return 0;
}
