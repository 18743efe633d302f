#include "assertcapture.h"
#include "fakeapp.h"
#include "fakehux.h"
#include "fakelog.h"
#include "fakequeue.h"
#include "services/qapplog.h"
#include "dialogs/qcmddialog.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "callbacks/qobjectproxyobserver.h"
#include "testmessages.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QMovie>
#include <QtGui/QPixmap>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <functional>
#include <memory>
#include <thread>

namespace {

// Watches the screen while a wait runs: reacts once to the wait dialog when it shows, and closes
// every message box, keeping its title and text.
class ScreenWatch : public QObject
{
public:
    std::function<void(QCmdDialog*)> onDialog;
    std::function<void()> onBox;
    QStringList boxes;
    QStringList dialogTexts;
    QImage dialogPicture;

    ScreenWatch()
    {
        connect(&m_timer, &QTimer::timeout, this, &ScreenWatch::look);
        m_timer.start(2);
    }

private:
    void look()
    {
        // A later dialog may reuse a gone one's address: only the dialogs shown now count as seen.
        QList<QObject*> shown;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QCmdDialog*>(widget) && widget->isVisible())
                shown << widget;
        }
        for (int i = m_seen.size() - 1; i >= 0; --i) {
            if (!shown.contains(m_seen[i]))
                m_seen.removeAt(i);
        }
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible()) {
                boxes << box->windowTitle() + "|" + box->text();
                if (onBox)
                    onBox();
                box->done(QMessageBox::Ok);
                return;
            }
        }
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QCmdDialog*>(widget);
            if (!dialog || !dialog->isVisible() || m_seen.contains(dialog))
                continue;
            m_seen << dialog;
            dialogTexts << dialog->commandLabel()->text();
            dialogPicture = dialog->grab().toImage();
            if (onDialog)
                onDialog(dialog);
        }
    }
    QTimer m_timer;
    QList<QObject*> m_seen;
};

class CmdDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCmdDialog::setDelays(40, 5);
        appLog.bind(&log);
    }
    void TearDown() override
    {
        if (worker.joinable())
            worker.join();
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
    }
    QStringList logTexts() const
    {
        QStringList texts;
        for (const auto& line : log.lines())
            texts << line.text;
        return texts;
    }
    // Completes the command from an engine thread.
    void completeLater(IfCmdBase* cmd, bool ok)
    {
        cmd->addRef();
        worker = std::thread([cmd, ok] {
            cmd->setResult(ok);
            cmd->release();
        });
    }

    FakeLog log;
    QAppLog appLog;
    std::thread worker;
};

TEST_F(CmdDialogTest, AQuickCommandShowsNothing)
{
    ScreenWatch watch;
    auto done = createTestMessage<QTestPing>();
    done->setResult(true);
    EXPECT_TRUE(executeCmd(done.get(), nullptr, &appLog));
    auto failed = createTestMessage<QTestPing>();
    failed->setError(IfCmdBase::PermissionDenied);
    EXPECT_FALSE(executeCmd(failed.get(), nullptr, &appLog, "Unable to get user list!"));
    EXPECT_TRUE(watch.dialogTexts.isEmpty());
    EXPECT_EQ(watch.boxes, QStringList { "TestPing|Unable to get user list!\r\nPermission denied!" });
    EXPECT_EQ(logTexts(), (QStringList { "Command 'TestPing', result code is The operation completed successfully. ",
                              "Command 'TestPing', result code is Permission denied! " }));

    auto nothing = createTestMessage<QTestPing>();
    std::thread fast([&] { nothing->setResult(true); });
    fast.join();
    EXPECT_TRUE(executeCmd(nothing.get(), nullptr, nullptr));
    EXPECT_FALSE(executeCmd(nullptr, nullptr, &appLog));
    EXPECT_EQ(log.lines().size(), 2);
}

// A command that answers within the silent wait costs no dialog: none exists while its failure
// box shows over the caller's window, and the box is the caller's.
TEST_F(CmdDialogTest, AQuickCommandBuildsNoDialog)
{
    ScreenWatch watch;
    QWidget window;
    int dialogs = -1;
    QWidget* boxParent = nullptr;
    watch.onBox = [&] {
        dialogs = window.findChildren<QCmdDialog*>().size();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(widget) && widget->isVisible())
                boxParent = widget->parentWidget();
    };
    auto failed = createTestMessage<QTestPing>();
    failed->setError(IfCmdBase::Timeout);
    EXPECT_FALSE(executeCmd(failed.get(), &window, &appLog, "Unable to save!"));
    EXPECT_EQ(watch.boxes, QStringList { "TestPing|Unable to save!\r\nCommand execution timeout!" });
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(boxParent, &window);
}

