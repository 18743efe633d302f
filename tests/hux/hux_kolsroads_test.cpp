// The integration roads through a fake recording server in the real hux: a notification at the
// server fires a task of hux's scheduler whose action reaches the server.

#include "huxtestkit.h"
#include "testtime.h"

namespace {

// A real hux whose scheduler starts with the tasks of a settings text written by hand, the fake server
// "kols.001" added to its list and logged in on its event socket, and the server's integration schema
// sent there: the test then sends what the server's channels report and reads the commands that
// reached the server, decoded as a server would.
class KolsSchedulerRoad
{
public:
    KolsSchedulerRoad()
    {
        m_app.setIoManager(&m_io);
        registerCmdServerMessages(&m_io);
        registerMessageFamilies(&m_io);
        m_io.init(&m_app);
    }
    FakeKolsServer& fake() { return m_fake; }
    HuxRun& hux() { return *m_hux; }
    QIoManager* io() { return &m_io; }
    // hux's HTTP API for local callers.
    int port() const { return m_port; }

    // Commands of these interfaces are answered "done" by the server.
    ::testing::AssertionResult start(const QByteArray& tasks, const QList<QGuid>& answered)
    {
        if (!m_dir.isValid() || !m_fake.start())
            return ::testing::AssertionFailure() << "no folder, or python3 or the fake server is missing";
        m_fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0,
            QJsonObject { { "protocolVersion", 5 }, { "subProtocol", 30 }, { "cameraMask", 7 } });
        for (const QGuid& iid : answered)
            m_fake.reply(iid, 1);
        const int port = m_port = freePort();
        if (port <= 0)
            return ::testing::AssertionFailure() << "no free port";
        enableHttpApi(m_dir.path(), port);
        QFile file(m_dir.path() + "/settings/core/global/local/schedulerhux.ini");
        if (!QDir().mkpath(QFileInfo(file).path()) || !file.open(QIODevice::WriteOnly)
            || file.write(tasks) != tasks.size())
            return ::testing::AssertionFailure() << "cannot write the tasks";
        file.close();
        m_hux = std::make_unique<HuxRun>(QStringLiteral(HUX_BINARY), m_dir.path());
        if (!m_hux->start({ "-s", "1" }))
            return ::testing::AssertionFailure() << "hux did not start";
        if (!addFakeKolsServer(port, m_fake, QStringLiteral("Depot"), hux_test::scaledDeadline(40000)))
            return ::testing::AssertionFailure()
                << "no server list: " << m_hux->texts().join('\n').toStdString();
        m_eventSocket = waitForEventLogin(m_fake, 30000);
        if (m_eventSocket == 0)
            return ::testing::AssertionFailure()
                << "no event login: " << m_hux->texts().join('\n').toStdString();
        // Channel states every few seconds, as a recorder sends them, so that the program keeps this
        // connection and what is told on it.
        keepChannelStates(m_fake, m_eventSocket);
        const QIfPtr<IfNetSchemaMsg> schema = makeMessage<IfNetSchemaMsg>(&m_io);
        if (!schema)
            return ::testing::AssertionFailure() << "no schema message";
        schema->data().schema = FakeKolsServer::integrationSchema();
        notify(QString(), schema.get());
        return ::testing::AssertionSuccess();
    }

    // A notification of the server's object (peer-side name), on the event socket behind what went
    // before, so the schema's mirrors exist when it comes.
    void notify(const QString& object, IfMsg* message)
    {
        QByteArray payload;
        ASSERT_TRUE(QCmdSerializer(&m_io).writeMessage(object, message, &payload));
        m_fake.send(m_eventSocket, quint32(1501), payload);
    }

