// The three actions against the fake recorder's bookmark object: where each command goes, with which
// camera, time, text and privacy; the time of an add without one (the picture shown, else the
// clock); and the dialog's refusal of an empty text.

#include "bookmarkskit.h"
#include "fakeframe.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/ifvideostream.h"
#include "messageboxcloser.h"
#include "qbookmarkactions.h"
#include "qbookmarkdialog.h"
#include "qhuxpluginbookmarks.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include <memory>

namespace {

qint64 g_now = 1700000000000;
qint64 testClock() { return g_now; }

// One stream that is active and shows the frame the test sets.
class ShownStream : public IfVideoStream
{
public:
    bool queryInterface(const QGuid&, void**) override { return false; }
    bool rawActivate(const void*, int, int) override { return true; }
    bool encActivate(const void*, int, int) override { return true; }
    bool setPrefSize(const void*, int, int) override { return true; }
    bool rawRelease(const void*) override { return true; }
    bool encRelease(const void*) override { return true; }
    bool hasRawConsumers() const override { return true; }
    bool hasEncConsumers() const override { return false; }
    bool isActive() const override { return active; }
    void prefSize(int* cx, int* cy) const override { *cx = *cy = 0; }
    void info(int*, int*, int*, int*, qint64*) const override { }
    IfNotify* encodedNotifier() override { return &notify; }
    IfNotify* rawNotifier() override { return &notify; }
    bool lastRawFrame(IfFrame** out) const override
    {
        if (!out || !frame)
            return false;
        frame->addRef();
        *out = frame.get();
        return true;
    }
    bool state() const override { return true; }
    IfNotify* stateNotifier() override { return &notify; }
    bool active = true;
    QIfPtr<QFakeFrame> frame;
    QNotify notify;
};

// The video channel object: stream 0 inactive, stream 1 the shown one.
class ShownChannel : public QRefCounted<IfVideoChannel>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfVideoChannel, IfObjectProxy, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool isConnected() const override { return true; }
    IfNotify* connectionNotify() override { return &notify; }
    void send(IfMsgBase*) override { }
    IfNotify* messageNotify() override { return &notify; }
    bool post(IfMsg*) override { return false; }
    void initState() override { }
    int streamCount() const override { return 2; }
    IfVideoStream* stream(int n) override { return n == 0 ? &idle : n == 1 ? &shown : nullptr; }
    ShownStream idle;
    ShownStream shown;
    QNotify notify;
};

// The engine's registry with the video channels of the test in front.
class ChannelObjects : public IfObjectManager
{
public:
    explicit ChannelObjects(IfObjectManager* fallback)
        : m_fallback(fallback)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfObjectManager, IfUnknownInterface>(this, iid, out);
    }
    bool object(const QString& name, const QGuid& iid, void** out) override
    {
        if (QIfPtr<ShownChannel> c = channels.value(name))
            return c->queryInterface(iid, out);
        return m_fallback->object(name, iid, out);
    }
    using IfObjectManager::object;
    QHash<QString, QIfPtr<ShownChannel>> channels;

private:
    IfObjectManager* m_fallback;
};

class ActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QBookmarkAddAction::setClock(testClock);
        ASSERT_TRUE(kit.recorder->bind());
        core.setName(QStringLiteral("hux"));
        core.setLog(&kit.client.log);
        core.setIoManager(&kit.client.io);
        core.setObjects(&objects);
        core.setDevices(kit.client.devices.get());
        core.setPlugins(&kit.controller);
        kit.hux.coreApp = &core;
        ASSERT_TRUE(plugin.initialize(QString(), &kit.hux));
        // The dialog: records what it opened with, then takes the test's text and privacy.
        hooks.dialogs = [this](QDialog* dialog) {
            auto* d = qobject_cast<QBookmarkDialog*>(dialog);
            if (!d)
                return int(QDialog::Rejected);
            opened << d->descriptionEdit()->text() + (d->privateBox()->isChecked() ? "|private" : "|public");
            if (answer.isNull())
                return int(QDialog::Rejected);
            d->descriptionEdit()->setText(answer);
            d->privateBox()->setChecked(answerPrivate);
            d->accept();
            return d->result();
        };
    }
    void TearDown() override { QBookmarkAddAction::setClock(nullptr); }
    std::unique_ptr<QAction> action(const QString& name, const QContextData& context = QContextData())
    {
        return std::unique_ptr<QAction>(kit.hux.actions()->createAction(nullptr, name, context));
    }

    BookmarksKit kit;
    FakeApp core;
    ChannelObjects objects { &kit.client.objects };
    QHuxPluginBookmarks plugin;
    ScriptedHooks hooks;
    QStringList opened;
    QString answer = QStringLiteral("door open");
    bool answerPrivate = true;
};

TEST_F(ActionsTest, BareAddGoesToTheCurrentChannelsServerAndCamera)
{
    kit.hux.currentItem.setVideoChannel(BookmarksKit::liveChannel(5));
    auto add = action("BookmarkAdd");
    add->trigger();
    ASSERT_EQ(kit.recorder->adds().size(), 1);
    const QBookmarkAddReq req = kit.recorder->adds().first();
    EXPECT_EQ(req.bookmark.camera, 5);
    EXPECT_EQ(req.bookmark.time, g_now) << "no video channel object: the clock's time";
    EXPECT_EQ(req.bookmark.description, "door open");
    EXPECT_TRUE(req.bookmark.user.isEmpty());
    EXPECT_TRUE(req.bookmark.data.isEmpty());
    EXPECT_TRUE(req.privateAccess);
    EXPECT_EQ(opened, QStringList({ "|private" })) << "opens empty with private checked";
    // The fake keeps it private to the login.
    ASSERT_EQ(kit.recorder->bookmarks().size(), 1);
    EXPECT_EQ(kit.recorder->bookmarks().first().user, "operator");
    EXPECT_TRUE(waitUntil([&] { return kit.recorder->notifications() == 1; }));
}

