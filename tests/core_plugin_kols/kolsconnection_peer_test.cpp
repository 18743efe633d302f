// The server connection against the fake Kols server over real sockets: both logins, the "kols"
// device and its channels, refused logins, relay addresses, the watchdog, the pass-through of
// commands and of the server's mirrored objects (the command protocol), PTZ records, access checks
// and user presence both ways.

#include "kolsconnectionpeerkit.h"

using namespace kols;
using namespace kolspeer;

TEST_F(Connection, LogsInOnBothSocketsAndMirrorsTheServerAsAKolsDevice)
{
    configure(0, reply(30, 0b101, 0b110));
    open();
    ASSERT_TRUE(connected()) << connection->statusText().toStdString();
    EXPECT_EQ(device->name(), QStringLiteral("North DVR"));
    EXPECT_EQ(connection->serverName(), QStringLiteral("North DVR"));
    EXPECT_EQ(device->icon(), QStringLiteral("kols"));
    EXPECT_TRUE(device->isOnline());
    // Present cameras 0 and 2; recordings of 1 and 2.
    EXPECT_TRUE(device->inMask(QStringLiteral("video"), 0, 1, -1));
    EXPECT_FALSE(device->inMask(QStringLiteral("video"), 1, 1, -1));
    EXPECT_TRUE(device->inMask(QStringLiteral("video"), 2, 1, -1));
    EXPECT_TRUE(device->inMask(QStringLiteral("video"), 1, 2, -1));
    EXPECT_TRUE(device->inMask(QStringLiteral("video"), 2, 2, -1));
    EXPECT_FALSE(device->inMask(QStringLiteral("video"), 0, 2, -1));
    EXPECT_EQ(connection->serverVideoName(3), QStringLiteral("video..live..0..kols..3"));
    // The remote archive set of archive 0 follows the archive mask.
    ASSERT_NE(connection->archive(), nullptr);
    EXPECT_EQ(connection->archive()->connectionCount(), 6);
    EXPECT_NE(connection->archive()->connection(2, 1), nullptr);
    EXPECT_EQ(connection->archive()->connection(0, 0), nullptr);
    EXPECT_EQ(connection->archive()->connection(0, 2)->commandObject(), QStringLiteral("object.kolsArchiveReader.kols.1.0.2.0"));

    // The logins: the challenge of the live form on the main port, of the archive form on the event
    // port after its greeting record.
    const QVector<QJsonObject> logins = fake.events(QStringLiteral("login"));
    ASSERT_EQ(logins.size(), 2);
    const int mainSock = socket(QStringLiteral("main"));
    const int eventSock = socket(QStringLiteral("event"));
    EXPECT_EQ(events(QStringLiteral("login"), QStringLiteral("sock"), mainSock).value(0).value("request").toInt(), 31);
    EXPECT_EQ(events(QStringLiteral("login"), QStringLiteral("sock"), eventSock).value(0).value("request").toInt(), 44);
    ASSERT_FALSE(fake.frames(EventHelloKind, eventSock).isEmpty());
    EXPECT_EQ(fake.frames(EventHelloKind, eventSock).first().data, int32Record(0, 1));

    // Channel selection: cameras 0, 1 (recordings only) and 2, never 3; then type 4.
    ASSERT_TRUE(fake.waitFor([&] { return !fake.frames(SendVideoKind, mainSock).isEmpty(); }));
    QList<QByteArray> selected;
    for (const auto& f : fake.frames(ChannelSelectKind, mainSock))
        selected << f.data;
    EXPECT_TRUE(selected.contains(channelSelectRecord(1, 0)));
    EXPECT_TRUE(selected.contains(channelSelectRecord(1, 1)));
    EXPECT_TRUE(selected.contains(channelSelectRecord(1, 2)));
    EXPECT_FALSE(selected.contains(channelSelectRecord(1, 3)));
    EXPECT_EQ(selected.last(), channelSelectRecord(4, 0));
    // Sub-protocol 30 asks for both camera streams of each selected camera on the event socket.
    ASSERT_TRUE(fake.waitFor([&] { return fake.frames(CameraStreamKind, eventSock).size() >= 6; }));
    // Camera settings without stored values: the defaults, sent as quality and codec records.
    EXPECT_EQ(connection->cameraInfo(0).keyQuality, 86);
    EXPECT_EQ(connection->cameraInfo(0).codec, 1);
    EXPECT_EQ(connection->cameraInfo(3).keyQuality, 0) << "a channel the server does not have";
    EXPECT_TRUE(fake.waitFor([&] { return !fake.frames(QualityKind, mainSock).isEmpty(); }));

    // The text went to every camera channel; the log line has the connection's source.
    EXPECT_TRUE(camera(0)->texts(0).contains(QStringLiteral("Connected")) || !camera(0)->observer());
    EXPECT_TRUE(logged(QStringLiteral("Connected")));
    EXPECT_TRUE(camera(0)->observer()) << "present cameras are served";
    EXPECT_FALSE(camera(3)->observer());

    // The server's records keep the channels current.
    QByteArray status(40, '\0');
    status[0] = 2;
    status[1] = char(0x04 | 0x80 | 0x20 | 0x40);
    status.replace(5, 6, "Gate 2");
    fake.send(mainSock, CameraStatusKind, status);
    ASSERT_TRUE(fake.waitFor([&] { return camera(2)->mode() == 2; }));
    EXPECT_EQ(camera(2)->secondMode(), 2);
    EXPECT_EQ(objects.channels.value(device->channelObject(QStringLiteral("video"), 2, 0))->secondMode(), 2)
        << "the archive state also on the playback channel";
    EXPECT_EQ(camera(2)->capabilities() & 1u, 1u);
    EXPECT_EQ(device->itemName(QStringLiteral("video"), 2), QStringLiteral("Gate 2"));
    fake.command({ { "cmd", "states" }, { "sock", eventSock }, { "motion", 4 }, { "signal", 5 } });
    ASSERT_TRUE(fake.waitFor([&] { return camera(2)->status() == 1; }));
    EXPECT_TRUE(camera(2)->flag());
    EXPECT_TRUE(camera(0)->flag());
    EXPECT_EQ(camera(0)->status(), 0);
    EXPECT_EQ(plugins.created, QStringList { deviceName }) << "sub-protocol below 48 gets device settings";
    // Loaded, so that the server's settings object exists.
    EXPECT_EQ(plugins.stages.mid(0, 3), QStringList({ "init", "load", "start" }));
    connection.reset();
    EXPECT_EQ(plugins.alive, 0);
    EXPECT_FALSE(device->isOnline());
}

