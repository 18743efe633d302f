// The snapshot browser and the "Make snapshot" action: the date range and its midnight bound, the
// filter delay, progressive filling, the context menu and its entries, and where the action takes
// its picture from (the device, else the workstation's last frame with its receipts).
#include "app/qhuxfiledialog.h"
#include "channels/qvideochannel.h"
#include "interfaces/ifframeallocator.h"
#include "pos/qposmessages.h"
#include "qhuxutils.h"
#include "qmediaframeallocator.h"
#include "qsnapshotaction.h"
#include "qsnapshotdialog.h"
#include "qsnapshotview.h"
#include "snapshotskit.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>

#include <cstring>

namespace {

qint64 localTime(const QDate& date, const QTime& time = QTime(0, 0))
{
    return QDateTime(date, time).toMSecsSinceEpoch();
}

class SnapshotViewTest : public ::testing::Test
{
protected:
    void SetUp() override { plugin = kit.start(); }
    void TearDown() override
    {
        QHuxUtils::setSelectionMenuRunner(nullptr);
        QHuxFileDialog::resetPrompts();
    }
    std::unique_ptr<QSnapshotView> open(bool show = true)
    {
        auto view = std::make_unique<QSnapshotView>(&kit.hux, "SnapshotView", nullptr, nullptr, QContextData());
        view->setLoaderDelays(0, 0);
        if (show)
            view->show();
        return view;
    }
    // Waits until the browser has shown every pending record.
    static bool filled(QSnapshotView& view, int count)
    {
        return waitFor([&] { return view.pendingCount() == 0 && view.list()->count() == count; });
    }
    void save(const SnapshotInfo& info) { ASSERT_TRUE(plugin->saveSnapshot(info, jpegOf(320, 180))); }
    // The watcher has seen every file saved so far.
    void settle(int files)
    {
        ASSERT_TRUE(waitFor([&] {
            QList<SnapshotInfo> all;
            plugin->snapshots(QString(), LLONG_MIN, LLONG_MAX, all);
            return all.size() == files;
        }));
    }
    QStringList names(QSnapshotView& view)
    {
        QStringList out;
        for (int i = 0; i < view.list()->count(); ++i)
            out << view.record(view.list()->item(i)).name;
        return out;
    }
    // The menu's entries as the browser builds it at the item's place.
    QStringList menuAt(QSnapshotView& view, QListWidgetItem* item, const QString& choose = QString())
    {
        QStringList entries;
        QHuxUtils::setSelectionMenuRunner([&](QMenu* menu, const QPoint&) -> QAction* {
            QAction* chosen = nullptr;
            for (QAction* a : menu->actions()) {
                entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
                if (a->text() == choose)
                    chosen = a;
            }
            return chosen;
        });
        view.contextMenuRequested(view.list()->visualItemRect(item).center());
        return entries;
    }

