#include "onvifcamerafixture.h"
#include "onvifguikit.h"
#include "qonvifcameraconfigview.h"

#include "general/qptzmessages.h"
#include "qhuxutils.h"

#include <gtest/gtest.h>

#include <QtGui/QValidator>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>

namespace {

const QString kChannel = QStringLiteral("video..live..0..hux..0");

class OnvifCameraConfigViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bench.bind(kChannel));
        ASSERT_TRUE(bench.bind(QStringLiteral("object.onvif.cameras")));
        const QOnvifGetVideoChannelDataRes camera = threeProfileCamera();
        bench.fake.video = camera;
        bench.fake.camera = camera.deviceData;
    }
    std::unique_ptr<QOnvifCameraConfigView> open(const QString& object = kChannel)
    {
        auto view = std::make_unique<QOnvifCameraConfigView>(
            &bench.hux, "OnvifCameraConfigView." + object, nullptr, nullptr, QContextData(), &host);
        bench.fake.clearReceived();
        return view;
    }

    OnvifGuiKit bench;
    QWidget host;
};

} // namespace

TEST_F(OnvifCameraConfigViewTest, LoadsTheCameraItsStreamsPictureAndPresets)
{
    bench.fake.traces.insert("onvifcamera.1", true);
    // An equivalent form of the channel name reaches the same object.
    auto view = open(QStringLiteral("video..other..0..hux..0"));
    EXPECT_EQ(view->header()->text(), "Acme Dome");
    EXPECT_EQ(view->nameEdit()->text(), "Camera 1");
    EXPECT_TRUE(view->nameEdit()->isReadOnly());
    EXPECT_EQ(view->versionEdit()->text(), "2.40");
    EXPECT_EQ(view->modeBox()->count(), 3);
    EXPECT_EQ(view->modeBox()->currentIndex(), 1);
    EXPECT_EQ(view->streamTabs()->count(), 2);
    EXPECT_TRUE(view->traceBox()->isChecked());
    const auto& s1 = view->stream(0);
    EXPECT_EQ(s1.profile->currentText(), "Main");
    EXPECT_EQ(s1.profile->currentData().toString(), "P1");
    EXPECT_EQ(s1.transport->currentText(), "TCP");
    EXPECT_EQ(s1.codec->text(), "H264");
    EXPECT_EQ(s1.resolution->text(), "1920 x 1080");
    EXPECT_EQ(s1.framerate->text(), "25");
    EXPECT_EQ(s1.bitrate->text(), "4096");
    EXPECT_EQ(s1.multicastAddress->text(), "239.1.1.1");
    // Not multicast: the fields are off.
    EXPECT_FALSE(s1.multicastAddress->isEnabled());
    s1.transport->setCurrentText("Multicast");
    EXPECT_TRUE(s1.multicastAddress->isEnabled());
    EXPECT_TRUE(s1.multicastTtl->isEnabled());
    EXPECT_EQ(view->stream(1).resolution->text(), "640 x 360");
    EXPECT_TRUE(view->stream(2).transport->isEnabled());

    // Sliders: 0..100000 steps 390/1950, 0..255 steps 1/5, equal bounds hidden.
    EXPECT_EQ(view->slider(QOnvifCameraConfigView::Brightness)->singleStep(), 390);
    EXPECT_EQ(view->slider(QOnvifCameraConfigView::Brightness)->pageStep(), 1950);
    EXPECT_EQ(view->slider(QOnvifCameraConfigView::Brightness)->value(), 50000);
    EXPECT_EQ(view->slider(QOnvifCameraConfigView::Contrast)->singleStep(), 1);
    EXPECT_EQ(view->slider(QOnvifCameraConfigView::Contrast)->pageStep(), 5);
    EXPECT_TRUE(view->slider(QOnvifCameraConfigView::Saturation)->isHidden());
    EXPECT_TRUE(view->sliderLabel(QOnvifCameraConfigView::Saturation)->isHidden());
    EXPECT_FALSE(view->pictureHeader()->isHidden());

    // Presets of stream 1's profile: position and name; no tours (maxPresetTours 0).
    ASSERT_EQ(view->presetList()->topLevelItemCount(), 2);
    EXPECT_EQ(view->presetList()->topLevelItem(1)->text(0), "1");
    EXPECT_EQ(view->presetList()->topLevelItem(1)->text(1), "Door");
    EXPECT_FALSE(view->presetList()->isHidden());
    EXPECT_TRUE(view->tourList()->isHidden());

    // The mode inserts and removes tabs, keeping their widgets.
    view->modeBox()->setCurrentIndex(2);
    EXPECT_EQ(view->streamTabs()->count(), 3);
    view->modeBox()->setCurrentIndex(0);
    EXPECT_EQ(view->streamTabs()->count(), 1);
    EXPECT_EQ(view->stream(1).profile->currentData().toString(), "P2");
    // Loading sent nothing back; the mode changes neither.
    EXPECT_TRUE(bench.fake.received().isEmpty());
}