    // The requests of one interface the server received, in order, with the objects they were for.
    QList<QIfPtr<IfCmd>> requests(const QGuid& iid, QStringList* objects = nullptr)
    {
        QList<QIfPtr<IfCmd>> out;
        for (const QJsonObject& e : m_fake.events("request")) {
            if (e.value("iid").toString() != QString::fromLatin1(iid.toBytes().toHex()))
                continue;
            const QString name = e.value("object").toString();
            QByteArray raw = QByteArray::fromHex(e.value("id").toString().toLatin1())
                + QByteArray::fromHex(e.value("iid").toString().toLatin1());
            const QByteArray wide(reinterpret_cast<const char*>(name.utf16()), name.size() * 2);
            const quint32 size = quint32(wide.size());
            raw.append(reinterpret_cast<const char*>(&size), 4);
            raw += wide + QByteArray::fromHex(e.value("body").toString().toLatin1());
            QByteArray id;
            QString object;
            IfCmd* cmd = nullptr;
            if (QCmdSerializer(&m_io).readCommand(raw.constData(), raw.size(), &id, &object, &cmd)
                != QCmdSerializer::Success)
                continue;
            out << QIfPtr<IfCmd>::adopt(cmd);
            if (objects)
                *objects << object;
        }
        return out;
    }
    bool waitForRequests(const QGuid& iid, int count)
    {
        return m_fake.waitFor([&] { return requests(iid).size() >= count; }, 30000);
    }

    ::testing::AssertionResult finish()
    {
        if (!m_hux)
            return ::testing::AssertionSuccess();
        m_hux->signal(SIGTERM);
        if (!m_hux->finish())
            return ::testing::AssertionFailure() << "hux did not end";
        if (m_hux->process().exitCode() != 0)
            return ::testing::AssertionFailure() << "exit code " << m_hux->process().exitCode();
        return ::testing::AssertionSuccess();
    }

private:
    FakeApp m_app;
    QIoManager m_io;
    FakeKolsServer m_fake;
    QTemporaryDir m_dir;
    std::unique_ptr<HuxRun> m_hux;
    int m_eventSocket = 0;
    int m_port = 0;
};

template <class If> QIfPtr<If> requestAs(const QIfPtr<IfCmd>& cmd)
{
    return cmd ? cmd.query<If>() : QIfPtr<If>();
}

} // namespace

// A recorder that lists more PTZ commands than their numbers' low 16 bits reach: the list keeps
// the first 65536, one warning says so for the list, and the program goes on.
TEST(HuxKols, ARecordersOverlongPtzCommandListIsCutWithOneWarning)
{
    KolsSchedulerRoad road;
    ASSERT_TRUE(road.start(QByteArray(), {}));
    QVector<FakeKolsServer::PtzCommand> commands;
    for (int i = 0; i < 70000; ++i)
        commands.append({ 40 + i % 8, false, QStringLiteral("c%1").arg(i) });
    road.fake().ptz(0, QStringLiteral("Dome"), commands);
    const QString warning = QStringLiteral("PTZ command list of 70000 entries: only the first 65536 are kept");
    ASSERT_TRUE(road.hux().waitFor(warning, 60000)) << road.hux().runTexts().join('\n').toStdString();
    // The list again: one more warning for it, not one per dropped entry.
    const int once = road.hux().runTexts().filter(warning).size();
    road.fake().ptz(0, QStringLiteral("Dome"), commands);
    EXPECT_TRUE(road.hux().waitFor(warning, 60000, once + 1));
    EXPECT_LE(road.hux().runTexts().filter(warning).size(), 2 * once);
    EXPECT_EQ(road.hux().process().state(), QProcess::Running);
    EXPECT_TRUE(road.finish());
}

