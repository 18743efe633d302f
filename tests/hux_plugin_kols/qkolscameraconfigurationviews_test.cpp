// The two configuration views of a Kols camera: their forms alone (what is shown for a record read
// and what goes back, including values the controls cannot show), and on a scripted channel (the
// preview's stream, refused and failed commands, reading again).
#include "qkolscameraconfigurationview1.h"
#include "qkolscameraconfigurationview2.h"

#include "channels/qvideochannel.h"
#include "interfaces/apploginterface.h"
#include "channels/qvideochannelobserver.h"
#include "kols/qkolsmessages.h"
#include "kolsguikit.h"
#include "messageboxcloser.h"
#include "objects/qobjectfactory.h"
#include "qcmdutils.h"
#include "qgenericviewfactory.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>

namespace {

template <class T> std::string json(const T& record)
{
    return QJsonDocument(toJson(record)).toJson(QJsonDocument::Compact).toStdString();
}

// A view without a channel: the lookup fails, the form is all there is.
template <class View> std::unique_ptr<View> formOnly(HuxInterface* hux, const char* name)
{
    return std::make_unique<View>(hux, QLatin1String(name), nullptr, nullptr, QContextData());
}

QKolsCameraInfo cameraInfo(qint32 codec, qint32 rate1, qint32 key, qint32 pan)
{
    QKolsCameraInfo info;
    info.codec = codec;
    info.frameRate1 = rate1;
    info.frameRate2 = 1;
    info.frameRate3 = 2;
    info.keyQuality = key;
    info.deltaQuality = 50;
    info.panCorrection = pan;
    info.tiltCorrection = 100;
    return info;
}

QKolsVideoChannelInfo fullInfo()
{
    QKolsVideoChannelInfo info;
    info.isKeyQuality = info.isDeltaQuality = info.isBrightness = info.isContrast = info.isSaturation = true;
    info.isHue = info.isSharpness = info.isPrimaryFrameRate = info.isSecondaryFrameRate = true;
    info.isPrimaryResolution = info.isSecondaryResolution = info.isCodec = info.isVbr = info.isCbr = true;
    info.isPrimaryDynamicFps = info.isSecondaryDynamicFps = info.isWatermark = info.isAnalogMonitor = true;
    info.primaryMaxFps = 25;
    info.secondaryMaxFps = 12;
    info.primaryResolutions = QStringList { "D1", "", "CIF" };
    info.secondaryResolutions = QStringList { "QCIF" };
    info.codecs = QStringList { "MPEG4", "H264" };
    info.minBitrate = 64;
    info.maxBitrate = 8000;
    return info;
}

class CameraForms : public ::testing::Test
{
protected:
    ScriptedHooks hooks;
    KolsGuiHux hux;
};

class LinesLog : public AppLogInterface
{
public:
    void write(const QString& text, const QString&) override { lines << text; }
    void write(const QString& text) override { lines << text; }
    void error(const QString& text, const QString&) override { lines << text; }
    QStringList lines;
};

const QString Channel = QStringLiteral("video..live..0..cam..0");

// A Kols camera's channel object on the network thread: answers the views' reads with the records
// the test sets and every command with the status the test sets for it (0: success), and keeps what
// it was sent.
class ScriptedCamera
{
public:
    ScriptedCamera(IfApp* app, IfTaskQueue* queue, IfObjectManager* registry)
        : observer(queue, app, 1, QStringLiteral("cam"))
    {
        observer.registerHandler<IfKolsGetCameraInfo>(this, &ScriptedCamera::onGetCamera);
        observer.registerHandler<IfKolsSetCameraInfo>(this, &ScriptedCamera::onSetCamera);
        observer.registerHandler<IfKolsGetVideoChannelInfo>(this, &ScriptedCamera::onGetChannelInfo);
        observer.registerHandler<IfKolsGetVideoChannelSettings>(this, &ScriptedCamera::onGetChannelSettings);
        observer.registerHandler<IfKolsSetVideoChannelSettings>(this, &ScriptedCamera::onSetChannelSettings);
        connected = observer.connectEx(registry, Channel);
    }
    ~ScriptedCamera() { observer.disconnect(); }

