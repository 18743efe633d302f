// The console of the central server's system log against the fake console object bound in a small
// engine: polling, replacing and appending, the line cap, disconnection, the log download and the
// error-reporting policy.
#include "qcentralserverconsoleview.h"

#include "assertcapture.h"
#include "centralservertestkit.h"
#include "fakecentral/fakeconsoleobject.h"
#include "fakequeue.h"

#include "app/qhuxfiledialog.h"
#include "centralserver/qcentralservermessages.h"
#include "dialogs/qcmddialog.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtWidgets/QMenu>

#include <memory>
#include <vector>

using namespace CentralServerTestKit;

namespace {

class ConsoleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCmdDialog::setDelays(20, 5);
        registerCentralServerMessages(&engine.io);
        QCentralServerConsoleView::setTimerStarter([this](QObject*, int ms, std::function<void()> fire) {
            intervals << ms;
            timers.push_back(std::move(fire));
        });
        QCentralServerConsoleView::Prompts prompts;
        prompts.item
            = [this](QWidget*, const QString& title, const QString&, const QStringList& items, int current) {
                  itemTitles << title;
                  itemPreselected << current;
                  return itemAnswer < 0 ? QString() : items.value(itemAnswer);
              };
        prompts.warning = [this](QWidget*, const QString&, const QString& text) { warnings << text; };
        QCentralServerConsoleView::setPrompts(prompts);
        QHuxFileDialog::Prompts files;
        files.existingDirectory
            = [this](QWidget*, const QString&, const QString&, QFileDialog::Options) { return chosenFolder; };
        files.openUrl = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        QHuxFileDialog::setPrompts(files);
        ASSERT_TRUE(console.bind());
    }
    void TearDown() override
    {
        QCentralServerConsoleView::setTimerStarter(nullptr);
        QCentralServerConsoleView::resetPrompts();
        QHuxFileDialog::resetPrompts();
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
        console.releaseQueries();
        console.unbind();
        queue.waitIdle();
    }
    std::unique_ptr<QCentralServerConsoleView> open()
    {
        return std::make_unique<QCentralServerConsoleView>(
            &engine.hux, QStringLiteral("CesConsoleView"), nullptr, nullptr, QContextData(), nullptr);
    }
    // Fires the one scheduled query and waits for its reply to be handled.
    void poll(QCentralServerConsoleView& view)
    {
        ASSERT_EQ(timers.size(), 1u);
        auto fire = std::move(timers.front());
        timers.clear();
        fire();
        ASSERT_TRUE(until([&] { return timers.size() == 1 || !view.hasPendingQuery(); }));
        ASSERT_TRUE(until([&] { return timers.size() == 1; }));
    }
    static QStringList lines(QCentralServerConsoleView& view)
    {
        QStringList out = view.toPlainText().split(QLatin1Char('\n'));
        if (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        return out;
    }

    Engine engine;
    QFakeThreadQueue queue;
    FakeConsoleObject console { &engine.app, &queue, QStringLiteral("object.console..centralServer") };
    std::vector<std::function<void()>> timers;
    QList<int> intervals;
    QStringList itemTitles;
    QList<int> itemPreselected;
    int itemAnswer = -1;
    QStringList warnings;
    QString chosenFolder;
    QList<QUrl> opened;
};

} // namespace