// The fake reports channel states as a recorder does: each camera it serves (0 and 2 here) has its
// video signal, one it does not serve has none, and motion is where the test asks for it. The
// program's channels show them so.
TEST_F(Connection, TheRecordersChannelStatesGiveItsCamerasTheirSignalAndAskedMotion)
{
    configure(0, reply(30, 0b101));
    open();
    ASSERT_TRUE(connected());
    const int eventSock = socket(QStringLiteral("event"));
    fake.command({ { "cmd", "states" }, { "sock", eventSock } });
    ASSERT_TRUE(fake.waitFor([&] { return camera(0)->flag() && camera(2)->flag(); }));
    EXPECT_FALSE(camera(1)->flag()) << "a camera the server does not serve";
    EXPECT_EQ(camera(0)->status(), 0);
    EXPECT_EQ(camera(2)->status(), 0);
    fake.command({ { "cmd", "states" }, { "sock", eventSock }, { "motion", 4 } });
    ASSERT_TRUE(fake.waitFor([&] { return camera(2)->status() == 1; }));
    EXPECT_EQ(camera(0)->status(), 0);
    EXPECT_TRUE(camera(0)->flag() && camera(2)->flag()) << "motion keeps the signal";
    // A camera that loses its signal, as the test says.
    fake.command({ { "cmd", "states" }, { "sock", eventSock }, { "signal", 1 } });
    ASSERT_TRUE(fake.waitFor([&] { return !camera(2)->flag(); }));
    EXPECT_TRUE(camera(0)->flag());
    EXPECT_EQ(camera(2)->status(), 0);
}

TEST_F(Connection, RefusedLoginsShowTheirReasonOnEveryCamera)
{
    struct Case
    {
        int result;
        const char* text;
    };
    for (const Case& c : { Case { 2, "Maximum connection count" }, Case { 7, "Access denied" } }) {
        SCOPED_TRACE(c.result);
        configure(c.result, reply(30, 1));
        open();
        ASSERT_TRUE(fake.waitFor([&] { return connection->lastError() == QLatin1String(c.text); }))
            << connection->statusText().toStdString();
        EXPECT_EQ(connection->stateText(), QLatin1String(c.text));
        EXPECT_TRUE(camera(5)->texts(0).contains(QLatin1String(c.text)));
        EXPECT_TRUE(logged(QLatin1String(c.text)));
        connection.reset();
    }
}

TEST_F(Connection, ARelayAddressGoesToTheRelayHostOnBothSockets)
{
    configure(0, QJsonObject { { "subProtocol", 30 } });
    server.address = QStringLiteral("@127.0.0.1@10.1.2.3@7");
    open();
    EXPECT_EQ(device->name(), QStringLiteral("10.1.2.3")) << "the server's address until it names itself";
    ASSERT_TRUE(fake.waitFor([&] { return fake.events(QStringLiteral("login")).size() == 2; }));
    EXPECT_EQ(fake.sockets(QStringLiteral("main")).size(), 2);
    EXPECT_TRUE(fake.sockets(QStringLiteral("event")).isEmpty());
    for (const QJsonObject& login : fake.events(QStringLiteral("login"))) {
        EXPECT_EQ(login.value("mode").toString(), QStringLiteral("relay"));
        EXPECT_EQ(login.value("target").toString(), QStringLiteral("10.1.2.3"));
    }
    ASSERT_TRUE(connected());
    EXPECT_EQ(device->name(), QStringLiteral("10.1.2.3"));
}