TEST_F(OnvifCameraConfigViewTest, ModesAndTransportsFollowTheCamera)
{
    struct Case
    {
        int profiles;
        QString transport;
        bool multicast;
        int modes;
        QString shown;
    };
    const Case cases[] = {
        { 1, "Multicast", false, 1, "UDP" },
        { 2, "Bogus", true, 2, "UDP" },
        { 3, "Multicast", true, 3, "Multicast" },
    };
    for (const Case& c : cases) {
        QOnvifGetVideoChannelDataRes camera = threeProfileCamera();
        camera.videoSource.profiles = camera.videoSource.profiles.mid(0, c.profiles);
        camera.videoSource.streams[0].transport = c.transport;
        camera.videoSource.streams[1] = {};
        camera.deviceData.streamingOptions.hasMulticast = c.multicast;
        bench.fake.video = camera;
        bench.fake.camera = camera.deviceData;
        auto view = open();
        EXPECT_EQ(view->modeBox()->count(), c.modes) << c.profiles;
        EXPECT_EQ(view->stream(0).transport->currentText(), c.shown) << c.profiles;
        EXPECT_EQ(view->stream(0).transport->findText("Multicast") >= 0, c.multicast);
        EXPECT_EQ(view->stream(0).multicastAddress->isEnabled(), c.shown == "Multicast");
        EXPECT_EQ(view->streamTabs()->count(), 1);
        // An unknown transport goes back as "UDP".
        view->applyChanges();
        auto sent = bench.fake.commands<IfOnvifSetStreamProfiles>();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0]->req().stream1.transport, c.shown);
        EXPECT_EQ(sent[0]->req().stream2.profile, "");
    }
}

TEST_F(OnvifCameraConfigViewTest, ApplyingSendsWhatChangedAndTheCameraTakesIt)
{
    auto view = open();
    // Nothing changed: only the stream selection.
    view->applyChanges();
    EXPECT_EQ(bench.fake.received(), QStringList({ "OnvifSetStreamProfiles" }));

    // Dual: stream 3 empty; a shared encoder once; the picture when a slider moved.
    bench.fake.clearReceived();
    view->modeBox()->setCurrentIndex(2);
    view->stream(2).profile->setCurrentIndex(2); // "Third" on E1
    view->stream(0).multicastTtl->setValue(9);
    view->stream(2).multicastTtl->setValue(3);
    view->slider(QOnvifCameraConfigView::Contrast)->setValue(100);
    view->modeBox()->setCurrentIndex(1);
    view->applyChanges();
    EXPECT_EQ(bench.fake.received(),
        QStringList({ "OnvifSetVideoEncoder", "OnvifSetStreamProfiles", "OnvifSetPictureSettings" }));
    EXPECT_EQ(bench.fake.video.encoders[0].multicastSettings.ttl, 9);
    EXPECT_EQ(bench.fake.video.videoSource.streams[1].profile, "P2");
    EXPECT_EQ(bench.fake.video.videoSource.streams[2].profile, "");
    EXPECT_EQ(bench.fake.video.videoSource.imagingConfig.contrast, 100);
    EXPECT_EQ(bench.fake.video.videoSource.imagingConfig.brightness, 50000);

    // Not updated by applying: the same changes are sent again.
    bench.fake.clearReceived();
    view->applyChanges();
    EXPECT_EQ(bench.fake.received().size(), 3);
}