// The alarm-panel road through a recording server: a task written by hand (zone 0 of the server armed
// runs the door action on its door 3, opening it, and the door closes a second after the task ends).
// The server's zone reports itself armed; the action's DoorSetMode reaches the server's door object,
// and when the zone is disarmed a second one with the after-state follows.
TEST(HuxKols, AnArmedZoneAtTheServerRunsADoorActionWhoseModeReachesTheServer)
{
    KolsSchedulerRoad road;
    ASSERT_TRUE(
        road.start("[schedulerhux]\ntasks=alarm\n\n"
                   "[schedulerhux.alarm]\nname=alarm\nenabled=true\n"
                   "events=SchedulerZoneEvent.001\nconditions=@Invalid()\nactions=SchedulerDoorAction.001\n\n"
                   "[schedulerhux.alarm.SchedulerZoneEvent.001]\nzoneId=zone..live..0..kols.001..0\n"
                   "activationTime=0\nalarmState=-1\nzoneState=1\n\n"
                   "[schedulerhux.alarm.SchedulerDoorAction.001]\ndoorObject=door..live..0..kols.001..3\n"
                   "doorState=2\ndoorStateAfter=1\npersist=false\ndelayTime=1000\n",
            { IfDoorSetMode::IID }));
    const auto zone = [&road](int zoneState) {
        const QIfPtr<IfAlarmSystemZoneNotify> report = makeMessage<IfAlarmSystemZoneNotify>(road.io());
        ASSERT_TRUE(report);
        report->data().zoneState = zoneState;
        report->data().alarmState = 0;
        report->data().flags = 2;
        road.notify(QStringLiteral("zone..live..0..kols..0"), report.get());
    };
    zone(1);
    ASSERT_TRUE(road.waitForRequests(IfDoorSetMode::IID, 1)) << road.hux().texts().join('\n').toStdString();
    zone(0);
    ASSERT_TRUE(road.waitForRequests(IfDoorSetMode::IID, 2)) << road.hux().texts().join('\n').toStdString();
    QStringList objects;
    const QList<QIfPtr<IfCmd>> modes = road.requests(IfDoorSetMode::IID, &objects);
    ASSERT_EQ(modes.size(), 2);
    EXPECT_EQ(objects, (QStringList { "door..live..0..kols..3", "door..live..0..kols..3" }));
    const QIfPtr<IfDoorSetMode> open = requestAs<IfDoorSetMode>(modes[0]);
    const QIfPtr<IfDoorSetMode> closed = requestAs<IfDoorSetMode>(modes[1]);
    ASSERT_TRUE(open && closed);
    EXPECT_EQ(open->req().index, 3);
    EXPECT_EQ(open->req().newMode, 2);
    EXPECT_EQ(closed->req().index, 3);
    EXPECT_EQ(closed->req().newMode, 1);
    EXPECT_TRUE(road.finish());
}

