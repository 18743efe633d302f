// The quick-access lists of devices, of every server's cameras, of PTZ presets and of inputs and
// outputs, over the engine's real device manager, channel objects and PTZ manager; providers record
// what reaches them.
#include "layouts/quickaccess/qquickaccessdeviceitems.h"

#include "interfaces/apploginterface.h"
#include "devicesettings/qdevicesettingsmessages.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakedvrcontroller.h"
#include "fakehux.h"
#include "fakeioprovider.h"
#include "fakequeue.h"
#include "general/qgeneralmessages.h"
#include "general/qiomessages.h"
#include "general/qptzmessages.h"
#include "guitestkit.h"
#include "interfaces/ifdeviceinfo.h"
#include "services/qactionmanager.h"
#include "app/qcmdline.h"
#include "objects/qcoreobjectmanager.h"
#include "services/qcurrentitem.h"
#include "devices/qdevicemanager.h"
#include "qgenericactionfactory.h"
#include "channels/qinput.h"
#include "actions/qioactions.h"
#include "objects/qiomanager.h"
#include "qmessagefamilies.h"
#include "objects/qobjectfactory.h"
#include "channels/qoutput.h"
#include "services/qptzmanager.h"
#include "app/qhux.h"
#include "windows/qmainapplicationwindow.h"
#include "app/qpluginmanager.h"
#include "layouts/quickaccess/qquickaccessdialog.h"
#include "layouts/quickaccess/qquickaccessmanager.h"
#include "channels/qvideochannel.h"
#include "channels/qvideochannelobserver.h"

#include <gtest/gtest.h>

#include <QtCore/QBitArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtXml/QDomDocument>

#include <memory>

namespace {

class Log : public AppLogInterface
{
public:
    void write(const QString& text, const QString&) override { lines << text; }
    void write(const QString& text) override { lines << text; }
    void error(const QString& text, const QString&) override { lines << text; }
    QStringList lines;
};

class ItemsHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    CurrentItemInterface* current() override { return currentItem; }
    PTZManagerInterface* ptz() override { return ptzManager; }
    CmdLineInterface* cmdLine() override { return options.get(); }
    IfApp* coreApp = nullptr;
    CurrentItemInterface* currentItem = nullptr;
    PTZManagerInterface* ptzManager = nullptr;
    std::unique_ptr<QCmdLine> options;
};

// A PTZ camera's provider: every command as "name {request}"; it publishes its preset list as a
// recording server does.
class Camera
{
public:
    Camera(IfApp* app, IfObjectManager* registry, const QString& name)
        : observer(&queue, app, 1, QStringLiteral("cam"))
        , m_app(app)
    {
        observer.registerHandler<IfCmdBase>(this, &Camera::onCommand);
        connected = observer.connectEx(registry, name);
        observer.setMode(1);
        IfVideoChannel* found = nullptr;
        if (registry->object(name, &found)) {
            channel = dynamic_cast<QVideoChannel*>(found);
            held = QIfPtr<IfVideoChannel>::adopt(found);
        }
    }
    ~Camera() { observer.disconnect(); }
    void onCommand(int, IfCmdBase* cmd)
    {
        auto* full = dynamic_cast<IfCmd*>(cmd);
        const QJsonValue request = full ? full->requestToJson() : QJsonValue();
        QString text = QString::fromLatin1(cmd->name());
        if (request.isObject() && !request.toObject().isEmpty())
            text += QLatin1Char(' ') + QString::fromUtf8(QJsonDocument(request.toObject()).toJson(QJsonDocument::Compact));
        commands << text;
        cmd->setResult(true);
    }
    QStringList take()
    {
        queue.runAll();
        QStringList out = commands;
        commands.clear();
        return out;
    }
    void presets(const QMap<qint32, QString>& names)
    {
        IfPtzPresetListState* msg = nullptr;
        ASSERT_TRUE(m_app->ioManager()->create(&msg));
        msg->data().presets = names;
        channel->setState(msg, QStringLiteral("ptz"));
        msg->release();
    }

    QFakeManualQueue queue;
    QVideoChannelObserver1 observer;
    QStringList commands;
    bool connected = false;
    QVideoChannel* channel = nullptr;

private:
    IfApp* m_app;
    QIfPtr<IfVideoChannel> held;
};

QStringList rowsOf(const QDomElement& parent)
{
    QStringList rows;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        rows << e.attribute("object") + "|" + e.attribute("text") + "|" + e.attribute("icon");
    return rows;
}

class QuickAccessDeviceItemsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerGeneralMessages(&messages);
        registerMessageFamilies(&messages);
        registerDeviceSettingsMessages(&messages);
        messages.init(&app);
        app.setIoManager(&messages);
        app.setObjects(&registry);
        app.setMainThread(&mainThread);
        app.setDevices(&devices);
        registerType<QVideoChannel>("video");
        registerType<QInput>("input");
        registerType<QOutput>("output");
        hux.coreApp = &app;
        hux.appLog = &log;
        hux.currentItem = &current;
        hux.options = std::make_unique<QCmdLine>(home.path(), QStringList { QStringLiteral("hux") });
        actions.init();
        hux.actionManager = &actions;
    }
    void TearDown() override { messages.exit(); }
    template <class T> void registerType(const char* type)
    {
        ASSERT_TRUE(registry.registerObject(type, QIfPtr<IfObjectFactory>(new QObjectFactory<T>(&app)).get()));
    }
    // An online device with a name and the channels of each type named "<Type> <n>".
    void addDevice(const QString& id, const QString& name, const QMap<QString, QList<int>>& channels)
    {
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices.device(id, &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        device->setOnline(true);
        device->setName(name);
        for (auto it = channels.constBegin(); it != channels.constEnd(); ++it) {
            QBitArray mask(8);
            for (int bit : it.value()) {
                mask.setBit(bit);
                device->setItemName(it.key(), bit, QStringLiteral("%1 %2").arg(it.key()).arg(bit));
            }
            device->setMask(it.key(), mask, 1, -1);
        }
    }
    std::unique_ptr<FakeIoProvider> provide(const QString& name)
    {
        auto provider = std::make_unique<FakeIoProvider>(&providerQueue, QChannelInfo(name).device);
        EXPECT_TRUE(provider->bind(&registry, name));
        mainThread.runPending();
        providerQueue.waitIdle();
        provider->setAnswer(IfCmdBase::Success);
        provider->clear();
        return provider;
    }

    GuiTestHome home;
    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    QFakeClockScheduler mainThread;
    QDeviceManager devices { &mainThread, nullptr, nullptr };
    FakeDvrControllerPlugins controller;
    QFakeThreadQueue providerQueue;
    Log log;
    ItemsHux hux;
    QCurrentItem current { &hux, nullptr };
    QActionManager actions;
    QDomDocument doc;
};

} // namespace

TEST_F(QuickAccessDeviceItemsTest, PresetListsComeFromTheCameraOrTheConfiguredCountAndReachTheCamera)
{
    const QString camera = QStringLiteral("video..live..0..cam..0");
    Camera provider(&app, &registry, camera);
    ASSERT_TRUE(provider.connected);
    QPtzManager ptz(&hux);
    hux.ptzManager = &ptz;
    QQuickAccessItemRecallPreset recall(&hux);
    QQuickAccessItemSavePreset save(&hux);
    EXPECT_EQ(recall.presetCount(), 10) << "no \"presets\" option";
    EXPECT_EQ(recall.text(), "Recall preset");
    EXPECT_EQ(save.icon(), "preset_save");
    EXPECT_TRUE(recall.isServerBound());

    // No current camera: nothing is listed and nothing runs.
    QDomElement none = doc.createElement("item");
    recall.writeEntries(none);
    EXPECT_EQ(none.childNodes().count(), 0);
    EXPECT_FALSE(recall.execute(0));

    // No list reported: presets 0 to 9 by number; entry number 1 is preset 0.
    current.setVideoChannel(camera);
    QDomElement byNumber = doc.createElement("item");
    recall.writeEntries(byNumber);
    const QStringList numbered = rowsOf(byNumber);
    ASSERT_EQ(numbered.size(), 10);
    EXPECT_EQ(numbered.first(), "PtzPreset.recall.0|Preset 0|PtzPreset.recall.0");
    EXPECT_EQ(numbered.last(), "PtzPreset.recall.9|Preset 9|PtzPreset.recall.9");
    ASSERT_TRUE(recall.execute(0));
    EXPECT_EQ(provider.take(), QStringList { R"(PtzPresetRecallCmd {"position":0})" });
    for (int index : { -1, 10 })
        EXPECT_FALSE(recall.execute(index)) << index;
    EXPECT_TRUE(provider.take().isEmpty());

    // The camera names presets 3 and 7: only those, in number order, for both lists.
    provider.presets({ { 7, QStringLiteral("Gate") }, { 3, QStringLiteral("Door") } });
    QDomElement named = doc.createElement("item");
    recall.writeEntries(named);
    EXPECT_EQ(rowsOf(named), QStringList({ "PtzPreset.recall.3|Door|PtzPreset.recall.3",
                                 "PtzPreset.recall.7|Gate|PtzPreset.recall.7" }));
    QDomElement toSave = doc.createElement("item");
    save.writeEntries(toSave);
    EXPECT_EQ(rowsOf(toSave),
        QStringList({ "PtzPreset.save.3|Door|preset_save.3", "PtzPreset.save.7|Gate|preset_save.7" }));
    ASSERT_TRUE(recall.execute(1));
    ASSERT_TRUE(save.execute(0));
    EXPECT_FALSE(recall.execute(2));
    EXPECT_EQ(provider.take(),
        QStringList({ R"(PtzPresetRecallCmd {"position":7})", R"(PtzPresetSaveCmd {"position":3})" }));

    // A current camera that is no video channel: nothing listed, the shown numbers stay.
    current.setVideoChannel(QStringLiteral("nosuch..live..0..cam..0"));
    QDomElement unknown = doc.createElement("item");
    recall.writeEntries(unknown);
    EXPECT_EQ(unknown.childNodes().count(), 0);
    current.setVideoChannel(camera);
    ASSERT_TRUE(recall.execute(1));
    EXPECT_EQ(provider.take(), QStringList { R"(PtzPresetRecallCmd {"position":7})" });

    // Without a PTZ manager nothing runs.
    hux.ptzManager = nullptr;
    EXPECT_FALSE(recall.execute(0));
}