TEST_F(OnvifCameraConfigViewTest, AMulticastStreamWithoutAddressIsRefusedByTheCameraWithItsBox)
{
    auto view = open();
    view->stream(1).transport->setCurrentText("Multicast"); // E2 has 0.0.0.0, port 0
    QString box;
    bench.answerBox(&box);
    view->applyChanges();
    EXPECT_TRUE(bench.settle());
    EXPECT_TRUE(box.startsWith("OnvifSetStreamProfiles|")) << qPrintable(box);
    EXPECT_EQ(bench.fake.video.videoSource.streams[1].transport, "UDP");

    // With an address and a port first, the same choice is taken.
    view->stream(1).multicastAddress->setText("239.2.2.2");
    view->stream(1).multicastPort->setValue(5002);
    view->applyChanges();
    EXPECT_EQ(bench.fake.video.videoSource.streams[1].transport, "Multicast");
    EXPECT_EQ(bench.fake.video.encoders[1].multicastSettings.address, "239.2.2.2");
    // The field refuses a part above 255.
    QString text = "256.1.2.3";
    int pos = 0;
    EXPECT_EQ(view->stream(1).multicastAddress->validator()->validate(text, pos), QValidator::Invalid);
    text = "239.1.2.3";
    EXPECT_EQ(view->stream(1).multicastAddress->validator()->validate(text, pos), QValidator::Acceptable);
}

TEST_F(OnvifCameraConfigViewTest, PresetsAreAddedByNameAndRemovedByPosition)
{
    auto view = open();
    QStringList offered;
    QString pick;
    QHuxUtils::setSelectionMenuRunner([&](QMenu* menu, const QPoint&) -> QAction* {
        offered.clear();
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            offered << a->text();
            if (a->text() == pick)
                chosen = a;
        }
        return chosen;
    });
    view->presetList()->setCurrentItem(nullptr);
    view->showPresetContextMenu(QPoint(2, 2));
    EXPECT_EQ(offered, QStringList({ "Add preset" }));

    pick = "Add preset";
    bench.answerInput("Parking");
    view->showPresetContextMenu(QPoint(2, 2));
    EXPECT_TRUE(bench.settle());
    ASSERT_EQ(bench.fake.video.profiles[0].presets.size(), 3);
    EXPECT_EQ(bench.fake.video.profiles[0].presets[2].name, "Parking");
    EXPECT_EQ(bench.fake.commands<IfPtzSetPresetNameCmd>()[0]->req().preset, 0);
    // The lists show what was loaded.
    EXPECT_EQ(view->presetList()->topLevelItemCount(), 2);

    // No name: warned, nothing sent.
    bench.fake.clearReceived();
    QString box;
    bench.answerInput(QString(), false);
    bench.answerBox(&box);
    view->addPreset();
    EXPECT_TRUE(bench.settle());
    EXPECT_EQ(box, "Warning|Cannot add preset without name!");
    EXPECT_TRUE(bench.fake.received().isEmpty());

    // Remove: the row's position, not the preset's token.
    view->presetList()->setCurrentItem(view->presetList()->topLevelItem(0));
    pick = "Remove preset";
    view->showPresetContextMenu(QPoint(2, 2));
    EXPECT_EQ(offered, QStringList({ "Add preset", "Remove preset" }));
    auto removed = bench.fake.commands<IfPtzDelPresetNameCmd>();
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0]->req().preset, 0);
    EXPECT_EQ(bench.fake.video.profiles[0].presets[0].name, "Door");
    QHuxUtils::setSelectionMenuRunner(nullptr);
}

