// The motion-search view against the fake engines of a recording server and of the local device:
// the request a start sends (mask through the dialog, minInterval from the option, device and engine
// by archive index, fast search only for meta channels), the polls on the injected timer with their
// progress and remaining time, the result items and the player's events, errors shown only while
// visible, undecodable thumbnails, the selection that follows the player, the replay from a double
// click, cancel, and a destroyed view that leaves the engine to abandon its search.

#include "messageboxcloser.h"
#include "motionsearchkit.h"
#include "qdetectionmaskdialog.h"
#include "qgenericviewfactory.h"
#include "qhuxutils.h"
#include "qmotionsearchview.h"
#include "texts/qtimestamp.h"
#include "video/qvideochannelview.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>

#include <gtest/gtest.h>

#include <memory>

namespace {

const qint64 Begin = QDateTime(QDate(2026, 3, 2), QTime(8, 0)).toMSecsSinceEpoch();
const qint64 End = Begin + 100000;

class ViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kit.bind());
        player().announceRange(Begin, End);
        QMotionSearchView::setClock([this] { return wallClock; });
        kit.hux.viewManager.addFactory(QStringLiteral("video"), QString(), QString(), QString(),
            new QGenericViewFactory<QVideoChannelView>(&kit.hux, 0), QString());
    }
    void TearDown() override { QMotionSearchView::setClock(nullptr); }

    MotionPlayer& player() { return kit.hux.archives.player0; }

    std::unique_ptr<QMotionSearchView> makeView(const QString& channel = MotionKit::channel(1, 0))
    {
        kit.hux.currentItem.setVideoChannel(channel);
        auto view = std::make_unique<QMotionSearchView>(&kit.hux, "MotionSearchView", nullptr, nullptr, QContextData());
        view->resize(1054, 767);
        view->show();
        return view;
    }
    // Five events of camera 1, ten seconds apart, moving in cell 33 (level 200), with thumbnails.
    void recordFive()
    {
        QList<QMotionSearchResult> events;
        for (int i = 0; i < 5; ++i)
            events << motionEvent(1, Begin + 10000 * (i + 1), Begin + 10000 * (i + 1) + 3000, { 33 }, 200,
                jpegOf(QColor(40 * i, 100, 100)));
        kit.server->setRecording(events);
    }
    static bool replied(QMotionSearchView* view)
    {
        return waitUntil([view] { return !view->hasStateCommand(); });
    }
    // Start and wait for the first state reply.
    void start(QMotionSearchView* view)
    {
        const int polls = kit.server->stateRequests().size() + kit.local->stateRequests().size();
        view->startSearch();
        ASSERT_TRUE(waitUntil([&] {
            return kit.server->stateRequests().size() + kit.local->stateRequests().size() > polls;
        }, 5000)) << commandBoxes.boxes.join("; ").toStdString();
        ASSERT_TRUE(replied(view));
    }
    // The poll timer fires and the reply arrives.
    void poll(QMotionSearchView* view)
    {
        ASSERT_TRUE(hooks.timers.fire(QMotionSearchView::PollIntervalMs));
        ASSERT_TRUE(replied(view));
    }
    QStringList texts(QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    qint64 wallClock = QDateTime(QDate(2026, 12, 1), QTime(9, 0)).toMSecsSinceEpoch();
    MotionKit kit;
    ScriptedHooks hooks;
    BoxCloser commandBoxes; // the failure boxes of the modal command wait
};

} // namespace

TEST_F(ViewTest, TheFormAfterConstructionIsIdle)
{
    auto view = makeView();
    EXPECT_EQ(view->objectName(), "QMotionSearchView");
    EXPECT_EQ(view->windowTitle(), "Motion Search");
    EXPECT_FALSE(view->headerWidget()->isHidden());
    EXPECT_TRUE(view->progressWidget()->isHidden());
    EXPECT_TRUE(view->statusLabel()->isHidden());
    EXPECT_TRUE(view->statusLabel()->text().isEmpty());
    EXPECT_EQ(view->listWidget()->iconSize(), QSize(160, 120));
    EXPECT_EQ(view->beginEdit()->dateTime().toMSecsSinceEpoch(), Begin);
    EXPECT_EQ(view->endEdit()->dateTime().toMSecsSinceEpoch(), End);
    EXPECT_EQ(view->detectionMask(), QBitArray(1024, true));
    EXPECT_EQ(view->sensitivity(), 220);
    EXPECT_TRUE(view->hasProxy());
    EXPECT_FALSE(view->cameraEdit()->text().isEmpty());
    // The player's later range reaches the edits.
    player().announceRange(Begin + 1000, End + 1000);
    EXPECT_EQ(view->beginEdit()->dateTime().toMSecsSinceEpoch(), Begin + 1000);
}