TEST_F(ActionsTest, WithoutAnyChannelOrWithACancelledDialogNothingIsSent)
{
    action("BookmarkAdd")->trigger();
    EXPECT_TRUE(opened.isEmpty());
    answer = QString();
    action("BookmarkAdd." + BookmarksKit::archiveChannel(0))->trigger();
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(kit.recorder->commands(), 0);
}

TEST_F(ActionsTest, AddWithoutATimeTakesThePictureShownAtEachTrigger)
{
    const QString channel = BookmarksKit::archiveChannel(1);
    QIfPtr<ShownChannel> shown(new ShownChannel);
    shown->idle.active = false;
    shown->idle.frame = QFakeFrame::create(111);
    shown->shown.frame = QFakeFrame::create(1600000000123);
    objects.channels.insert(channel, shown);
    auto add = action("BookmarkAdd." + channel);
    add->trigger();
    shown->shown.frame = QFakeFrame::create(1600000004567);
    add->trigger();
    ASSERT_EQ(kit.recorder->adds().size(), 2);
    EXPECT_EQ(kit.recorder->adds().at(0).bookmark.time, 1600000000123);
    EXPECT_EQ(kit.recorder->adds().at(1).bookmark.time, 1600000004567);
    EXPECT_EQ(kit.recorder->adds().at(1).bookmark.camera, 1);
    // No stream yields a picture: the clock.
    shown->shown.frame = QIfPtr<QFakeFrame>();
    add->trigger();
    EXPECT_EQ(kit.recorder->adds().at(2).bookmark.time, g_now);
    // A time given by the time bar is used as it is.
    action("BookmarkAdd." + channel, { { "bookmarkTime", qint64(42) } })->trigger();
    EXPECT_EQ(kit.recorder->adds().at(3).bookmark.time, 42);
}

TEST_F(ActionsTest, EditOpensWithTheRowsTextAndPrivacy)
{
    const QString channel = BookmarksKit::archiveChannel(1);
    kit.recorder->setBookmarks({ bookmark(5000, 1, "old", "operator") });
    answer = "new text";
    answerPrivate = false;
    action("BookmarkEdit." + channel,
        { { "bookmarkTime", qint64(5000) }, { "bookmarkDescription", "old" }, { "bookmarkPrivate", true } })
        ->trigger();
    EXPECT_EQ(opened, QStringList({ "old|private" }));
    ASSERT_EQ(kit.recorder->updates().size(), 1);
    EXPECT_EQ(kit.recorder->updates().first().camera, 1);
    EXPECT_EQ(kit.recorder->updates().first().time, 5000);
    EXPECT_EQ(kit.recorder->bookmarks().first().description, "new text");
    EXPECT_EQ(kit.recorder->bookmarks().first().user, "") << "made public";
    // A row shown to everyone opens unchecked.
    action("BookmarkEdit." + channel, { { "bookmarkTime", qint64(5000) }, { "bookmarkDescription", "new text" } })
        ->trigger();
    EXPECT_EQ(opened.last(), "new text|public");
}

TEST_F(ActionsTest, RemoveSendsWithoutAskingAndOnlyWithAChannel)
{
    kit.recorder->setBookmarks({ bookmark(7000, 0, "a") });
    for (const char* name : { "BookmarkRemove", "BookmarkRemove.", "BookmarkEdit" })
        action(name, { { "bookmarkTime", qint64(7000) } })->trigger();
    EXPECT_EQ(kit.recorder->commands(), 0);
    EXPECT_TRUE(opened.isEmpty());
    action("BookmarkRemove." + BookmarksKit::archiveChannel(0), { { "bookmarkTime", qint64(7000) } })->trigger();
    EXPECT_TRUE(kit.recorder->bookmarks().isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    // The bookmark is gone: the server answers 5 and the action shows it.
    BoxCloser closer;
    action("BookmarkRemove." + BookmarksKit::archiveChannel(0), { { "bookmarkTime", qint64(7000) } })->trigger();
    EXPECT_EQ(kit.recorder->removals().size(), 2);
    ASSERT_EQ(closer.boxes.size(), 1);
    EXPECT_TRUE(closer.boxes.first().startsWith("BookmarkDel: ")) << qPrintable(closer.boxes.first());
}

TEST_F(ActionsTest, AServerWithoutABookmarkObjectAnswersTheCommandAsFailed)
{
    // A channel of a device whose bookmark object has no provider: the command ends with status 10
    // and the box says so; nothing reaches the recorder.
    BoxCloser closer;
    kit.hux.currentItem.setVideoChannel(QChannelInfo("nowhere", "video", 0, -1).name());
    action("BookmarkAdd")->trigger();
    EXPECT_EQ(kit.recorder->commands(), 0);
    ASSERT_EQ(closer.boxes.size(), 1);
    EXPECT_TRUE(closer.boxes.first().startsWith("BookmarkAdd: ")) << qPrintable(closer.boxes.first());
}

TEST(BookmarkDialog, RefusesOnlyAnEmptyText)
{
    ScriptedHooks hooks;
    QBookmarkDialog dialog("start", false);
    EXPECT_EQ(dialog.descriptionEdit()->text(), "start");
    EXPECT_FALSE(dialog.privateBox()->isChecked());
    EXPECT_EQ(dialog.windowTitle(), "Bookmark");
    dialog.descriptionEdit()->clear();
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(hooks.boxes, QStringList({ "Warning|Bookmark description is empty!" }));
    dialog.descriptionEdit()->setText(" ");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.description(), " ");
    EXPECT_EQ(hooks.boxes.size(), 1);
}

} // namespace
