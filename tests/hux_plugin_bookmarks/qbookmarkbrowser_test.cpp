// The bookmark browser against the fake recorder's bookmark object: choosing the server, the query
// the form makes (the camera filter's three states), the rows and marks of an answer, double click,
// the rows' edit and remove actions, and answers a server should not send.

#include "bookmarkskit.h"
#include "messageboxcloser.h"
#include "qbookmarkbrowser.h"
#include "qhuxpluginbookmarks.h"
#include "widgets/qxmlcombobox.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTreeWidget>

#include <QtCore/QDeadlineTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr qint64 Begin = 1600000000000;
constexpr qint64 End = Begin + 3600000;

class BrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kit.recorder->bind());
        ASSERT_TRUE(plugin.initialize(QString(), &kit.hux));
        kit.hux.withArchive = true;
        kit.hux.archiveService.player0.begin = Begin;
        kit.hux.archiveService.player0.end = End;
        kit.recorder->setBookmarks({ bookmark(Begin + 1000, 0, "door open", "operator"),
            bookmark(Begin + 2000, 1, "Truck at the gate"), bookmark(End + 1, 0, "later") });
    }
    std::unique_ptr<QBookmarkBrowser> makeBrowser(const QString& device = BookmarksKit::device())
    {
        kit.hux.currentItem.setDevice(device);
        auto browser = std::make_unique<QBookmarkBrowser>(&kit.hux, "BookmarkBrowser", nullptr, nullptr, QContextData());
        browser->resize(800, 600);
        browser->show();
        return browser;
    }
    static QStringList column(QTreeWidget* tree, int c)
    {
        QStringList texts;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            texts << tree->topLevelItem(i)->text(c);
        return texts;
    }
    QList<ArchivePlayerEvent>& marks() { return kit.hux.archiveService.player0.marks; }

    BookmarksKit kit;
    QHuxPluginBookmarks plugin;
    ScriptedHooks hooks;
};

TEST_F(BrowserTest, WithoutAServerTheSearchAsksForOneAndSendsNothing)
{
    auto browser = makeBrowser(QString());
    EXPECT_EQ(browser->deviceBox()->selectedObject(), "");
    EXPECT_FALSE(browser->paramsWidget()->isEnabled());
    browser->searchBookmarks();
    EXPECT_EQ(hooks.boxes, QStringList({ "Bookmarks|Please select DVR !" }));
    EXPECT_TRUE(kit.recorder->queries().isEmpty());
}

TEST_F(BrowserTest, TheCurrentServerIsChosenWithItsCameras)
{
    auto browser = makeBrowser();
    EXPECT_EQ(kit.controller.m_flags, 1) << "the recording servers' list";
    EXPECT_EQ(browser->deviceBox()->selectedObject(), BookmarksKit::device());
    EXPECT_TRUE(browser->hasDevice());
    EXPECT_TRUE(browser->hasProxy());
    EXPECT_TRUE(browser->paramsWidget()->isEnabled());
    ASSERT_EQ(browser->cameraList()->count(), 2);
    EXPECT_EQ(browser->cameraList()->item(0)->text(), "Gate");
    EXPECT_EQ(browser->cameraList()->item(1)->text(), "Yard");
    EXPECT_EQ(browser->cameraList()->item(1)->data(Qt::UserRole).toInt(), 1);
    EXPECT_EQ(browser->cameraList()->item(1)->checkState(), Qt::Checked);
    EXPECT_FALSE(browser->cameraBox()->isChecked());
    EXPECT_TRUE(browser->cameraList()->isHidden());
    // Shown again, the choice stays.
    browser->hide();
    kit.hux.currentItem.setDevice(QString());
    browser->show();
    EXPECT_EQ(browser->deviceBox()->selectedObject(), BookmarksKit::device());
    EXPECT_TRUE(browser->hasProxy());
    // The device of the current video channel when no device is current.
    kit.hux.currentItem.setVideoChannel(BookmarksKit::liveChannel(1));
    auto second = makeBrowser(QString());
    EXPECT_EQ(second->deviceBox()->selectedObject(), BookmarksKit::device());
}

TEST_F(BrowserTest, AServerThatIsNoRecordingServerDisablesThePanel)
{
    auto browser = makeBrowser();
    browser->currentDeviceChanged("hux");
    EXPECT_FALSE(browser->hasDevice());
    EXPECT_FALSE(browser->paramsWidget()->isEnabled());
    EXPECT_EQ(browser->cameraList()->count(), 0);
    browser->searchBookmarks();
    EXPECT_EQ(hooks.boxes, QStringList({ "Bookmarks|Please select DVR !" }));
    EXPECT_TRUE(kit.recorder->queries().isEmpty());
}