    // Status by command name ("KolsSetCameraInfo" ...); absent: success.
    void refuse(const QString& command, int status)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_status.insert(command, status);
    }
    void clearRefusals()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_status.clear();
    }
    int count(const QString& command)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received.count(command);
    }
    QList<QKolsCameraInfo> cameraSets()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_cameraSets;
    }

    QKolsCameraInfo cameraInfo;
    QKolsVideoChannelInfo channelInfo;
    QKolsVideoChannelSettings channelSettings;
    QVideoChannelObserver1 observer;
    bool connected = false;

private:
    // Records the command; true when it was refused.
    bool refused(IfCmdBase* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const QString name = QString::fromLatin1(cmd->name());
        m_received << name;
        const int status = m_status.value(name, 0);
        if (status == 0)
            return false;
        cmd->setError(status);
        return true;
    }
    void onGetCamera(int, IfKolsGetCameraInfo* cmd)
    {
        if (refused(cmd))
            return;
        cmd->res().info = cameraInfo;
        cmd->setResult(true);
    }
    void onSetCamera(int, IfKolsSetCameraInfo* cmd)
    {
        if (refused(cmd))
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cameraSets << cmd->req().info;
        cmd->setResult(true);
    }
    void onGetChannelInfo(int, IfKolsGetVideoChannelInfo* cmd)
    {
        if (refused(cmd))
            return;
        cmd->res().info = channelInfo;
        cmd->setResult(true);
    }
    void onGetChannelSettings(int, IfKolsGetVideoChannelSettings* cmd)
    {
        if (refused(cmd))
            return;
        cmd->res().settings = channelSettings;
        cmd->setResult(true);
    }
    void onSetChannelSettings(int, IfKolsSetVideoChannelSettings* cmd)
    {
        if (refused(cmd))
            return;
        cmd->setResult(true);
    }

    std::mutex m_mutex;
    QHash<QString, int> m_status;
    QStringList m_received;
    QList<QKolsCameraInfo> m_cameraSets;
};

// The channel's preview as the view manager makes it: records the streams it is switched to.
class StreamPreview : public QWidget
{
    Q_OBJECT

public:
    StreamPreview(HuxInterface*, const QString&, LocalSettingsInterface* local, GlobalSettingsInterface* global,
        const QContextData&, QWidget* parent)
        : QWidget(parent)
    {
        delete local;
        delete global;
    }
    QList<int> streams;

public slots:
    void setStream(int stream) { streams << stream; }
};

class CameraChannel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hux.coreApp = &kit.client.app;
        ASSERT_TRUE(kit.client.objects.registerObject(QStringLiteral("video"),
            QIfPtr<IfObjectFactory>(new QObjectFactory<QVideoChannel>(&kit.client.app)).get()));
        camera.reset(new ScriptedCamera(&kit.client.app, kit.client.network->scheduler(), &kit.client.objects));
        camera->cameraInfo = cameraInfo(2, 3, 80, 150);
        camera->channelInfo = fullInfo();
        camera->channelSettings.brightness = 4000;
        ASSERT_TRUE(camera->connected);
        ASSERT_TRUE(waitUntil([&] {
            IfVideoChannel* channel = nullptr;
            if (!kit.client.objects.object(Channel, &channel) || !channel)
                return false;
            const bool up = channel->isConnected();
            channel->release();
            return up;
        }));
    }
    void TearDown() override { camera.reset(); }
    template <class View> std::unique_ptr<View> open(const char* prefix)
    {
        return std::make_unique<View>(&hux, QLatin1String(prefix) + Channel, nullptr, nullptr, QContextData());
    }
    // The boxes shown since the last call.
    QStringList takeBoxes()
    {
        const QStringList out = failureBoxes.boxes;
        failureBoxes.boxes.clear();
        return out;
    }

    ScriptedHooks hooks;
    BoxCloser failureBoxes;
    DvrGuiKit kit;
    KolsGuiHux hux;
    std::unique_ptr<ScriptedCamera> camera;
};

} // namespace