TEST_F(QuickAccessDeviceItemsTest, ThePresetsOptionSetsHowManyNumbersAreOffered)
{
    hux.options = std::make_unique<QCmdLine>(home.path(), QStringList { "hux", "-presets", "3" });
    const QString camera = QStringLiteral("video..live..0..cam..0");
    Camera provider(&app, &registry, camera);
    current.setVideoChannel(camera);
    QQuickAccessItemSavePreset save(&hux);
    QDomElement list = doc.createElement("item");
    save.writeEntries(list);
    EXPECT_EQ(rowsOf(list), QStringList({ "PtzPreset.save.0|Preset 0|preset_save.0",
                                "PtzPreset.save.1|Preset 1|preset_save.1", "PtzPreset.save.2|Preset 2|preset_save.2" }));
}

TEST_F(QuickAccessDeviceItemsTest, TheDeviceListOffersTheOnlineDevicesAndSetsTheCurrentOne)
{
    addDevice("kols.1", "North", {});
    addDevice("kols.2", "South", {});
    {
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices.device("kols.3", &raw));
        QIfPtr<IfDeviceInfo>::adopt(raw)->setName("Switched off");
    }
    QQuickAccessItemCurrentDevice item(&hux);
    EXPECT_FALSE(item.isServerBound());
    QDomElement list = doc.createElement("item");
    item.writeEntries(list);
    QStringList ids;
    for (QDomElement e = list.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        ids << e.attribute("object") + "|" + e.attribute("text");
    EXPECT_EQ(ids, QStringList({ "kols.1|North", "kols.2|South" })) << "an offline device is not offered";
    for (int index : { -1, 2 })
        EXPECT_FALSE(item.execute(index)) << index;
    EXPECT_TRUE(current.device().isEmpty());
    ASSERT_TRUE(item.execute(1));
    EXPECT_EQ(current.device(), "kols.2");
}

TEST_F(QuickAccessDeviceItemsTest, ShowCameraListsTheCamerasOfEveryServerInTheControllersTree)
{
    addDevice("kols.1", "North", { { "video", { 0, 2 } }, { "audio", { 1 } } });
    addDevice("kols.2", "South", { { "video", { 1 } } });
    addDevice("other.1", "Not a server", { { "video", { 0 } } });
    QQuickAccessItemShowCamera item(&hux);
    EXPECT_EQ(item.text(), "Show camera");
    EXPECT_FALSE(item.isServerBound());

    // No controller: nothing.
    QDomElement none = doc.createElement("item");
    item.writeEntries(none);
    EXPECT_EQ(none.childNodes().count(), 0);
    EXPECT_FALSE(item.execute(0));

    app.setPlugins(&controller);
    controller.m_tree = QStringLiteral(
        "<item object='group.root' text='All'>"
        "  <item object='group.7' text='East' group='1'>"
        "    <item object='kols.2' text='South'/>"
        "    <item object='other.1' text='Not a server'/>"
        "  </item>"
        "  <item object='kols.1' text='North'/>"
        "  <item object='kols..bad' text='Broken id'/>"
        "</item>");
    QDomElement list = doc.createElement("item");
    item.writeEntries(list);
    EXPECT_EQ(controller.m_flags, 1);
    EXPECT_EQ(rowsOf(list), QStringList({ "video..live..0..kols.2..1|South - video 1|video..live..0..kols.2..1",
                                "video..live..0..kols.1..0|North - video 0|video..live..0..kols.1..0",
                                "video..live..0..kols.1..2|North - video 2|video..live..0..kols.1..2" }));
    for (int index : { -1, 3 })
        EXPECT_FALSE(item.execute(index)) << index;
    ASSERT_TRUE(item.execute(2));
    EXPECT_EQ(current.videoChannel(), "video..live..0..kols.1..2");

    // A tree that does not parse lists nothing, and the old numbers no longer run.
    for (const char* broken : { "", "<item object='kols.1'>", "<!DOCTYPE x><item object='kols.1'/>" }) {
        SCOPED_TRACE(broken);
        controller.m_tree = QString::fromLatin1(broken);
        QDomElement empty = doc.createElement("item");
        item.writeEntries(empty);
        EXPECT_EQ(empty.childNodes().count(), 0);
        EXPECT_FALSE(item.execute(0));
    }
}