TEST_F(CmdDialogTest, ASlowCommandShowsTheDialogUntilItCompletes)
{
    ScreenWatch watch;
    auto cmd = createTestMessage<QTestPing>();
    watch.onDialog = [&](QCmdDialog*) { completeLater(cmd.get(), true); };
    EXPECT_TRUE(executeCmd(cmd.get(), nullptr, &appLog));
    EXPECT_EQ(watch.dialogTexts, QStringList { "Executing: TestPing" });
    EXPECT_TRUE(watch.boxes.isEmpty());
    ASSERT_FALSE(watch.dialogPicture.isNull());
    EXPECT_EQ(watch.dialogPicture.size(), QSize(300, 165));
    EXPECT_EQ(logTexts(), QStringList { "Command 'TestPing', result code is The operation completed successfully. " });
}

// Each style shows its own spinner; a single-frame or missing picture would leave the wait still.
TEST_F(CmdDialogTest, TheWaitShowsTheStylesSpinnerAndTheCancelIcon)
{
    QCmdDialog idle(nullptr, &appLog);
    EXPECT_FALSE(idle.findChild<QLabel*>("waitLabel")->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_FALSE(idle.cancelButton()->icon().isNull());
    EXPECT_FALSE(idle.cancelButton()->icon().pixmap(16, 16).isNull());

    for (const bool builtIn : { true, false }) {
        SCOPED_TRACE(builtIn ? "built-in style" : "system style");
        QCmdDialog::setBuiltInStyle(builtIn);
        ScreenWatch watch;
        auto cmd = createTestMessage<QTestPing>();
        QString fileName;
        bool valid = false;
        int frames = 0;
        bool running = false;
        watch.onDialog = [&](QCmdDialog* dialog) {
            QMovie* movie = dialog->findChild<QLabel*>("waitLabel")->movie();
            if (movie) {
                fileName = movie->fileName();
                valid = movie->isValid();
                frames = movie->frameCount();
                running = movie->state() == QMovie::Running;
            }
            completeLater(cmd.get(), true);
        };
        EXPECT_TRUE(executeCmd(cmd.get(), nullptr, &appLog));
        worker.join();
        EXPECT_EQ(fileName, builtIn ? ":/images/wait_dark.gif" : ":/images/wait_light.gif");
        EXPECT_TRUE(valid);
        EXPECT_GT(frames, 1);
        EXPECT_TRUE(running);
    }
    QCmdDialog::setBuiltInStyle(true);
}

TEST_F(CmdDialogTest, CancelAndEscapeEndTheWaitWithTheCancelledText)
{
    ScreenWatch watch;
    auto cancelled = createTestMessage<QTestPing>();
    watch.onDialog = [](QCmdDialog* dialog) { dialog->cancelButton()->click(); };
    EXPECT_FALSE(executeCmd(cancelled.get(), nullptr, &appLog, "Unable to save!"));
    EXPECT_EQ(cancelled->state(), IfCmdBase::Cancelled);

    auto escaped = createTestMessage<QTestPing>();
    watch.onDialog = [](QCmdDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); };
    EXPECT_FALSE(executeCmd(escaped.get(), nullptr, &appLog));
    EXPECT_EQ(escaped->state(), IfCmdBase::Cancelled);
    EXPECT_EQ(watch.boxes, (QStringList { "TestPing|Unable to save!\r\nCommand execution was cancelled!",
                               "TestPing|Command execution was cancelled!" }));
    EXPECT_EQ(watch.dialogTexts.size(), 2);
}

TEST_F(CmdDialogTest, TheWaitInterfaceAndAnEmptyTextShowNoBox)
{
    ScreenWatch watch;
    QCmdDialog dialog(nullptr, &appLog);
    auto failed = createTestMessage<QTestPing>();
    failed->setError(IfCmdBase::Timeout);
    IfCmdWait* wait = &dialog;
    EXPECT_FALSE(wait->wait(failed.get()));
    EXPECT_FALSE(executeCmd(failed.get(), nullptr, &appLog, QString()));
    EXPECT_TRUE(watch.boxes.isEmpty());
    EXPECT_EQ(cmdErrorText(failed.get(), "DEFAULT_MESSAGE"), "Command execution timeout!");
}