TEST_F(OnvifCameraConfigViewTest, AFailedReadKeepsTheUnloadedFormAndTheTraceSwitchSendsUnawaited)
{
    {
        bench.fake.fail("OnvifGetVideoChannelData", IfCmdBase::Failed);
        QString box;
        bench.answerBox(&box);
        auto view = open();
        EXPECT_TRUE(bench.settle());
        EXPECT_TRUE(box.startsWith("OnvifGetVideoChannelData|Unable to get the camera configuration!"));
        EXPECT_EQ(view->slider(QOnvifCameraConfigView::Brightness)->maximum(), 10000);
        EXPECT_EQ(view->stream(0).profile->count(), 0);
        EXPECT_EQ(view->modeBox()->count(), 3);
        EXPECT_FALSE(bench.fake.received().contains("OnvifGetDebugTrace"));
        bench.fake.fail("OnvifGetVideoChannelData", 0);
    }
    auto view = open();
    view->traceBox()->click();
    ASSERT_TRUE(HardwareGuiKit::until([&] { return bench.fake.traces.value("onvifcamera.1"); }));
    // The maintenance slots no control reaches still address the right objects.
    view->getSystemLog(true);
    view->getAccessLog(false);
    view->reconnectCamera();
    EXPECT_EQ(bench.fake.systemLogs, QStringList({ "System" }));
    EXPECT_TRUE(bench.fake.received().contains("OnvifReloadDeviceConfiguration"));
}

TEST_F(OnvifCameraConfigViewTest, AHostileAnswerShowsWhatIsValidAndSendsNothingUnasked)
{
    QOnvifGetVideoChannelDataRes& camera = bench.fake.video;
    camera.videoSource.profiles.clear();
    camera.profiles.clear();
    for (int i = 0; i < 10000; ++i) {
        QOnvifProfile p;
        p.token = QStringLiteral("T%1").arg(i);
        p.name = QStringLiteral("Profile %1").arg(i);
        p.videoEncoder = "E1";
        camera.videoSource.profiles << p.token;
        camera.profiles << p;
    }
    camera.videoSource.streams[0] = { "T9999", "TCP" };
    camera.videoSource.streams[1] = { "missing", "UDP" };
    camera.videoSource.imagingConfig.brightnessRange = { 100, -100 };
    camera.videoSource.imagingConfig.brightness = 5000;
    camera.encoders[0].multicastSettings = { "not an address", -5, 999 };
    auto view = open();
    EXPECT_EQ(view->stream(0).profile->count(), 10000);
    EXPECT_EQ(view->stream(0).profile->currentData().toString(), "T9999");
    // A token the list does not hold shows the first profile.
    EXPECT_EQ(view->stream(1).profile->currentIndex(), 0);
    EXPECT_EQ(view->stream(0).multicastPort->value(), 0);
    EXPECT_EQ(view->stream(0).multicastTtl->value(), 255);
    EXPECT_EQ(view->slider(QOnvifCameraConfigView::Brightness)->minimum(), 100);
    EXPECT_EQ(view->slider(QOnvifCameraConfigView::Brightness)->maximum(), 100);
    // Untouched: only the stream selection, as with any camera.
    view->applyChanges();
    EXPECT_EQ(bench.fake.received(), QStringList({ "OnvifSetStreamProfiles" }));
}

// A peer's answer with empty or one-entry lists (video source profiles, profiles, encoders): the boxes
// show what there is, the preset lists are not built, and an untouched apply sends no more than the
// stream selection (none without a profile for stream 1).
TEST_F(OnvifCameraConfigViewTest, ShortListsInTheAnswerShowWhatThereIsAndSendNothingUnasked)
{
    struct Case
    {
        const char* what;
        int entries;
        int modes;
        QString codec;
        QStringList sent;
    };
    const Case cases[] = {
        { "empty", 0, 2, "", {} },
        { "one entry", 1, 1, "H264", { "OnvifSetStreamProfiles" } },
    };
    for (const Case& c : cases) {
        QOnvifGetVideoChannelDataRes camera = threeProfileCamera();
        camera.profiles = camera.profiles.mid(1, c.entries); // "Sub", without a PTZ node
        camera.encoders = camera.encoders.mid(1, c.entries);
        camera.videoSource.profiles = c.entries ? QStringList { "P2" } : QStringList();
        for (QOnvifStreamProfile& stream : camera.videoSource.streams)
            stream = {};
        if (c.entries)
            camera.videoSource.streams[0] = { "P2", "TCP" };
        bench.fake.video = camera;
        auto view = open();
        EXPECT_EQ(view->modeBox()->count(), c.modes) << c.what;
        EXPECT_EQ(view->modeBox()->currentIndex(), 0) << c.what;
        EXPECT_EQ(view->streamTabs()->count(), 1) << c.what;
        for (int s = 0; s < 3; ++s) {
            EXPECT_EQ(view->stream(s).profile->count(), c.entries) << c.what << s;
            EXPECT_EQ(view->stream(s).profile->currentIndex(), c.entries - 1) << c.what << s;
            EXPECT_EQ(view->stream(s).transport->currentText(), s == 0 && c.entries ? "TCP" : "UDP") << c.what;
        }
        EXPECT_EQ(view->stream(0).profile->currentText(), c.entries ? "Sub" : "") << c.what;
        EXPECT_EQ(view->stream(0).codec->text(), c.codec) << c.what;
        EXPECT_EQ(view->presetList(), nullptr) << c.what;
        view->applyChanges();
        EXPECT_EQ(bench.fake.received(), c.sent) << c.what;
    }
}