    // The registry keeps a camera's last picture until the kit goes: the allocator goes after it.
    QMediaFrameAllocator allocator;
    SnapshotsKit kit;
    QHuxPluginSnapshots* plugin = nullptr;
};

TEST_F(SnapshotViewTest, AnEmptyRangeShowsOneLineThatCannotBeUsed)
{
    auto view = open();
    ASSERT_EQ(view->list()->count(), 1);
    QListWidgetItem* line = view->list()->item(0);
    EXPECT_EQ(line->text(), "No snapshots found");
    EXPECT_EQ(line->flags(), Qt::NoItemFlags);
    EXPECT_TRUE(view->record(line).name.isEmpty());
    EXPECT_EQ(view->record(line).time, 0);
    // The menu opens but its entries find no item to act on.
    const QStringList entries = menuAt(*view, line, "Delete");
    EXPECT_TRUE(entries.contains("Delete"));
    EXPECT_EQ(view->list()->count(), 1);
}

TEST_F(SnapshotViewTest, TheEndDateIncludesMidnightOfTheNextDayOnly)
{
    const QDate today = QDate::currentDate();
    save(snapshot(localTime(today), 0, "first moment"));
    save(snapshot(localTime(today, QTime(12, 0)), 0, "noon"));
    save(snapshot(localTime(today.addDays(1)), 0, "next midnight"));
    save(snapshot(localTime(today.addDays(1)) + 1, 0, "one ms later"));
    save(snapshot(localTime(today) - 1, 0, "yesterday"));
    settle(5);
    auto view = open();
    ASSERT_TRUE(filled(*view, 3));
    QStringList shown = names(*view);
    shown.sort();
    EXPECT_EQ(shown, QStringList({ "first moment", "next midnight", "noon" }));
}

TEST_F(SnapshotViewTest, AnEndBeforeTheBeginMovesToTheBegin)
{
    const QDate today = QDate::currentDate();
    save(snapshot(localTime(today.addDays(-3), QTime(9, 0)), 0, "three days ago"));
    save(snapshot(localTime(today.addDays(-2), QTime(9, 0)), 0, "two days ago"));
    settle(2);
    auto view = open();
    view->beginDate()->setDate(today.addDays(-5));
    ASSERT_TRUE(filled(*view, 2));
    view->endDate()->setDate(today.addDays(-6));
    EXPECT_EQ(view->endDate()->date(), today.addDays(-5));
    view->beginDate()->setDate(today.addDays(-3));
    EXPECT_EQ(view->endDate()->date(), today.addDays(-3));
    ASSERT_TRUE(filled(*view, 1));
    EXPECT_EQ(names(*view), QStringList({ "three days ago" }));
}

TEST_F(SnapshotViewTest, TypingRefreshesOnceAfterTheDelayAndDisablesTheListMeanwhile)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const char* name : { "door 2", "front door", "gate" })
        save(snapshot(now, 0, name));
    settle(3);
    auto view = open();
    ASSERT_TRUE(filled(*view, 3));
    EXPECT_EQ(view->filterTimer()->interval(), 500);
    EXPECT_TRUE(view->filterTimer()->isSingleShot());
    for (const char* text : { "d", "do", "door" }) {
        view->filter()->setText(QString::fromUtf8(text));
        EXPECT_TRUE(view->filterTimer()->isActive());
        EXPECT_FALSE(view->list()->isEnabled());
    }
    // Nothing is refreshed before the timer runs out.
    EXPECT_EQ(view->list()->count(), 3);
    ASSERT_TRUE(waitFor([&] { return view->list()->isEnabled(); }));
    ASSERT_TRUE(filled(*view, 2));
    QStringList shown = names(*view);
    shown.sort();
    EXPECT_EQ(shown, QStringList({ "door 2", "front door" }));
}

TEST_F(SnapshotViewTest, ALongFolderFillsOneItemPerTimerRun)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < 30; ++i)
        save(snapshot(now + i, i % 2, QStringLiteral("snap %1").arg(i, 2, 10, QLatin1Char('0'))));
    settle(30);
    auto view = open(false);
    view->setLoaderDelays(50, 25);
    view->show();
    EXPECT_EQ(view->list()->count(), 0);
    EXPECT_EQ(view->pendingCount(), 30);
    ASSERT_TRUE(waitFor([&] { return view->list()->count() >= 1; }));
    EXPECT_LT(view->list()->count(), 30);
    EXPECT_TRUE(view->list()->isEnabled());
    view->list()->setCurrentRow(0); // usable while it fills
    ASSERT_TRUE(filled(*view, 30));
    QListWidgetItem* first = view->list()->item(0);
    EXPECT_EQ(first->text().section("\r\n", 0, 0), "snap 00 ");
    EXPECT_EQ(first->text().section("\r\n", 1, 1), " C1 Gate ");
    EXPECT_EQ(first->data(Qt::UserRole).toString(), plugin->filePath(view->record(first)));
    EXPECT_EQ(first->icon().availableSizes().value(0), QSize(200, 112));
    EXPECT_EQ(view->list()->iconSize(), QSize(200, 200));
    // Hidden, the browser stops; showing it again without a change keeps the list.
    view->hide();
    view->show();
    EXPECT_EQ(view->list()->count(), 30);
}

TEST_F(SnapshotViewTest, SeveralSelectedItemsOfferOnlyDeleteAndEachIsReported)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const char* name : { "a", "b", "c" })
        save(snapshot(now, 0, name));
    settle(3);
    auto view = open();
    ASSERT_TRUE(filled(*view, 3));
    view->list()->item(0)->setSelected(true);
    EXPECT_EQ(menuAt(*view, view->list()->item(0)),
        QStringList({ "Show camera", "-", "Properties ...", "Save as ...", "Rename ...", "Delete" }));
    view->list()->item(1)->setSelected(true);
    view->list()->item(2)->setSelected(true);
    EXPECT_EQ(menuAt(*view, view->list()->item(0)), QStringList({ "Delete" }));

    // "b" is gone already when the deletion reaches it.
    ASSERT_TRUE(QFile::remove(plugin->filePath(snapshot(now, 0, "b"))));
    ModalAnswers answers;
    QString question;
    answers.then([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        question = box->text();
        box->button(QMessageBox::Yes)->click();
    });
    view->deleteCurrentItem();
    EXPECT_EQ(question, "Are you sure you want to delete 3 snapshot(s)?");
    EXPECT_EQ(answers.boxes.mid(1), QStringList({ "Delete snapshot: Error deleting this snapshot!" }));
    EXPECT_TRUE(QDir(kit.folder()).entryList(QDir::Files).isEmpty());
    // The watcher reports the change and the browser follows.
    ASSERT_TRUE(waitFor([&] { return view->list()->count() == 1 && view->list()->item(0)->text() == "No snapshots found"; }));
}

