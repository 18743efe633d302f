// The current alarm view on the real manager and the fake alarm engine: the check list drawn from the
// history the server reports, comments, closing with a status, replay on an injected player, the
// manager's state, and the channel-info button.

#include "current/qdvrcurrentalarmmanagerview.h"

#include "handlingkit.h"
#include "messageboxcloser.h"
#include "qcmdutils.h"

#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

using namespace HandlingKit;

namespace {

const QStringList AnswerIcons { "yes", "yes_off", "no", "no_off" };

class CurrentViewTest : public HandlingFixture
{
protected:
    void SetUp() override
    {
        HandlingFixture::SetUp();
        QDvrCurrentAlarmManagerView::setLastCloseStatus(3);
        view.reset(new QDvrCurrentAlarmManagerView(
            manager.get(), &hux, "DvrAlarmCurrenAlarmManagerView", nullptr, nullptr, QContextData()));
    }
    void TearDown() override
    {
        view.reset();
        HandlingFixture::TearDown();
    }
    QString icons(int row) const
    {
        return NamedIcons::nameOf(view->answerButton(row, true)->icon(), AnswerIcons) + QLatin1Char('/')
            + NamedIcons::nameOf(view->answerButton(row, false)->icon(), AnswerIcons);
    }
    // Answers the close dialog with the status text; records what it offered and preselected.
    void closeWith(const QString& status)
    {
        hooks.dialogs = [this, status](QDialog* d) {
            auto* input = qobject_cast<QInputDialog*>(d);
            if (!input)
                return int(QDialog::Rejected);
            offered = input->comboBoxItems();
            preselected = input->textValue();
            label = input->labelText();
            if (status.isEmpty())
                return int(QDialog::Rejected);
            input->setTextValue(status);
            return int(QDialog::Accepted);
        };
    }
    std::unique_ptr<QDvrCurrentAlarmManagerView> view;
    QStringList offered;
    QString preselected;
    QString label;
};

} // namespace

TEST_F(CurrentViewTest, FormAndTheStateWithoutACurrentAlarm)
{
    EXPECT_EQ(view->objectName(), QStringLiteral("QDvrCurrentAlarmManagerView"));
    EXPECT_TRUE(view->channelInfoButton()->isHidden());
    EXPECT_FALSE(view->tabWidget()->isHidden());
    EXPECT_EQ(view->tabWidget()->tabText(0), QStringLiteral("Check list"));
    EXPECT_EQ(view->tabWidget()->tabText(1), QStringLiteral("Comments"));
    EXPECT_TRUE(view->configLabel()->text().isEmpty());
    // Close does nothing without a current alarm.
    view->commitButton()->click();
    EXPECT_EQ(hooks.dialogCount, 0);
    EXPECT_TRUE(engine->handles().isEmpty());
}

