#include "qhuxpluginhardwarertsp.h"
#include "qrtspcameraconfigview.h"

#include "fakeonvifobject.h"
#include "hardwareguikit.h"
#include "hardwarelistnotes.h"
#include "qrtspdevicemanager.h"
#include "qrtsptemplatemodel.h"
#include "qrtspurlcombobox.h"

#include "dialogs/qviewhostdialog.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTreeView>
#include <QtXml/QDomDocument>

namespace {

const QString kManager = QStringLiteral("object.hardware..hux");

// The real hardware manager (assigning channels as in the test configuration) and RTSP camera
// manager on the GUI thread's queue; the view adds and configures cameras through them.
class RtspCameraConfigViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kit.manager.reset(new QCorePluginHardwareManager(QStringLiteral("hux"), 4, true));
        kit.manager->init(&kit.app, QString());
        kit.manager->start();
        kit.manager->load();
        startCameras();
        ASSERT_TRUE(plugin.initialize(QString(), &kit.hux));
        ASSERT_TRUE(dir.isValid());
        QRtspCameraConfigView::setTemplatePath(dir.filePath("rtsp.xml"));
    }
    void TearDown() override
    {
        QRtspCameraConfigView::setTemplatePath(QString());
        stopCameras();
    }
    void startCameras()
    {
        cameras = std::make_unique<QRtspDeviceManager>(&kit.app, kit.manager.get());
        cameras->init(&kit.main, nullptr, nullptr);
        cameras->connect();
    }
    void stopCameras()
    {
        if (!cameras)
            return;
        cameras->disconnect();
        cameras.reset();
    }
    std::unique_ptr<QRtspCameraConfigView> open(const QString& object, bool add)
    {
        QContextData parameters;
        if (add)
            parameters.insert(QStringLiteral("add"), true);
        return std::make_unique<QRtspCameraConfigView>(
            &kit.hux, "RtspCameraConfigView." + object, nullptr, nullptr, parameters, &host);
    }
    void answerBox(QString* seen)
    {
        modals.then([seen](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box)
                return false;
            *seen = box->windowTitle() + "|" + box->text();
            box->button(QMessageBox::Ok)->click();
            return true;
        });
    }
    bool settle()
    {
        return HardwareGuiKit::until([this] { return modals.idle(); });
    }
    // Adds a camera through the view in add mode; its video channel's object.
    QString addCamera(const std::function<void(QRtspCameraConfigView*)>& fill)
    {
        QIfPtr<HardwareListNotes> notes(new HardwareListNotes);
        IfObjectProxy* proxy = nullptr;
        kit.objects.object(kManager, &proxy);
        QIfPtr<IfObjectProxy> manager = QIfPtr<IfObjectProxy>::adopt(proxy);
        manager->messageNotify()->connect(notes.get(), nullptr);
        auto view = open(kManager, true);
        fill(view.get());
        view->applyChanges();
        HardwareGuiKit::until([&] { return !notes->operations.isEmpty(); });
        manager->messageNotify()->disconnect(notes.get(), nullptr);
        if (notes->operations.isEmpty())
            return QString();
        const QString id = notes->operations.first().section(' ', 1);
        const int channel = kit.manager->deviceChannel(QStringLiteral("video"), id, 0, -2);
        return QStringLiteral("video..live..0..hux..%1").arg(channel);
    }
    QRtspCameraConfig engineConfig(const QString& channel)
    {
        auto get = kit.make<IfRtspGetConfig>();
        IfObjectProxy* proxy = nullptr;
        kit.objects.object(channel, &proxy);
        QIfPtr<IfObjectProxy> p = QIfPtr<IfObjectProxy>::adopt(proxy);
        p->send(get.get());
        HardwareGuiKit::until([&] { return get->state() != 0; });
        return get->res().config;
    }
    // The camera's configuration set on the engine side; the command's final state (0 when it did
    // not end in time).
    int setEngineConfig(const QString& channel, const QRtspCameraConfig& config)
    {
        auto set = kit.make<IfRtspSetConfig>();
        set->req().config = config;
        IfObjectProxy* proxy = nullptr;
        kit.objects.object(channel, &proxy);
        QIfPtr<IfObjectProxy> p = QIfPtr<IfObjectProxy>::adopt(proxy);
        p->send(set.get());
        HardwareGuiKit::until([&] { return set->state() != 0; });
        return set->state();
    }
    void writeTemplates(const QByteArray& xml)
    {
        QFile file(dir.filePath("rtsp.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(xml);
    }

    HardwareGuiKit kit;
    QHuxPluginHardwareRtsp plugin;
    std::unique_ptr<QRtspDeviceManager> cameras;
    ModalDriver modals;
    QTemporaryDir dir;
    QWidget host;
};

} // namespace

