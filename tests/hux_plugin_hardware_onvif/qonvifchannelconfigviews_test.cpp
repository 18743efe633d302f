#include "onvifguikit.h"
#include "qonvifchannelconfigviews.h"

#include <gtest/gtest.h>

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>

namespace {

const QString kOutput = QStringLiteral("output..live..0..hux..1");
const QString kAudio = QStringLiteral("audio..live..0..hux..0");
const QString kSerial = QStringLiteral("object.onvif.serial.port1..hux");

class OnvifChannelViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const QString& name : { kOutput, kAudio, kSerial })
            ASSERT_TRUE(bench.bind(name));
        bench.fake.output.camera = { "10.0.0.5", "Acme", "Dome" };
        bench.fake.output.output = { "relay1", "Bistable", 5, "open" };
        bench.fake.audio.camera = { "10.0.0.5", "Acme", "Dome" };
        bench.fake.audio.audioSource.channels = 1;
        bench.fake.audio.encoder = { "A1", "audio", "G711", 8, 64, { "239.0.0.9", 6000, 4 }, "PT60S" };
        QOnvifGetSerialPortConfigRes& s = bench.fake.serial;
        s.name = "RS-485";
        s.config = { "port1", 0, "RS485HalfDuplex", 9600, "Even", 8, 15 };
        s.options.baudRateList = { 4800, 9600, 19200 };
        s.options.parityList = QStringList { "None", "Even", "Odd" };
        s.options.charLengthList = { 7, 8 };
        s.options.stopBitList = { 10, 15, 20 };
    }
    template <class V> std::unique_ptr<V> open(const QString& viewName)
    {
        auto view = std::make_unique<V>(&bench.hux, viewName, nullptr, nullptr, QContextData(), &host);
        bench.fake.clearReceived();
        return view;
    }

    OnvifGuiKit bench;
    QWidget host;
};

} // namespace

TEST_F(OnvifChannelViewsTest, OutputModeWordsAndTheDelayClampedToItsRange)
{
    struct Case
    {
        QString mode;
        int delay;
        QString idle;
        int modeIndex;
        int shownDelay;
        int idleIndex;
    };
    const Case cases[] = {
        { "Monostable", 0, "closed", 0, 1, 0 },
        { "Bistable", 61, "open", 1, 60, 1 },
        { "monostable", 30, "Open", -1, 30, -1 },
    };
    for (const Case& c : cases) {
        bench.fake.output.output = { "relay1", c.mode, c.delay, c.idle };
        auto view = open<QOnvifOutputConfigView>("OnvifOutputConfigView." + kOutput);
        EXPECT_EQ(view->header()->text(), "10.0.0.5  Acme Dome");
        EXPECT_EQ(view->modeBox()->currentIndex(), c.modeIndex) << qPrintable(c.mode);
        EXPECT_EQ(view->delayBox()->value(), c.shownDelay);
        EXPECT_EQ(view->idleStateBox()->currentIndex(), c.idleIndex);
        view->applyChanges();
        EXPECT_EQ(bench.fake.received(), QStringList({ "OnvifSetOutputSettings", "HardwareSetChannelName" }));
        EXPECT_EQ(bench.fake.output.output.delayTime, c.shownDelay);
        EXPECT_EQ(bench.fake.output.output.mode, c.modeIndex < 0 ? QString() : c.mode);
    }
    // Picked in any language, sent as the camera's words.
    auto view = open<QOnvifOutputConfigView>("OnvifOutputConfigView." + kOutput);
    view->modeBox()->setCurrentIndex(1);
    view->idleStateBox()->setCurrentIndex(0);
    view->nameEdit()->setText("Siren");
    view->applyChanges();
    EXPECT_EQ(bench.fake.output.output.mode, "Bistable");
    EXPECT_EQ(bench.fake.output.output.idleState, "closed");
    EXPECT_EQ(bench.fake.channelName, "Siren");

    // Unread settings: only the name goes.
    bench.fake.fail("OnvifGetOutputSettings", IfCmdBase::Failed);
    bench.answerBox(nullptr);
    auto unread = open<QOnvifOutputConfigView>("OnvifOutputConfigView." + kOutput);
    EXPECT_TRUE(bench.settle());
    unread->applyChanges();
    EXPECT_EQ(bench.fake.received(), QStringList({ "HardwareSetChannelName" }));
}