TEST_F(QuickAccessDeviceItemsTest, InputsAreCommittedOnceAndOutputsToggledThroughTheirAction)
{
    addDevice("board", "Board", { { "input", { 1 } }, { "output", { 2, 3 } } });
    const QString input = QStringLiteral("input..live..0..board..1");
    const QString output = QStringLiteral("output..live..0..board..2");
    current.setDevice("board");

    QQuickAccessItemInputs inputs(&hux);
    QDomElement inputList = doc.createElement("item");
    inputs.writeEntries(inputList);
    EXPECT_EQ(rowsOf(inputList), QStringList { input + "|input 1|" + input });
    QInput* raw = nullptr;
    {
        IfInput* found = nullptr;
        ASSERT_TRUE(registry.object(input, &found) && found);
        raw = static_cast<QInput*>(found);
    }
    const QIfPtr<QInput> object = QIfPtr<QInput>::adopt(raw);
    object->setInputState(true);
    ASSERT_FALSE(object->isCommitted());
    EXPECT_FALSE(inputs.execute(1));
    ASSERT_TRUE(inputs.execute(0));
    EXPECT_TRUE(object->isCommitted());
    EXPECT_FALSE(inputs.execute(0)) << "an input already committed";

    QQuickAccessItemOutputs outputs(&hux);
    QDomElement outputList = doc.createElement("item");
    outputs.writeEntries(outputList);
    ASSERT_EQ(outputList.childNodes().count(), 2);
    EXPECT_EQ(outputList.firstChildElement().attribute("object"), output);
    std::unique_ptr<FakeIoProvider> provider = provide(output);
    EXPECT_FALSE(outputs.execute(0)) << "no action factory for outputs";
    actions.addFactory("output", QString(), QString(), QString(), new QGenericActionFactory<QOutputAction>(&hux));
    ASSERT_TRUE(outputs.execute(0));
    providerQueue.waitIdle();
    const QList<QIfPtr<IfSetOutput>> sent = provider->receivedOf<IfSetOutput>();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent.first()->req().on) << "an output that is off is switched on";
    EXPECT_FALSE(outputs.execute(2));

    // No current device: nothing listed, nothing runs.
    current.setDevice(QString());
    QDomElement none = doc.createElement("item");
    outputs.writeEntries(none);
    EXPECT_EQ(none.childNodes().count(), 0);
    EXPECT_FALSE(outputs.execute(0));
}

// The road through the real root: its "quickshowcamera" list over the controller's server tree, a
// number typed into its dialog, and the camera becomes the current one.
TEST(QuickAccessShowCameraInTheRoot, ATypedNumberShowsThatCameraOfTheControllersTree)
{
    GuiTestHome home;
    GuiTestRoot root;
    QFakeClockScheduler clock;
    QDeviceManager devices { &clock, nullptr, nullptr };
    FakeDvrControllerPlugins controller;
    controller.m_tree = QStringLiteral("<item object='group.root' text='Root' group='1'>"
                                       "<item object='kols.1' text='North'/><item object='kols.2' text='South'/></item>");
    root.app.setDevices(&devices);
    root.app.setPlugins(&controller);
    for (const char* id : { "kols.1", "kols.2" }) {
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices.device(id, &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        device->setOnline(true);
        device->setMask("video", QBitArray(2, true), 1, -1);
    }
    clock.advance(10000);
    QMainApplicationWindow::setGeometryDelays(0, 0);
    {
        QHux hux(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
        auto* manager
            = qobject_cast<QQuickAccessManager*>(hux.pluginManager()->object(QStringLiteral("QuickAccessManager")));
        ASSERT_TRUE(manager);
        QQuickAccessDialog* dialog = manager->dialog();
        ASSERT_TRUE(dialog);
        manager->startEditFor(QStringLiteral("quickshowcamera"));
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->infoLabel()->text(), "Show camera");
        ASSERT_TRUE(dialog->completer());
        EXPECT_EQ(dialog->completer()->model()->rowCount(), 4) << "two cameras of each server";
        QTest::keyClicks(dialog->numberField(), "3");
        QTest::keyClick(dialog->numberField(), Qt::Key_Return);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(hux.current()->videoChannel(), "video..live..0..kols.2..0");
    }
    QMainApplicationWindow::setGeometryDelays(500, 1000);
}
