// The configuration views over real peers: the workstation's Kols connection manager and its
// connection to a fake recorder, which keeps each camera's channel settings.
#include "qkolscameraconfigurationview1.h"
#include "qkolscameraconfigurationview2.h"
#include "qkolsconfigurationview.h"
#include "qptzpresetlisteditview.h"
#include "widgets/qdevicetreewidget.h"

#include "app/qcoresettingsmanager.h"
#include "channels/qvideochannel.h"
#include "fakecmdline.h"
#include "fakeconnectionmanager.h"
#include "fakekolsserver.h"
#include "kolsguikit.h"
#include "messageboxcloser.h"
#include "qkolsconnectionmanager.h"
#include "qmediaframeallocator.h"
#include "requiretool.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTreeWidgetItemIterator>

namespace {

constexpr const char* Manager = "object.KolsConnectionManager..hux";

QJsonObject loginReply()
{
    return { { "protocolVersion", 5 }, { "subProtocol", 48 }, { "cameraMask", 1 },
        { "serverName", "Recorder" } };
}

class KolsViewsPeer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!recorder.start())
            HUX_SKIP_WITHOUT_TOOL() << "python3 or the fake Kols server is missing";
        recorder.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0, loginReply());
        settings.setRoot(dir.path());
        client.app.setSettings(&settings);
        client.app.setConnectionManager(&connections);
        client.app.setCmdLine(&options);
        client.app.setFrameAllocator(&frames);
        client.objects.registerObject(QStringLiteral("kols"),
            QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&client.app)).get());
        client.objects.registerObject(QStringLiteral("video"),
            QIfPtr<IfObjectFactory>(new QObjectFactory<QVideoChannel>(&client.app)).get());
        client.network->addPlugin(&kols);
        ASSERT_TRUE(connections.connect(QStringLiteral("c1"), QStringLiteral("op"), QString()));
        client.start();
        hux.coreApp = &client.app;
        ASSERT_TRUE(waitUntil([&] { return managerConnected(); }));
    }
    void TearDown() override
    {
        if (!client.started)
            return;
        client.stop();
        connections.disconnect();
    }
    bool managerConnected()
    {
        IfObjectProxy* proxy = nullptr;
        if (!client.objects.object(QLatin1String(Manager), &proxy) || !proxy)
            return false;
        const bool connected = proxy->isConnected();
        proxy->release();
        return connected;
    }
    // The manager view adds a recorder at the fake's port with "Next available".
    void addRecorder(QKolsConfigurationView& view, quint16 port)
    {
        hooks.dialogs = [=](QDialog* d) {
            auto* dialog = qobject_cast<QSetServerDialog*>(d);
            if (!dialog)
                return int(QDialog::Rejected);
            dialog->idSpinBox()->setValue(0);
            dialog->addressEdit()->setText(QStringLiteral("127.0.0.1"));
            dialog->portSpinBox()->setValue(port);
            dialog->loginEdit()->setText(QStringLiteral("operator"));
            dialog->passwordEdit()->setText(QStringLiteral("secret"));
            return int(QDialog::Accepted);
        };
        view.addServer();
    }
    bool connectServers(const QStringList& ids)
    {
        IfKolsConnectServers* cmd = nullptr;
        IfObjectProxy* proxy = nullptr;
        if (!client.io.create(&cmd) || !client.objects.object(QLatin1String(Manager), &proxy))
            return false;
        cmd->req().ids = ids;
        proxy->send(cmd);
        const bool ok = waitUntil([&] { return cmd->isFinished(); }) && cmd->isSuccess();
        cmd->release();
        proxy->release();
        return ok;
    }
    bool pollUntil(QKolsConfigurationView& view, const std::function<bool()>& condition)
    {
        return waitUntil(
            [&] {
                hooks.timers.fire(view.pollInterval());
                QCoreApplication::processEvents();
                recorder.poll();
                return condition();
            },
            20000);
    }
    bool channelConnected(const QString& name)
    {
        IfObjectProxy* proxy = nullptr;
        if (!client.objects.object(name, &proxy) || !proxy)
            return false;
        const bool connected = proxy->isConnected();
        proxy->release();
        return connected;
    }

    ScriptedHooks hooks;
    BoxCloser failureBoxes;
    FakeKolsServer recorder;
    ClientEngine client;
    QTemporaryDir dir;
    QCoreSettingsManager settings;
    FakeConnectionManager connections { &settings };
    FakeCmdLine options;
    QMediaFrameAllocator frames;
    QKolsConnectionManager kols { &client.app, QStringLiteral("hux") };
    KolsGuiHux hux;
};

} // namespace