// Two recorders behind one address: a recorder that gives no name of its own is shown by its name
// in the server list, before and after its login; without one (or without a list) by its address.
TEST_F(Connection, ARecorderWithoutANameOfItsOwnIsShownByItsNameInTheServerList)
{
    FakeDvrController controller;
    plugins.controller = &controller;
    QJsonObject nameless = reply(30, 1);
    nameless.remove(QStringLiteral("serverName"));
    struct Case
    {
        const char* listed;
        const char* shown;
    };
    for (const Case& c : { Case { "North gate", "North gate" }, Case { "  ", "127.0.0.1" } }) {
        SCOPED_TRACE(c.listed);
        QDvrInfo info;
        info.dvrId = device->id();
        info.name = QLatin1String(c.listed);
        info.address = QStringLiteral("127.0.0.1");
        controller.addServer(info);
        configure(0, nameless);
        open();
        EXPECT_EQ(device->name(), QLatin1String(c.shown)) << "before the login";
        ASSERT_TRUE(connected()) << connection->statusText().toStdString();
        EXPECT_EQ(device->name(), QLatin1String(c.shown)) << "a login without a name";
        EXPECT_EQ(devices.deviceText(device->id()), QLatin1String(c.shown));
        connection.reset();
    }
    // A recorder's own name goes before the list's.
    configure(0, reply(30, 1));
    open();
    ASSERT_TRUE(connected());
    EXPECT_EQ(device->name(), QStringLiteral("North DVR"));
}

// Behind the relay the server challenges both logins: the main socket's live login (kind 32, answered
// with 31) and the event socket's archive login (45, answered with 44). A relay record the relay
// refuses gets no challenge.
TEST_F(Connection, ARelayedLoginAnswersTheServersChallengeOnBothSockets)
{
    configure(0, QJsonObject { { "subProtocol", 30 } });
    server.address = QStringLiteral("@127.0.0.1@10.1.2.3@7");
    open();
    ASSERT_TRUE(connected());
    const QVector<QJsonObject> logins = fake.events(QStringLiteral("login"));
    ASSERT_EQ(logins.size(), 2);
    for (const QJsonObject& login : logins) {
        EXPECT_EQ(login.value("mode").toString(), QStringLiteral("relay"));
        EXPECT_TRUE(login.value("ok").toBool());
        EXPECT_EQ(login.value("user").toString(), QStringLiteral("operator")) << "the answer's user";
    }
    EXPECT_EQ(fake.frames(31).size(), 1) << "the live login's answer";
    EXPECT_EQ(fake.frames(44).size(), 1) << "the archive login's answer";
    connection.reset();

    server.password = QStringLiteral("wrong");
    const int answers = fake.frames(31).size() + fake.frames(44).size();
    open();
    ASSERT_TRUE(fake.waitFor([&] { return connection->lastError() == QLatin1String("Access denied"); }))
        << connection->statusText().toStdString();
    EXPECT_EQ(fake.frames(31).size() + fake.frames(44).size(), answers) << "no challenge to answer";
}

TEST_F(Connection, TheStateTextJoinsBothSocketsWhileTheyDiffer)
{
    timing.reconnectMs = 60000;
    configure(0, reply(30, 1));
    open();
    ASSERT_TRUE(connected());
    // The server drops the event socket; its error text joins the main socket's state.
    fake.drop(socket(QStringLiteral("event")));
    ASSERT_TRUE(loop.waitFor([&] { return connection->eventStateText() != QLatin1String("Connected"); }));
    EXPECT_EQ(connection->stateText(), QStringLiteral("Connected"));
    EXPECT_FALSE(connection->eventStateText().isEmpty());
    EXPECT_EQ(connection->statusText(), QStringLiteral("Connected / ") + connection->eventStateText());
}

// A lost main socket shows its error on the cameras, except an end of file through a relay (the
// relay closes its side so whenever the server goes). The message socket calls it "Connection
// closed !".
TEST_F(Connection, AMainSocketErrorIsPublishedUnlessARelayEndedTheFile)
{
    timing.reconnectMs = 60000;
    for (const bool relayed : { false, true }) {
        SCOPED_TRACE(relayed);
        configure(0, reply(30, 1));
        server.address = relayed ? QStringLiteral("@127.0.0.1@10.1.2.3@7") : QStringLiteral("127.0.0.1");
        open();
        ASSERT_TRUE(connected());
        const QVector<int> mains = fake.sockets(QStringLiteral("main"));
        // The main socket is the first of the two a relayed connection opens on the main port.
        fake.drop(relayed ? mains[mains.size() - 2] : mains.last());
        ASSERT_TRUE(loop.waitFor([&] { return connection->stateText() != QLatin1String("Connected"); }));
        const QString error = connection->stateText();
        EXPECT_EQ(error, QStringLiteral("Connection closed !"));
        EXPECT_EQ(camera(0)->texts(0).contains(error), !relayed);
        connection.reset();
        for (int n = 0; n < QKolsConnection::Channels; ++n)
            objects.channels.insert(video(n), FakeVideoChannel::create());
    }
}