TEST_F(CameraForms, TransmissionDefaultsWithoutAChannel)
{
    auto view = formOnly<QKolsCameraConfigurationView1>(&hux, "KolsCameraConfig1");
    EXPECT_EQ(view->codecBox()->currentText(), QStringLiteral("MPEG4"));
    EXPECT_EQ(view->frameRateBox(1)->currentText(), QStringLiteral("UNLIMITED"));
    EXPECT_EQ(view->frameRateBox(2)->currentText(), QStringLiteral("UNLIMITED"));
    EXPECT_EQ(view->frameRateBox(3)->currentText(), QStringLiteral("FAST"));
    EXPECT_EQ(view->keyQualityBox()->value(), 100);
    EXPECT_EQ(view->deltaQualityBox()->value(), 100);
    EXPECT_EQ(view->panEdit()->text(), QStringLiteral("1"));
    EXPECT_EQ(view->tiltEdit()->text(), QStringLiteral("1"));
    EXPECT_EQ(view->streamBox()->currentText(), QStringLiteral("Stream 3"));
    EXPECT_EQ(view->streamBox()->count(), 3);
    // Apply without a channel sends nothing and changes nothing.
    view->applyChanges();
    EXPECT_EQ(view->keyQualityBox()->value(), 100);
}

TEST_F(CameraForms, TransmissionFactorTexts)
{
    const struct
    {
        int percent;
        const char* text;
    } cases[] = { { 100, "1" }, { 150, "1.5" }, { 10, "0.1" }, { 133, "1.33" }, { 200, "2" } };
    for (const auto& c : cases)
        EXPECT_EQ(QKolsCameraConfigurationView1::factorText(c.percent), QLatin1String(c.text));
}

// What a control cannot show goes back as read until the user changes it.
TEST_F(CameraForms, TransmissionValuesTheFormCannotShowGoBackAsRead)
{
    const struct
    {
        QKolsCameraInfo read;
        QString codec;
        int rate1Index;
        int key;
        QString pan;
    } cases[] = {
        { cameraInfo(2, 3, 80, 150), "MJPEG", 3, 80, "1.5" },
        { cameraInfo(0, 0, 0, 100), "MPEG4", 0, 1, "1" },
        { cameraInfo(3, 7, 101, 5), "MPEG4", -1, 100, "0.1" },
        { cameraInfo(1, -2, 55, 250), "MPEG4", -1, 55, "2" },
    };
    for (const auto& c : cases) {
        auto view = formOnly<QKolsCameraConfigurationView1>(&hux, "KolsCameraConfig1.none");
        view->showInfo(c.read);
        EXPECT_EQ(view->codecBox()->currentText(), c.codec);
        EXPECT_EQ(view->frameRateBox(1)->currentIndex(), c.rate1Index);
        EXPECT_EQ(view->keyQualityBox()->value(), c.key);
        EXPECT_EQ(view->panEdit()->text(), c.pan);
        EXPECT_EQ(json(view->formInfo()), json(c.read));
    }
    // Changed controls send what they show; the rest still as read.
    auto view = formOnly<QKolsCameraConfigurationView1>(&hux, "KolsCameraConfig1.none");
    view->showInfo(cameraInfo(3, 7, 0, 250));
    view->codecBox()->setCurrentIndex(1);
    view->frameRateBox(1)->setCurrentIndex(2);
    view->keyQualityBox()->setValue(60);
    view->panSlider()->setValue(40);
    EXPECT_EQ(view->panEdit()->text(), QStringLiteral("0.4"));
    QKolsCameraInfo expected = cameraInfo(2, 2, 60, 40);
    EXPECT_EQ(json(view->formInfo()), json(expected));
}