// Two recorders added through the view with "Next available" take the manager's ids; the state
// column follows the real connection, and the camera's two configuration views read, apply and read
// back through the connection (the transmission settings kept by the client, the channel settings
// by the recorder).
TEST_F(KolsViewsPeer, RecordersAddedInTheViewConnectAndTheirCameraSettingsGoRoundTrip)
{
    auto view = std::make_unique<QKolsConfigurationView>(&hux,
        QStringLiteral("KolsManagerConfig.") + QLatin1String(Manager), nullptr, nullptr, QContextData());
    EXPECT_TRUE(view->rows().isEmpty());
    addRecorder(*view, recorder.port());
    addRecorder(*view, recorder.port());
    ASSERT_EQ(view->ids(), (QStringList { "kols.001", "kols.002" }));
    EXPECT_EQ(view->pollInterval(), 500);
    EXPECT_TRUE(pollUntil(*view, [&] { return view->rows().at(0)->state() == QLatin1String("Connected"); }))
        << view->rows().at(0)->state().toStdString();
    EXPECT_TRUE(view->rows().at(0)->password().isEmpty()
        || view->rows().at(0)->passwordEdit()->echoMode() == QLineEdit::Password);
    EXPECT_FALSE(client.log.contains(QStringLiteral("secret")));

    const QString channel = QStringLiteral("video..live..0..kols.001..0");
    ASSERT_TRUE(waitUntil([&] { return channelConnected(channel); }));

    // Transmission settings: the client's defaults, then what was applied.
    {
        QKolsCameraConfigurationView1 camera(
            &hux, "KolsCameraConfig1." + channel, nullptr, nullptr, QContextData());
        EXPECT_EQ(camera.keyQualityBox()->value(), 86);
        camera.keyQualityBox()->setValue(40);
        camera.frameRateBox(1)->setCurrentIndex(2);
        camera.applyChanges();
    }
    {
        QKolsCameraConfigurationView1 camera(
            &hux, "KolsCameraConfig1." + channel, nullptr, nullptr, QContextData());
        EXPECT_EQ(camera.keyQualityBox()->value(), 40);
        EXPECT_EQ(camera.frameRateBox(1)->currentText(), QStringLiteral("LOW"));
    }

    // Channel settings: the recorder's own, read when shown, kept by it after apply.
    recorder.channels(
        { { "isBrightness", true }, { "isCodec", true }, { "codecs", QJsonArray { "MPEG4", "H264" } },
            { "isPrimaryFrameRate", true }, { "primaryMaxFps", 30 } },
        { { "name", "Gate" }, { "brightness", 4000 }, { "sendMotionEvents", true } });
    {
        QKolsCameraConfigurationView2 settingsView(
            &hux, "KolsCameraConfig2." + channel, nullptr, nullptr, QContextData());
        settingsView.show();
        ASSERT_TRUE(settingsView.isLoaded()) << failureBoxes.boxes.join(QLatin1Char('\n')).toStdString();
        auto* brightness = static_cast<QSlider*>(settingsView.control(QStringLiteral("brightness")));
        EXPECT_EQ(brightness->value(), 4000);
        EXPECT_EQ(static_cast<QLineEdit*>(settingsView.control(QStringLiteral("name")))->text(),
            QStringLiteral("Gate"));
        brightness->setValue(6500);
        settingsView.applyChanges();
        ASSERT_TRUE(
            recorder.waitFor([&] { return !recorder.events(QStringLiteral("channel_settings")).isEmpty(); }));
        const QJsonObject stored = recorder.events(QStringLiteral("channel_settings")).last();
        EXPECT_EQ(stored.value("object").toString(), QStringLiteral("video..live..0..kols..0"));
        EXPECT_EQ(stored.value("settings").toObject().value("brightness").toInt(), 6500);
        // Fields the user did not touch went back as read, the ones the form does not show too.
        EXPECT_EQ(stored.value("settings").toObject().value("primaryFrameRate0").toInt(), 25);
        EXPECT_TRUE(stored.value("settings").toObject().value("sendMotionEvents").toBool());
    }
    {
        QKolsCameraConfigurationView2 settingsView(
            &hux, "KolsCameraConfig2." + channel, nullptr, nullptr, QContextData());
        settingsView.show();
        ASSERT_TRUE(settingsView.isLoaded());
        EXPECT_EQ(static_cast<QSlider*>(settingsView.control(QStringLiteral("brightness")))->value(), 6500);
        // Shown again after a good read: nothing more is asked (two reads and one apply so far).
        const int asked = 5;
        ASSERT_TRUE(
            recorder.waitFor([&] { return recorder.events(QStringLiteral("request")).size() >= asked; }));
        settingsView.hide();
        settingsView.show();
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        recorder.poll();
        EXPECT_EQ(recorder.events(QStringLiteral("request")).size(), asked);

        // With "hux.setChannelSettings" false apply sends nothing.
        hux.options.values.insert(QStringLiteral("hux.setChannelSettings"), QStringLiteral("false"));
        settingsView.applyChanges();
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        recorder.poll();
        EXPECT_EQ(recorder.events(QStringLiteral("request")).size(), asked);
    }
}

