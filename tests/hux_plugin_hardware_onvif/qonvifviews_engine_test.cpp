// The output and serial views on the real ONVIF device I/O of one camera, against the fake ONVIF
// camera: what the views show comes from the camera's answers, and each change is read back from the
// requests the camera recorded; and the edge-recording view on the real edge-recording manager.
#include "qonvifchannelconfigviews.h"
#include "qonvifdeviceconfigview.h"
#include "qonvifedgerecordingview.h"

#include "fakehux.h"
#include "fakeonvifobject.h"
#include "fakesettings.h"
#include "hardwareguikit.h"
#include "kols/qkolsmessages.h"
#include "onvifengine.h"
#include "qhardwareiochannelhelpers.h"
#include "qonvifcamera.h"
#include "qonvifdeviceio.h"
#include "qonvifdevicemanager.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTreeWidget>

using namespace onviftest;

namespace {

const QString kHardwareId = QStringLiteral("onvif.2");

class EngineHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfApp* coreApp = nullptr;
};

class OnvifViewsEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!haveTools())
            HUX_SKIP_WITHOUT_TOOL() << "python3-gi with GStreamer's RTSP server, or curl, is missing";
        QCmdDialog::setDelays(20, 5);
        ASSERT_TRUE(m_camera.start(false));
        ASSERT_TRUE(m_engine.start());
        ASSERT_TRUE(m_engine.addDevice(kHardwareId));
        m_camera.control({ { "action", "device" },
            { "relays",
                QJsonArray { QJsonObject { { "token", "R1" }, { "mode", "Monostable" }, { "delay", "PT5S" },
                    { "idle", "open" } } } },
            { "serial_ports",
                QJsonArray { QJsonObject { { "token", "S1" }, { "stop", "1.5" },
                    { "bauds", QJsonArray { 9600, 19200 } },
                    { "stops", QJsonArray { "1", "1.5", "2" } } } } } });
        m_engine.run([this] {
            m_io = new QOnvifDeviceIO(m_engine.app(), m_engine.manager(), m_settings.get(),
                m_engine.scheduler(), m_engine.context());
            QOnvifCameraData data;
            data.hardwareId = kHardwareId;
            data.address = QStringLiteral("127.0.0.1");
            data.manufacturer = QStringLiteral("Acme");
            data.model = QStringLiteral("Cam");
            data.login = QStringLiteral("admin");
            data.password = QStringLiteral("secret");
            QStringList services;
            for (int i = 0; i < 10; ++i)
                services << QString();
            services[1] = m_camera.url(QStringLiteral("/onvif/deviceio_service"));
            m_io->setDevice(data, services);
            m_io->start();
        });
        ASSERT_TRUE(waitUntil([&] {
            return m_engine.get<bool>([&] {
                return m_io->outputCount() == 1 && m_io->serialPortCount() == 1
                    && m_io->serialConfig(0).baudRate > 0 && m_io->serialOptions(0).stopBitList.size() == 3;
            });
        }));
        m_hux.coreApp = m_engine.app();
    }
    void TearDown() override
    {
        if (m_io)
            m_engine.run([this] { delete m_io; });
        m_io = nullptr;
        m_engine.stop();
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
    }
    QString object(const std::function<QHardwareChannelHelper*()>& helper)
    {
        return m_engine.get<QString>([&] { return helper() ? helper()->channelObject() : QString(); });
    }
    // The relay is connected to no DVR channel: its name commands may fail, each with a box.
    void closeBoxes(int count)
    {
        for (int i = 0; i < count; ++i) {
            m_modals.then([](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (box)
                    box->button(QMessageBox::Ok)->click();
                return box != nullptr;
            });
        }
    }

    FakeOnvifCamera m_camera;
    Engine m_engine;
    QIfPtr<FakeSettings> m_settings { new FakeSettings(QStringLiteral("onvif.2")) };
    QOnvifDeviceIO* m_io = nullptr;
    EngineHux m_hux;
    ModalDriver m_modals;
};

} // namespace