TEST_F(RtspCameraConfigViewTest, ThePluginRegistersTheFamilyAndOneViewByNameOnly)
{
    EXPECT_EQ(plugin.objectName(), "HardwareRtsp");
    EXPECT_TRUE(plugin.qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0"));
    EXPECT_TRUE(plugin.qt_metacast("QHuxPluginHardwareRtsp"));
    EXPECT_TRUE(kit.make<IfRtspSetConfig>());
    EXPECT_EQ(kit.views.viewText("RtspCameraConfigView"), "RTSP configuration");
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("views"));
    doc.appendChild(root);
    kit.views.listViews(root);
    EXPECT_FALSE(doc.toString().contains("RtspCameraConfigView"));
    QWidget* view = kit.views.createView(
        &host, "RtspCameraConfigView." + kManager, nullptr, nullptr, QContextData({ { "add", true } }));
    ASSERT_TRUE(view);
    EXPECT_STREQ(view->metaObject()->className(), "QRtspCameraConfigView");
    EXPECT_TRUE(host.property("applyButton").toBool());
    delete view;
    QHuxPluginHardwareRtsp again;
    EXPECT_TRUE(again.initialize(QString(), &kit.hux));
}

TEST_F(RtspCameraConfigViewTest, AddModeSendsTheDefaultsAsOneRtspAddCamera)
{
    // Addressed at a recorder of the commands: exactly one RtspAddCamera with the defaults.
    FakeOnvifObject recorder(&kit.main);
    ASSERT_TRUE(recorder.bind(&kit.objects, "object.test.add..hux"));
    auto view = open("object.test.add..hux", true);
    EXPECT_TRUE(view->cameraNameEdit()->isHidden());
    EXPECT_TRUE(view->stream(1).url->isHidden());
    EXPECT_TRUE(view->keepAliveBox()->isHidden());
    QString box;
    answerBox(&box); // the recorder knows no RTSP command
    view->applyChanges();
    EXPECT_TRUE(settle());
    EXPECT_EQ(recorder.received(), QStringList({ "RtspAddCamera" }));
    const QRtspCameraConfig c = recorder.commands<IfRtspAddCamera>()[0]->req().config;
    EXPECT_EQ(c.address, "192.168.0.1");
    EXPECT_EQ(c.login, "");
    EXPECT_EQ(c.password, "");
    EXPECT_EQ(c.stream1.uri, "/");
    EXPECT_EQ(c.stream1.port, 554);
    EXPECT_EQ(c.stream1.transport, 0);
    EXPECT_EQ(c.stream2.uri, "");
    EXPECT_EQ(c.stream2.port, 0);
    EXPECT_EQ(c.stream3.port, 0);
    EXPECT_TRUE(c.enabled);
    EXPECT_FALSE(c.checkVisibility || c.debugTrace);
    EXPECT_EQ(c.keepAlive, 0);
    EXPECT_EQ(c.keepAliveCmd, 0);
    EXPECT_EQ(c.videoDumpFile, "");
}

