#include "archiveguikit.h"
#include "fakeioprovider.h"
#include "qarchivestoragestatusview.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>

using namespace archivegui;

namespace {

class StatusViewTest : public ::testing::Test
{
protected:
    void TearDown() override { view.reset(); }
    Engine& start(bool withArchive = true)
    {
        engineHolder.reset(new Engine(withArchive));
        return *engineHolder;
    }
    void open()
    {
        view.reset(new QArchiveStorageStatusView(&engineHolder->hux,
            QStringLiteral("ArchiveStorageStatusView"), nullptr, nullptr, QContextData()));
        view->show();
    }

    std::unique_ptr<Engine> engineHolder;
    std::unique_ptr<QArchiveStorageStatusView> view;
};

TEST_F(StatusViewTest, ThePlaceholdersShowUntilTheFirstTickThenTheEnginesClosedArchiveText)
{
    Engine& engine = start();
    open();
    EXPECT_TRUE(view->timer()->isActive());
    EXPECT_EQ(view->timer()->interval(), 2000);
    view->timer()->stop();
    EXPECT_EQ(view->statusText()->text(), QStringLiteral("Archive error "));
    EXPECT_EQ(view->statusSize()->text(), QStringLiteral("14.625 GB"));
    EXPECT_EQ(view->statusDuration()->text(), QStringLiteral("1 day, 13 hours"));
    EXPECT_TRUE(view->statusPanel()->isVisible());

    // A fresh engine has no archive: only its text under the heading.
    view->tick();
    EXPECT_EQ(view->statusText()->text(),
        QStringLiteral("Archive not created. Add a new path to create local archive."));
    EXPECT_TRUE(view->statusText()->isVisible());
    EXPECT_FALSE(view->statusPanel()->isVisible());
    EXPECT_FALSE(view->statusUsed()->isVisible());

    // Once the archive exists: the folder the user added (not the index folder the status names), a
    // size and the used share; its notice stays beside them while nothing is recorded in it.
    const QString data = engine.createArchive();
    view->tick();
    const QArchiveGetStatusRes status = engine.status();
    EXPECT_FALSE(status.isRecOk) << "nothing recorded yet";
    EXPECT_TRUE(view->statusText()->isVisible());
    EXPECT_EQ(view->statusText()->text(), status.status);
    EXPECT_TRUE(view->statusPanel()->isVisible());
    EXPECT_NE(status.path, data);
    EXPECT_EQ(engine.config().locationPaths, QStringList({ data }));
    EXPECT_EQ(view->pathText(), data);
    EXPECT_EQ(view->statusPath()->toolTip(), data);
    EXPECT_FALSE(status.path.isEmpty());
    EXPECT_EQ(view->statusSize()->text(), QArchiveViewSupport::statusSizeText(status.archiveSize));
    EXPECT_EQ(view->statusUsed()->value(), 100 - status.freePercent);
}

TEST_F(StatusViewTest, TheAnswersFieldsAreShownAndAHiddenViewPollsNothing)
{
    Engine& engine = start(false);
    FakeIoProvider status(engine.app->mainThread());
    QArchiveGetStatusRes answer;
    answer.isOpen = true;
    answer.path = QStringLiteral("/srv/archive");
    answer.freePercent = 30;
    answer.archiveSize = 0;
    answer.time1 = QDateTime::currentMSecsSinceEpoch() - 49 * 3600000LL - 60000;
    bool fail = false;
    status.setReply([&](IfMsgBase* message) {
        IfArchiveGetStatus* poll = nullptr;
        if (message->queryInterface(IfArchiveGetStatus::IID, reinterpret_cast<void**>(&poll)) && poll) {
            poll->res() = answer;
            if (fail)
                poll->setError(IfCmdBase::Failed);
            else
                poll->setResult(true);
            poll->release();
        }
    });
    ASSERT_TRUE(status.bind(engine.app->objects(), Status));
    open();
    view->timer()->stop();
    EXPECT_TRUE(status.received().isEmpty()); // the constructor does not poll
    view->tick();
    EXPECT_EQ(view->statusPath()->text(), QStringLiteral("/srv/archive"));
    EXPECT_EQ(view->statusSize()->text(), QStringLiteral("0.000 GB"));
    EXPECT_EQ(view->statusUsed()->value(), 70);
    EXPECT_EQ(view->statusDuration()->text(), QStringLiteral("2 days, 1 hour"));

    // A failed poll changes nothing.
    fail = true;
    answer.freePercent = 90;
    view->tick();
    EXPECT_EQ(view->statusUsed()->value(), 70);
    fail = false;

    // Hidden: the ticks send nothing; shown again, they poll.
    status.clear();
    view->hide();
    view->tick();
    view->tick();
    EXPECT_TRUE(status.received().isEmpty());
    view->show();
    view->tick();
    EXPECT_EQ(status.received(), QStringList({ QStringLiteral("ArchiveGetStatus") }));
    EXPECT_EQ(view->statusUsed()->value(), 10);

    // Without a provider the view keeps what it shows.
    status.unbind();
    view->tick();
    EXPECT_EQ(view->statusPath()->text(), QStringLiteral("/srv/archive"));
}

TEST_F(StatusViewTest, ALongPathIsCutInItsMiddleAndAWiderViewShowsItWhole)
{
    Engine& engine = start(false);
    FakeIoProvider status(engine.app->mainThread());
    const QString path = QStringLiteral("/media/operator/recordings-of-the-east-gate/archive-2027");
    status.setReply([&](IfMsgBase* message) {
        IfArchiveGetStatus* poll = nullptr;
        if (message->queryInterface(IfArchiveGetStatus::IID, reinterpret_cast<void**>(&poll)) && poll) {
            poll->res().isOpen = true;
            poll->res().path = path;
            poll->setResult(true);
            poll->release();
        }
    });
    ASSERT_TRUE(status.bind(engine.app->objects(), Status));
    open();
    view->timer()->stop();
    view->resize(302, 214);
    view->tick();
    QApplication::processEvents();

    const QLabel* label = view->statusPath();
    const QString shown = label->text();
    EXPECT_EQ(view->pathText(), path);
    EXPECT_EQ(label->toolTip(), path);
    ASSERT_NE(shown, path);
    // Its beginning and its end, an ellipsis between.
    const QStringList parts = shown.split(QChar(0x2026));
    ASSERT_EQ(parts.size(), 2) << shown.toStdString();
    EXPECT_FALSE(parts.at(0).isEmpty()) << shown.toStdString();
    EXPECT_FALSE(parts.at(1).isEmpty()) << shown.toStdString();
    EXPECT_TRUE(path.startsWith(parts.at(0))) << shown.toStdString();
    EXPECT_TRUE(path.endsWith(parts.at(1))) << shown.toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->width());
    // The label does not widen the view to its whole text.
    EXPECT_LE(label->geometry().right(), view->width());