TEST_F(OnvifViewsEngineTest, TheOutputViewShowsTheRelayAndItsChangeReachesTheCamera)
{
    const QString relay = object([&] { return m_io->outputHelper(0); });
    ASSERT_FALSE(relay.isEmpty());
    closeBoxes(4);
    QOnvifOutputConfigView view(
        &m_hux, "OnvifOutputConfigView." + relay, nullptr, nullptr, QContextData(), nullptr);
    EXPECT_EQ(view.header()->text(), "127.0.0.1  Acme Cam");
    EXPECT_EQ(view.modeBox()->currentIndex(), 0);
    EXPECT_EQ(view.delayBox()->value(), 5);
    EXPECT_EQ(view.idleStateBox()->currentIndex(), 1);
    view.modeBox()->setCurrentIndex(1);
    view.delayBox()->setValue(7);
    view.applyChanges();
    ASSERT_TRUE(waitUntil([&] { return !m_camera.bodies("SetRelayOutputSettings").isEmpty(); }));
    const QString body = m_camera.bodies("SetRelayOutputSettings").value(0);
    EXPECT_TRUE(body.contains("<tt:Mode>Bistable</tt:Mode>")) << body.toStdString();
    EXPECT_TRUE(body.contains("<tt:DelayTime>PT7S</tt:DelayTime>")) << body.toStdString();
    EXPECT_TRUE(body.contains("<tt:IdleState>open</tt:IdleState>")) << body.toStdString();
}

TEST_F(OnvifViewsEngineTest, TheSerialViewShowsThePortAndItsChangeReachesTheCamera)
{
    const QString port = object([&] { return m_io->serialHelper(0); });
    ASSERT_FALSE(port.isEmpty());
    QOnvifSerialConfigView view(
        &m_hux, "OnvifSerialConfigView." + port, nullptr, nullptr, QContextData(), nullptr);
    EXPECT_EQ(view.header()->text(), "Acme Cam - serial port 1");
    EXPECT_EQ(view.stopBitBox()->currentText(), "1.5");
    const int baud = view.baudRateBox()->findText("19200");
    ASSERT_GE(baud, 0);
    view.baudRateBox()->setCurrentIndex(baud);
    view.applyChanges();
    ASSERT_TRUE(waitUntil([&] { return !m_camera.bodies("SetSerialPortConfiguration").isEmpty(); }));
    const QString body = m_camera.bodies("SetSerialPortConfiguration").value(0);
    EXPECT_TRUE(body.contains("19200")) << body.toStdString();
    EXPECT_TRUE(body.contains("1.5")) << body.toStdString();
}

// The edge-recording view on the real edge-recording manager of an engine with the ONVIF plugin: the
// waiting ranges of a camera on playback channel 1 are listed, and a cancel removes the row's range
// there. The channel's owner is a test observer (Get answers available and enabled).
TEST(OnvifEdgeRecordingViewEngineTest, TheManagersWaitingRangesAreListedAndACancelRemovesOne)
{
    if (!haveTools())
        HUX_SKIP_WITHOUT_TOOL() << "python3-gi with GStreamer's RTSP server, or curl, is missing";
    QCmdDialog::setDelays(20, 5);
    FakeOnvifCamera camera; // answers the capabilities, so the ranges wait for a search
    ASSERT_TRUE(camera.start(false));
    Engine engine;
    ASSERT_TRUE(engine.start(4, true));
    // The channel owner's family, as the recording-server client registers it in the program.
    registerKolsMessages(engine.app()->ioManager());
    IfDeviceInfo* raw = nullptr;
    ASSERT_TRUE(engine.app()->devices()->device("hux", &raw) && raw);
    QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
    const qint64 future = QDateTime::currentMSecsSinceEpoch() + 30LL * 24 * 3600000;
    for (qint64 from : { future, future + 600000 }) {
        auto start = engine.make<IfOnvifStartPlayback>();
        start->req().channelInfo = { "127.0.0.1", "admin", "secret", 1, camera.port(), 8554 };
        start->req().options.from = from;
        start->req().options.to = from + 60000;
        ASSERT_EQ(engine.send("object.onvif.edgeRecording..hux", start.get()), IfCmdBase::Success);
    }
    device->setMaskBit("video", 1, true, 3, -1);
    device->setItemName("video", 1, "Gate");
    QCoreTaskScheduler2 gui;
    FakeOnvifObject owner(&gui);
    owner.edgeEnabled = true;
    ASSERT_TRUE(owner.bind(engine.app()->objects(), device->channelObject("video", 1, -1)));
    EngineHux hux;
    hux.coreApp = engine.app();
    {
        QOnvifEdgeRecordingView view(&hux, "EdgeRecordingView.object.onvif.edgeRecording..hux", nullptr,
            nullptr, QContextData(), nullptr);
        EXPECT_EQ(view.currentChannel(), 1);
        ASSERT_EQ(view.scheduledList()->topLevelItemCount(), 2);
        EXPECT_EQ(view.scheduledList()->topLevelItem(0)->text(3), "Waiting...");
        EXPECT_EQ(view.scheduledList()->topLevelItem(0)->data(0, Qt::DisplayRole).toLongLong(), future);
        view.resize(800, 600);
        view.show();
        const QRect row = view.scheduledList()->visualItemRect(view.scheduledList()->topLevelItem(1));
        view.cancelDownloadAt(row.center());
        view.refreshChannelInfo();
        ASSERT_EQ(view.scheduledList()->topLevelItemCount(), 1);
        EXPECT_EQ(view.scheduledList()->topLevelItem(0)->data(0, Qt::DisplayRole).toLongLong(), future);
    }
    owner.unbind();
    engine.stop();
    gui.clear();
    QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
}