TEST_F(CurrentViewTest, CheckListFollowsOnlyTheHistoryTheServerReports)
{
    const qint64 id = makeCurrent();
    EXPECT_EQ(view->configLabel()->text(), QStringLiteral("Fire"));
    EXPECT_TRUE(view->commitButton()->isEnabled());
    ASSERT_EQ(view->actionTree()->topLevelItemCount(), 2);
    EXPECT_EQ(view->actionTree()->topLevelItem(0)->text(0), QStringLiteral("Call guard"));
    EXPECT_EQ(view->actionTree()->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(view->tabWidget()->tabText(0), QStringLiteral("Check list (0/2)"));
    EXPECT_EQ(icons(0), QStringLiteral("yes_off/no_off"));

    // Each step's answers arrive as history entries; the counts and icons are read after each.
    const struct
    {
        const char* what;
        QString action;
        bool yes;
        const char* tab;
        const char* row0;
        const char* row1;
    } steps[] = {
        { "yes", "Call guard", true, "Check list (1/2)", "yes/no_off", "yes_off/no_off" },
        { "then no, counted once", "Call guard", false, "Check list (1/2)", "yes_off/no", "yes_off/no_off" },
        { "an unknown action", "Feed the cat", true, "Check list (1/2)", "yes_off/no", "yes_off/no_off" },
        { "the other", "Check door", true, "Check list (2/2)", "yes_off/no", "yes/no_off" },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        answer(step.action, step.yes);
        EXPECT_EQ(view->tabWidget()->tabText(0), QString::fromLatin1(step.tab));
        EXPECT_EQ(icons(0), QString::fromLatin1(step.row0));
        EXPECT_EQ(icons(1), QString::fromLatin1(step.row1));
    }

    // A click only sends: a refused answer changes nothing here.
    BoxCloser closer;
    const int before = engine->history().size();
    engine->setFailure("DvrAlarmActionCheck", 5);
    view->answerButton(0, true)->click();
    EXPECT_EQ(icons(0), QStringLiteral("yes_off/no"));
    EXPECT_EQ(engine->history().size(), before);
    EXPECT_EQ(closer.boxes.size(), 1);
    engine->setFailure("DvrAlarmActionCheck", 0);
    view->answerButton(0, true)->click();
    ASSERT_TRUE(waitFor([&] { return icons(0) == QStringLiteral("yes/no_off"); }));
    EXPECT_EQ(engine->history().last().data, QStringLiteral("Call guard"));
    EXPECT_EQ(engine->history().last().flags, id);
    EXPECT_EQ(engine->history().last().value, 4);
}

TEST_F(CurrentViewTest, CommentsAreSentAndClearedOnlyOnSuccess)
{
    const qint64 id = makeCurrent();
    view->commentButton()->click();
    EXPECT_EQ(hooks.boxes, QStringList { "Warning|Comment must not be empty!" });
    EXPECT_EQ(engine->calls("DvrAlarmComment"), 0);

    BoxCloser closer;
    view->commentEdit()->setPlainText(QStringLiteral("kept"));
    engine->setFailure("DvrAlarmComment", 5);
    view->commentButton()->click();
    EXPECT_EQ(view->commentEdit()->toPlainText(), QStringLiteral("kept"));
    engine->setFailure("DvrAlarmComment", 0);
    view->commentButton()->click();
    EXPECT_TRUE(view->commentEdit()->toPlainText().isEmpty());
    ASSERT_FALSE(engine->history().isEmpty());
    EXPECT_EQ(engine->history().last().message, QStringLiteral("kept"));
    EXPECT_EQ(engine->history().last().flags, id);
}

TEST_F(CurrentViewTest, CloseAsksAboutOpenActionsAndSendsTheChosenStatus)
{
    // Unanswered actions, Cancel: the check list comes to the front and nothing is sent.
    const qint64 id = makeCurrent();
    view->tabWidget()->setCurrentIndex(1);
    hooks.boxAnswers = { QMessageBox::Cancel };
    closeWith(QStringLiteral("Test"));
    view->commitButton()->click();
    EXPECT_EQ(hooks.boxes,
        QStringList {
            "Warning|There are still 2 uncompleded actions on check list. Do you wish to continue ?" });
    EXPECT_EQ(view->tabWidget()->currentIndex(), 0);
    EXPECT_EQ(hooks.dialogCount, 0);
    EXPECT_TRUE(engine->handles().isEmpty());
    EXPECT_TRUE(manager->hasCurrentAlarm());

    // Ok, then a status: only the closable ones, in id order; the last status is preselected.
    view->commitButton()->click();
    EXPECT_EQ(offered, (QStringList { "False alarm", "Real alarm", "Test" }));
    EXPECT_EQ(preselected, QStringLiteral("False alarm"));
    EXPECT_EQ(label, QStringLiteral("Fire \r\n Close this alarm with status :"));
    ASSERT_EQ(engine->handles().size(), 1);
    EXPECT_EQ(engine->handles()[0].eventId, id);
    EXPECT_EQ(engine->handles()[0].alarmStatus, 9);
    EXPECT_TRUE(engine->handles()[0].comment.isEmpty());
    EXPECT_FALSE(manager->hasCurrentAlarm());
    EXPECT_TRUE(view->configLabel()->text().isEmpty());
    EXPECT_FALSE(view->commitButton()->isEnabled());
    EXPECT_EQ(QDvrCurrentAlarmManagerView::lastCloseStatus(), 9);

    // The next close preselects 9 by its id (by position, id - 3, it would be past the list).
    makeCurrent(QStringLiteral("a2"), 1700000005000);
    closeWith(QString());
    hooks.boxes.clear();
    view->commitButton()->click();
    EXPECT_TRUE(hooks.boxes.isEmpty()) << "no actions, no question";
    EXPECT_EQ(view->tabWidget()->tabText(0), QStringLiteral("Check list (0/0)"));
    EXPECT_EQ(preselected, QStringLiteral("Test"));
    EXPECT_EQ(engine->handles().size(), 1) << "a cancelled dialog sends nothing";
    EXPECT_TRUE(manager->hasCurrentAlarm());
}

TEST_F(CurrentViewTest, ReplayStartsBeforeTheAlarmOrStopsAtIt)
{
    PlayerObject& player = hux.playerArchive.player0;
    const qint64 time = 1700000000000;
    const struct
    {
        const char* what;
        QVariant shift;
        ArchivePlayerInterface::State state;
        QStringList log;
        int timer;
    } cases[] = {
        { "stopped, default shift", QVariant(), ArchivePlayerInterface::Stopped,
            { QStringLiteral("seek %1").arg(time - 5000), "play" }, 10000 },
        { "stopped, shift 7", 7, ArchivePlayerInterface::Stopped,
            { QStringLiteral("seek %1").arg(time - 7000), "play" }, 14000 },
        { "playing", QVariant(), ArchivePlayerInterface::PlayForw,
            { "stop", QStringLiteral("seek %1").arg(time) }, -1 },
    };
    makeCurrent(QStringLiteral("a1"), time);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hux.options.values.clear();
        if (c.shift.isValid())
            hux.options.values.insert(QStringLiteral("alarm.replayShiftSec"), c.shift);
        player.setState(c.state);
        player.log.clear();
        view->replayButton()->click();
        EXPECT_EQ(player.log, c.log);
        EXPECT_EQ(view->replayTimer().isActive(), c.timer > 0);
        if (c.timer > 0) {
            EXPECT_EQ(view->replayTimer().interval(), c.timer);
        }
    }
    // The timer's end stops the player; a state change of the player ends the timer.
    player.setState(ArchivePlayerInterface::Stopped);
    view->replayButton()->click();
    ASSERT_TRUE(view->replayTimer().isActive());
    player.log.clear();
    view->stopReplay();
    EXPECT_EQ(player.log, QStringList { "stop" });
    EXPECT_FALSE(view->replayTimer().isActive());
}

