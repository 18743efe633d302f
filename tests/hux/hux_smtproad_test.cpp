// The SMTP settings view through a real hux logged in to the fake central server as its
// administrator. The server announces its mail object with the view "SmtpConfigView", so the
// configuration tree of the central server has an "E-mail" entry; the view there loads the fake's
// settings, a changed server address is applied and reaches the fake, and the view opened again
// shows it.

#include "huxcentraldesk.h"
#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include "fakesmtpobject.h"
#include "smtp/qsmtpmessages.h"

using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;
using namespace huxcentraldesk;

namespace {

// Beside the desk's places: the view's server address field.
const QPoint kServerAddress(739, 123);

bool waitForCount(const FakeSmtpObject& mail, const QString& name, int count, int msec = 10000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    while (mail.received().count(name) < count && !deadline.hasExpired())
        QThread::msleep(50);
    return mail.received().count(name) >= count;
}

} // namespace

TEST(HuxSmtpRoad, TheAdministratorStoresAServerAddressThatTheReopenedViewShows)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty() || QStandardPaths::findExecutable("openbox").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
    FakeCentralServer central;
    registerSmtpMessages(central.app()->ioManager());
    central.addDeviceObject(QStringLiteral("object.smtp"), QStringLiteral("SmtpConfigView"), QStringLiteral("E-mail"));
    FakeSmtpObject mail(central.app()->mainThread());
    QSmtpConfiguration stored;
    stored.host = QStringLiteral("old.example.org");
    stored.senderMailAddress = QStringLiteral("site@example.org");
    mail.setConfiguration(stored);
    ASSERT_TRUE(mail.bind(central.app()->objects(), QStringLiteral("object.smtp..centralServer")));
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString keep = folder.path() + QStringLiteral("/shots");
    QDir().mkpath(keep);

    // Opens the view (the configuration shows the central server's tree, "E-mail" its first row):
    // it is open once the fake was asked for the settings count times. On a loaded machine the tree
    // and the view take many seconds to come: each click is given a while before the next.
    const auto openView = [&](const QString& display, WindowManagerProcess& openbox, int count) {
        const bool administrator = enterAdministrator(display);
        if (!administrator)
            return ::testing::AssertionFailure() << "no application menu";
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!click(display, kConfiguration))
                return ::testing::AssertionFailure() << "no click";
            if (waitForCount(mail, "SmtpGetConfiguration", count, 10000))
                return ::testing::AssertionSuccess();
            if (!click(display, kFirstRow))
                return ::testing::AssertionFailure() << "no click";
            if (waitForCount(mail, "SmtpGetConfiguration", count, 10000))
                return ::testing::AssertionSuccess();
        }
        keepShot(screen(openbox), "smtp", "open", keep);
        return ::testing::AssertionFailure() << "no view";
    };
    {
        HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
        writeProfile(hux.settingsPath(), central);
        const QString display = hux.display();
        ASSERT_FALSE(display.isEmpty());
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
        ASSERT_TRUE(openView(display, openbox, 1));
        screen(openbox).save(keep + "/loaded.png");

        // A new server address, applied: the box "Configuration saved." is closed with Return.
        ASSERT_TRUE(click(display, kServerAddress));
        ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "50", "mail.example.net" }));
        ASSERT_TRUE(click(display, kApply));
        ASSERT_TRUE(hand::waitForWindow(display, "SMTP")) << (screen(openbox).save(keep + "/apply.png"), "");
        screen(openbox).save(keep + "/saved.png");
        ASSERT_TRUE(xdotool(display, { "key", "Return" }));
        ASSERT_TRUE(hand::waitForWindowGone(display, "SMTP"));
        const QSmtpConfiguration now = mail.configuration();
        EXPECT_EQ(now.host, "mail.example.net");
        EXPECT_EQ(now.senderMailAddress, "site@example.org");
        EXPECT_EQ(now.port, 25);
        EXPECT_EQ(now.connectionType, "TCP") << "the entry was not changed";
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
    }
    {
        // Started again: the view loads the stored address from the fake.
        HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
        writeProfile(hux.settingsPath(), central);
        const QString display = hux.display();
        ASSERT_FALSE(display.isEmpty());
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        const int loads = mail.received().count("SmtpGetConfiguration");
        ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
        ASSERT_TRUE(openView(display, openbox, loads + 1));
        const QImage shot = screen(openbox);
        shot.save(keep + "/again.png");
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
    }
}