TEST_F(CameraForms, ChannelSettingsWithEveryFlagFalseShowOnlyTheGeneralSection)
{
    auto view = formOnly<QKolsCameraConfigurationView2>(&hux, "KolsCameraConfig2.none");
    view->showChannelInfo(QKolsVideoChannelInfo());
    const char* const shown[] = { "configLabel_15", "enabled", "cameraLabel", "name", "label" };
    for (const char* name : shown)
        EXPECT_FALSE(view->control(QLatin1String(name))->isHidden()) << name;
    const char* const hidden[] = { "brightness", "contrastText", "hue", "sharpnessLabel", "analogMonitor",
        "osd", "watermark", "configLabel_1", "primaryFps0", "primaryFps1", "primaryFpsSwitch",
        "primaryResolution", "primaryDeinterlace", "configLabel_3", "secondaryFps0", "secondaryResolution",
        "secondaryDeinterlace", "configLabel_2", "codec", "keyQuality", "deltaQuality", "vbr", "cbr",
        "bitrate", "bitrates" };
    for (const char* name : hidden)
        EXPECT_TRUE(view->control(QLatin1String(name))->isHidden()) << name;

    // Every field still goes back, as read.
    QKolsVideoChannelSettings read;
    read.enabled = true;
    read.name = QStringLiteral("Gate");
    read.brightness = 1234;
    read.primaryFrameRate0 = 25;
    read.primaryResolution = 3;
    read.codec = 2;
    read.bitRate = 4000;
    read.sendMotionEvents = true;
    read.muxEnabled = true;
    read.extendedProperties = { true, false };
    view->showChannelSettings(read);
    EXPECT_EQ(json(view->fillChannelSettings()), json(read));
}

TEST_F(CameraForms, ChannelSettingsShowTheSupportedControlsAndTheirLists)
{
    auto view = formOnly<QKolsCameraConfigurationView2>(&hux, "KolsCameraConfig2.none");
    view->showChannelInfo(fullInfo());
    auto* resolutions = static_cast<QComboBox*>(view->control(QStringLiteral("primaryResolution")));
    ASSERT_EQ(resolutions->count(), 2);
    EXPECT_EQ(resolutions->itemText(0), QStringLiteral("D1"));
    EXPECT_EQ(resolutions->itemData(1).toInt(), 2);
    EXPECT_EQ(static_cast<QComboBox*>(view->control(QStringLiteral("primaryFps0")))->count(), 25);
    EXPECT_EQ(static_cast<QComboBox*>(view->control(QStringLiteral("secondaryFps1")))->count(), 12);
    EXPECT_FALSE(view->control(QStringLiteral("bitrate"))->isHidden());
    EXPECT_TRUE(view->control(QStringLiteral("bitrates"))->isHidden());
    auto* bitrate = static_cast<QSpinBox*>(view->control(QStringLiteral("bitrate")));
    EXPECT_EQ(bitrate->minimum(), 64);
    EXPECT_EQ(bitrate->maximum(), 8000);

    QKolsVideoChannelSettings read;
    read.brightness = 0;
    read.primaryResolution = 2;
    read.primaryFrameRate0 = 10;
    read.primaryFrameRateSwitch = false;
    read.cbr = true;
    read.bitRate = 512;
    view->showChannelSettings(read);
    EXPECT_EQ(
        static_cast<QLabel*>(view->control(QStringLiteral("brightnessText")))->text(), QStringLiteral("0"));
    EXPECT_EQ(resolutions->currentText(), QStringLiteral("CIF"));
    EXPECT_EQ(static_cast<QComboBox*>(view->control(QStringLiteral("primaryFps0")))->currentText(),
        QStringLiteral("10"));
    EXPECT_TRUE(view->control(QStringLiteral("primaryFps1"))->isHidden());
    EXPECT_TRUE(static_cast<QCheckBox*>(view->control(QStringLiteral("cbr")))->isChecked());
    EXPECT_FALSE(static_cast<QCheckBox*>(view->control(QStringLiteral("vbr")))->isChecked());
    EXPECT_EQ(bitrate->value(), 512);

    // The user checks vbr too and changes the bitrate and the brightness: cbr stays true.
    static_cast<QCheckBox*>(view->control(QStringLiteral("vbr")))->setChecked(true);
    bitrate->setValue(1024);
    static_cast<QSlider*>(view->control(QStringLiteral("brightness")))->setValue(7000);
    EXPECT_EQ(static_cast<QLabel*>(view->control(QStringLiteral("brightnessText")))->text(),
        QStringLiteral("7000"));
    QKolsVideoChannelSettings expected = read;
    expected.bitRate = 1024;
    expected.brightness = 7000;
    EXPECT_EQ(json(view->fillChannelSettings()), json(expected));
}