TEST_F(CurrentViewTest, NotLoadedReplayReloadsAndTheCaptionEmptiesOnReturn)
{
    makeCurrent();
    answer(QStringLiteral("Call guard"), true);
    engine->setFailure("DvrAlarmGetConfigList", 5);
    manager->reload();
    ASSERT_EQ(manager->state(), 5);
    EXPECT_TRUE(view->tabWidget()->isHidden());
    EXPECT_TRUE(view->commitButton()->isHidden());
    EXPECT_EQ(view->configLabel()->text(),
        QCmdUtils::statusText(5) + QStringLiteral(" - Click `Replay` to reload alarms."));

    // Replay reloads instead of replaying; the state returns to 0 with an empty caption.
    engine->setFailure("DvrAlarmGetConfigList", 0);
    PlayerObject& player = hux.playerArchive.player0;
    player.log.clear();
    const int loads = engine->calls("DvrAlarmGetConfigList");
    view->replayButton()->click();
    EXPECT_EQ(engine->calls("DvrAlarmGetConfigList"), loads + 1);
    EXPECT_TRUE(player.log.isEmpty());
    EXPECT_EQ(manager->state(), 0);
    EXPECT_FALSE(view->tabWidget()->isHidden());
    EXPECT_TRUE(view->configLabel()->text().isEmpty());
    EXPECT_EQ(view->tabWidget()->tabText(0), QStringLiteral("Check list (1/2)")) << "the check list is kept";
}

TEST_F(CurrentViewTest, ChannelInfoHiddenForAnUnknownDevice)
{
    makeCurrent();
    EXPECT_TRUE(view->channelInfoButton()->isHidden()) << "s1 is no device of the engine";
}