TEST_F(SnapshotViewTest, RenameAndSaveAsReportTheirFailures)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    save(snapshot(now, 0, "a"));
    save(snapshot(now, 0, "b"));
    settle(2);
    auto view = open();
    ASSERT_TRUE(filled(*view, 2));
    view->list()->setCurrentRow(0);
    ModalAnswers answers;
    const auto type = [&](const QString& text) {
        answers.then([text](QWidget* modal) {
            auto* input = qobject_cast<QInputDialog*>(modal);
            ASSERT_NE(input, nullptr);
            EXPECT_EQ(input->windowTitle(), "Enter new snapshot name");
            EXPECT_EQ(input->textValue(), "a");
            input->setTextValue(text);
            input->accept();
        });
    };
    type("b");
    view->renameCurrentItem();
    EXPECT_EQ(answers.boxes, QStringList({ "Rename snapshot: Can't rename this snapshot!" }));
    EXPECT_TRUE(QFile::exists(plugin->filePath(snapshot(now, 0, "a"))));

    QString target = plugin->filePath(snapshot(now, 0, "b"));
    QHuxFileDialog::Prompts prompts;
    prompts.saveFileName = [&](QWidget*, const QString&, const QString&, const QString&, QString*, QFileDialog::Options) {
        return target;
    };
    QHuxFileDialog::setPrompts(prompts);
    view->saveCurrentItem();
    EXPECT_EQ(answers.boxes.last(), "Save snapshot: Error saving snapshot!\n" + QString::fromLocal8Bit(strerror(EEXIST)));
    target = kit.dir.path() + "/copy.jpg";
    view->saveCurrentItem();
    EXPECT_EQ(QFile(target).size(), QFile(plugin->filePath(snapshot(now, 0, "a"))).size());

    type("renamed");
    view->renameCurrentItem();
    EXPECT_TRUE(QFile::exists(plugin->filePath(snapshot(now, 0, "renamed"))));
    ASSERT_TRUE(waitFor([&] { return names(*view).contains("renamed") && view->pendingCount() == 0; }));
}

TEST_F(SnapshotViewTest, WithoutThePluginTheBrowserStaysEmptyAndTheActionIsDisabled)
{
    kit.hux.plugins.remove("Snapshots");
    auto view = open();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->list()->count(), 0);
    QSnapshotAction action(&kit.hux, "Snapshot", QContextData());
    EXPECT_FALSE(action.isEnabled());
    EXPECT_EQ(action.text(), "Make snapshot");
}

// The action against a camera with a channel object and, when asked, a stream with a last picture.
class SnapshotActionTest : public SnapshotViewTest
{
protected:
    void TearDown() override
    {
        if (channel && watching)
            channel->stream(0)->rawRelease(this);
        channel = QIfPtr<QVideoChannel>();
        SnapshotViewTest::TearDown();
    }
    // A watched stream of the camera whose last picture is a solid colour at that time.
    void giveFrame(int camera, qint64 time, QColor colour, const QStringList& receipt = {})
    {
        const QString name = SnapshotsKit::live(camera);
        channel = QIfPtr<QVideoChannel>(new QVideoChannel(&kit.engine, name));
        ASSERT_TRUE(channel->setStreamCount(1));
        ASSERT_TRUE(kit.objects.registerObject(name, static_cast<IfVideoChannel*>(channel.get())));
        ASSERT_TRUE(channel->stream(0)->rawActivate(this, 0, 0));
        watching = true;
        IfFrame* frame = nullptr;
        ASSERT_TRUE(allocator.allocateVideo(&frame, 160, 120, 0));
        const int r = colour.red(), g = colour.green(), b = colour.blue();
        const int yuv[3] = { (66 * r + 129 * g + 25 * b + 128) / 256 + 16, (-38 * r - 74 * g + 112 * b + 128) / 256 + 128,
            (112 * r - 94 * g - 18 * b + 128) / 256 + 128 };
        for (int plane = 0; plane < 3; ++plane)
            std::memset(frame->data() + frame->raw()->offset(plane), yuv[plane],
                size_t(frame->raw()->stride(plane)) * (plane ? 60 : 120));
        frame->meta()->setCodec(IfFrame::RawVideo);
        frame->meta()->setTime(time);
        if (!receipt.isEmpty()) {
            registerPosMessages(&kit.io);
            IfPosMetaMsg* msg = nullptr;
            ASSERT_TRUE(kit.io.create(&msg) && msg);
            msg->data().lines = receipt;
            frame->meta()->setExData(0, msg);
            msg->release();
        }
        channel->sendRawFrame(0, frame);
        frame->release();
    }
    // Triggers the action and hands the dialog it opens to the check.
    void trigger(QSnapshotAction& action, const std::function<void(QSnapshotDialog*)>& check)
    {
        answers.then([&](QWidget* modal) {
            auto* dialog = qobject_cast<QSnapshotDialog*>(modal);
            if (dialog)
                check(dialog);
            else
                ADD_FAILURE() << "not the snapshot dialog: " << modal->metaObject()->className();
            qobject_cast<QDialog*>(modal)->reject();
        });
        action.trigger();
    }