// A Kols dome's own command list reaches the preset editor from the connection; the connection keeps
// no preset names, so a name sent there fails with its status and the editor shows that.
TEST_F(KolsViewsPeer, AKolsDomesCommandsShowInThePresetEditorAndItsNamesAreRefused)
{
    recorder.ptz(0, QStringLiteral("Dome"),
        { { 1, false, QStringLiteral("Wiper") }, { 2, true, QStringLiteral("<i>Heater</i>") } });
    auto view = std::make_unique<QKolsConfigurationView>(&hux,
        QStringLiteral("KolsManagerConfig.") + QLatin1String(Manager), nullptr, nullptr, QContextData());
    addRecorder(*view, recorder.port());
    const QString channel = QStringLiteral("video..live..0..kols.001..0");
    ASSERT_TRUE(waitUntil([&] { return channelConnected(channel); }));
    std::unique_ptr<QPtzPresetListEditView> editor;
    const auto commandTexts = [&] {
        QStringList out;
        for (QTreeWidgetItemIterator it(editor->commandWidget()); *it; ++it)
            out << (*it)->text(0);
        return out;
    };
    // The list arrives on the event socket after the login; the editor reads it when it opens.
    ASSERT_TRUE(waitUntil([&] {
        editor = std::make_unique<QPtzPresetListEditView>(
            &hux, "PtzPresetListEditView." + channel, nullptr, nullptr, QContextData());
        return commandTexts().size() == 2;
    })) << commandTexts().join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(commandTexts().contains(QStringLiteral("<i>Heater</i> (administrator)")))
        << commandTexts().join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(commandTexts().contains(QStringLiteral("Wiper")));
    for (QTreeWidgetItemIterator it(editor->commandWidget()); *it; ++it)
        EXPECT_FALSE((*it)->toolTip(0).contains(QLatin1String("<i>")));

    hooks.dialogs = [](QDialog* d) {
        auto* dialog = qobject_cast<QSetPresetNameDialog*>(d);
        if (!dialog)
            return int(QDialog::Rejected);
        dialog->presetEdit()->setText(QStringLiteral("3"));
        dialog->nameEdit()->setText(QStringLiteral("Gate"));
        return int(QDialog::Accepted);
    };
    editor->addPreset();
    ASSERT_TRUE(waitUntil([&] { return !failureBoxes.boxes.isEmpty(); }));
    EXPECT_TRUE(failureBoxes.boxes.first().startsWith(QLatin1String("PtzSetPresetNameCmd: ")))
        << failureBoxes.boxes.first().toStdString();
}