// A header over the size cap on either socket is the server's protocol error: one warning, no
// assertion line, and the socket comes back after the reconnect interval (the fixture's 50 ms), as
// after any other error.
TEST_F(Connection, AnOversizedFrameHeaderIsAnErrorAndTheSocketReconnects)
{
    for (const QString& port : { QStringLiteral("main"), QStringLiteral("event") }) {
        SCOPED_TRACE(port.toStdString());
        configure(0, reply(30, 1));
        open();
        ASSERT_TRUE(connected());
        const int before = fake.sockets(port).size();
        QAssertCapture asserts;
        fake.sendHeader(socket(port), 4, 4294967280u, QByteArray(12, 'x'));
        ASSERT_TRUE(fake.waitFor([&] { return fake.closedSockets().contains(socket(port)); }));
        ASSERT_TRUE(fake.waitFor([&] { return fake.sockets(port).size() == before + 1; }))
            << connection->statusText().toStdString();
        EXPECT_TRUE(connected()) << connection->statusText().toStdString();
        EXPECT_EQ(asserts.count(), 0);
        if (port == QLatin1String("main")) {
            EXPECT_TRUE(logged(QStringLiteral("Wrong header")));
        }
        connection.reset();
        for (int n = 0; n < QKolsConnection::Channels; ++n)
            objects.channels.insert(video(n), FakeVideoChannel::create());
    }
}

// A recorder that is gone refuses every reconnect: its error is one line, not one per retry, and
// "Connecting..." is said once. A connection ends the run with a line of its count; the next
// refusal is a line again.
TEST_F(Connection, ARepeatedReconnectErrorIsLoggedOnceWithItsCount)
{
    timing.reconnectMs = 1;
    fake.stop();
    const QString refused = QStringLiteral("No connection to 127.0.0.1 port %1: Connection refused").arg(server.port);
    const auto count = [&](const std::function<bool(const QString&)>& match) {
        int n = 0;
        for (const FakeLog::Line& line : log.lines())
            n += line.source == QLatin1String("DvrConnect") && match(line.text) ? 1 : 0;
        return n;
    };
    const auto exactly = [&](const QString& text) { return count([&](const QString& t) { return t == text; }); };
    const auto runCount = [&] {
        return count([&](const QString& t) { return t.startsWith(refused + QStringLiteral(" (")) && t.endsWith(QStringLiteral(" times in a row)")); });
    };
    open();
    ASSERT_TRUE(loop.waitFor([&] { return connection->repeatedMainErrors() >= 12; }))
        << connection->stateText().toStdString();
    EXPECT_EQ(exactly(refused), 1);
    EXPECT_EQ(exactly(QStringLiteral("Connecting...")), 1);
    EXPECT_EQ(runCount(), 0);

    // The socket's connection as the recorder comes back; the retry after it is refused again.
    const int run = connection->repeatedMainErrors();
    connection->stateChanged(QKolsConnection::MainSocket, IfMsgSocket::Connected);
    EXPECT_EQ(runCount(), 1);
    EXPECT_EQ(exactly(refused + QStringLiteral(" (%1 times in a row)").arg(run)), 1);
    ASSERT_TRUE(loop.waitFor([&] { return exactly(refused) == 2; }));
}

TEST_F(Connection, TheWatchdogReconnectsASilentServerAndKeepsOneThatReports)
{
    timing.aliveWatchdogMs = 400;
    configure(0, reply(30, 1));
    open();
    ASSERT_TRUE(connected());
    const int eventSock = socket(QStringLiteral("event"));
    // States every 50 ms: nothing is reconnected for several watchdog periods.
    fake.command({ { "cmd", "states" }, { "sock", eventSock }, { "interval_ms", 50 } });
    loop.spin(1300);
    fake.poll();
    EXPECT_EQ(fake.sockets(QStringLiteral("event")).size(), 1);
    EXPECT_EQ(fake.sockets(QStringLiteral("main")).size(), 1);
    // Silence: both sockets are replaced.
    // (A new timer replaces the old one: one record now, the next in 100 s.)
    fake.command({ { "cmd", "states" }, { "sock", eventSock }, { "interval_ms", 100000 } });
    ASSERT_TRUE(fake.waitFor([&] {
        return fake.sockets(QStringLiteral("event")).size() >= 2 && fake.sockets(QStringLiteral("main")).size() >= 2;
    }));
    EXPECT_TRUE(fake.waitFor([&] { return fake.closedSockets().contains(eventSock); }));
    ASSERT_TRUE(connected());
}

TEST_F(Connection, CameraCommandsWithoutHandlersPassToTheServersVideoObject)
{
    configure(0, reply(30, 1));
    const QGuid iid = IfKolsGetVideoChannelSettings::IID;
    fake.reply(iid, 1);
    open();
    ASSERT_TRUE(connected());
    QIfPtr<IfKolsGetVideoChannelSettings> cmd = make<IfKolsGetVideoChannelSettings>();
    ASSERT_TRUE(run(0, cmd.get()));
    EXPECT_EQ(cmd->state(), IfCmdBase::Success);
    ASSERT_TRUE(fake.waitFor([&] { return !fake.events(QStringLiteral("request")).isEmpty(); }));
    const QVector<QJsonObject> requests = fake.events(QStringLiteral("request"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].value("object").toString(), QStringLiteral("video..live..0..kols..0"));
    EXPECT_EQ(requests[0].value("sock").toInt(), socket(QStringLiteral("event")));

    // A notification travels the same way.
    QIfPtr<IfTestNotify> note = createTestMessage<QTestNotify>(&app);
    camera(0)->proxy()->send(note.get());
    ASSERT_TRUE(fake.waitFor([&] { return !fake.events(QStringLiteral("notify")).isEmpty(); }));
    EXPECT_EQ(fake.events(QStringLiteral("notify"))[0].value("object").toString(), QStringLiteral("video..live..0..kols..0"));

    // With the event socket down the command is cancelled at once.
    fake.drop(socket(QStringLiteral("event")));
    ASSERT_TRUE(loop.waitFor([&] { return connection->eventStateText() != QLatin1String("Connected"); }));
    QIfPtr<IfKolsGetVideoChannelSettings> late = make<IfKolsGetVideoChannelSettings>();
    ASSERT_TRUE(run(0, late.get()));
    EXPECT_EQ(late->state(), IfCmdBase::Cancelled);
}

