// The PTZ layer's preset button: a menu of the current camera's presets, from the last preset list
// its channel keeps, or a fixed count of numbered presets.
#include "qvideolayerptz.h"

#include "fakeapp.h"
#include "fakedecoder.h"
#include "fakeframeallocator.h"
#include "fakehux.h"
#include "general/qgeneralmessages.h"
#include "general/qptzmessages.h"
#include "qactionmanager.h"
#include "qcmdline.h"
#include "qcoreobjectmanager.h"
#include "qcurrentitem.h"
#include "qgenericactionfactory.h"
#include "qinputdevicecontext.h"
#include "qiomanager.h"
#include "qobjectfactory.h"
#include "qvideochannel.h"
#include "videotestdisplay.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QAction>
#include <QtWidgets/QMenu>

namespace {

class PresetAction : public QAction
{
public:
    PresetAction(HuxInterface*, const QString& name, const QContextData&, QObject* parent)
        : QAction(name, parent)
    {
    }
};

class PresetHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    CmdLineInterface* cmdLine() override { return options.get(); }
    CurrentItemInterface* current() override { return &currentItem; }
    InputDeviceContextInterface* input() override { return &context; }
    IfApp* coreApp = nullptr;
    std::unique_ptr<QCmdLine> options;
    QCurrentItem currentItem { nullptr, nullptr };
    QInputDeviceContext context { nullptr };
};

const QString Camera = QStringLiteral("video..live..0..hux..0");

} // namespace

TEST(QVideoLayerPtzPresetsTest, ThePresetButtonListsTheCamerasPresets)
{
    struct Case
    {
        const char* what;
        QStringList args;
        QMap<qint32, QString> presets; // the channel's last list; empty: none published
        QString current;
        const char* menu;
    };
    const QMap<qint32, QString> two { { 7, QStringLiteral("Gate") }, { 2, QStringLiteral("Door") } };
    const Case cases[] = {
        { "the published presets in ascending order", {}, two, Camera, "PtzPreset.recall.2 PtzPreset.recall.7" },
        { "none published: ten by default", {}, {}, Camera,
          "PtzPreset.recall.0 PtzPreset.recall.1 PtzPreset.recall.2 PtzPreset.recall.3 PtzPreset.recall.4 "
          "PtzPreset.recall.5 PtzPreset.recall.6 PtzPreset.recall.7 PtzPreset.recall.8 PtzPreset.recall.9" },
        { "none published: the option's count", { QStringLiteral("-presets"), QStringLiteral("3") }, {}, Camera,
          "PtzPreset.recall.0 PtzPreset.recall.1 PtzPreset.recall.2" },
        { "no current camera", {}, two, QString(), "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        FakeApp app;
        QIoManager messages;
        FakeCodecFactory codecs;
        FakeFrameAllocator allocator;
        QCoreObjectManager registry;
        messages.init(&app);
        registerGeneralMessages(&messages);
        app.setIoManager(&messages);
        app.setCodecs(&codecs);
        app.setFrameAllocator(&allocator);
        app.setObjects(&registry);
        ASSERT_TRUE(registry.registerObject(
            "video", QIfPtr<IfObjectFactory>(new QObjectFactory<QVideoChannel>(&app)).get()));
        IfVideoChannel* found = nullptr;
        ASSERT_TRUE(registry.object(Camera, &found));
        const auto channel = QIfPtr<QVideoChannel>::adopt(static_cast<QVideoChannel*>(found));
        if (!c.presets.isEmpty()) {
            IfPtzPresetListState* msg = nullptr;
            ASSERT_TRUE(messages.create(&msg));
            msg->data().presets = c.presets;
            channel->setState(msg, QStringLiteral("ptz"));
            msg->release();
        }
        PresetHux hux;
        hux.coreApp = &app;
        hux.options = std::make_unique<QCmdLine>(folder.path(), QStringList { QStringLiteral("hux") } + c.args);
        QActionManager actions;
        ASSERT_TRUE(actions.addFactory(QStringLiteral("PtzPreset"), QString(), QStringLiteral("PTZ"), QString(),
                                       new QGenericActionFactory<PresetAction>(&hux)));
        hux.actionManager = &actions;
        hux.currentItem.setVideoChannel(c.current);
        hux.context.setContext(InputContextPtz);

        TestDisplay display;
        TestDisplay::Area a;
        a.rect = QRect(0, 0, 400, 300);
        a.name = Camera;
        a.video = true;
        a.ptz = 2;
        display.areas = { a };
        {
            QVideoLayerPtz layer(&hux, nullptr, &display);
            layer.start(nullptr);
            layer.areasChanged();
            QVideoButton* preset = layer.button(QVideoLayerPtz::PresetButton);
            ASSERT_NE(preset, nullptr);
            layer.buttonPressed(preset);
            ASSERT_NE(layer.presetMenu(), nullptr);
            QStringList texts;
            for (QAction* action : layer.presetMenu()->actions())
                texts << action->text();
            EXPECT_EQ(texts.join(QLatin1Char(' ')), QString::fromLatin1(c.menu));
            // A second press builds the menu afresh.
            layer.buttonPressed(preset);
            EXPECT_EQ(layer.presetMenu()->actions().size(), texts.size());
            layer.presetMenu()->hide();
            layer.stop();
        }
        messages.exit();
    }
}