TEST_F(RtspCameraConfigViewTest, StreamsInUseNeedAUrl)
{
    FakeOnvifObject recorder(&kit.main);
    ASSERT_TRUE(recorder.bind(&kit.objects, "object.test.add..hux"));
    auto view = open("object.test.add..hux", true);
    struct Case
    {
        int mode;
        QString url1;
        QString url2;
        bool refused;
    };
    const Case cases[] = {
        { 0, "", "/b", true }, { 1, "/a", "", true }, { 0, "/a", "", false },
        { 2, "/a", "/b", true }, // stream 3 left empty
    };
    for (const Case& c : cases) {
        recorder.clearReceived();
        view->modeBox()->setCurrentIndex(c.mode);
        view->stream(0).url->setEditText(c.url1);
        view->stream(1).url->setEditText(c.url2);
        view->stream(2).url->setEditText(QString());
        QString box;
        answerBox(&box);
        view->applyChanges();
        EXPECT_TRUE(settle());
        if (c.refused) {
            EXPECT_EQ(box, "Rtsp configuration|URL must not be empty !") << c.mode;
            EXPECT_TRUE(recorder.received().isEmpty()) << c.mode;
        } else {
            EXPECT_EQ(recorder.received(), QStringList({ "RtspAddCamera" })) << c.mode;
        }
    }
    EXPECT_EQ(view->stream(1).url->isHidden(), view->modeBox()->currentIndex() < 1);
}

// The login, password and port have their own fields: an address holding them, or no host at all,
// is refused with the reason and nothing is sent; spaces around a host are dropped.
TEST_F(RtspCameraConfigViewTest, TheAddressIsAHostAloneAndARefusalSaysWhy)
{
    FakeOnvifObject recorder(&kit.main);
    ASSERT_TRUE(recorder.bind(&kit.objects, "object.test.add..hux"));
    auto view = open("object.test.add..hux", true);
    struct Case {
        const char* address;
        const char* box; // empty: sent
    };
    const Case cases[] = {
        { "user:pw@127.0.0.1",
            "Rtsp configuration|The network address must not hold a login or password: enter them in their own "
            "fields !" },
        { "127.0.0.1:99999",
            "Rtsp configuration|The network address must not hold a port: enter it in the stream's port field !" },
        { "not an address", "Rtsp configuration|The network address is no host name or IP address !" },
        { "", "Rtsp configuration|The network address must not be empty !" },
        { " cam.example ", "" },
    };
    for (const Case& c : cases) {
        recorder.clearReceived();
        view->addressEdit()->setText(QString::fromUtf8(c.address));
        QString box;
        answerBox(&box);
        view->applyChanges();
        EXPECT_TRUE(settle());
        if (*c.box) {
            EXPECT_EQ(box, QString::fromUtf8(c.box)) << c.address;
            EXPECT_TRUE(recorder.received().isEmpty()) << c.address;
        } else {
            ASSERT_EQ(recorder.received(), QStringList({ "RtspAddCamera" })) << c.address;
            EXPECT_EQ(recorder.commands<IfRtspAddCamera>().last()->req().config.address, "cam.example");
        }
    }
}