// What the recorder answers a camera command it cannot serve reaches the command as it stands: 7 for a
// command type it cannot make, 10 for an object it does not have.
TEST_F(Connection, ACameraCommandTheServerCannotServeEndsWithTheServersStatus)
{
    configure(0, reply(30, 3));
    fake.reply(IfKolsGetVideoChannelSettings::IID, 1);
    open();
    ASSERT_TRUE(connected());
    struct Case
    {
        const char* what;
        QStringList objects; // empty: the fake's objects are left as they are
        bool knownType;
        int status;
    };
    const Case cases[] = {
        { "a type the server cannot make", {}, false, IfCmdBase::Unrecognized },
        { "a known type, every object present", {}, true, IfCmdBase::Success },
        { "a known type to an object the server lacks", { QStringLiteral("video..live..0..kols..1") }, true,
            IfCmdBase::NoObject },
        { "a known type to an object it has", { QStringLiteral("video..live..0..kols..0") }, true,
            IfCmdBase::Success },
        { "an unknown type to an object it has", {}, false, IfCmdBase::Unrecognized },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.objects.isEmpty())
            fake.objects(c.objects);
        const QIfPtr<IfKolsGetVideoChannelSettings> known = make<IfKolsGetVideoChannelSettings>();
        const QIfPtr<IfKolsGetVideoChannelInfo> unknown = make<IfKolsGetVideoChannelInfo>();
        ASSERT_TRUE(known && unknown);
        IfCmdBase* cmd = c.knownType ? static_cast<IfCmdBase*>(known.get()) : unknown.get();
        ASSERT_TRUE(run(0, cmd));
        EXPECT_EQ(cmd->state(), c.status);
    }
}

TEST_F(Connection, TheServersStatusFlagsSetTheCameraStateArchiveStateAndCapability)
{
    configure(0, reply(30, 7));
    open();
    ASSERT_TRUE(connected());
    struct Case
    {
        int camera;
        QJsonObject status; // the dome's status fields as the fake takes them
        int mode;
        int archive;
        quint32 capability;
    };
    const Case cases[] = {
        { 0, {}, 1, 0, 0 },
        { 1, { { "state", 2 }, { "archive", 2 }, { "capability", true } }, 2, 2, 1 },
        { 2, { { "state", 0 }, { "archive", 1 } }, 0, 1, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camera);
        QJsonObject command = c.status;
        command.insert("cmd", "ptz");
        command.insert("camera", c.camera);
        command.insert("name", QStringLiteral("Dome %1").arg(c.camera));
        fake.command(command);
        ASSERT_TRUE(fake.waitFor([&] {
            return device->itemName(QStringLiteral("video"), c.camera) == QStringLiteral("Dome %1").arg(c.camera);
        }));
        EXPECT_EQ(camera(c.camera)->mode(), c.mode);
        EXPECT_EQ(camera(c.camera)->secondMode(), c.archive);
        EXPECT_EQ(camera(c.camera)->capabilities() & 1u, c.capability);
    }
}

TEST_F(Connection, TheServersSchemaIsMirroredAndItsObjectsCarryCommands)
{
    configure(0, reply(30, 1));
    fake.reply(IfTestPing::IID, 1, QByteArray::fromHex("1000000000000000"));
    open();
    ASSERT_TRUE(connected());
    QIfPtr<IfNetSchemaMsg> schema = make<IfNetSchemaMsg>();
    schema->data().schema = QStringLiteral("<device><config><item object=\"object.vca\"/></config></device>");
    QByteArray payload;
    ASSERT_TRUE(QCmdSerializer(&io).writeMessage(QString(), schema.get(), &payload));
    fake.send(socket(QStringLiteral("event")), quint32(1501), payload);
    QIfPtr<FakeObjectProxy> mirror;
    ASSERT_TRUE(fake.waitFor([&] {
        mirror = objects.fallback.proxy(QStringLiteral("object.vca..kols.1"));
        return mirror && mirror->observer();
    }));
    QIfPtr<IfTestPing> ping = make<IfTestPing>();
    ping->req().value = 8;
    mirror->consumer()->send(ping.get());
    ASSERT_TRUE(fake.waitFor([&] { return ping->isFinished(); }));
    EXPECT_EQ(ping->state(), IfCmdBase::Success);
    EXPECT_EQ(ping->res().echoed, 16);
    ASSERT_TRUE(fake.waitFor([&] { return !fake.events(QStringLiteral("request")).isEmpty(); }));
    EXPECT_EQ(fake.events(QStringLiteral("request"))[0].value("object").toString(), QStringLiteral("object.vca..kols"));
}

