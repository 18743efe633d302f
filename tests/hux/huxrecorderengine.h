// A recording server that hosts an engine, on the colour desk: the fake central server serves the
// recorder's own device ("kols") and the desk's fake recorder hands the program's command socket to
// it, so that the engine's objects (with their configuration items) are the recorder's; and the
// recorder's configuration in administrator mode, where their pages are.
//
//     FakeCentralServer engine(QStringLiteral("kols"));
//     ... engine.addDeviceObject(...); bind the fake objects; engine.start();
//     ASSERT_TRUE(huxrecorderengine::bridgeRecorderToEngine(desk, engine));
//     ASSERT_TRUE(huxrecorderengine::openRecorderConfiguration(display, openbox, shots));
#pragma once

#include "huxcentraldesk.h"
#include "huxconfigtree.h"

#include "general/qcmdservermessages.h"
#include "qcmdserializer.h"

namespace huxrecorderengine {

using namespace huxcentraldesk;

// The desk's window has the recorder's menu bar: its application menu with the administrator entry
// sits further right, then the header's configuration tab; the device chooser above the tree and the
// first recorder in its list.
const QPoint kRecorderChooser(140, 75);
const QPoint kFirstRecorder(82, 88);
const QPoint kDeskApplicationMenu(1775, 26);
const QPoint kDeskAdministratorEntry(1760, 38);
const QPoint kDeskConfiguration(926, 17);

// Hands the command protocol of the program's (event) socket to the engine, the fake logging in
// there as the engine's account "recorder"; true once the engine has counted `logins` logins in all.
// The program connects to the fake recorder again each minute (the fake sends no channel states):
// each new command socket is handed over the same way.
inline ::testing::AssertionResult bridgeSocketToEngine(
    FakeKolsServer& fake, FakeCentralServer& engine, int socket, int logins)
{
    QIoManager* io = engine.io();
    const QIfPtr<IfNetLoginMsg> login = makeMessage<IfNetLoginMsg>(io);
    if (!login)
        return ::testing::AssertionFailure() << "no login message";
    login->data().login = QStringLiteral("recorder");
    login->data().password = QStringLiteral("rec-pw");
    QByteArray payload;
    if (!QCmdSerializer(io).writeMessage(QString(), login.get(), &payload))
        return ::testing::AssertionFailure() << "the login could not be written";
    if (!fake.bridge(socket, engine.port(), payload))
        return ::testing::AssertionFailure() << "the fake could not reach the engine";
    if (!waitForLogins(engine, logins))
        return ::testing::AssertionFailure() << "the fake did not log in to the engine";
    return ::testing::AssertionSuccess();
}

// The desk's fake recorder in the running program's server list; once the program's event socket is
// logged in, the fake hands that socket's command protocol to the engine (started), logging in there
// as the engine's account "recorder", administrator of the engine's device and of the child devices
// named (a group lists a sub-device of its own; the schema it is sent leaves out any other).
inline ::testing::AssertionResult bridgeRecorderToEngine(
    huxcolourdesk::ColourDesk& desk, FakeCentralServer& engine, const QStringList& childDevices = QStringList())
{
    FakeKolsServer& fake = desk.kols();
    FakeCentralServer::Account account = engine.administrator("rec-pw");
    for (const QString& child : childDevices) {
        QUserDeviceData entry = account.group.devices.value(0);
        entry.device = child;
        account.group.devices << entry;
    }
    engine.addAccount("recorder", account);
    const ::testing::AssertionResult listed = huxcolourdesk::listRecorder(desk);
    if (!listed)
        return listed;
    int events = 0;
    fake.waitFor([&] { return (events = waitForEventLogin(fake, 500)) != 0; }, 60000);
    if (events == 0)
        return ::testing::AssertionFailure() << "no event socket";
    return bridgeSocketToEngine(fake, engine, events, 1);
}

// The desk's configuration of the first recorder, in administrator mode: the desk's window has the
// recorder's menu bar (its application menu sits further right), and the pages stay locked until the
// red "administrator mode" link is followed.
inline ::testing::AssertionResult openRecorderConfiguration(
    const QString& display, const huxdesktop::WindowManagerProcess& openbox, const QString& shots)
{
    if (!enterAdministrator(display, kDeskApplicationMenu, kDeskAdministratorEntry))
        return screen(openbox).save(shots + "/menu.png"), ::testing::AssertionFailure() << "no application menu";
    if (!click(display, kDeskConfiguration))
        return ::testing::AssertionFailure() << "no configuration tab";
    hux_test::scaledPause(3000);
    huxconfigtree::followLockedLink(display, openbox);
    // The recorder's row is clicked once the chooser's list lies over it: a list opened late took
    // the click on a loaded program, and the workstation's tree stayed.
    if (!huxcolourdesk::hand::chooseFromMenu(display, kRecorderChooser, kFirstRecorder))
        return screen(openbox).save(shots + "/chooser.png"), ::testing::AssertionFailure() << "no recorder chosen in the device chooser";
    screen(openbox).save(shots + "/recorder.png");
    return ::testing::AssertionSuccess();
}

} // namespace huxrecorderengine