// Values the lists cannot show (a frame rate of 0 or past the maximum, a resolution of an empty
// entry, a codec or bitrate index past the list) go back as read.
TEST_F(CameraForms, ChannelSettingsTheListsCannotShowGoBackAsRead)
{
    QKolsVideoChannelInfo info = fullInfo();
    info.primaryMaxFps = 0;
    info.bitrates = QStringList { "256k", "512k" };
    const struct
    {
        qint32 frameRate;
        qint32 resolution;
        qint32 codec;
        qint32 bitRate;
        QString resolutionShown;
    } cases[] = { { 0, 1, 5, 7, "D1" }, { 26, 25, -1, -1, "D1" }, { 1, 2, 1, 1, "CIF" } };
    for (const auto& c : cases) {
        auto view = formOnly<QKolsCameraConfigurationView2>(&hux, "KolsCameraConfig2.none");
        view->showChannelInfo(info);
        EXPECT_EQ(static_cast<QComboBox*>(view->control(QStringLiteral("primaryFps0")))->count(), 0);
        EXPECT_FALSE(view->control(QStringLiteral("bitrates"))->isHidden());
        QKolsVideoChannelSettings read;
        read.primaryFrameRate0 = read.primaryFrameRate1 = c.frameRate;
        read.primaryResolution = c.resolution;
        read.codec = c.codec;
        read.bitRate = c.bitRate;
        view->showChannelSettings(read);
        EXPECT_EQ(static_cast<QComboBox*>(view->control(QStringLiteral("primaryResolution")))->currentText(),
            c.resolutionShown);
        EXPECT_EQ(json(view->fillChannelSettings()), json(read)) << c.frameRate;
    }
}

// A hostile recorder: a maximum frame rate of 2^31-1 and a list of 100000 entries are bounded, each
// with a warning, and the form stays usable.
TEST_F(CameraForms, ChannelInfoFromAHostileRecorderIsBounded)
{
    QKolsVideoChannelInfo info = fullInfo();
    info.primaryMaxFps = 2147483647;
    info.secondaryMaxFps = -5;
    info.primaryResolutions.clear();
    for (int i = 0; i < 100000; ++i)
        info.primaryResolutions << QStringLiteral("R%1").arg(i);
    info.codecs = info.primaryResolutions;
    auto view = formOnly<QKolsCameraConfigurationView2>(&hux, "KolsCameraConfig2.none");
    view->showChannelInfo(info);
    EXPECT_EQ(static_cast<QComboBox*>(view->control(QStringLiteral("primaryFps0")))->count(),
        QKolsCameraConfigurationView2::MaxFps);
    EXPECT_EQ(static_cast<QComboBox*>(view->control(QStringLiteral("secondaryFps0")))->count(), 0);
    EXPECT_EQ(static_cast<QComboBox*>(view->control(QStringLiteral("primaryResolution")))->count(),
        QKolsCameraConfigurationView2::MaxListEntries);
    EXPECT_EQ(static_cast<QComboBox*>(view->control(QStringLiteral("codec")))->count(),
        QKolsCameraConfigurationView2::MaxListEntries);
    // A read value past the cut goes back as read.
    QKolsVideoChannelSettings read;
    read.primaryResolution = 99999;
    read.codec = 5000;
    view->showChannelSettings(read);
    EXPECT_EQ(json(view->fillChannelSettings()), json(read));
}