TEST_F(ViewTest, WithoutACameraSearchAndMaskAskForOne)
{
    auto view = makeView(QString());
    view->startSearch();
    view->updateDetectionMask();
    EXPECT_EQ(hooks.boxes,
        QStringList({ "Motion search|Please select camera by clicking on video view.",
            "Motion search|Please select camera by clicking on video view." }));
    EXPECT_TRUE(kit.server->starts().isEmpty());
}

TEST_F(ViewTest, TheStartRequestCarriesTheDialogsMaskAndTheOptionsInterval)
{
    auto view = makeView();
    // Cancel keeps mask and sensitivity.
    hooks.dialogs = [](QDialog* d) {
        static_cast<QDetectionMaskDialog*>(d)->sensitivitySlider()->setValue(10);
        return int(QDialog::Rejected);
    };
    view->updateDetectionMask();
    EXPECT_EQ(view->sensitivity(), 220);
    EXPECT_EQ(view->detectionMask(), QBitArray(1024, true));
    // OK: the mask cleared, then one block drawn.
    hooks.dialogs = [](QDialog* d) {
        auto* dialog = static_cast<QDetectionMaskDialog*>(d);
        EXPECT_EQ(dialog->cameraView()->property("mask").toByteArray(), QByteArray(256, '\x01'));
        dialog->clearMask();
        QByteArray mask(256, '\0');
        mask[3 * 16 + 4] = 1;
        dialog->cameraView()->setProperty("mask", mask);
        dialog->sensitivitySlider()->setValue(200);
        return int(QDialog::Accepted);
    };
    view->updateDetectionMask();
    EXPECT_EQ(view->sensitivity(), 200);
    recordFive();
    start(view.get());
    ASSERT_EQ(kit.server->starts().size(), 1);
    const QMotionSearchStartReq req = kit.server->starts().first();
    EXPECT_EQ(req.device, "rec7") << "archive index 0: the device's identifier at its peer";
    EXPECT_EQ(req.camera, 1);
    EXPECT_EQ(req.from, Begin);
    EXPECT_EQ(req.to, End);
    EXPECT_EQ(req.minInterval, 3);
    EXPECT_EQ(req.sensitivity, 200);
    EXPECT_EQ(req.thumbnailCx, 160);
    EXPECT_EQ(req.thumbnailCy, 120);
    EXPECT_EQ(req.timeout, 10);
    EXPECT_FALSE(req.fastSearch);
    QList<int> set;
    for (int i = 0; i < 1024; ++i)
        if (req.detectionMask[std::size_t(i)])
            set << i;
    EXPECT_EQ(set, QList<int>({ 6 * 32 + 8, 6 * 32 + 9, 7 * 32 + 8, 7 * 32 + 9 })) << "one whole 2 x 2 block";
    EXPECT_FALSE(view->searchId().isEmpty());
    EXPECT_TRUE(view->headerWidget()->isHidden());
    EXPECT_FALSE(view->progressWidget()->isHidden());
    const QMotionSearchGetStateReq state = kit.server->stateRequests().first();
    EXPECT_EQ(state.id, view->searchId());
    EXPECT_EQ(state.start, 0);
    EXPECT_EQ(state.count, -1);
    EXPECT_TRUE(state.images);
    // The option's value, read at every start.
    kit.hux.cmdLineTable.values.insert("motion.search.view.min_interval", 7);
    view->cancelSearch();
    start(view.get());
    EXPECT_EQ(kit.server->starts().last().minInterval, 7);
}