// The device view on the real ONVIF camera registry: the record as the registry answers, a login
// change kept by the registry, and the stored password kept while the field stays empty.
TEST(OnvifDeviceConfigViewEngineTest, TheRegistrysRecordIsShownAndALoginChangeKeepsThePassword)
{
    if (!haveTools())
        HUX_SKIP_WITHOUT_TOOL() << "python3-gi with GStreamer's RTSP server, or curl, is missing";
    QCmdDialog::setDelays(20, 5);
    Engine engine;
    ASSERT_TRUE(engine.start());
    FakeOnvifCamera camera;
    ASSERT_TRUE(camera.start(false));
    camera.control({ { "action", "security" }, { "exempt", QJsonArray { "GetDeviceInformation" } } });
    std::unique_ptr<QOnvifDeviceManager> registry(new QOnvifDeviceManager(engine.app(), engine.manager()));
    engine.run([&] {
        registry->init(engine.scheduler(), nullptr, nullptr);
        registry->connect();
    });
    QOnvifCameraData made;
    made.address = QStringLiteral("127.0.0.1");
    made.xaddrs = QStringList { camera.url() };
    made.manufacturer = QStringLiteral("Acme");
    made.model = QStringLiteral("FC-1");
    made.login = QStringLiteral("admin");
    made.password = QStringLiteral("secret");
    auto add = engine.make<IfOnvifAddCameras>();
    add->req().cameras = { made };
    ASSERT_EQ(engine.send(QStringLiteral("object.onvif.cameras"), add.get()), IfCmdBase::Success);
    const QString id = engine.get<QStringList>([&] { return registry->cameraIds(); }).value(0);
    ASSERT_FALSE(id.isEmpty());
    EngineHux hux;
    hux.coreApp = engine.app();
    {
        QContextData parameters;
        parameters.insert(QStringLiteral("hardwareId"), id);
        QOnvifDeviceConfigView view(&hux, QStringLiteral("OnvifDeviceConfigView.object.hardware..hux"),
            nullptr, nullptr, parameters, nullptr);
        EXPECT_EQ(view.addressEdit()->text(), "127.0.0.1");
        EXPECT_EQ(view.loginEdit()->text(), "admin");
        // The registry answers no password to anyone: the field is empty and stands for the stored one.
        EXPECT_EQ(view.passwordEdit()->text(), "");
        EXPECT_EQ(view.passwordEdit()->placeholderText(), "(unchanged)");
        view.loginEdit()->setText("other");
        view.applyChanges();
    }
    const QOnvifCameraData kept
        = engine.get<QOnvifCameraData>([&] { return registry->camera(id)->cameraData(); });
    EXPECT_EQ(kept.login, "other");
    EXPECT_EQ(kept.password, "secret");
    engine.run([&] {
        registry->disconnect();
        registry->exit();
    });
    engine.run([] {});
    registry.reset();
    engine.stop();
    QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
}
