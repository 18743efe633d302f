// The e-mail action of a server's task scheduler through a real hux logged in to the fake central
// server as its administrator. The server's scheduler is the engine's own (the editor's commands are
// answered as a server answers them) with the servers' e-mail action type, whose dialog is the
// workstation's "SmtpSchedulerConfig": a new task gets the action by a drag from the catalogue, the
// dialog opens with the default recipient, a subject and a text typed there reach the server's
// action, and the dialog opened again from the task's actions shows them as the server returns them.

#include "huxcentraldesk.h"
#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include "fakeserverscheduler.h"

using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;
using namespace huxcentraldesk;

namespace {

// On the central server's task editor: "Add new task", the catalogue's "Send e-mail", the actions'
// list and its first row.
const QPoint kAddTask(1718, 1026);
const QPoint kSendMail(1702, 136);
const QPoint kActions(989, 791);
const QPoint kFirstAction(989, 646);
// The e-mail dialog ("Configure action"): "Default recipient ", the address, subject and message
// fields, OK and Cancel; the address and subject fields' insides.
const QPoint kDefaultRecipient(745, 353);
const QPoint kAddress(984, 411);
const QPoint kSubject(984, 444);
const QPoint kMessage(984, 541);
const QPoint kOk(1039, 642);
const QPoint kCancel(1120, 642);
const QRect kAddressText(864, 403, 240, 16);
const QRect kSubjectText(864, 436, 240, 16);

} // namespace

TEST(HuxSchedulerMailRoad, TheAdministratorsMailReachesTheServersActionAndIsShownAgain)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty() || QStandardPaths::findExecutable("openbox").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
    FakeCentralServer central;
    FakeServerScheduler scheduler(central.app(), QStringLiteral("centralServer"));
    ASSERT_TRUE(scheduler.init());
    ASSERT_TRUE(central.start());
    ASSERT_TRUE(scheduler.load());
    central.addAccount("boss", central.administrator("boss-pw"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString keep = folder.path() + QStringLiteral("/shots");
    QDir().mkpath(keep);

    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    std::unique_ptr<WindowManagerProcess> desk;
    ASSERT_TRUE(startOnDesk(hux, central, &desk));
    const QString display = hux.display();
    WindowManagerProcess& openbox = *desk;

    // Configuration → the central server's "Task scheduler" (its only entry) → "Add new task": "Mail".
    // The tree and the editor may still be coming up under the first clicks: they are repeated
    // until the task dialog is there (none of them changes anything a second time).
    ASSERT_TRUE(enterAdministrator(display));
    bool asked = false;
    for (int attempt = 0; attempt < 5 && !asked; ++attempt) {
        ASSERT_TRUE(click(display, kConfiguration));
        ASSERT_TRUE(click(display, kFirstRow));
        ASSERT_TRUE(click(display, kAddTask));
        asked = hand::waitForWindow(display, "Task info", 10000);
    }
    ASSERT_TRUE(asked) << (keepShot(screen(openbox), "schedulermail", "editor", keep), "");
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", "Mail" }));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Task info"));

    // "Send e-mail" dragged onto the actions: the dialog asks the server for the new action's mail
    // (nothing stored yet) and opens with the default recipient.
    bool opened = false;
    for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
        ASSERT_TRUE(hand::drag(display, kSendMail, kActions));
        opened = hand::waitForWindow(display, "Configure action", 15000);
    }
    ASSERT_TRUE(opened) << (keepShot(screen(openbox), "schedulermail", "drag", keep), "");
    ASSERT_TRUE(waitFor([&] { return scheduler.received().contains("SmtpGetSchedulerMail"); }));
    QImage shot = screen(openbox);
    keepShot(shot, "schedulermail", "new", keep);
    EXPECT_FALSE(hasLightText(shot, kAddressText)) << "a new action has no recipient of its own";
    EXPECT_FALSE(hasLightText(shot, kSubjectText));

    // A recipient of its own, a subject and a text; OK stores them on the server.
    ASSERT_TRUE(click(display, kDefaultRecipient));
    ASSERT_TRUE(click(display, kAddress));
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", "guard@example.org" }));
    ASSERT_TRUE(click(display, kSubject));
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", "Door opened" }));
    ASSERT_TRUE(click(display, kMessage));
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", "At the gate" }));
    keepShot(screen(openbox), "schedulermail", "typed", keep);
    ASSERT_TRUE(click(display, kOk));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Configure action"));
    ASSERT_TRUE(waitFor([&] { return !scheduler.stored().isEmpty(); }));
    const FakeServerScheduler::Mail stored = scheduler.stored().first();
    EXPECT_TRUE(stored.taskId.startsWith("task_")) << stored.taskId.toStdString();
    EXPECT_FALSE(stored.actionId.isEmpty());
    EXPECT_EQ(stored.mail.smtpRecipientName, "");
    EXPECT_EQ(stored.mail.smtpRecipientMailAddress, "guard@example.org");
    EXPECT_EQ(stored.mail.smtpMessageSubject, "Door opened");
    EXPECT_EQ(stored.mail.smtpMessageText, "At the gate");
    EXPECT_EQ(stored.mail.smtpServerAddress, "");
    EXPECT_EQ(stored.mail.smtpServerPort, 0);

    // The action opened again from the task's actions (a double click): the server's mail is shown,
    // the address alone keeping its own recipient. Cancel stores nothing.
    const int loads = scheduler.received().count("SmtpGetSchedulerMail");
    bool reopened = false;
    for (int attempt = 0; attempt < 5 && !reopened; ++attempt) {
        ASSERT_TRUE(xdotool(display, { "mousemove", QString::number(kFirstAction.x()),
                                         QString::number(kFirstAction.y()), "sleep", "0.3", "click", "--repeat",
                                         "2", "1" }));
        reopened = hand::waitForWindow(display, "Configure action", 15000);
    }
    ASSERT_TRUE(reopened) << (keepShot(screen(openbox), "schedulermail", "actions", keep), "");
    ASSERT_TRUE(waitFor([&] { return scheduler.received().count("SmtpGetSchedulerMail") > loads; }));
    shot = waitForShot(openbox, [](const QImage& s) { return hasLightText(s, kSubjectText); });
    keepShot(shot, "schedulermail", "again", keep);
    EXPECT_TRUE(hasLightText(shot, kAddressText)) << "the address is shown";
    EXPECT_TRUE(hasLightText(shot, kSubjectText)) << "the subject is shown";
    ASSERT_TRUE(click(display, kCancel));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Configure action"));
    EXPECT_EQ(scheduler.stored().size(), 1);

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}
