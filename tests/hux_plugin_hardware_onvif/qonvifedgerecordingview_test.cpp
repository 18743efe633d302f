#include "onvifguikit.h"
#include "qonvifedgerecordingview.h"

#include "dialogs/qtimerangedialog.h"
#include "kols/qkolsmessages.h"
#include "qhuxutils.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

namespace {

const QString kDevice = QStringLiteral("cams");
const QString kEdge = QStringLiteral("object.onvif.edgeRecording..cams");
const QString kView = QStringLiteral("EdgeRecordingView.") + kEdge;

QOnvifScheduledPlayback playback(qint64 from, qint64 to, int progress, const QString& state)
{
    QOnvifScheduledPlayback p;
    p.options.from = from;
    p.options.to = to;
    p.progress = progress;
    p.state = state;
    return p;
}

// The channel owner's side of the edge-recording switch, as a test observer: Get answers available
// and enabled, Set stores enabled, and a manual playback is recorded.
class OnvifEdgeRecordingViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(bench.kit.devices.device(kDevice, &raw));
        device = QIfPtr<IfDeviceInfo>::adopt(raw);
        for (int n : { 1, 3 }) {
            device->setMaskBit("video", n, true, 3, -1);
            device->setItemName("video", n, QStringLiteral("Camera %1").arg(n));
        }
        device->setMaskBit("videoPlayback", 3, true, 3, -1);
        ASSERT_TRUE(bench.bind(kEdge));
        ASSERT_TRUE(channelOwner.bind(&bench.kit.objects, device->channelObject("video", 3, -1)));
        ASSERT_TRUE(channelOwner.bind(&bench.kit.objects, device->channelObject("video", 1, -1)));
    }
    std::unique_ptr<QOnvifEdgeRecordingView> open()
    {
        return std::make_unique<QOnvifEdgeRecordingView>(
            &bench.hux, kView, nullptr, nullptr, QContextData(), &host);
    }

    OnvifGuiKit bench;
    FakeOnvifObject channelOwner { &bench.kit.main, kDevice };
    QIfPtr<IfDeviceInfo> device;
    QWidget host;
};

} // namespace

TEST_F(OnvifEdgeRecordingViewTest, OpensOnTheChannelWithAnEdgePlaybackChannelAndShowsItsLists)
{
    channelOwner.edgeEnabled = true;
    bench.fake.scheduled[3]
        = { playback(1000, 3601000, 25, "Downloading"), playback(5000, 9000, 0, "Waiting...") };
    bench.fake.recordings[3] = { QOnvifRecording { "r1", "", "", "SD card", 1000, 2000, "Recording", "" } };
    auto view = open();
    EXPECT_EQ(view->channelBox()->count(), 2);
    EXPECT_EQ(view->channelBox()->currentText(), "Camera 3");
    EXPECT_EQ(view->currentChannel(), 3);
    EXPECT_TRUE(view->retrievalSwitch()->isChecked());
    EXPECT_TRUE(view->notAvailableLabel()->isHidden());
    ASSERT_EQ(view->scheduledList()->topLevelItemCount(), 2);
    EXPECT_EQ(view->scheduledList()->topLevelItem(0)->text(3), "Downloading ( 45m 0s left )");
    EXPECT_EQ(view->scheduledList()->topLevelItem(1)->text(3), "Waiting...");
    EXPECT_EQ(view->recordingList()->topLevelItem(0)->text(2), "Recording");
    EXPECT_TRUE(view->refreshTimer()->isActive());
    EXPECT_EQ(view->refreshTimer()->interval(), 5000);
    // Without the option no manual download.
    EXPECT_TRUE(view->downloadButton()->isHidden());

    // The timer's refresh reads both lists again.
    bench.fake.scheduled[3].removeFirst();
    bench.fake.clearReceived();
    view->refreshChannelInfo();
    EXPECT_EQ(bench.fake.received(), QStringList({ "OnvifGetScheduledPlaybacks", "OnvifGetRecordings" }));
    // Both are marked as repeated, so that the log keeps them out.
    ASSERT_EQ(bench.fake.commands<IfOnvifGetScheduledPlaybacks>().size(), 1);
    EXPECT_TRUE(bench.fake.commands<IfOnvifGetScheduledPlaybacks>()[0]->isRepeated());
    ASSERT_EQ(bench.fake.commands<IfOnvifGetRecordings>().size(), 1);
    EXPECT_TRUE(bench.fake.commands<IfOnvifGetRecordings>()[0]->isRepeated());
    EXPECT_EQ(view->scheduledList()->topLevelItemCount(), 1);
}