TEST_F(ViewTest, ArchiveIndexOneSearchesTheLocalEngineWithTheDevicesOwnId)
{
    auto view = makeView(MotionKit::channel(0, 1));
    EXPECT_TRUE(view->cameraEdit()->text().endsWith(" ( local recordings )")) << view->cameraEdit()->text().toStdString();
    start(view.get());
    EXPECT_TRUE(kit.server->starts().isEmpty());
    ASSERT_EQ(kit.local->starts().size(), 1);
    EXPECT_EQ(kit.local->starts().first().device, MotionKit::device());
    EXPECT_EQ(kit.local->starts().first().camera, 0);
    view->cancelSearch();
    EXPECT_EQ(kit.local->cancels().size(), 1);
    // Archive index 0 of the same camera: the server's engine.
    kit.hux.currentItem.setVideoChannel(MotionKit::channel(0, 0));
    EXPECT_FALSE(view->cameraEdit()->text().contains("local recordings"));
    EXPECT_TRUE(commandBoxes.boxes.isEmpty()) << commandBoxes.boxes.join("; ").toStdString();
}

TEST_F(ViewTest, FastSearchOnlyForCamerasWithMotionData)
{
    auto view = makeView();
    EXPECT_FALSE(view->fastSearchBox()->isEnabled());
    EXPECT_FALSE(view->fastSearchBox()->isChecked());
    view->fastSearchBox()->setChecked(true);
    QMotionSearchStartReq req;
    view->fillSearchRequest(req);
    EXPECT_FALSE(req.fastSearch) << "checked but not offered";
    kit.setMotionData(1, true);
    view->currentVideoChannelChanged();
    EXPECT_TRUE(view->fastSearchBox()->isEnabled());
    EXPECT_TRUE(view->fastSearchBox()->isChecked());
    view->fillSearchRequest(req);
    EXPECT_TRUE(req.fastSearch);
    // The engine knows no meta channel for it: the search ends at once with its error.
    start(view.get());
    EXPECT_TRUE(kit.server->starts().last().fastSearch);
    EXPECT_EQ(hooks.boxes, QStringList({ "Warning|No metadada!" }));
}

TEST_F(ViewTest, ProgressRemainingTimeAndResults)
{
    auto view = makeView();
    recordFive();
    kit.server->setHoldAtEnd(true);
    const qint64 startedAt = wallClock;
    start(view.get());
    // Progress 0 changes neither the bar nor the text.
    EXPECT_EQ(view->progressBar()->value(), 0);
    EXPECT_TRUE(view->statusLabel()->text().isEmpty());
    EXPECT_EQ(hooks.timers.running(QMotionSearchView::PollIntervalMs), 1) << "the next poll 2000 ms after the reply";

    kit.server->advanceTo(Begin + 25000);
    wallClock = startedAt + 10000;
    poll(view.get());
    EXPECT_EQ(view->progressBar()->value(), 25);
    EXPECT_EQ(view->statusLabel()->text(),
        QString("2 result(s) found, %1 left.").arg(QHuxUtils::durationToString(30000)));
    EXPECT_EQ(kit.server->stateRequests().last().start, 0);
    ASSERT_EQ(view->listWidget()->count(), 2);

    // 100 while not finished: an empty remaining time; only the new results are asked for.
    kit.server->advanceTo(End);
    poll(view.get());
    EXPECT_EQ(kit.server->stateRequests().last().start, 2);
    EXPECT_EQ(view->progressBar()->value(), 100);
    EXPECT_EQ(view->statusLabel()->text(), "5 result(s) found,  left.") << "%2 replaced by an empty string";
    EXPECT_FALSE(view->headerWidget()->isVisible());

    kit.server->endSearch(QString());
    poll(view.get());
    EXPECT_TRUE(view->searchId().isEmpty());
    EXPECT_EQ(hooks.timers.running(QMotionSearchView::PollIntervalMs), 0);
    EXPECT_TRUE(view->headerWidget()->isVisible());
    EXPECT_TRUE(view->statusLabel()->isHidden());
    EXPECT_TRUE(hooks.boxes.isEmpty());

    QListWidget* list = view->listWidget();
    ASSERT_EQ(list->count(), 5);
    const qint64 t1 = Begin + 10000;
    EXPECT_EQ(list->item(0)->text(), QTimestamp::toString(t1) + "\r\n" + QHuxUtils::intervalToString(t1, t1 + 3000));
    EXPECT_EQ(list->item(0)->data(256).toLongLong(), t1);
    EXPECT_EQ(list->item(0)->data(257).toLongLong(), t1 + 3000);
    EXPECT_EQ(list->item(0)->toolTip(), "Double click to start replay of found events.");
    EXPECT_EQ(list->item(0)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_TRUE(kit.hux.iconManager.nameOf(list->item(0)->icon()).isEmpty()) << "the thumbnail, not a named icon";
    const QList<ArchivePlayerEvent>& marks = player().marks;
    ASSERT_EQ(marks.size(), 5);
    EXPECT_EQ(marks.at(0).owner, view.get());
    EXPECT_EQ(marks.at(0).startTime, t1);
    EXPECT_EQ(marks.at(0).endTime, t1 + 3000);
    EXPECT_EQ(marks.at(0).text, "Motion detected");
    EXPECT_FALSE(marks.at(0).color.isValid());
    EXPECT_EQ(marks.at(0).channel, MotionKit::channel(1, 0));
}

TEST_F(ViewTest, AnEndWithoutTime2AndAnUndecodableThumbnail)
{
    auto view = makeView();
    kit.server->setRecording({ motionEvent(1, Begin + 5000, 0, { 1 }, 250, QByteArray("not a jpeg")),
        motionEvent(1, Begin + 6000, Begin + 9000, { 2 }, 250, jpegOf(Qt::gray, 9000, 4)) });
    start(view.get());
    kit.server->advanceTo(End);
    poll(view.get());
    QListWidget* list = view->listWidget();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QTimestamp::toString(Begin + 5000) + "\r\n") << "no duration";
    EXPECT_EQ(kit.hux.iconManager.nameOf(list->item(0)->icon()), "empty");
    EXPECT_EQ(kit.hux.iconManager.nameOf(list->item(1)->icon()), "empty") << "wider than the bound";
    ASSERT_EQ(player().marks.size(), 2);
    EXPECT_EQ(player().marks.at(0).startTime, Begin + 5000);
    EXPECT_EQ(player().marks.at(0).endTime, Begin + 5000);
}