// In the add dialog the device list opens, OK on a refused address shows the refusal and, once it
// is acknowledged, the dialog is still open with everything typed; mended, OK adds the camera.
TEST_F(RtspCameraConfigViewTest, ARefusalKeepsTheAddDialogOpenWithItsInput)
{
    QIfPtr<HardwareListNotes> notes(new HardwareListNotes);
    IfObjectProxy* proxy = nullptr;
    kit.objects.object(kManager, &proxy);
    QIfPtr<IfObjectProxy> manager = QIfPtr<IfObjectProxy>::adopt(proxy);
    manager->messageNotify()->connect(notes.get(), nullptr);
    QViewHostDialog dialog(QStringLiteral("RtspCameraConfigView.") + kManager, QStringLiteral("Add new"), &kit.hux,
        nullptr, QContextData({ { "add", true } }), false);
    auto* view = qobject_cast<QRtspCameraConfigView*>(dialog.view());
    ASSERT_TRUE(view);
    QPushButton* ok = dialog.buttonBox()->button(QDialogButtonBox::Ok);
    ASSERT_TRUE(ok);
    view->addressEdit()->setText(QStringLiteral("rtsp://127.0.0.1:44003/x"));
    view->loginEdit()->setText(QStringLiteral("operator"));
    view->stream(0).url->setEditText(QStringLiteral("/x"));
    view->stream(0).port->setValue(44003);
    QString box;
    answerBox(&box);
    ok->click();
    EXPECT_TRUE(settle());
    EXPECT_EQ(box, QStringLiteral("Rtsp configuration|The network address is no host name or IP address !"));
    EXPECT_NE(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(view->addressEdit()->text(), QStringLiteral("rtsp://127.0.0.1:44003/x"));
    EXPECT_EQ(view->loginEdit()->text(), QStringLiteral("operator"));
    EXPECT_EQ(view->stream(0).url->currentText(), QStringLiteral("/x"));
    EXPECT_EQ(view->stream(0).port->value(), 44003);
    EXPECT_TRUE(notes->operations.isEmpty()) << "no camera added";

    view->addressEdit()->setText(QStringLiteral("127.0.0.1"));
    ok->click();
    EXPECT_TRUE(settle());
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_TRUE(HardwareGuiKit::until([&] { return !notes->operations.isEmpty(); }));
    manager->messageNotify()->disconnect(notes.get(), nullptr);
}

TEST_F(RtspCameraConfigViewTest, AnAddedCameraIsConfiguredOnItsChannelAndKeptOverARestart)
{
    const QString channel = addCamera([](QRtspCameraConfigView* v) {
        v->addressEdit()->setText("127.0.0.1");
        v->loginEdit()->setText("admin");
        v->passwordEdit()->setText("Secret-9");
        v->stream(0).url->setEditText("/colour/red");
        v->stream(0).transport->setCurrentIndex(2); // HTTP
        v->enabledBox()->setChecked(false);
    });
    ASSERT_FALSE(channel.endsWith("-1")) << qPrintable(channel);
    QRtspCameraConfig stored = engineConfig(channel);
    EXPECT_EQ(stored.address, "127.0.0.1");
    EXPECT_EQ(stored.stream1.uri, "/colour/red");
    EXPECT_EQ(stored.stream1.transport, 3) << "HTTP is the engine's tunnelled transport";

    {
        auto view = open(channel, false);
        EXPECT_FALSE(view->cameraNameEdit()->isHidden());
        EXPECT_EQ(view->addressEdit()->text(), "127.0.0.1");
        EXPECT_EQ(view->stream(0).url->currentText(), "/colour/red");
        EXPECT_EQ(view->stream(0).transport->currentIndex(), 2);
        EXPECT_EQ(view->modeBox()->currentIndex(), 0);
        EXPECT_FALSE(view->enabledBox()->isChecked());
        view->modeBox()->setCurrentIndex(1);
        // A stream not stored shows the form's port 554 (taken into use, its port is one a connection
        // can go to) and "UDP".
        EXPECT_EQ(view->stream(1).port->value(), 554);
        EXPECT_EQ(view->stream(1).transport->currentText(), "UDP");
        view->stream(1).url->setEditText("/colour/blue");
        view->cameraNameEdit()->setText("Gate");
        view->applyChanges();
    }
    EXPECT_EQ(engineConfig(channel).stream2.uri, "/colour/blue");

    // The engine side again from its settings: the camera is back with its settings.
    stopCameras();
    kit.manager->save();
    startCameras();
    ASSERT_TRUE(HardwareGuiKit::until([&] { return engineConfig(channel).stream2.uri == "/colour/blue"; }));
    auto reopened = open(channel, false);
    EXPECT_EQ(reopened->modeBox()->currentIndex(), 1);
    EXPECT_EQ(reopened->cameraNameEdit()->text(), "Gate");
    EXPECT_EQ(reopened->stream(1).url->currentText(), "/colour/blue");
}

TEST_F(RtspCameraConfigViewTest, ComboBoxesWithoutASelectionStoreMinusOne)
{
    FakeOnvifObject recorder(&kit.main);
    ASSERT_TRUE(recorder.bind(&kit.objects, "object.test.cam..hux"));
    // The recorder answers no RTSP command: the view keeps its defaults, which the test then drives.
    QString box;
    answerBox(&box);
    auto view = open("object.test.cam..hux", false);
    EXPECT_TRUE(settle());
    EXPECT_TRUE(box.startsWith("RtspGetConfig|")) << qPrintable(box);
    EXPECT_EQ(view->cameraNameEdit()->text(), "Camera 1");
    EXPECT_EQ(view->addressEdit()->text(), "192.168.0.1");
    view->keepAliveBox()->setCurrentIndex(-1);
    view->stream(0).transport->setCurrentIndex(-1);
    const QRtspCameraConfig config = view->formConfig();
    EXPECT_EQ(config.keepAlive, -1);
    EXPECT_EQ(config.stream1.transport, -1);
    // The engine's transports map onto the form's items; multicast and others have none.
    const std::pair<int, int> transports[]
        = { { 0, 0 }, { 1, 1 }, { 3, 2 }, { 2, -1 }, { 7, -1 }, { -1, -1 } };
    for (const auto& t : transports)
        EXPECT_EQ(QRtspCameraConfigView::transportIndex(t.first), t.second) << t.first;
    EXPECT_EQ(QRtspCameraConfigView::transportValue(-1), -1);
}

TEST_F(RtspCameraConfigViewTest, ATripleStreamCameraWithoutStream2OpensInTripleModeAndFailsUnchanged)
{
    const QString channel = addCamera([](QRtspCameraConfigView* v) {
        v->modeBox()->setCurrentIndex(2);
        v->stream(1).url->setEditText("/two");
        v->stream(2).url->setEditText("/three");
        v->keepAliveBox()->setCurrentIndex(2);
    });
    // Stream 2 emptied on the engine side, keep-alive set past the items.
    QRtspCameraConfig c = engineConfig(channel);
    c.stream2 = {};
    c.keepAlive = 7;
    ASSERT_EQ(setEngineConfig(channel, c), int(IfCmdBase::Success));

    auto view = open(channel, false);
    EXPECT_EQ(view->modeBox()->currentIndex(), 2);
    EXPECT_EQ(view->keepAliveBox()->currentIndex(), -1);
    QString box;
    answerBox(&box);
    view->applyChanges();
    EXPECT_TRUE(settle());
    EXPECT_EQ(box, "Rtsp configuration|URL must not be empty !");
}

// A stream's port field holds 1 to 65535; a stored port outside shows as it is and Apply refuses it
// where the stream uses it (its URL is a path, or the HTTP tunnel's port), with the reason and
// nothing sent; beside a whole RTSP URL nothing reads it. The engine refuses to store such a port
// where its own rule reads it, so those rows end at its refusal.
TEST_F(RtspCameraConfigViewTest, AStreamPortOutsideOneTo65535IsRefusedWhereTheStreamUsesIt)
{
    const QString channel
        = addCamera([](QRtspCameraConfigView* v) { v->stream(0).url->setEditText("/live"); });
    ASSERT_FALSE(channel.isEmpty());
    EXPECT_EQ(open(kManager, true)->stream(0).port->minimum(), 1);
    EXPECT_EQ(open(kManager, true)->stream(0).port->maximum(), 65535);
    const struct
    {
        const char* uri;
        int port;
        int transport;
        const char* box; // empty: sent
    } cases[] = {
        { "/live", 0, 1,
            "Rtsp configuration|The stream 1 port 0 is not a number from 1 to 65535: enter the port the "
            "server "
            "listens on." },
        { "/live", 70000, 0,
            "Rtsp configuration|The stream 1 port 70000 is not a number from 1 to 65535: enter the port the "
            "server "
            "listens on." },
        { "rtsp://127.0.0.1/live", 0, 3,
            "Rtsp configuration|The stream 1 port 0 is not a number from 1 to 65535: enter the port the "
            "server "
            "listens on." },
        { "rtsp://127.0.0.1/live", 0, 1, "" },
        { "/live", 65535, 1, "" },
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.uri) + " " + std::to_string(c.port));
        const QRtspCameraConfig before = engineConfig(channel);
        QRtspCameraConfig stored = before;
        stored.stream1.uri = QLatin1String(c.uri);
        stored.stream1.port = c.port;
        stored.stream1.transport = c.transport;
        if (setEngineConfig(channel, stored) != int(IfCmdBase::Success)) {
            // The engine's own port rule refuses the port where the stream uses it: only a port the
            // view would refuse too may be refused there, and the engine keeps what it had.
            EXPECT_TRUE(*c.box) << "the engine refused a port the view sends";
            EXPECT_EQ(engineConfig(channel).stream1.port, before.stream1.port);
            EXPECT_EQ(engineConfig(channel).stream1.uri, before.stream1.uri);
            continue;
        }

        auto view = open(channel, false);
        EXPECT_EQ(view->stream(0).port->value(), c.port) << "shown as stored";
        const QString changed = QStringLiteral("cam%1.example").arg(++round);
        view->addressEdit()->setText(changed);
        QString box;
        if (*c.box)
            answerBox(&box);
        view->applyChanges();
        EXPECT_TRUE(settle());
        EXPECT_EQ(box, QString::fromUtf8(c.box));
        EXPECT_EQ(engineConfig(channel).address, *c.box ? stored.address : changed);
    }
}