// The temperature road through a recording server: a task written by hand (sensor 0 of the server
// above 20 degrees arms its zone 1 for as long as it lasts). The sensor's temperature crosses the bound
// and falls back; the zone action's AlarmSystemArmZone reaches the server's zone on the way up and its
// disarming on the way down. The zone's flags from the server allow arming. The schema's plate camera
// is then listed as the server's by the plate event's editor.
TEST(HuxKols, ATemperatureAboveTheBoundAtTheServerArmsItsZoneUntilItFalls)
{
    KolsSchedulerRoad road;
    ASSERT_TRUE(road.start(
        "[schedulerhux]\ntasks=heat\n\n"
        "[schedulerhux.heat]\nname=heat\nenabled=true\n"
        "events=SchedulerSensorTemperatureEvent.001\nconditions=@Invalid()\n"
        "actions=SchedulerZoneAction.001\n\n"
        "[schedulerhux.heat.SchedulerSensorTemperatureEvent.001]\nsensorId=sensor..live..0..kols.001..0\n"
        "activationTime=0\nlowerBound=200000\n\n"
        "[schedulerhux.heat.SchedulerZoneAction.001]\nzoneId=zone..live..0..kols.001..1\n"
        "actionType=0\npersistent=false\n",
        { IfAlarmSystemArmZone::IID }));
    const QIfPtr<IfAlarmSystemZoneNotify> flags = makeMessage<IfAlarmSystemZoneNotify>(road.io());
    ASSERT_TRUE(flags);
    flags->data().flags = 2; // the panel lets the zone be armed
    road.notify(QStringLiteral("zone..live..0..kols..1"), flags.get());
    const auto temperature = [&road](qint32 milliDegrees) {
        const QIfPtr<IfAlarmSystemSensorPropertyNotify> report
            = makeMessage<IfAlarmSystemSensorPropertyNotify>(road.io());
        ASSERT_TRUE(report);
        report->data().property.name = QStringLiteral("temperature");
        report->data().property.value = milliDegrees;
        road.notify(QStringLiteral("sensor..live..0..kols..0"), report.get());
    };
    temperature(18500);
    temperature(25500);
    ASSERT_TRUE(road.waitForRequests(IfAlarmSystemArmZone::IID, 1))
        << road.hux().texts().join('\n').toStdString();
    temperature(15000);
    ASSERT_TRUE(road.waitForRequests(IfAlarmSystemArmZone::IID, 2))
        << road.hux().texts().join('\n').toStdString();
    QStringList objects;
    const QList<QIfPtr<IfCmd>> arms = road.requests(IfAlarmSystemArmZone::IID, &objects);
    ASSERT_EQ(arms.size(), 2);
    EXPECT_EQ(objects, (QStringList { "zone..live..0..kols..1", "zone..live..0..kols..1" }));
    const QIfPtr<IfAlarmSystemArmZone> up = requestAs<IfAlarmSystemArmZone>(arms[0]);
    const QIfPtr<IfAlarmSystemArmZone> down = requestAs<IfAlarmSystemArmZone>(arms[1]);
    ASSERT_TRUE(up && down);
    EXPECT_TRUE(up->req().on);
    EXPECT_FALSE(up->req().force);
    EXPECT_FALSE(down->req().on);
    EXPECT_FALSE(down->req().force);

    // The same schema's camera 2 reads plates: the plate event's editor lists it as the server's.
    ASSERT_FALSE(apiCall(road.port(), "scheduler", "SchedulerSetTaskItem",
        R"({"info":{"id":"plates","name":"plates","status":false}})")
                     .isEmpty());
    const QString eventId
        = QJsonDocument::fromJson(apiCall(road.port(), "scheduler", "SchedulerAddEvent",
                                      R"({"taskId":"plates","factoryId":"LprSchedulerEvent"})"))
              .object()
              .value("eventId")
              .toString();
    ASSERT_FALSE(eventId.isEmpty());
    const QJsonArray devices = QJsonDocument::fromJson(
        apiCall(road.port(), "scheduler", "LprGetSchedulerEvent",
            QStringLiteral(R"({"taskId":"plates","eventId":"%1"})").arg(eventId).toUtf8()))
                                   .object()
                                   .value("devicesInfo")
                                   .toArray();
    QJsonObject server;
    for (const QJsonValue& d : devices)
        if (d.toObject().value("id").toString() == "kols.001")
            server = d.toObject();
    EXPECT_EQ(server.value("cameras").toArray(), (QJsonArray { 2 }))
        << QJsonDocument(devices).toJson().toStdString();
    EXPECT_EQ(server.value("cameraNames").toArray(), (QJsonArray { "Lane" }));
    EXPECT_TRUE(road.finish());
}

// ---------------------------------------------------------------------------------------------
// The local archive of a real hux: curl makes the archive and records a camera of GStreamer's RTSP
// server through a scheduler task; after the exit the index and the media files hold the pictures,
// and the next run opens the archive again.