TEST_F(OnvifEdgeRecordingViewTest, TheSwitchAsksBeforeOffAndRefusesOnWhenNotAvailable)
{
    auto view = open();
    EXPECT_FALSE(view->retrievalSwitch()->isChecked());
    EXPECT_FALSE(view->scheduledList()->isEnabled());
    EXPECT_FALSE(view->refreshTimer()->isActive());
    view->retrievalSwitch()->click();
    EXPECT_TRUE(channelOwner.edgeEnabled);
    auto set = channelOwner.commands<IfKolsSetEdgeRecording>();
    ASSERT_EQ(set.size(), 1);
    EXPECT_TRUE(set[0]->req().enabled);
    EXPECT_TRUE(view->refreshTimer()->isActive());

    // Off: No keeps it on; Yes sends false and clears the lists.
    QString box;
    bench.answerBox(&box, QMessageBox::No);
    view->retrievalSwitch()->click();
    EXPECT_TRUE(bench.settle());
    EXPECT_TRUE(box.startsWith("Edge recordings|You want to disable saving edge recordings"));
    EXPECT_TRUE(view->retrievalSwitch()->isChecked());
    EXPECT_TRUE(channelOwner.edgeEnabled);
    bench.answerBox(&box, QMessageBox::Yes);
    view->retrievalSwitch()->click();
    EXPECT_TRUE(bench.settle());
    EXPECT_FALSE(channelOwner.edgeEnabled);
    EXPECT_FALSE(view->refreshTimer()->isActive());
    EXPECT_EQ(view->scheduledList()->topLevelItemCount(), 0);

    // Not available: the text, and switching on is refused.
    channelOwner.edgeAvailable = false;
    view->onChannelChanged();
    EXPECT_FALSE(view->notAvailableLabel()->isHidden());
    EXPECT_TRUE(view->scheduledList()->isHidden());
    channelOwner.clearReceived();
    bench.answerBox(&box);
    view->retrievalSwitch()->click();
    EXPECT_TRUE(bench.settle());
    EXPECT_EQ(box, "Edge recordings|This function is not supported on this camera");
    EXPECT_FALSE(view->retrievalSwitch()->isChecked());
    EXPECT_TRUE(channelOwner.received().isEmpty());
}

TEST_F(OnvifEdgeRecordingViewTest, NoChannelOrNoAnswerIsNotAvailable)
{
    // Nobody answers on channel 1's object: not available, silently.
    channelOwner.unbind();
    auto view = open();
    EXPECT_FALSE(view->notAvailableLabel()->isHidden());
    EXPECT_FALSE(view->refreshTimer()->isActive());
    EXPECT_TRUE(bench.modals.titles.isEmpty());

    // A device without video channels: an empty list, and the switch does nothing.
    device->setMaskBit("video", 1, false, 3, -1);
    device->setMaskBit("video", 3, false, 3, -1);
    auto empty = open();
    EXPECT_EQ(empty->channelBox()->count(), 0);
    EXPECT_EQ(empty->currentChannel(), -1);
    EXPECT_FALSE(empty->notAvailableLabel()->isHidden());
    empty->retrievalSwitch()->click();
    EXPECT_TRUE(bench.fake.received().isEmpty() || !bench.fake.received().contains("KolsSetEdgeRecording"));
}