TEST_F(ConsoleTest, FirstReplyReplacesLaterOnesAppendAndAnEmptyOneOnlyMovesTheLine)
{
    console.append({ "one", "two" });
    auto view = open();
    EXPECT_EQ(view->objectName(), "CesConsoleView");
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_EQ(view->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(view->palette().color(QPalette::Inactive, QPalette::Base), QColor(Qt::black));
    EXPECT_EQ(view->palette().color(QPalette::Disabled, QPalette::Text), QColor(Qt::white));
    EXPECT_EQ(view->font().family(), "Lucida Console");
    EXPECT_EQ(view->font().pointSize(), 9);
    // What the console held before its first reply goes.
    view->setPlainText(QStringLiteral("stale text"));
    ASSERT_TRUE(until([&] { return timers.size() == 1; }));
    EXPECT_EQ(lines(*view), (QStringList { "one", "two" }));
    EXPECT_EQ(view->currentLine(), 2);
    EXPECT_EQ(intervals, QList<int> { 1000 });

    console.append({ "three" });
    poll(*view);
    EXPECT_EQ(lines(*view), (QStringList { "one", "two", "three" }));
    EXPECT_EQ(view->currentLine(), 3);

    // Nothing new on screen, but the counter follows the reply.
    console.forceNextReply({}, 9);
    poll(*view);
    EXPECT_EQ(lines(*view), (QStringList { "one", "two", "three" }));
    EXPECT_EQ(view->currentLine(), 9);
    console.forceNextReply({ "ten\r\n" }, 10);
    poll(*view);
    EXPECT_EQ(lines(*view), (QStringList { "one", "two", "three", "ten" }));
    EXPECT_EQ(console.startLines(), (QList<qint32> { 0, 2, 3, 9 }));

    // A failed query keeps the line and polls again.
    console.setFailure("CesConsoleGetLastEntries", 5);
    poll(*view);
    EXPECT_EQ(view->currentLine(), 10);
    EXPECT_EQ(lines(*view).size(), 4);
    console.setFailure(QString(), 0);
    poll(*view);
    EXPECT_EQ(console.startLines().last(), 10);
}

TEST_F(ConsoleTest, OnlyTheReplyToTheLatestQueryIsShown)
{
    console.append({ "a" });
    console.holdQueries(true);
    auto view = open();
    ASSERT_TRUE(until([&] { return console.heldCount() == 1; }));
    console.append({ "b" });
    view->getLastEntries();
    ASSERT_TRUE(until([&] { return console.heldCount() == 2; }));
    console.holdQueries(false);
    EXPECT_EQ(console.releaseQueries(), 2);
    ASSERT_TRUE(until([&] { return timers.size() == 1; }));
    // Processing a little more shows that the older reply stays unseen.
    until([] { return false; }, 50);
    EXPECT_EQ(timers.size(), 1u);
    EXPECT_EQ(lines(*view), (QStringList { "a", "b" }));
}

TEST_F(ConsoleTest, LogMaxLinesCapsTheConsoleAndAnOutOfRangeValueTakesTheDefault)
{
    engine.hux.options.values.insert("logMaxLines", 100);
    auto view = open();
    EXPECT_EQ(view->maxLines(), 100);
    ASSERT_TRUE(until([&] { return timers.size() == 1; }));
    for (int round = 0; round < 3; ++round) {
        QStringList batch;
        for (int i = 0; i < 70; ++i)
            batch << QStringLiteral("line %1").arg(round * 70 + i);
        console.append(batch);
        poll(*view);
        EXPECT_LE(view->document()->blockCount(), 100);
    }
    const QStringList shown = lines(*view);
    EXPECT_EQ(shown.last(), "line 209");
    EXPECT_GE(shown.size(), 98);
    // One reply larger than the cap.
    QStringList big;
    for (int i = 0; i < 250; ++i)
        big << QStringLiteral("big %1").arg(i);
    console.append(big);
    poll(*view);
    EXPECT_LE(view->document()->blockCount(), 100);
    EXPECT_EQ(lines(*view).last(), "big 249");

    struct Case
    {
        QVariant value;
        int lines;
        bool warned;
    };
    for (const Case& c : { Case { 0, 500, true }, Case { 1000001, 500, true }, Case { "many", 500, true },
             Case { -3, 500, true }, Case { 1, 1, false }, Case { 1000000, 1000000, false } }) {
        SCOPED_TRACE(c.value.toString().toStdString());
        engine.hux.log.errors.clear();
        engine.hux.options.values.insert("logMaxLines", c.value);
        auto other = open();
        EXPECT_EQ(other->maxLines(), c.lines);
        EXPECT_EQ(other->document()->maximumBlockCount(), c.lines);
        EXPECT_EQ(!engine.hux.log.errors.isEmpty(), c.warned);
        until([&] { return !other->hasPendingQuery(); });
    }
}

TEST_F(ConsoleTest, ThePollIntervalIsShortenedOnlyUnderTheTestConfiguration)
{
    engine.hux.options.values.insert("debug.Hux.cesConsolePollMsec", 50);
    {
        auto view = open();
        EXPECT_EQ(view->pollInterval(), 1000);
    }
    engine.hux.options.values.insert("debug.Hux.testConfig", true);
    auto view = open();
    EXPECT_EQ(view->pollInterval(), 50);
    ASSERT_TRUE(until([&] { return !intervals.isEmpty(); }));
    EXPECT_EQ(intervals.last(), 50);
}

TEST_F(ConsoleTest, NoQueryWhileDisconnectedAndTheFirstReplyAfterReconnectionClears)
{
    console.append({ "x", "y" });
    auto view = open();
    ASSERT_TRUE(until([&] { return timers.size() == 1; }));
    EXPECT_EQ(view->currentLine(), 2);
    console.unbind();
    ASSERT_TRUE(until([&] { return view->currentLine() == 0; }));
    const int asked = console.startLines().size();
    auto fire = std::move(timers.front());
    timers.clear();
    fire();
    until([] { return false; }, 50);
    EXPECT_EQ(console.startLines().size(), asked);
    EXPECT_FALSE(view->hasPendingQuery());
    EXPECT_TRUE(timers.empty()) << "polling ends until the object connects again";
    EXPECT_EQ(lines(*view), (QStringList { "x", "y" }));

    console.restartLog();
    console.append({ "fresh" });
    ASSERT_TRUE(console.bind());
    ASSERT_TRUE(until([&] { return timers.size() == 1; }));
    EXPECT_EQ(console.startLines().last(), 0);
    EXPECT_EQ(lines(*view), QStringList { "fresh" });
}

TEST_F(ConsoleTest, BadCountersFromTheServer)
{
    console.append({ "1", "2", "3", "4", "5" });
    auto view = open();
    ASSERT_TRUE(until([&] { return timers.size() == 1; }));
    EXPECT_EQ(view->currentLine(), 5);
    // Backwards: the server's log started anew; shown like a first reply.
    console.forceNextReply({ "restarted\n" }, 1);
    poll(*view);
    EXPECT_EQ(lines(*view), QStringList { "restarted" });
    EXPECT_EQ(view->currentLine(), 1);
    // Below zero: no position at all; the reply is dropped, the line kept.
    console.forceNextReply({ "bogus\n" }, -4);
    poll(*view);
    EXPECT_EQ(lines(*view), QStringList { "restarted" });
    EXPECT_EQ(view->currentLine(), 1);
}

TEST_F(ConsoleTest, WithoutTheObjectTheConsoleStaysEmptyAndSendsNothing)
{
    QAssertCapture asserts;
    Engine bare;
    registerCentralServerMessages(&bare.io);
    // A registry without the "object" factory knows no console object.
    QCoreObjectManager empty;
    bare.app.setObjects(&empty);
    QCentralServerConsoleView view(
        &bare.hux, QStringLiteral("CesConsoleView"), nullptr, nullptr, QContextData(), nullptr);
    EXPECT_TRUE(asserts.contains("Q_VERIFY(m_app->core()->objects()->object(proxyName, &m_proxy))"));
    EXPECT_FALSE(view.hasPendingQuery());
    EXPECT_TRUE(timers.empty());
    chosenFolder = QDir::tempPath();
    view.saveFiles();
    EXPECT_TRUE(opened.isEmpty());
    bare.app.setObjects(&bare.registry);
}

TEST_F(ConsoleTest, DownloadWritesEachLogReplacingFilesOfThoseNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile old(dir.filePath("log2.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(5000, 'o'));
    old.close();
    console.setLogFiles({ "first\n", QByteArray(100000, 'z'), "third\n" });
    auto view = open();
    until([&] { return timers.size() == 1; });

    chosenFolder.clear();
    view->saveFiles();
    EXPECT_EQ(console.logRequests(), 0) << "no folder, nothing asked";

    chosenFolder = dir.path();
    view->saveFiles();
    EXPECT_EQ(console.logRequests(), 1);
    for (int i = 0; i < 3; ++i) {
        QFile file(dir.filePath(QStringLiteral("log%1.txt").arg(i + 1)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << i;
        EXPECT_EQ(
            file.readAll(), (QList<QByteArray> { "first\n", QByteArray(100000, 'z'), "third\n" }).at(i));
    }
    EXPECT_TRUE(warnings.isEmpty());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl::fromLocalFile(dir.path()));
    EXPECT_EQ(opened.first().toString(), QStringLiteral("file://") + dir.path()) << "no fourth slash";

    // A reply without files: the operator is told, and no folder opens.
    console.setLogFiles({});
    view->saveFiles();
    EXPECT_EQ(console.logRequests(), 2);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings.first(), QStringLiteral("Hux VUR sent no log files: nothing was downloaded."));
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(ConsoleTest, AFailedDownloadWritesNothingAndDamagedItemsAreSkippedAndNamed)
{
    QTemporaryDir dir;
    chosenFolder = dir.path();
    auto view = open();
    until([&] { return timers.size() == 1; });
    {
        BoxCloser boxes;
        console.setFailure("CesGetLogs", 4);
        console.setLogFiles({ "a" });
        view->saveFiles();
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts.first().startsWith("Unable to get Hux VUR log files!"))
            << boxes.texts.first().toStdString();
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::System).isEmpty());
        EXPECT_TRUE(opened.isEmpty());
    }
    console.setFailure(QString(), 0);
    // log1 inflates; log2 is no zlib stream; log3 declares more than the cap; log4 is a link.
    QFile kept(dir.filePath("log2.txt"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("kept");
    kept.close();
    QByteArray tooLarge = qCompress(QByteArray(16, 'q'));
    tooLarge[0] = char(0x7f); // 2 GiB declared
    const QString target = dir.filePath("elsewhere.txt");
    ASSERT_TRUE(QFile::link(target, dir.filePath("log4.txt")));
    console.setRawLogItems(
        { qCompress("fine"), QByteArray("\0\0\0\x05garbage", 11), tooLarge, qCompress("via link") });
    view->saveFiles();
    QFile one(dir.filePath("log1.txt"));
    ASSERT_TRUE(one.open(QIODevice::ReadOnly));
    EXPECT_EQ(one.readAll(), "fine");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept");
    EXPECT_FALSE(QFile::exists(dir.filePath("log3.txt")));
    EXPECT_FALSE(QFile::exists(target)) << "the link was not followed";
    EXPECT_TRUE(QFileInfo(dir.filePath("log4.txt")).isSymLink());
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().contains("log2.txt"));
    EXPECT_TRUE(warnings.first().contains("log3.txt"));
    EXPECT_TRUE(warnings.first().contains("log4.txt"));
    EXPECT_FALSE(warnings.first().contains("log1.txt"));
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(ConsoleTest, ErrorReportingIsReadSetAndKeptInMemoryAfterAFailedSet)
{
    console.setReportErrors(true);
    auto view = open();
    EXPECT_TRUE(view->reportErrorsPolicy());
    until([&] { return timers.size() == 1; });

    // Cancelled: nothing sent.
    itemAnswer = -1;
    view->reportErrors();
    EXPECT_EQ(itemTitles, QStringList { "Error reporting policy" });
    EXPECT_EQ(itemPreselected, QList<int> { 1 });
    EXPECT_TRUE(console.setRequests().isEmpty());

    itemAnswer = 0;
    view->reportErrors();
    EXPECT_EQ(console.setRequests(), QList<bool> { false });
    EXPECT_FALSE(console.reportErrors());
    EXPECT_FALSE(view->reportErrorsPolicy());

    {
        BoxCloser boxes;
        console.setFailure("CesSetConfiguration", 4);
        itemAnswer = 1;
        view->reportErrors();
        EXPECT_EQ(boxes.texts.size(), 1);
    }
    EXPECT_EQ(console.setRequests(), (QList<bool> { false, true }));
    EXPECT_FALSE(console.reportErrors());
    EXPECT_TRUE(view->reportErrorsPolicy()) << "the new choice stays in memory";
    console.setFailure(QString(), 0);
    view->reportErrors();
    EXPECT_TRUE(console.reportErrors());
    EXPECT_EQ(itemPreselected.last(), 1);

    // A failed read keeps the default.
    BoxCloser boxes;
    console.setFailure("CesGetConfiguration", 4);
    auto other = open();
    EXPECT_FALSE(other->reportErrorsPolicy());
    EXPECT_EQ(boxes.texts.size(), 1);
}

TEST_F(ConsoleTest, TheContextMenuAddsDownloadAndErrorReporting)
{
    auto view = open();
    std::unique_ptr<QMenu> menu(view->createConsoleMenu(QPoint(1, 1)));
    const QList<QAction*> actions = menu->actions();
    ASSERT_GE(actions.size(), 3);
    EXPECT_EQ(actions.at(actions.size() - 2)->text(), "Download server logs");
    EXPECT_EQ(actions.last()->text(), "Error reporting");
    EXPECT_TRUE(actions.at(actions.size() - 3)->isSeparator());
    EXPECT_EQ(menu->parent(), nullptr);
    itemAnswer = 1;
    actions.last()->trigger();
    EXPECT_EQ(console.setRequests(), QList<bool> { true });
}