// The hostile lists are cut with a warning in the GUI log, each naming the list and its length.
TEST_F(CameraForms, ChannelInfoFromAHostileRecorderIsLoggedWhereItIsCut)
{
    LinesLog log;
    hux.appLog = &log;
    QKolsVideoChannelInfo info = fullInfo();
    info.primaryMaxFps = 2147483647;
    info.codecs.clear();
    for (int i = 0; i < QKolsCameraConfigurationView2::MaxListEntries + 1; ++i)
        info.codecs << QStringLiteral("C%1").arg(i);
    auto view = formOnly<QKolsCameraConfigurationView2>(&hux, "KolsCameraConfig2.none");
    view->showChannelInfo(info);
    const QString cut = QStringLiteral("The recorder's codec list of %1 entries is cut to %2")
                            .arg(QKolsCameraConfigurationView2::MaxListEntries + 1)
                            .arg(QKolsCameraConfigurationView2::MaxListEntries);
    EXPECT_TRUE(log.lines.contains(cut)) << log.lines.join('\n').toStdString();
    EXPECT_TRUE(log.lines.contains(QStringLiteral("The recorder's primary maximum frame rate 2147483647 is taken as %1")
                                       .arg(QKolsCameraConfigurationView2::MaxFps)))
        << log.lines.join('\n').toStdString();
    // A list at the bound is whole and not reported.
    log.lines.clear();
    info = fullInfo();
    info.codecs = QStringList();
    for (int i = 0; i < QKolsCameraConfigurationView2::MaxListEntries; ++i)
        info.codecs << QStringLiteral("C%1").arg(i);
    view->showChannelInfo(info);
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('\n').toStdString();
    EXPECT_EQ(static_cast<QComboBox*>(view->control(QStringLiteral("codec")))->count(),
        QKolsCameraConfigurationView2::MaxListEntries);
    hux.appLog = nullptr;
}

// The stream box under the preview switches the preview's stream: "Stream 1" is stream 0.
TEST_F(CameraChannel, TheStreamEntriesSwitchThePreviewsStream)
{
    ASSERT_TRUE(hux.viewManager.addFactory(QStringLiteral("video"), QString(), QString(), QString(),
        new QGenericViewFactory<StreamPreview>(&hux, 0), QString()));
    auto view = open<QKolsCameraConfigurationView1>("KolsCameraConfig1.");
    auto* preview = qobject_cast<StreamPreview*>(view->videoWidget());
    ASSERT_NE(preview, nullptr);
    const struct
    {
        Qt::Key key;
        const char* entry;
        int stream;
    } cases[] = { { Qt::Key_Home, "Stream 1", 0 }, { Qt::Key_Down, "Stream 2", 1 }, { Qt::Key_End, "Stream 3", 2 },
        { Qt::Key_Home, "Stream 1", 0 } };
    QList<int> expected;
    for (const auto& c : cases) {
        QTest::keyClick(view->streamBox(), c.key);
        expected << c.stream;
        EXPECT_EQ(view->streamBox()->currentText(), QLatin1String(c.entry));
        EXPECT_EQ(preview->streams, expected) << c.entry;
    }
}

