// The device I/O of one camera against the fake camera: inputs, relays and serial ports as
// channels, relay switching with its completion, relay settings, serial configuration and data.

#include "assertcapture.h"
#include "fakesettings.h"
#include "interfaces/ifinput.h"
#include "interfaces/ifoutput.h"
#include "onvifengine.h"
#include "qhardwareiochannelhelpers.h"
#include "qonvifdeviceio.h"

using namespace onviftest;

namespace {

const QString kHardwareId = QStringLiteral("onvif.2");

class DeviceIOTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!haveTools())
            HUX_SKIP_WITHOUT_TOOL() << "python3-gi with GStreamer's RTSP server, or curl, is missing";
        ASSERT_TRUE(m_camera.start(false));
        ASSERT_TRUE(m_engine.start());
        ASSERT_TRUE(m_engine.addDevice(kHardwareId));
        m_camera.control({ { "action", "device" }, { "inputs", QJsonArray { "I1", "I2", "I1" } },
            { "relays",
                QJsonArray { QJsonObject { { "token", "R1" }, { "mode", "Bistable" }, { "delay", "PT5S" } },
                    QJsonObject { { "token", "R2" }, { "mode", "Monostable" }, { "delay", "PT1M30S" } },
                    QJsonObject { { "token", "R3" } } } },
            { "serial_ports",
                QJsonArray { QJsonObject { { "token", "S1" }, { "stop", "1.5" }, { "bauds", QJsonArray { 9600, 19200 } },
                                 { "stops", QJsonArray { "1", "1.5", "2" } } },
                    QJsonObject { { "token", "S2" }, { "stop", "2" } } } } });
    }
    void TearDown() override
    {
        if (m_io)
            m_engine.run([this] { delete m_io; });
        m_io = nullptr;
        m_engine.stop();
    }
    void start()
    {
        m_engine.run([this] {
            m_io = new QOnvifDeviceIO(m_engine.app(), m_engine.manager(), m_settings.get(), m_engine.scheduler(),
                m_engine.context());
            m_io->setSetOutputTimeout(m_timeout);
            QObject::connect(m_io, &QOnvifDeviceIO::outputListChanged, m_engine.context(), [this] { ++m_outputLists; });
            QObject::connect(m_io, &QOnvifDeviceIO::inputListChanged, m_engine.context(), [this] { ++m_inputLists; });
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
                // Each port's configuration is an answer of its own, in no fixed order.
                return m_io->inputCount() == 3 && m_io->outputCount() == 3 && m_io->serialPortCount() == 2
                    && m_io->serialConfig(0).baudRate > 0 && m_io->serialConfig(1).baudRate > 0
                    && m_io->serialOptions(0).stopBitList.size() == 3;
            });
        }));
    }
    QString object(const std::function<QHardwareChannelHelper*()>& helper)
    {
        return m_engine.get<QString>([&] { return helper() ? helper()->channelObject() : QString(); });
    }
    template <class If> bool state(const QString& name, bool (If::*read)() const)
    {
        If* raw = nullptr;
        if (!m_engine.app()->objects()->object(name, &raw) || !raw)
            return false;
        const QIfPtr<If> held = QIfPtr<If>::adopt(raw);
        return (raw->*read)();
    }
    int setOutput(int index, bool on)
    {
        auto cmd = m_engine.make<IfSetOutput>();
        cmd->req().on = on;
        return m_engine.send(object([&] { return m_io->outputHelper(index); }), cmd.get());
    }

    FakeOnvifCamera m_camera;
    Engine m_engine;
    QIfPtr<FakeSettings> m_settings { new FakeSettings(QStringLiteral("onvif.2")) };
    QOnvifDeviceIO* m_io = nullptr;
    int m_timeout = QOnvifDeviceIO::SetOutputTimeoutMsec;
    int m_outputLists = 0;
    int m_inputLists = 0;
};

} // namespace

TEST(OnvifDeviceIONumbers, DelaysAndStopBits)
{
    const std::pair<const char*, int> delays[] = { { "PT5S", 5 }, { "PT1M30S", 30 }, { "", 0 }, { "PTS", 0 }, { "PT0S", 0 } };
    for (const auto& d : delays)
        EXPECT_EQ(QOnvifDeviceIO::delaySeconds(QString::fromLatin1(d.first)), d.second) << d.first;
    const std::pair<const char*, int> stops[] = { { "1", 10 }, { "1.5", 15 }, { "2", 20 }, { "", 0 }, { "x", 0 }, { "0.25", 3 } };
    for (const auto& s : stops)
        EXPECT_EQ(QOnvifDeviceIO::stopBitTenths(QString::fromLatin1(s.first)), s.second) << s.first;
}