// The same road with a real engine behind the recorder: after the recorder's own logins the fake
// hands the event socket's command protocol to our command server, so the mirror is built from that
// engine's schema and a command on a mirrored object is answered by that engine's object.
TEST_F(Connection, TheMirrorOfARecordersEngineCarriesCommandsToIt)
{
    RecorderEngine recorder(&loop);
    ASSERT_NE(recorder.server.boundPort(), 0);
    configure(0, reply(30, 1));
    open();
    ASSERT_TRUE(connected());

    // The recorder logs in to its engine with the engine's own login message.
    QIfPtr<IfNetLoginMsg> login = make<IfNetLoginMsg>();
    login->data().login = QStringLiteral("operator");
    login->data().password = QStringLiteral("secret");
    QByteArray payload;
    ASSERT_TRUE(QCmdSerializer(&io).writeMessage(QString(), login.get(), &payload));
    const int event = socket(QStringLiteral("event"));
    fake.command({ { "cmd", "bridge" }, { "sock", event }, { "port", int(recorder.server.boundPort()) },
        { "hex", QString::fromLatin1(payload.toHex()) } });
    ASSERT_TRUE(fake.waitFor([&] { return !fake.events(QStringLiteral("bridged")).isEmpty(); }))
        << "the fake could not reach the engine";
    ASSERT_TRUE(fake.waitFor(
        [&] { return recorder.server.clientCount() == 1 && recorder.server.authorizeCalls == 1; }));
    EXPECT_EQ(recorder.server.lastCredentials.login, QStringLiteral("operator"));

    QIfPtr<FakeObjectProxy> mirror;
    ASSERT_TRUE(fake.waitFor([&] {
        mirror = objects.fallback.proxy(QStringLiteral("object.vca..kols.1"));
        return mirror && mirror->observer();
    })) << "no mirror from the engine's schema";

    struct Case
    {
        qint32 value;
        qint32 echoed;
    };
    for (const Case c : { Case { 8, 16 }, Case { -21, -42 } }) {
        QIfPtr<IfTestPing> ping = make<IfTestPing>();
        ping->req().value = c.value;
        mirror->consumer()->send(ping.get());
        ASSERT_TRUE(fake.waitFor([&] { return ping->isFinished(); })) << c.value;
        EXPECT_EQ(ping->state(), IfCmdBase::Success) << c.value;
        EXPECT_EQ(ping->res().echoed, c.echoed);
    }
    // Answered by the engine, not by the fake's canned replies: the fake saw no request of its own,
    // and both requests and replies crossed the bridge.
    EXPECT_TRUE(fake.events(QStringLiteral("request")).isEmpty());
    EXPECT_EQ(events(QStringLiteral("engine_frame"), QStringLiteral("kind"), 1503).size(), 2);
    EXPECT_EQ(events(QStringLiteral("frame"), QStringLiteral("kind"), 1502).size(), 2);

    // What the engine's object publishes is published on the mirror, carrying the link's user.
    devicetest::Subscriber subscriber(mirror->messageNotifier());
    recorder.engine.objects.proxy(QStringLiteral("object.vca..kols"))
        ->consumer()
        ->post(cmdtest::notification(3).get());
    ASSERT_TRUE(fake.waitFor([&] { return subscriber.count() > 0; }));
    EXPECT_EQ(subscriber.seen()[0].value, 3);
    EXPECT_NE(subscriber.seen()[0].user, nullptr) << "nothing from the server passes as local";
}

TEST_F(Connection, ChannelTypesAreDeclaredOncePerProtocolVersion)
{
    configure(0, reply(41, 1));
    open();
    ASSERT_TRUE(connected());
    // Both logins answered with the same version and sub-protocol: one declaration.
    EXPECT_EQ(connection->channelTypeDeclarations(), 1);
    EXPECT_EQ(connection->deviceClient()->channelTypes(), (QStringList { "video.", "audio." }));
    connection.reset();
    configure(0, reply(40, 1));
    open();
    ASSERT_TRUE(connected());
    EXPECT_EQ(connection->deviceClient()->channelTypes(), (QStringList { "video.", "audio.", "input.", "output." }));
}