// A plain user may read the transmission settings but not apply them: the channel refuses with 4,
// the box says so, and the form keeps what the user entered (a later apply sends it unchanged).
TEST_F(CameraChannel, APlainUsersApplyFailsWithStatus4AndKeepsTheForm)
{
    camera->refuse(QStringLiteral("KolsSetCameraInfo"), 4);
    auto view = open<QKolsCameraConfigurationView1>("KolsCameraConfig1.");
    ASSERT_EQ(view->keyQualityBox()->value(), 80);
    view->keyQualityBox()->setValue(60);
    view->frameRateBox(1)->setCurrentIndex(2);
    view->applyChanges();
    const QStringList boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().contains(QCmdUtils::statusText(4))) << boxes.first().toStdString();
    EXPECT_EQ(camera->count(QStringLiteral("KolsSetCameraInfo")), 1);
    EXPECT_TRUE(camera->cameraSets().isEmpty());
    EXPECT_EQ(view->keyQualityBox()->value(), 60);
    EXPECT_EQ(view->frameRateBox(1)->currentIndex(), 2);
    EXPECT_EQ(camera->count(QStringLiteral("KolsGetCameraInfo")), 1);

    camera->clearRefusals();
    view->applyChanges();
    EXPECT_TRUE(takeBoxes().isEmpty());
    ASSERT_EQ(camera->cameraSets().size(), 1);
    EXPECT_EQ(json(camera->cameraSets().first()), json(cameraInfo(2, 2, 60, 150)));
}

// A read that failed (either of its two commands) is made again when the view is shown again; once
// read, showing it again asks nothing.
TEST_F(CameraChannel, AFailedChannelSettingsReadIsReadAgainOnTheNextShow)
{
    const QString failed = QStringLiteral(
        "Can't read channel settings! Make sure you have rights to change settings and server is connected.");
    for (const char* command : { "KolsGetVideoChannelInfo", "KolsGetVideoChannelSettings" }) {
        SCOPED_TRACE(command);
        camera->refuse(QLatin1String(command), 4);
        const int infoReads = camera->count(QStringLiteral("KolsGetVideoChannelInfo"));
        auto view = open<QKolsCameraConfigurationView2>("KolsCameraConfig2.");
        view->show();
        EXPECT_FALSE(view->isLoaded());
        const QStringList boxes = takeBoxes();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes.first().startsWith(QLatin1String(command))) << boxes.first().toStdString();
        EXPECT_TRUE(boxes.first().contains(failed + QStringLiteral("\r\n") + QCmdUtils::statusText(4)))
            << boxes.first().toStdString();
        EXPECT_TRUE(view->control(QStringLiteral("brightness"))->isHidden());

        view->hide();
        view->show();
        EXPECT_EQ(camera->count(QStringLiteral("KolsGetVideoChannelInfo")), infoReads + 2);
        EXPECT_FALSE(view->isLoaded());
        takeBoxes();

        camera->clearRefusals();
        view->hide();
        view->show();
        ASSERT_TRUE(view->isLoaded());
        EXPECT_EQ(static_cast<QSlider*>(view->control(QStringLiteral("brightness")))->value(), 4000);
        const int afterGood = camera->count(QStringLiteral("KolsGetVideoChannelInfo"));
        EXPECT_EQ(afterGood, infoReads + 3);
        view->hide();
        view->show();
        EXPECT_EQ(camera->count(QStringLiteral("KolsGetVideoChannelInfo")), afterGood);
        EXPECT_TRUE(takeBoxes().isEmpty());
    }
}

// A refused apply shows its own text and keeps the form.
TEST_F(CameraChannel, ARefusedChannelSettingsApplyShowsItsText)
{
    auto view = open<QKolsCameraConfigurationView2>("KolsCameraConfig2.");
    view->show();
    ASSERT_TRUE(view->isLoaded());
    camera->refuse(QStringLiteral("KolsSetVideoChannelSettings"), 5);
    auto* brightness = static_cast<QSlider*>(view->control(QStringLiteral("brightness")));
    brightness->setValue(7000);
    view->applyChanges();
    const QStringList boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().startsWith(QLatin1String("KolsSetVideoChannelSettings")))
        << boxes.first().toStdString();
    EXPECT_TRUE(boxes.first().contains(QStringLiteral("Can't apply settings. Command returned error!\r\n")
        + QCmdUtils::statusText(5)))
        << boxes.first().toStdString();
    EXPECT_EQ(brightness->value(), 7000);
    EXPECT_EQ(view->fillChannelSettings().brightness, 7000);
}

#include "qkolscameraconfigurationviews_test.moc"