TEST_F(OnvifChannelViewsTest, AudioSendsTheEncoderOnlyWhenItsMulticastValuesChanged)
{
    auto view = open<QOnvifAudioConfigView>("OnvifAudioConfigView." + kAudio);
    EXPECT_EQ(view->soundEdit()->text(), "Mono");
    EXPECT_EQ(view->codecEdit()->text(), "G711");
    EXPECT_EQ(view->sampleRateEdit()->text(), "8");
    EXPECT_EQ(view->multicastAddressEdit()->text(), "239.0.0.9");
    view->nameEdit()->setText("Hall");
    view->applyChanges();
    EXPECT_EQ(bench.fake.received(), QStringList({ "HardwareSetChannelName" }));
    bench.fake.clearReceived();
    view->multicastTtlBox()->setValue(12);
    view->applyChanges();
    EXPECT_EQ(bench.fake.received(), QStringList({ "HardwareSetChannelName", "OnvifSetAudioEncoder" }));
    const QOnvifAudioEncoder& sent = bench.fake.audio.encoder;
    EXPECT_EQ(sent.multicastSettings.ttl, 12);
    EXPECT_EQ(sent.multicastSettings.port, 6000);
    EXPECT_EQ(sent.token, "A1");
    EXPECT_EQ(sent.sessionTimeout, "PT60S");

    for (const auto& c : { std::make_pair(2, "Stereo"), std::make_pair(6, ""), std::make_pair(0, "") }) {
        bench.fake.audio.audioSource.channels = c.first;
        auto other = open<QOnvifAudioConfigView>("OnvifAudioConfigView." + kAudio);
        EXPECT_EQ(other->soundEdit()->text(), QLatin1String(c.second)) << c.first;
    }
}

TEST_F(OnvifChannelViewsTest, SerialListsItsOptionsAndSendsTheChosenOnes)
{
    auto view = open<QOnvifSerialConfigView>("OnvifSerialConfigView." + kSerial);
    EXPECT_EQ(view->header()->text(), "RS-485");
    EXPECT_EQ(view->typeEdit()->text(), "RS485HalfDuplex");
    EXPECT_EQ(view->baudRateBox()->currentText(), "9600");
    EXPECT_EQ(view->parityBox()->currentText(), "Even");
    EXPECT_EQ(view->stopBitBox()->currentText(), "1.5");
    QStringList stopTexts;
    for (int i = 0; i < view->stopBitBox()->count(); ++i)
        stopTexts << view->stopBitBox()->itemText(i);
    EXPECT_EQ(stopTexts, QStringList({ "1", "1.5", "2" }));
    view->baudRateBox()->setCurrentIndex(2);
    view->applyChanges();
    EXPECT_EQ(bench.fake.serial.config.baudRate, 19200);
    EXPECT_EQ(bench.fake.serial.config.stopBit, 15);
    EXPECT_EQ(bench.fake.serial.config.parity, "Even");
    EXPECT_EQ(bench.fake.serial.config.token, "port1");

    // A value missing from its options leaves the first one.
    bench.fake.serial.config.baudRate = 115200;
    auto unlisted = open<QOnvifSerialConfigView>("OnvifSerialConfigView." + kSerial);
    EXPECT_EQ(unlisted->baudRateBox()->currentText(), "4800");

    // Nothing configured: only type and header; applying sends zeros.
    bench.fake.serial.config = { "port1", 0, "RS232", 0, "", -1, -1 };
    auto bare = open<QOnvifSerialConfigView>("OnvifSerialConfigView." + kSerial);
    EXPECT_TRUE(bare->baudRateBox()->isHidden());
    EXPECT_TRUE(bare->parityBox()->isHidden());
    EXPECT_TRUE(bare->charLengthBox()->isHidden());
    EXPECT_TRUE(bare->stopBitBox()->isHidden());
    bare->applyChanges();
    EXPECT_EQ(bench.fake.serial.config.baudRate, 0);
    EXPECT_EQ(bench.fake.serial.config.parity, "");
    EXPECT_EQ(bench.fake.serial.config.charLength, 0);
    EXPECT_EQ(bench.fake.serial.config.stopBit, 0);

    // Their own failure texts.
    QString box;
    bench.fake.fail("OnvifSetSerialPortConfig", IfCmdBase::Failed);
    bench.answerBox(&box);
    bare->applyChanges();
    EXPECT_TRUE(bench.settle());
    EXPECT_TRUE(box.startsWith("OnvifSetSerialPortConfig|Unable to configure port!")) << qPrintable(box);
    bench.fake.fail("OnvifGetSerialPortConfig", IfCmdBase::Failed);
    bench.answerBox(&box);
    auto failed = open<QOnvifSerialConfigView>("OnvifSerialConfigView." + kSerial);
    EXPECT_TRUE(bench.settle());
    EXPECT_TRUE(box.startsWith("OnvifGetSerialPortConfig|Unable to get configuration!")) << qPrintable(box);
    EXPECT_EQ(failed->typeEdit()->text(), "");
}