TEST_F(DeviceIOTest, InputsRelaysAndSerialPortsBecomeChannels)
{
    start();
    const auto relay = [&](int i) { return m_engine.get<QOnvifOutputSettings>([&] { return m_io->outputSettings(i); }); };
    EXPECT_EQ(relay(0).mode, "Bistable");
    EXPECT_EQ(relay(0).delayTime, 5);
    EXPECT_EQ(relay(1).delayTime, 30);
    EXPECT_EQ(relay(2).token, "R3");
    EXPECT_TRUE(relay(2).mode.isEmpty());
    EXPECT_EQ(relay(2).delayTime, 0);
    EXPECT_EQ(m_engine.get<QStringList>([&] { return m_io->serialPortNames(); }),
        (QStringList { "Acme Cam - serial port 1", "Acme Cam - serial port 2" }));
    const QOnvifSerialPortConfig s1 = m_engine.get<QOnvifSerialPortConfig>([&] { return m_io->serialConfig(0); });
    EXPECT_EQ(s1.stopBit, 15);
    EXPECT_EQ(s1.baudRate, 9600);
    EXPECT_GE(s1.channel, 0);
    EXPECT_EQ(m_engine.get<QOnvifSerialPortConfig>([&] { return m_io->serialConfig(1); }).stopBit, 20);
    EXPECT_EQ(m_engine.get<QOnvifSerialPortOptions>([&] { return m_io->serialOptions(0); }).stopBitList,
        (QList<qint32> { 10, 15, 20 }));

    // Input changes from the events reach the channel; a token listed twice names the later entry.
    const QString i1first = object([&] { return m_io->inputHelper(0); });
    const QString i1second = object([&] { return m_io->inputHelper(2); });
    m_engine.run([&] { m_io->setInputState("I1", true); });
    EXPECT_TRUE(waitUntil([&] { return state<IfInput>(i1second, &IfInput::inputState); }));
    EXPECT_FALSE(state<IfInput>(i1first, &IfInput::inputState));
    m_engine.run([&] { m_io->setInputState("nobody", true); });

    // The configuration commands.
    auto input = m_engine.make<IfOnvifGetInputConfig>();
    ASSERT_EQ(m_engine.send(i1first, input.get()), IfCmdBase::Success);
    EXPECT_EQ(input->res().camera.manufacturer, "Acme");
    auto serial = m_engine.make<IfOnvifGetSerialPortConfig>();
    ASSERT_EQ(m_engine.send(object([&] { return m_io->serialHelper(0); }), serial.get()), IfCmdBase::Success);
    EXPECT_EQ(serial->res().name, "Acme Cam - serial port 1");
    EXPECT_EQ(serial->res().options.baudRateList, (QList<qint32> { 9600, 19200 }));
}

TEST_F(DeviceIOTest, SetOutputCompletesFromTheCameraAnswer)
{
    m_timeout = 300;
    start();
    const QString r1 = object([&] { return m_io->outputHelper(0); });
    EXPECT_EQ(setOutput(0, true), IfCmdBase::Success);
    EXPECT_TRUE(state<IfOutput>(r1, &IfOutput::outputState));
    const QString body = m_camera.bodies("SetRelayOutputState").value(0);
    EXPECT_TRUE(body.contains(">R1<") && body.contains("<tmd:LogicalState>active</tmd:LogicalState>")) << body.toStdString();

    m_camera.control({ { "action", "device" }, { "refuse_relay", true } });
    EXPECT_EQ(setOutput(0, false), IfCmdBase::Failed);
    EXPECT_TRUE(state<IfOutput>(r1, &IfOutput::outputState)) << "a refused switch leaves the state";
    m_camera.control({ { "action", "device" }, { "refuse_relay", false } });

    // Silence: the camera holds its answer past the wait.
    m_camera.script({ QJsonObject { { "kind", "model" }, { "hold", true } } });
    EXPECT_EQ(setOutput(0, false), IfCmdBase::Timeout);
    m_camera.control({ { "action", "release" } });
}