TEST_F(BrowserTest, TheCameraFilterCountsOnlyWhenItCanBeSeen)
{
    auto browser = makeBrowser();
    browser->descriptionEdit()->setText("GATE");
    // The clear button fades in on an animation of Qt's own that nothing owns until it ends: the
    // test lets it end, or it would outlive the test as a leak.
    for (QObject* child : browser->descriptionEdit()->children()) {
        if (child->metaObject()->indexOfProperty("opacity") < 0)
            continue;
        QDeadlineTimer faded(5000);
        while (child->property("opacity").toReal() < 1.0 && !faded.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    browser->privateBox()->setChecked(false);
    const struct
    {
        const char* name;
        bool filter;
        bool panelShown;
        QList<int> checked;
        QList<qint32> sent;
    } cases[] = {
        { "unchecked", false, true, { 0, 1 }, {} },
        { "checked, panel hidden", true, false, { 1 }, {} },
        { "checked, none checked", true, true, {}, {} },
        { "checked, some checked", true, true, { 1 }, { 1 } },
        { "checked, all checked", true, true, { 0, 1 }, { 0, 1 } },
    };
    for (const auto& c : cases) {
        browser->cameraBox()->setChecked(c.filter);
        browser->cameraListEnabled();
        if (browser->paramsWidget()->isHidden() == c.panelShown)
            browser->updateParamsVisibility();
        for (int i = 0; i < browser->cameraList()->count(); ++i)
            browser->cameraList()->item(i)->setCheckState(c.checked.contains(i) ? Qt::Checked : Qt::Unchecked);
        const int before = kit.recorder->queries().size();
        browser->searchBookmarks();
        ASSERT_EQ(kit.recorder->queries().size(), before + 1) << c.name;
        const QBookmarkQueryReq q = kit.recorder->queries().last();
        EXPECT_EQ(q.cameras, c.sent) << c.name;
        EXPECT_EQ(q.from, Begin) << c.name;
        EXPECT_EQ(q.to, End) << c.name;
        EXPECT_EQ(q.description, "GATE") << c.name;
        EXPECT_FALSE(q.privateOnly) << c.name;
        EXPECT_EQ(q.maxCount, 500) << c.name;
    }
    // The fake filtered the text case-insensitively: the truck at the gate.
    EXPECT_EQ(column(browser->results(), 3), QStringList({ "Truck at the gate" }));
}

TEST_F(BrowserTest, RowsMarksDoubleClickAndClear)
{
    auto browser = makeBrowser();
    browser->searchBookmarks();
    QTreeWidget* list = browser->results();
    list->sortItems(0, Qt::AscendingOrder);
    ASSERT_EQ(list->topLevelItemCount(), 2) << "the range ends at End";
    EXPECT_EQ(column(list, 1), QStringList({ "Gate", "Yard" }));
    EXPECT_EQ(column(list, 2), QStringList({ "operator", "Everyone" }));
    EXPECT_EQ(column(list, 3), QStringList({ "door open", "Truck at the gate" }));
    EXPECT_EQ(list->topLevelItem(0)->data(0, Qt::DisplayRole).toLongLong(), Begin + 1000);
    EXPECT_EQ(list->topLevelItem(0)->data(1, Qt::UserRole).toString(), BookmarksKit::archiveChannel(0));
    EXPECT_TRUE(list->topLevelItem(0)->data(2, Qt::UserRole).toBool());
    EXPECT_FALSE(list->topLevelItem(1)->data(2, Qt::UserRole).toBool());
    ASSERT_EQ(marks().size(), 2);
    EXPECT_EQ(marks().at(0).owner, browser.get());
    EXPECT_EQ(marks().at(0).startTime, Begin + 1000);
    EXPECT_EQ(marks().at(0).endTime, Begin + 1000);
    EXPECT_EQ(marks().at(0).text, "door open");
    EXPECT_EQ(marks().at(0).channel, BookmarksKit::archiveChannel(0));
    EXPECT_FALSE(marks().at(0).color.isValid());
    // Each search replaces the marks.
    browser->privateBox()->setChecked(true);
    browser->searchBookmarks();
    EXPECT_TRUE(kit.recorder->queries().last().privateOnly);
    ASSERT_EQ(marks().size(), 1);
    EXPECT_EQ(marks().first().text, "door open");
    // A double click seeks there and makes the camera current.
    browser->bookmarkItemDoubleClicked(list->topLevelItem(0), 0);
    EXPECT_EQ(kit.hux.archiveService.player0.seeks, QList<qint64>({ Begin + 1000 }));
    EXPECT_EQ(kit.hux.currentItem.videoChannel(), BookmarksKit::archiveChannel(0));
    browser->clearBookmarks();
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_TRUE(marks().isEmpty());
}

TEST_F(BrowserTest, WithoutAnArchivePlayerADoubleClickDoesNothing)
{
    kit.hux.withArchive = false;
    auto browser = makeBrowser();
    EXPECT_EQ(browser->player(), nullptr);
    browser->beginEdit()->setDateTime(QDateTime::fromMSecsSinceEpoch(Begin));
    browser->endEdit()->setDateTime(QDateTime::fromMSecsSinceEpoch(End));
    browser->searchBookmarks();
    ASSERT_EQ(browser->results()->topLevelItemCount(), 2);
    kit.hux.currentItem.setVideoChannel("unchanged");
    browser->bookmarkItemDoubleClicked(browser->results()->topLevelItem(0), 0);
    EXPECT_EQ(kit.hux.currentItem.videoChannel(), "unchanged");
}

TEST_F(BrowserTest, TheRowsActionsRunAndTheListSearchesAgain)
{
    auto browser = makeBrowser();
    browser->searchBookmarks();
    QTreeWidget* list = browser->results();
    list->sortItems(0, Qt::AscendingOrder);
    const QPoint first = list->visualItemRect(list->topLevelItem(0)).center();
    // Dismissed: nothing is sent and no new search runs.
    hooks.menuChoice.clear();
    browser->bookmarkContextMenuRequested(first);
    EXPECT_EQ(hooks.menuOffered, QStringList({ "Edit bookmark", "Remove bookmark" }));
    QCoreApplication::processEvents();
    EXPECT_EQ(kit.recorder->queries().size(), 1);
    // The edit dialog opens with the row's text and privacy.
    QString opened;
    hooks.dialogs = [&](QDialog* d) {
        opened = d->findChild<QLineEdit*>("descriptionLineEdit")->text()
            + (d->findChild<QCheckBox*>("privateBookmarkCheckBox")->isChecked() ? "|private" : "|public");
        return int(QDialog::Rejected);
    };
    hooks.menuChoice = "Edit bookmark";
    browser->bookmarkContextMenuRequested(first);
    EXPECT_EQ(opened, "door open|private");
    ASSERT_TRUE(waitUntil([&] { return kit.recorder->queries().size() == 2; }));
    // Removed: the list searches again and shows the server's state.
    hooks.menuChoice = "Remove bookmark";
    list->sortItems(0, Qt::AscendingOrder);
    browser->bookmarkContextMenuRequested(list->visualItemRect(list->topLevelItem(0)).center());
    ASSERT_EQ(kit.recorder->removals().size(), 1);
    EXPECT_EQ(kit.recorder->removals().first().camera, 0);
    EXPECT_EQ(kit.recorder->removals().first().time, Begin + 1000);
    ASSERT_TRUE(waitUntil([&] { return kit.recorder->queries().size() == 3; }));
    EXPECT_EQ(column(list, 3), QStringList({ "Truck at the gate" }));
    // Over empty space: nothing.
    hooks.menuOffered.clear();
    browser->bookmarkContextMenuRequested(QPoint(5, list->viewport()->height() - 2));
    EXPECT_TRUE(hooks.menuOffered.isEmpty());
}

TEST_F(BrowserTest, AnswersOfTheWrongSizeAreCutToWhatWasAskedFor)
{
    // A server that ignores maxCount and sends 10000 bookmarks with 100000-character texts.
    QList<QBookmark> flood;
    const QString longText(100000, QLatin1Char('x'));
    for (int i = 0; i < 10000; ++i)
        flood << bookmark(Begin + i, i % 2, i == 0 ? longText : QStringLiteral("b%1").arg(i));
    kit.recorder->setQueryAnswer(flood);
    auto browser = makeBrowser();
    browser->searchBookmarks();
    EXPECT_EQ(browser->results()->topLevelItemCount(), QBookmarkBrowser::MaxCount);
    EXPECT_EQ(marks().size(), QBookmarkBrowser::MaxCount);
    browser->results()->sortItems(0, Qt::AscendingOrder);
    EXPECT_EQ(browser->results()->topLevelItem(0)->text(3).size(), 100000) << "a long text is kept whole";
    // A camera the server does not list still gets its row, without a name.
    kit.recorder->setQueryAnswer({ bookmark(Begin, 77, "unknown camera") });
    browser->searchBookmarks();
    ASSERT_EQ(browser->results()->topLevelItemCount(), 1);
    EXPECT_EQ(browser->results()->topLevelItem(0)->text(1), "");
    EXPECT_EQ(marks().first().channel, BookmarksKit::archiveChannel(77));
}

TEST_F(BrowserTest, AFailedSearchLeavesTheListEmpty)
{
    auto browser = makeBrowser();
    browser->searchBookmarks();
    ASSERT_EQ(browser->results()->topLevelItemCount(), 2);
    kit.recorder->setFailure(IfCmdBase::PermissionDenied);
    BoxCloser closer;
    browser->searchBookmarks();
    EXPECT_EQ(browser->results()->topLevelItemCount(), 0);
    EXPECT_TRUE(marks().isEmpty());
    ASSERT_EQ(closer.boxes.size(), 1);
    EXPECT_TRUE(closer.boxes.first().startsWith("BookmarkQuery: "));
}

} // namespace
