// The two configuration views of a Kols camera, their forms alone: what is shown for a record read
// and what goes back, including values the controls cannot show.
#include "qkolscameraconfigurationview1.h"
#include "qkolscameraconfigurationview2.h"

#include "kolsguikit.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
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