TEST_F(OnvifEdgeRecordingViewTest, CancelSendsTheRowsRangeAndTheManualDownloadTheDialogsRange)
{
    channelOwner.edgeEnabled = true;
    bench.fake.scheduled[3] = { playback(1000, 3601000, 50, "Downloading") };
    bench.hux.options.values.insert("getEdgeRecordings", true);
    auto view = open();
    EXPECT_FALSE(view->downloadButton()->isHidden());
    host.resize(800, 600);
    view->resize(800, 600);
    view->show();
    const QRect row = view->scheduledList()->visualItemRect(view->scheduledList()->topLevelItem(0));
    EXPECT_TRUE(view->cancelOffered(row.center()));
    EXPECT_FALSE(view->cancelOffered(QPoint(row.center().x(), row.bottom() + 40)));
    QHuxUtils::setSelectionMenuRunner([](QMenu* menu, const QPoint&) { return menu->actions().value(0); });
    view->showPlaybackContextMenu(row.center());
    QHuxUtils::setSelectionMenuRunner(nullptr);
    auto stops = bench.fake.commands<IfOnvifStopPlayback>();
    ASSERT_EQ(stops.size(), 1);
    EXPECT_EQ(stops[0]->req().playbackChannel, 3);
    EXPECT_EQ(stops[0]->req().startTime, 1000);
    EXPECT_EQ(stops[0]->req().endTime, 3601000);
    EXPECT_TRUE(bench.fake.scheduled[3].isEmpty());

    // By hand: the dialog's range, every other field at its default, on the channel object.
    QTimeRangeDialog::resetRange();
    bench.modals.then([](QWidget* w) {
        auto* dialog = qobject_cast<QTimeRangeDialog*>(w);
        if (!dialog)
            return false;
        dialog->beginEdit()->setDateTime(QDateTime::fromMSecsSinceEpoch(1700000000000));
        dialog->endEdit()->setDateTime(QDateTime::fromMSecsSinceEpoch(1700003600000));
        dialog->accept();
        return true;
    });
    view->downloadEdgeRecordings();
    EXPECT_TRUE(bench.settle());
    auto starts = channelOwner.commands<IfOnvifStartPlayback>();
    ASSERT_EQ(starts.size(), 1);
    const QOnvifStartPlaybackReq& r = starts[0]->req();
    EXPECT_EQ(r.options.from, 1700000000000);
    EXPECT_EQ(r.options.to, 1700003600000);
    EXPECT_TRUE(r.options.rateControl);
    EXPECT_FALSE(r.options.intraOnly || r.options.reversePlayback || r.options.immediate || r.debugTrace);
    EXPECT_EQ(r.channelInfo.address, "");
    EXPECT_EQ(r.channelInfo.playbackChannel, 0);
    EXPECT_EQ(r.channelInfo.httpPort, 80);
    EXPECT_EQ(r.channelInfo.rtspPort, 554);

    // A rejected dialog sends nothing.
    bench.modals.then([](QWidget* w) {
        auto* dialog = qobject_cast<QTimeRangeDialog*>(w);
        if (dialog)
            dialog->reject();
        return dialog != nullptr;
    });
    view->downloadEdgeRecordings();
    EXPECT_TRUE(bench.settle());
    EXPECT_EQ(channelOwner.commands<IfOnvifStartPlayback>().size(), 1);
}

TEST(OnvifEdgeRecordingStateTextTest, TheTimeLeftIsOnlyShownBetween1And99Percent)
{
    const qint64 hour = 3600000;
    const std::pair<QOnvifScheduledPlayback, QString> cases[] = {
        { playback(0, hour, 0, "Waiting..."), "Waiting..." },
        { playback(0, hour, 100, "Done"), "Done" },
        { playback(0, hour, 25, "Running"), "Running ( 45m 0s left )" },
        { playback(0, hour, 99, "Running"), "Running ( 36s left )" },
        // 64-bit: a range of years does not wrap.
        { playback(0, 400LL * 24 * hour, 50, "Running"), "Running ( 200d 0h 0m 0s left )" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(QOnvifEdgeRecordingView::stateText(c.first), c.second);
}