TEST(HuxKols, MotionReportedByTheServersAnalyticsChangesItsCounter)
{
    KolsSchedulerRoad road;
    ASSERT_TRUE(road.start("[schedulerhux]\ntasks=count\n\n"
                           "[schedulerhux.count]\nname=count\nenabled=true\n"
                           "events=VcaSchedulerEvent.001\nconditions=@Invalid()\n"
                           "actions=VcaCounterSchedulerAction.001\n\n"
                           "[schedulerhux.count.VcaSchedulerEvent.001]\ndeviceId=kols.001\ntype=motion\n"
                           "source=-1\nmaxDuration=600000\n\n"
                           "[schedulerhux.count.VcaCounterSchedulerAction.001]\ndeviceId=kols.001\n"
                           "counterName=Visitors\naction=1\n",
        { IfVcaChangeCounter::IID }));
    const auto report = [&road](const QString& type, qint64 time1, qint64 time2) {
        const QIfPtr<IfVcaEventNotify> event = makeMessage<IfVcaEventNotify>(road.io());
        ASSERT_TRUE(event);
        event->data().event.type = type;
        event->data().event.source = 1;
        event->data().event.time1 = time1;
        event->data().event.time2 = time2;
        road.notify(QStringLiteral("object.vca..kols"), event.get());
    };
    report(QStringLiteral("line"), 1700000000000, 0);
    report(QStringLiteral("motion"), 1700000001000, 0);
    ASSERT_TRUE(road.waitForRequests(IfVcaChangeCounter::IID, 1))
        << road.hux().texts().join('\n').toStdString();
    report(QStringLiteral("motion"), 0, 1700000002000);
    report(QStringLiteral("motion"), 1700000003000, 0);
    ASSERT_TRUE(road.waitForRequests(IfVcaChangeCounter::IID, 2))
        << road.hux().texts().join('\n').toStdString();
    QStringList objects;
    const QList<QIfPtr<IfCmd>> changes = road.requests(IfVcaChangeCounter::IID, &objects);
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(objects, (QStringList { "object.vca.counters..kols", "object.vca.counters..kols" }));
    for (const QIfPtr<IfCmd>& cmd : changes) {
        const QIfPtr<IfVcaChangeCounter> change = requestAs<IfVcaChangeCounter>(cmd);
        ASSERT_TRUE(change);
        EXPECT_EQ(change->req().name, QStringLiteral("Visitors"));
        EXPECT_EQ(change->req().action, 1);
    }
    EXPECT_TRUE(road.finish());
}

// The sensor-state road through a recording server: a task written by hand (sensor 0 of the server in
// alarm blocks its sensor 1, which the panel lets be blocked). Sensor 0 reports a violation, which the
// event does not take, then the alarm: the alarm runs the sensor action, whose AlarmSystemBlockSensor
// reaches the server's sensor 1. (An "ok" and a second alarm sent at once may reach the event before
// the task ran, so a second block is not a given; the in-process sequences test the repeat.)
TEST(HuxKols, ASensorInAlarmAtTheServerBlocksItsOtherSensor)
{
    KolsSchedulerRoad road;
    ASSERT_TRUE(road.start("[schedulerhux]\ntasks=guard\n\n"
                           "[schedulerhux.guard]\nname=guard\nenabled=true\n"
                           "events=SchedulerSensorEvent.001\nconditions=@Invalid()\n"
                           "actions=SchedulerSensorAction.001\n\n"
                           "[schedulerhux.guard.SchedulerSensorEvent.001]\n"
                           "sensorId=sensor..live..0..kols.001..0\nactivationTime=0\nsensorState=5\n\n"
                           "[schedulerhux.guard.SchedulerSensorAction.001]\n"
                           "sensorId=sensor..live..0..kols.001..1\nactionType=0\n",
        { IfAlarmSystemBlockSensor::IID }));
    const auto sensor = [&road](int number, int state, int flags) {
        const QIfPtr<IfAlarmSystemSensorNotify> report = makeMessage<IfAlarmSystemSensorNotify>(road.io());
        ASSERT_TRUE(report);
        report->data().state = state;
        report->data().flags = flags;
        road.notify(QStringLiteral("sensor..live..0..kols..%1").arg(number), report.get());
    };
    sensor(1, 0, 2); // the panel lets sensor 1 be blocked
    sensor(0, 3, 0);
    sensor(0, 5, 0);
    ASSERT_TRUE(road.waitForRequests(IfAlarmSystemBlockSensor::IID, 1))
        << road.hux().texts().join('\n').toStdString();
    QStringList objects;
    const QList<QIfPtr<IfCmd>> blocks = road.requests(IfAlarmSystemBlockSensor::IID, &objects);
    ASSERT_EQ(blocks.size(), 1) << "the violation ran nothing";
    EXPECT_EQ(objects, (QStringList { "sensor..live..0..kols..1" }));
    for (const QIfPtr<IfCmd>& cmd : blocks) {
        const QIfPtr<IfAlarmSystemBlockSensor> block = requestAs<IfAlarmSystemBlockSensor>(cmd);
        ASSERT_TRUE(block);
        EXPECT_TRUE(block->req().block);
    }
    EXPECT_TRUE(road.finish());
}