    QIfPtr<QVideoChannel> channel;
    bool watching = false;
    ModalAnswers answers;
};

TEST_F(SnapshotActionTest, WithoutACameraOrATimeNothingIsTaken)
{
    QSnapshotAction action(&kit.hux, "Snapshot", QContextData());
    EXPECT_TRUE(action.isEnabled());
    EXPECT_TRUE(action.camera().isEmpty());
    action.trigger();
    EXPECT_EQ(answers.boxes, QStringList({ "Make snapshot: No camera selected!" }));

    // A last frame without a time.
    giveFrame(1, 0, Qt::green);
    QSnapshotAction timeless(&kit.hux, "Snapshot." + SnapshotsKit::live(1).mid(6), QContextData());
    EXPECT_EQ(timeless.camera(), SnapshotsKit::live(1));
    timeless.trigger();
    EXPECT_EQ(answers.boxes.last(), "Make snapshot: Error taking snapshot!");
    EXPECT_TRUE(kit.camera->requests().isEmpty());
}

TEST_F(SnapshotActionTest, TheDevicePictureOfTheCurrentCameraOpensTheDialog)
{
    kit.hux.current.video = SnapshotsKit::live(0);
    QSnapshotAction action(&kit.hux, "Snapshot", QContextData());
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    trigger(action, [&](QSnapshotDialog* dialog) {
        EXPECT_EQ(dialog->snapshot().fromFrame, 0);
        EXPECT_EQ(dialog->snapshot().channel, 0);
        EXPECT_EQ(dialog->snapshot().device, "dev1");
        EXPECT_EQ(dialog->basePicture().size(), QSize(64, 48));
        EXPECT_EQ(dialog->basePicture().pixelColor(32, 24).blue() > 200, true);
        EXPECT_TRUE(dialog->findChild<QGroupBox*>("groupBox")->title().isEmpty());
    });
    ASSERT_EQ(kit.camera->requests().size(), 1);
    EXPECT_GE(kit.camera->requests()[0].time, before);
    EXPECT_FALSE(kit.camera->requests()[0].archive);
}

TEST_F(SnapshotActionTest, ARefusingDeviceLeavesTheLastLocalFrameWithItsReceipt)
{
    const qint64 frameTime = 1700000000000LL;
    giveFrame(1, frameTime, QColor(220, 40, 40), { "BREAD 2.10", "TOTAL 2.10" });
    kit.hux.current.video = SnapshotsKit::live(1);
    QSnapshotAction action(&kit.hux, "Snapshot", QContextData());
    trigger(action, [&](QSnapshotDialog* dialog) {
        EXPECT_EQ(dialog->snapshot().fromFrame, 1);
        EXPECT_EQ(dialog->snapshot().time, frameTime);
        EXPECT_EQ(dialog->basePicture().size(), QSize(160, 120));
        const QColor c = dialog->basePicture().pixelColor(80, 60);
        EXPECT_GT(c.red(), 180);
        EXPECT_LT(c.green(), 90);
        EXPECT_EQ(dialog->findChild<QGroupBox*>("groupBox")->title(), "Snapshot resolution: 160x120");
        // The receipt is there to be burnt in once its box is ticked.
        const QImage without = dialog->shownPicture();
        dialog->findChild<QCheckBox*>("overlayPos1CheckBox")->setChecked(true);
        EXPECT_NE(dialog->shownPicture(), without);
    });
}

} // namespace