    view->resize(1200, 214);
    QApplication::processEvents();
    EXPECT_EQ(label->text(), path);
}

} // namespace

TEST_F(StatusViewTest, AnOpenArchiveThatRecordsNothingShowsWhyBesideItsFigures)
{
    Engine& engine = start(false);
    FakeIoProvider status(engine.app->mainThread());
    QArchiveGetStatusRes answer;
    answer.isOpen = true;
    answer.path = QStringLiteral("/srv/archive");
    answer.isRecOk = false;
    answer.status = QStringLiteral("Recording stopped: a media file could not be written.");
    status.setReply([&](IfMsgBase* message) {
        IfArchiveGetStatus* poll = nullptr;
        if (message->queryInterface(IfArchiveGetStatus::IID, reinterpret_cast<void**>(&poll)) && poll) {
            poll->res() = answer;
            poll->setResult(true);
            poll->release();
        }
    });
    ASSERT_TRUE(status.bind(engine.app->objects(), Status));
    open();
    view->timer()->stop();
    view->tick();
    EXPECT_TRUE(view->statusPanel()->isVisible());
    EXPECT_TRUE(view->statusText()->isVisible());
    EXPECT_EQ(view->statusText()->text(), answer.status);
    // Recording again: the figures alone.
    answer.isRecOk = true;
    answer.status = QStringLiteral("Archive open");
    view->tick();
    EXPECT_FALSE(view->statusText()->isVisible());
    EXPECT_TRUE(view->statusPanel()->isVisible());
}