TEST_F(ViewTest, TheThumbnailShowsTheMotionCells)
{
    QMotionLevels levels = qMotionLevelsZero();
    levels[0] = 200; // top-left cell
    const QImage picture = QMotionSearchView::resultPicture(jpegOf(Qt::white, 320, 240), levels);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(320, 240));
    const QColor moved = picture.pixelColor(3, 3);
    const QColor still = picture.pixelColor(300, 200);
    EXPECT_GT(still.red(), 240);
    EXPECT_LT(moved.green(), 150) << "tinted by the cell colour";
    EXPECT_GT(moved.red(), moved.green());
    EXPECT_TRUE(QMotionSearchView::resultPicture(QByteArray("\xff\xd8garbage"), levels).isNull());
}

TEST_F(ViewTest, AnErrorIsShownOnlyWhileTheViewIsVisible)
{
    for (bool visible : { true, false }) {
        SCOPED_TRACE(visible ? "visible" : "hidden");
        hooks.boxes.clear();
        auto view = makeView();
        player().marks.clear();
        recordFive();
        start(view.get());
        kit.server->advanceTo(Begin + 20000);
        kit.server->endSearch("Archive end reached!");
        if (!visible)
            view->hide();
        poll(view.get());
        EXPECT_TRUE(view->searchId().isEmpty());
        if (visible) {
            EXPECT_EQ(hooks.boxes, QStringList({ "Warning|Archive end reached!" }));
            ASSERT_EQ(player().marks.size(), 2 + 1);
            EXPECT_EQ(player().marks.last().startTime, Begin + 20000);
            EXPECT_EQ(player().marks.last().endTime, Begin + 20000);
            EXPECT_EQ(player().marks.last().text, "Archive end reached!");
        } else {
            EXPECT_TRUE(hooks.boxes.isEmpty());
            EXPECT_EQ(player().marks.size(), 2);
        }
    }
}

TEST_F(ViewTest, AFailedPollIsDroppedAndTheNextFollows)
{
    auto view = makeView();
    start(view.get());
    kit.server->setReady(false);
    poll(view.get());
    EXPECT_FALSE(view->searchId().isEmpty());
    EXPECT_EQ(hooks.timers.running(QMotionSearchView::PollIntervalMs), 1);
    kit.server->setReady(true);
    kit.server->advanceTo(End);
    poll(view.get());
    EXPECT_TRUE(view->searchId().isEmpty());
}