TEST_F(Connection, PtzCommandsBecomeDomeRecordsForUsersWithTheChannelRight)
{
    configure(0, reply(30, 1));
    open();
    ASSERT_TRUE(connected());
    IfSettings* sub = nullptr;
    ASSERT_TRUE(settings->subgroup(QStringLiteral("camera0"), &sub));
    sub->release();

    const QIfPtr<FakeUser> allowed(new FakeUser(QStringLiteral("anna")));
    allowed->grant(deviceName, QStringLiteral("video"), 0);
    const QIfPtr<FakeUser> other(new FakeUser(QStringLiteral("bob")));
    other->grant(deviceName, QStringLiteral("video"), 1);

    QIfPtr<IfPtzMoveCmd> move = make<IfPtzMoveCmd>();
    move->req().panSpeed = 500;
    move->req().tiltSpeed = -2000;
    stamp(move.get(), allowed.get());
    ASSERT_TRUE(run(0, move.get()));
    EXPECT_EQ(move->state(), IfCmdBase::Success);
    ASSERT_TRUE(fake.waitFor([&] { return !fake.events(QStringLiteral("dome")).isEmpty(); }));
    QJsonObject dome = fake.events(QStringLiteral("dome")).last();
    EXPECT_EQ(dome.value("sock").toInt(), socket(QStringLiteral("event")));
    EXPECT_EQ(dome.value("code").toInt(), 1);
    EXPECT_DOUBLE_EQ(dome.value("params").toArray()[0].toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(dome.value("params").toArray()[1].toDouble(), -1.0);

    // Without the channel's right: refused, nothing sent.
    QIfPtr<IfPtzPresetRecallCmd> recall = make<IfPtzPresetRecallCmd>();
    recall->req().position = 3;
    stamp(recall.get(), other.get());
    ASSERT_TRUE(run(0, recall.get()));
    EXPECT_EQ(recall->state(), IfCmdBase::PermissionDenied);
    // In-process: allowed.
    QIfPtr<IfPtzPresetRecallCmd> local = make<IfPtzPresetRecallCmd>();
    local->req().position = 3;
    ASSERT_TRUE(run(0, local.get()));
    EXPECT_EQ(local->state(), IfCmdBase::Success);
    ASSERT_TRUE(fake.waitFor([&] { return fake.events(QStringLiteral("dome")).size() == 2; }));
    dome = fake.events(QStringLiteral("dome")).last();
    EXPECT_EQ(dome.value("code").toInt(), 11);
    EXPECT_DOUBLE_EQ(dome.value("params").toArray()[0].toDouble(), 3.0);

    // Camera settings: administrators only; stored and sent.
    QIfPtr<IfKolsSetCameraInfo> set = make<IfKolsSetCameraInfo>();
    set->req().info.keyQuality = 40;
    set->req().info.codec = 2;
    stamp(set.get(), allowed.get());
    ASSERT_TRUE(run(0, set.get()));
    EXPECT_EQ(set->state(), IfCmdBase::PermissionDenied);
    EXPECT_EQ(connection->cameraInfo(0).keyQuality, 86);
    const QIfPtr<FakeUser> admin(new FakeUser(QStringLiteral("root")));
    admin->setAdmin(deviceName);
    QIfPtr<IfKolsSetCameraInfo> set2 = make<IfKolsSetCameraInfo>();
    set2->req().info.keyQuality = 40;
    set2->req().info.codec = 2;
    stamp(set2.get(), admin.get());
    ASSERT_TRUE(run(0, set2.get()));
    EXPECT_EQ(set2->state(), IfCmdBase::Success);
    EXPECT_EQ(connection->cameraInfo(0).keyQuality, 40);
    ASSERT_TRUE(fake.waitFor([&] {
        for (const auto& f : fake.frames(CodecKind, socket(QStringLiteral("main"))))
            if (f.data == codecRecord(0, 2))
                return true;
        return false;
    }));
    QIfPtr<IfKolsGetCameraInfo> get = make<IfKolsGetCameraInfo>();
    ASSERT_TRUE(run(0, get.get()));
    EXPECT_EQ(get->res().info.keyQuality, 40);

    // A panorama side outside 1 to 8192, or more than 16 Mpixel in all, is a bad request; within
    // them, without a panorama: false.
    const struct
    {
        QSize size;
        int state;
    } panoramas[] = {
        { QSize(0, 100), IfCmdBase::InvalidArgument },
        { QSize(100, 8193), IfCmdBase::InvalidArgument },
        { QSize(8192, 8192), IfCmdBase::InvalidArgument },
        { QSize(4097, 4096), IfCmdBase::InvalidArgument },
        { QSize(8192, 2049), IfCmdBase::InvalidArgument },
        { QSize(4096, 4096), IfCmdBase::Failed },
        { QSize(8192, 2048), IfCmdBase::Failed },
        { QSize(400, 100), IfCmdBase::Failed },
    };
    for (const auto& p : panoramas) {
        QIfPtr<IfKolsGetPtzPanoramaCmd> pano = make<IfKolsGetPtzPanoramaCmd>();
        pano->req().cx = p.size.width();
        pano->req().cy = p.size.height();
        ASSERT_TRUE(run(0, pano.get()));
        EXPECT_EQ(pano->state(), p.state) << p.size.width() << "x" << p.size.height();
    }
}

TEST_F(Connection, UserPresenceTravelsBothWays)
{
    configure(0, reply(30, 1));
    QList<QIfPtr<IfUserPresenceMsg>> posted;
    open();
    ASSERT_TRUE(connected());
    const int mainSock = socket(QStringLiteral("main"));
    // The server asks: posted on the workstation's presence object with the server's device and a
    // user without rights. A record whose first value is 2, or of another size, is ignored.
    QByteArray ask(20, '\0');
    qToLittleEndian<qint32>(2, ask.data());
    qToLittleEndian<quint32>(30, ask.data() + 4);
    fake.send(mainSock, UserPresenceKind, ask);
    qToLittleEndian<qint32>(1, ask.data());
    fake.send(mainSock, UserPresenceKind, ask + QByteArray(1, '\0'));
    fake.send(mainSock, UserPresenceKind, ask);
    ASSERT_TRUE(fake.waitFor([&] { return presence->postCount() >= 1; }));
    loop.spin(50);
    EXPECT_EQ(presence->postCount(), 1);

    // The workstation answers on its presence object: the answer reaches the server.
    QIfPtr<IfUserPresenceMsg> answer = make<IfUserPresenceMsg>();
    answer->data().state = 0;
    answer->data().time = 4;
    presence->consumer()->post(answer.get());
    ASSERT_TRUE(fake.waitFor([&] { return !fake.frames(UserPresenceKind, mainSock).isEmpty(); }));
    EXPECT_EQ(fake.frames(UserPresenceKind, mainSock).first().data, userPresenceRecord(0, 4));
}

// sox makes 16-bit PCM; the server sends it in an audio block for channels 1 and 2, and only the
// active channel 1 gets it, sample for sample.
TEST_F(Connection, AudioBlocksReachTheActiveAudioChannels)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString pcm = tmp.filePath(QStringLiteral("tone.raw"));
    QProcess sox;
    sox.start(QStringLiteral("sox"), { "-n", "-r", "8000", "-b", "16", "-c", "1", "-e", "signed-integer", "-t", "raw",
                                         pcm, "synth", "0.05", "sine", "440" });
    if (!sox.waitForFinished(10000) || sox.exitCode() != 0)
        HUX_SKIP_WITHOUT_TOOL() << "sox is missing";
    QFile file(pcm);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray samples = file.readAll();
    ASSERT_EQ(samples.size(), 800);

    QJsonObject r = reply(30, 1);
    r.insert("audioMask", 0b110);
    configure(0, r);
    open();
    ASSERT_TRUE(connected());
    FakeAudioChannel* one = objects.audio.value(QStringLiteral("audio..live..0..kols.1..1")).get();
    FakeAudioChannel* two = objects.audio.value(QStringLiteral("audio..live..0..kols.1..2")).get();
    ASSERT_TRUE(loop.waitFor([&] { return one->observer() && two->observer(); }));
    one->rawActivate();
    const int eventSock = socket(QStringLiteral("event"));
    ASSERT_TRUE(fake.waitFor([&] {
        for (const auto& f : fake.frames(AudioMaskKind, eventSock))
            if (f.data == audioMaskRecord(0b10))
                return true;
        return false;
    }));
    EXPECT_EQ(connection->audioMask(), 0b10u);

    QKolsAudioBlockHeader h;
    h.time = 116444736000000000LL;
    h.channelMask = 0b110;
    h.count = 2;
    QByteArray entries;
    for (int k = 0; k < 2; ++k) {
        const int c = k + 1;
        h.rate[c] = 8000;
        h.samples[c] = quint16(samples.size() / 2);
        h.entryChannel[k] = quint16(c);
        h.entrySize[k] = quint16(4 + samples.size());
        QByteArray head(4, '\0');
        head[2] = 2; // raw PCM
        entries += head + samples;
    }
    fake.send(eventSock, AudioKind, h.toBytes() + entries);
    ASSERT_TRUE(loop.waitFor([&] { return !one->frames().isEmpty(); }));
    IfFrame* frame = one->frames().first().get();
    ASSERT_GE(frame->size(), samples.size());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(frame->data()), samples.size()), samples);
    EXPECT_TRUE(two->frames().isEmpty()) << "an inactive channel gets nothing";

    // A block the converter refuses is logged.
    fake.send(eventSock, AudioKind, QByteArray(8, '\0'));
    ASSERT_TRUE(loop.waitFor([&] { return logged(QStringLiteral("Error decoding audio! Change dvr audio codec to RAW.")); }));
}