// A command refused with a reason shows and logs that reason, not its status's general text.
TEST_F(CmdDialogTest, AFailureWithItsReasonShowsAndLogsTheReason)
{
    ScreenWatch watch;
    auto refused = createTestMessage<QTestPing>();
    refused->setError(IfCmdBase::Failed, QStringLiteral("No server kols.009 in the list."));
    EXPECT_FALSE(executeCmd(refused.get(), nullptr, &appLog, "Unable to save!"));
    EXPECT_EQ(watch.boxes, QStringList { "TestPing|Unable to save!\r\nNo server kols.009 in the list." });
    EXPECT_EQ(
        logTexts(), QStringList { "Command 'TestPing', result code is No server kols.009 in the list. " });
    EXPECT_EQ(cmdErrorText(refused.get(), "DEFAULT_MESSAGE"), "No server kols.009 in the list.");
}

TEST_F(CmdDialogTest, ANestedWaitIsRefused)
{
    ScreenWatch watch;
    QCmdDialog dialog(nullptr, &appLog);
    auto outer = createTestMessage<QTestPing>();
    auto inner = createTestMessage<QTestPing>();
    QAssertCapture asserts;
    bool nested = true;
    watch.onDialog = [&](QCmdDialog* shown) {
        nested = shown->execCmd(inner.get(), QString());
        completeLater(outer.get(), true);
    };
    EXPECT_TRUE(dialog.execCmd(outer.get(), QString()));
    EXPECT_FALSE(nested);
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(m_cmd == NULL)"));
    EXPECT_EQ(inner->state(), IfCmdBase::Ready);
}

TEST_F(CmdDialogTest, AnUnknownObjectIsLoggedWithoutABox)
{
    ScreenWatch watch;
    FakeHux app;
    app.appLog = &appLog;
    auto cmd = createTestMessage<QTestPing>();
    EXPECT_FALSE(executeObjectCmd("Nowhere", cmd.get(), nullptr, &app, "Unable to get user list!"));
    EXPECT_EQ(logTexts(), (QStringList { "Unable to get user list!", "Can't create `Nowhere`" }));
    EXPECT_TRUE(watch.boxes.isEmpty());
}

// The provider of an engine object, answering pings on its own thread.
class EchoProvider
{
public:
    explicit EchoProvider(IfTaskQueue* queue)
        : observer(queue, QStringLiteral("hux"))
    {
        observer.registerHandler<IfTestPing>(this, &EchoProvider::onPing);
    }
    ~EchoProvider() { observer.disconnect(); }
    void onPing(int, IfTestPing* cmd)
    {
        cmd->res().echoed = 2 * qint64(cmd->req().value);
        cmd->setResult(true);
    }
    QObjectProxyObserver observer;
};

// A GUI root whose engine is the test's.
class CmdDialogEngineHux : public FakeHux
{
public:
    IfApp* core() override { return engine; }
    IfApp* engine = nullptr;
};

// The whole road: the command goes through the engine's real object registry and proxy to the
// provider's handler on another thread, and the wait ends with its answer; an object that nobody
// provides ends the wait with its status and the failure box.
TEST_F(CmdDialogTest, AnEngineObjectAnswersThroughTheRegistry)
{
    ScreenWatch watch;
    FakeApp engine;
    QCoreObjectManager registry;
    ASSERT_TRUE(registry.registerObject(
        "object", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&engine)).get()));
    engine.setObjects(&registry);
    QFakeThreadQueue queue;
    EchoProvider provider(&queue);
    ASSERT_TRUE(provider.observer.connectEx(&registry, "object.echo"));
    CmdDialogEngineHux app;
    app.appLog = &appLog;
    app.engine = &engine;

    auto ping = createTestMessage<QTestPing>();
    ping->req().value = 21;
    EXPECT_TRUE(executeObjectCmd("object.echo", ping.get(), nullptr, &app, "Unable to ping!"));
    EXPECT_EQ(ping->res().echoed, 42);

    auto lost = createTestMessage<QTestPing>();
    EXPECT_FALSE(executeObjectCmd("object.nobody", lost.get(), nullptr, &app, "Unable to ping!"));
    EXPECT_EQ(lost->state(), int(IfCmdBase::NoObject));
    ASSERT_EQ(watch.boxes.size(), 1);
    EXPECT_TRUE(watch.boxes[0].startsWith("TestPing|Unable to ping!\r\n")) << watch.boxes[0].toStdString();
}

} // namespace