TEST_F(ViewTest, TheSelectionFollowsThePlayerInSteps)
{
    auto view = makeView();
    kit.server->setRecording({ motionEvent(1, Begin + 1000, Begin + 1400, { 1 }, 250),
        motionEvent(1, Begin + 1450, Begin + 3000, { 1 }, 250) });
    start(view.get());
    kit.server->advanceTo(End);
    poll(view.get());
    QListWidget* list = view->listWidget();
    ASSERT_EQ(list->count(), 2);
    const auto selected = [&] {
        QList<int> rows;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->isSelected())
                rows << i;
        return rows;
    };
    const qint64 p = Begin + 1000;
    const struct
    {
        qint64 position;
        bool playing;
        QList<int> rows;
    } steps[] = {
        { p, false, { 0 } },
        { p + 499, false, { 0 } }, // 499 ms: unchanged
        { p + 500, false, { 1 } }, // 500 ms: follows
        { p, true, { 1 } }, // replaying events: left alone
        { p + 1, false, { 1 } }, // 1 ms back from the last selection: unchanged
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.position - p);
        player().position = s.position;
        player().playing = s.playing;
        ASSERT_TRUE(hooks.timers.fire(QMotionSearchView::EventIntervalMs));
        EXPECT_EQ(selected(), s.rows);
    }
    // The player's current event selects at its begin.
    ArchivePlayerEvent e;
    e.startTime = Begin + 1100;
    player().announceEvent(e);
    EXPECT_EQ(selected(), QList<int>({ 0 }));
    // Hidden, the view's timer stops.
    view->hide();
    EXPECT_EQ(hooks.timers.running(QMotionSearchView::EventIntervalMs), 0);
}

TEST_F(ViewTest, ADoubleClickReplaysFromThatItemAndClearEmptiesAll)
{
    auto view = makeView();
    recordFive();
    start(view.get());
    kit.server->advanceTo(End);
    poll(view.get());
    QListWidget* list = view->listWidget();
    ASSERT_EQ(list->count(), 5);
    list->setCurrentRow(2);
    view->listItemDoubleClicked(list->item(2));
    ASSERT_EQ(player().replays.size(), 1);
    const QList<ArchivePlayerEvent> replay = player().replays.first();
    ASSERT_EQ(replay.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(replay.at(i).startTime, Begin + 10000 * (i + 3));
        EXPECT_EQ(replay.at(i).endTime, Begin + 10000 * (i + 3) + 3000);
    }
    view->listItemDoubleClicked(nullptr);
    EXPECT_EQ(player().replays.size(), 1);

    EXPECT_TRUE(player().isPlayingEvents());
    view->clearButton()->click();
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(player().marks.isEmpty());
    EXPECT_EQ(player().stops, 1);
}

TEST_F(ViewTest, CancelKeepsTheResultsAndADestroyedViewLeavesTheEngineToAbandon)
{
    {
        auto view = makeView();
        recordFive();
        start(view.get());
        kit.server->advanceTo(Begin + 25000);
        poll(view.get());
        const QString id = view->searchId();
        view->cancelSearch();
        EXPECT_EQ(kit.server->cancels(), QStringList({ id }));
        EXPECT_TRUE(view->searchId().isEmpty());
        EXPECT_EQ(hooks.timers.running(QMotionSearchView::PollIntervalMs), 0);
        EXPECT_TRUE(view->headerWidget()->isVisible());
        EXPECT_EQ(view->listWidget()->count(), 2);
        EXPECT_FALSE(kit.server->isSearching());
    }
    {
        auto view = makeView();
        kit.server->setNow(1000);
        start(view.get());
        EXPECT_TRUE(kit.server->isSearching());
    }
    // No cancel was sent; unasked for ten seconds on the engine's clock, the search is abandoned.
    EXPECT_EQ(kit.server->cancels().size(), 1);
    kit.server->setNow(1000 + 10000);
    kit.server->advanceTo(Begin + 1);
    EXPECT_TRUE(kit.server->isSearching()) << "exactly ten seconds";
    kit.server->setNow(1000 + 10001);
    kit.server->advanceTo(Begin + 2);
    EXPECT_FALSE(kit.server->isSearching());
}