// While a panorama is being built the camera's PTZ commands fail and send nothing.
TEST_F(Connection, PtzCommandsFailWhileAPanoramaIsBuilt)
{
    configure(0, reply(30, 1));
    open();
    ASSERT_TRUE(connected());
    QIfPtr<IfKolsCreatePtzPanoramaMsg> create = make<IfKolsCreatePtzPanoramaMsg>();
    camera(0)->proxy()->send(create.get());
    ASSERT_TRUE(loop.waitFor([&] { return !connection->panoramaCreator(0)->isFinished(); }));
    QIfPtr<IfPtzZoomCmd> zoom = make<IfPtzZoomCmd>();
    zoom->req().zoomSpeed = 100;
    ASSERT_TRUE(run(0, zoom.get()));
    EXPECT_EQ(zoom->state(), IfCmdBase::Failed);
    // Stopping makes a new creator: commands pass again.
    QIfPtr<IfKolsStopCreatingPtzPanoramaMsg> stop = make<IfKolsStopCreatingPtzPanoramaMsg>();
    camera(0)->proxy()->send(stop.get());
    ASSERT_TRUE(loop.waitFor([&] { return connection->panoramaCreator(0)->isFinished(); }));
    // The stopped capture's own dome records may still arrive around the zoom's: look for the zoom
    // among those that came after it was sent.
    const int before = fake.events(QStringLiteral("dome")).size();
    QIfPtr<IfPtzZoomCmd> again = make<IfPtzZoomCmd>();
    again->req().zoomSpeed = 100;
    ASSERT_TRUE(run(0, again.get()));
    EXPECT_EQ(again->state(), IfCmdBase::Success);
    const auto zoomArrived = [&] {
        const auto domes = fake.events(QStringLiteral("dome"));
        for (int i = before; i < domes.size(); ++i)
            if (domes[i].value("code").toInt() == 6)
                return true;
        return false;
    };
    EXPECT_TRUE(fake.waitFor(zoomArrived));
}
