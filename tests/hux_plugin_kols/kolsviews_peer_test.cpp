// The configuration views over real peers: the workstation's Kols connection manager and its
// connection to a fake recorder, which keeps each camera's channel settings.
#include "qkolscameraconfigurationview1.h"
#include "qkolscameraconfigurationview2.h"
#include "qkolsconfigurationview.h"
#include "qptzpresetlisteditview.h"
#include "qserverinfoview.h"
#include "qsetserverdialog.h"
#include "config/qlprconfigurationcountrydialog.h"
#include "config/qlprconfigurationdialog.h"
#include "config/qlprconfigurationview.h"
#include "qlprhooks.h"
#include "widgets/qdevicetreewidget.h"

#include "app/qcoresettingsmanager.h"
#include "channels/qvideochannel.h"
#include "fakecmdline.h"
#include "fakeconnectionmanager.h"
#include "fakekolsrequests.h"
#include "fakekolsserver.h"
#include "general/qcmdservermessages.h"
#include "lpr/qlprmessages.h"
#include "kolsguikit.h"
#include "messageboxcloser.h"
#include "qkolsconnectionmanager.h"
#include "qmediaframeallocator.h"
#include "requiretool.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QListWidget>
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

namespace {

// A configuration host reduced to its Apply signal.
class ApplyHost : public QWidget
{
    Q_OBJECT

signals:
    void apply();

public:
    void pressApply() { emit apply(); }
};

} // namespace

// The server's plate-recognition page through the real connection: the recorder's
// "object.lpr.config" (named in its schema) answers the configuration, the page shows it, a camera
// checked and set in its dialog and an additional country go back in LprSetConfig as the recorder
// receives it, for its own object name.
TEST_F(KolsViewsPeer, PlateRecognitionPageReadsAndAppliesThroughTheConnection)
{
    registerLprMessages(&client.io);
    IfLprGetConfig* get = nullptr;
    ASSERT_TRUE(client.io.create(&get) && get);
    const QIfPtr<IfLprGetConfig> answer = QIfPtr<IfLprGetConfig>::adopt(get);
    QGetLprConfigRes& res = answer->res();
    res.path = QStringLiteral("D:/lpr");
    res.maxChannelCount = 2;
    res.availableCountries = QStringList { "PL", "DE", "LT" };
    QLprChannelInfo camera;
    camera.number = 0;
    camera.name = QStringLiteral("Gate");
    res.availableChannels << camera;
    camera.number = 2;
    camera.name = QStringLiteral("Lane");
    res.availableChannels << camera;
    camera.number = 1;
    camera.name = QStringLiteral("Barrier");
    res.availableGates << camera;
    res.countries = QStringList { "PL" };
    res.channels << QLprConfigurationView::defaultConfig(0);
    res.availableLprEngines = QStringList { "v1", "v2" };
    res.lprEngine = 1;
    answer->setResult(true);
    recorder.reply(IfLprGetConfig::IID, 1, kolsResponseBody(&client.io, answer.get()));
    recorder.reply(IfLprSetConfig::IID, 1);

    auto view = std::make_unique<QKolsConfigurationView>(&hux,
        QStringLiteral("KolsManagerConfig.") + QLatin1String(Manager), nullptr, nullptr, QContextData());
    addRecorder(*view, recorder.port());
    ASSERT_TRUE(waitUntil([&] { return channelConnected(QStringLiteral("video..live..0..kols.001..0")); }));
    const auto eventSocket = [this] {
        const int socket = recorder.lastSocket("event");
        for (const QJsonObject& e : recorder.events("login"))
            if (socket != 0 && e.value("sock").toInt() == socket && e.value("ok").toBool())
                return socket;
        return 0;
    };
    ASSERT_TRUE(recorder.waitFor([&] { return eventSocket() != 0; }, 30000));
    IfNetSchemaMsg* schema = nullptr;
    ASSERT_TRUE(client.io.create(&schema) && schema);
    const QIfPtr<IfNetSchemaMsg> held = QIfPtr<IfNetSchemaMsg>::adopt(schema);
    schema->data().schema = FakeKolsServer::integrationSchema();
    QByteArray payload;
    ASSERT_TRUE(QCmdSerializer(&client.io).writeMessage(QString(), schema, &payload));
    recorder.send(eventSocket(), quint32(1501), payload);
    const QString object = QStringLiteral("object.lpr.config..kols.001");
    ASSERT_TRUE(waitUntil([&] { return channelConnected(object); }));

    ApplyHost host;
    QLprConfigurationView page(
        &hux, QStringLiteral("LprConfigView.") + object, nullptr, nullptr, QContextData(), &host);
    EXPECT_EQ(page.deviceId(), QStringLiteral("kols.001"));
    ASSERT_EQ(page.channelList()->count(), 2) << failureBoxes.boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(page.channelList()->item(0)->text(), QStringLiteral("C1 Gate"));
    EXPECT_EQ(page.channelList()->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(page.pathEdit()->text(), QStringLiteral("D:/lpr"));

    QLprHooks::setDialogRunner([](QDialog* d) {
        if (qobject_cast<QLprConfigurationDialog*>(d)) {
            d->findChild<QComboBox*>(QStringLiteral("directionComboBox"))->setCurrentIndex(2);
            d->findChild<QCheckBox*>(QStringLiteral("gateCheckBox"))->setChecked(true);
        }
        return int(QDialog::Accepted);
    });
    page.channelList()->item(1)->setCheckState(Qt::Checked);
    QLprHooks::setDialogRunner({});
    page.countriesDialog()->list()->item(2)->setCheckState(Qt::Checked);
    host.pressApply();
    ASSERT_TRUE(recorder.waitFor(
        [&] { return !kolsRequests<IfLprSetConfig>(recorder, &client.io, 0).isEmpty(); }, 20000));
    const auto sets = kolsRequests<IfLprSetConfig>(recorder, &client.io, 0);
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(sets[0].object, QStringLiteral("object.lpr.config..kols"));
    const QSetLprConfigReq& sent = sets[0].cmd->req();
    EXPECT_EQ(sent.path, QStringLiteral("D:/lpr"));
    EXPECT_EQ(sent.countries, (QStringList { "PL", "LT" }));
    EXPECT_EQ(sent.lprEngine, 1);
    ASSERT_EQ(sent.channels.size(), 2);
    EXPECT_EQ(sent.channels[0].number, 0);
    EXPECT_EQ(sent.channels[1].number, 2);
    EXPECT_EQ(sent.channels[1].direction, 2);
    EXPECT_TRUE(sent.channels[1].openGate);
    EXPECT_EQ(sent.channels[1].gate, 1);
    EXPECT_TRUE(failureBoxes.boxes.isEmpty()) << failureBoxes.boxes.join(QLatin1Char('\n')).toStdString();
}

#include "kolsviews_peer_test.moc"