TEST_F(OnvifCameraConfigViewTest, AStreamTabFirstShownByTheUserShowsWhatLoadingChoseForIt)
{
    host.resize(1200, 800);
    auto view = open();
    host.show();
    ASSERT_TRUE(HardwareGuiKit::until([&] { return view->isVisible(); }));
    QTabWidget* tabs = view->streamTabs();
    ASSERT_EQ(tabs->count(), 2);
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
    QWidget* page = tabs->widget(1);
    ASSERT_EQ(tabs->currentWidget(), page);
    auto* profile = page->findChild<QComboBox*>("stream2ProfileBox");
    auto* transport = page->findChild<QComboBox*>("stream2TransportBox");
    ASSERT_TRUE(profile && transport);
    const QList<QLineEdit*> edits = page->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(edits.size(), 5);
    const QList<QLabel*> labels = page->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(labels.size(), 9);
    // Shown at once, laid out in the page, with the values of its profile.
    ASSERT_TRUE(HardwareGuiKit::until([&] { return edits[1]->isVisible() && labels[3]->isVisible(); }));
    EXPECT_EQ(labels[3]->text(), "Resolution:");
    EXPECT_TRUE(page->rect().contains(edits[1]->geometry()));
    EXPECT_GT(edits[1]->geometry().top(), profile->geometry().bottom());
    EXPECT_TRUE(profile->isVisible());
    EXPECT_EQ(profile->currentText(), "Sub");
    EXPECT_EQ(profile->count(), view->stream(0).profile->count());
    EXPECT_EQ(transport->currentText(), "UDP");
    EXPECT_EQ(edits[0]->text(), "H264");
    EXPECT_EQ(edits[1]->text(), "640 x 360");
    EXPECT_FALSE(edits[4]->isEnabled());
    // The same widgets the view works with: a choice there moves them.
    EXPECT_EQ(view->stream(1).resolution, edits[1]);
    profile->setCurrentIndex(profile->findText("Third"));
    EXPECT_EQ(edits[1]->text(), "1920 x 1080");
    transport->setCurrentText("Multicast");
    EXPECT_TRUE(edits[4]->isEnabled());
    EXPECT_EQ(edits[4]->text(), "239.1.1.1");
}

// The view deleted while its preset prompt is open: no box follows, nothing is sent and nothing of
// the gone view is touched (ASan).
TEST_F(OnvifCameraConfigViewTest, AViewDeletedUnderItsPresetPromptShowsNoBoxAndSendsNothing)
{
    auto view = open();
    bench.fake.clearReceived();
    bool prompted = false;
    bench.modals.then([&](QWidget* w) {
        if (!qobject_cast<QInputDialog*>(w))
            return false;
        prompted = true;
        view.reset();
        return true;
    });
    QOnvifCameraConfigView* raw = view.get();
    raw->addPreset();
    EXPECT_TRUE(bench.settle());
    EXPECT_TRUE(prompted);
    EXPECT_FALSE(view);
    EXPECT_TRUE(bench.fake.received().isEmpty());
}