TEST_F(DeviceIOTest, OutputSettingsRebuildTheOutputsEvenWhenRefused)
{
    start();
    const int lists = m_engine.get<int>([&] { return m_outputLists; });
    for (bool refuse : { false, true }) {
        m_camera.control({ { "action", "device" }, { "refuse_relay", refuse } });
        auto set = m_engine.make<IfOnvifSetOutputSettings>();
        set->req().output.token = QStringLiteral("R2");
        set->req().output.mode = QStringLiteral("Bistable");
        set->req().output.delayTime = 7;
        set->req().output.idleState = QStringLiteral("closed");
        ASSERT_EQ(m_engine.send(object([&] { return m_io->outputHelper(1); }), set.get()), IfCmdBase::Success);
        const int want = lists + (refuse ? 2 : 1);
        ASSERT_TRUE(waitUntil([&] { return m_engine.get<int>([&] { return m_outputLists; }) == want; }));
        ASSERT_TRUE(waitUntil([&] { return m_engine.get<int>([&] { return m_io->outputCount(); }) == 3; }));
        const QOnvifOutputSettings r2 = m_engine.get<QOnvifOutputSettings>([&] { return m_io->outputSettings(1); });
        EXPECT_EQ(r2.mode, "Bistable");
        EXPECT_EQ(r2.delayTime, 7);
    }
    EXPECT_TRUE(m_camera.bodies("SetRelayOutputSettings").value(0).contains("<tt:DelayTime>PT7S</tt:DelayTime>"));
}

TEST_F(DeviceIOTest, SerialDataTravelsBothWays)
{
    start();
    const QString port = object([&] { return m_io->serialHelper(0); });
    // The answers arrive as SerialDataMsg on the port's channel object.
    IfObjectProxy* raw = nullptr;
    ASSERT_TRUE(m_engine.app()->objects()->object(port, &raw) && raw);
    const QIfPtr<IfObjectProxy> proxy = QIfPtr<IfObjectProxy>::adopt(raw);
    struct Sink : public QRefCounted<IfCallback>
    {
        bool queryInterface(const QGuid& iid, void** out) override
        {
            return qLookupInterface<IfCallback, IfUnknownObject>(this, iid, out);
        }
        bool call(void*, IfUnknownObject* message, int) override
        {
            IfSerialDataMsg* data = nullptr;
            if (message && message->queryInterface(IfSerialDataMsg::IID, reinterpret_cast<void**>(&data)) && data) {
                std::lock_guard<std::mutex> lock(mutex);
                received << data->data().buffer;
                data->release();
            }
            return true;
        }
        std::mutex mutex;
        QList<QByteArray> received;
    };
    QIfPtr<Sink> sink(new Sink);
    ASSERT_TRUE(proxy->messageNotify()->connect(sink.get(), nullptr));
    const auto received = [&] {
        std::lock_guard<std::mutex> lock(sink->mutex);
        return sink->received;
    };

    struct Case
    {
        QJsonObject answer;
        QByteArray want;
    };
    const Case cases[] = {
        { QJsonObject { { "string", QString::fromLatin1("ok\xe9") } }, QByteArray("ok\xe9") },
        { QJsonObject { { "binary", QString::fromLatin1(QByteArray("\x00\x01\xff", 3).toBase64()) } }, QByteArray("\x00\x01\xff", 3) },
    };
    int sent = 0;
    for (const Case& c : cases) {
        m_camera.control({ { "action", "device" }, { "serial_answer", c.answer } });
        auto write = m_engine.make<IfSerialWriteData>();
        write->req().buffer = QByteArray("AT\r");
        ASSERT_EQ(m_engine.send(port, write.get()), IfCmdBase::Success);
        ++sent;
        ASSERT_TRUE(waitUntil([&] { return received().size() == sent; }));
        EXPECT_EQ(received().last(), c.want);
    }
    // What the camera answered is never written back to it.
    QThread::msleep(300);
    EXPECT_EQ(m_camera.bodies("SendReceiveSerialCommand").size(), sent);
    const QString body = m_camera.bodies("SendReceiveSerialCommand").value(0);
    EXPECT_TRUE(body.contains("<tmd:TimeOut>PT0S</tmd:TimeOut>")) << body.toStdString();
    EXPECT_FALSE(body.contains("DataLength"));
    EXPECT_FALSE(body.contains("Delimiter"));
    proxy->messageNotify()->disconnect(sink.get(), nullptr);
}