TEST_F(RtspCameraConfigViewTest, TemplatesLoadOnceIntoAllThreeListsAndAMissingFileIsTriedAgain)
{
    FakeOnvifObject recorder(&kit.main);
    ASSERT_TRUE(recorder.bind(&kit.objects, "object.test.add..hux"));
    auto view = open("object.test.add..hux", true);
    view->stream(0).url->setEditText("/b/{ch}%d");
    view->prepareURLComboBox();
    EXPECT_EQ(view->stream(0).url->model()->rowCount(), 0);
    EXPECT_EQ(view->stream(0).url->currentText(), "/b/{ch}%d");

    writeTemplates("<rtsp><manufacturer name=\"Acme\"><uri comment=\"main\">/a</uri><uri>/b/{ch}%d</uri>"
                   "<uri type=\"RTSP\">/c</uri></manufacturer><manufacturer/></rtsp>");
    view->prepareURLComboBox();
    for (int s = 0; s < 3; ++s) {
        const QAbstractItemModel* rows = view->stream(s).url->model();
        ASSERT_EQ(rows->rowCount(), 2) << s;
        EXPECT_EQ(rows->index(0, 0).data().toString(), "Acme");
        EXPECT_EQ(rows->rowCount(rows->index(0, 0)), 2);
        EXPECT_EQ(rows->index(1, 0).data().toString(), "");
    }
    // The edit text is kept character for character and its template is the selected row.
    EXPECT_EQ(view->stream(0).url->currentText(), "/b/{ch}%d");
    EXPECT_EQ(view->stream(0).url->selectedObject(), "/b/{ch}%d");
    EXPECT_EQ(view->stream(1).url->currentText(), "/");

    // Loaded once per view: a changed file is not read again.
    writeTemplates("<rtsp><manufacturer name=\"Other\"/></rtsp>");
    view->prepareURLComboBox();
    EXPECT_EQ(view->stream(0).url->model()->index(0, 0).data().toString(), "Acme");
}

TEST_F(RtspCameraConfigViewTest, TheThreeListsShareOneSetOfRowsAndEachKeepsItsOwnTemplate)
{
    FakeOnvifObject recorder(&kit.main);
    ASSERT_TRUE(recorder.bind(&kit.objects, "object.test.add..hux"));
    auto view = open("object.test.add..hux", true);
    view->modeBox()->setCurrentIndex(2);
    writeTemplates(
        "<rtsp><manufacturer name=\"Acme\"><uri comment=\"main\">/a</uri><uri>/b</uri></manufacturer>"
        "<manufacturer name=\"Bolt\"><uri>/c</uri></manufacturer></rtsp>");
    const QString texts[3] = { "/c", "/a", "/typed" };
    for (int s = 0; s < 3; ++s)
        view->stream(s).url->setEditText(texts[s]);
    // Return in a field keeps the typed URL and adds no row that would stand for loaded templates.
    QTest::keyClick(view->stream(0).url->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(view->stream(0).url->currentText(), "/c");
    EXPECT_EQ(view->templates()->rowCount(), 0);
    // The third list opens first (it chose no row, so its drop-down unfolds nothing).
    view->stream(2).url->showPopup();
    view->stream(2).url->hidePopup();

    const QString chosen[3] = { "/c", "/a", "" };
    for (int s = 0; s < 3; ++s) {
        QRtspUrlComboBox* url = view->stream(s).url;
        EXPECT_EQ(url->model(), view->templates()) << s;
        EXPECT_EQ(url->currentText(), texts[s]) << s;
        EXPECT_EQ(url->selectedObject(), chosen[s]) << s;
        EXPECT_FALSE(url->tree()->isExpanded(url->model()->index(0, 0))) << s;
        EXPECT_EQ(url->popupWidth(), view->stream(0).url->popupWidth()) << s;
    }
    EXPECT_EQ(view->templates()->itemCount(), 5);

    // A choice or an unfolding in one list moves no other list; the choices are what applying sends.
    view->stream(2).url->setSelectedObject("/b");
    view->stream(2).url->tree()->expand(view->templates()->index(0, 0));
    EXPECT_EQ(view->stream(2).url->currentText(), "/b");
    EXPECT_EQ(view->stream(0).url->selectedObject(), "/c");
    EXPECT_EQ(view->stream(1).url->selectedObject(), "/a");
    EXPECT_FALSE(view->stream(1).url->tree()->isExpanded(view->templates()->index(0, 0)));
    const QRtspCameraConfig config = view->formConfig();
    EXPECT_EQ(config.stream1.uri, "/c");
    EXPECT_EQ(config.stream2.uri, "/a");
    EXPECT_EQ(config.stream3.uri, "/b");
}

TEST_F(RtspCameraConfigViewTest, AFileThatGivesNoTemplatesLeavesTheListsEmptyAndIsReadAgain)
{
    const struct
    {
        const char* name;
        QByteArray document;
    } cases[] = {
        { "not well-formed", "<rtsp><manufacturer name=\"A\"><uri>/a</uri>" },
        { "no manufacturer", "<rtsp><camera><uri>/a</uri></camera></rtsp>" },
        { "a document type",
            "<!DOCTYPE rtsp><rtsp><manufacturer name=\"A\"><uri>/a</uri></manufacturer></rtsp>" },
        { "empty", "" },
    };
    FakeOnvifObject recorder(&kit.main);
    ASSERT_TRUE(recorder.bind(&kit.objects, "object.test.add..hux"));
    for (const auto& c : cases) {
        auto view = open("object.test.add..hux", true);
        writeTemplates(c.document);
        view->stream(0).url->setEditText("/a");
        view->prepareURLComboBox();
        EXPECT_EQ(view->templates()->rowCount(), 0) << c.name;
        EXPECT_EQ(view->stream(0).url->currentText(), "/a") << c.name;
        EXPECT_EQ(view->stream(1).url->currentText(), "/") << c.name;
        EXPECT_EQ(view->stream(0).url->popupWidth(), QRtspUrlComboBox::MinPopupWidth) << c.name;

        writeTemplates("<rtsp><manufacturer name=\"A\"><uri>/a</uri></manufacturer></rtsp>");
        view->prepareURLComboBox();
        EXPECT_EQ(view->templates()->rowCount(), 1) << c.name;
        EXPECT_EQ(view->stream(0).url->selectedObject(), "/a") << c.name;
        EXPECT_EQ(view->stream(0).url->currentText(), "/a") << c.name;
    }
}
