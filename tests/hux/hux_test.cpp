#include "huxcolourdesk.h"
#include "huxconfigtree.h"
#include "huxtestkit.h"
#include "placedprogram.h"

#include <QtCore/QRegularExpression>

namespace {

class HuxSignalTest : public ::testing::TestWithParam<int>
{
};

TEST_P(HuxSignalTest, SignalClosesTheConnectionThenStopsTheEngineInOrderAndExitsZero)
{
    HuxRun hux;
    ASSERT_TRUE(hux.start({ "-s", "1" }));
    ASSERT_TRUE(hux.waitFor("> load"));
    hux.signal(GetParam());
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(hux.process().exitCode(), 0) << hux.process().readAllStandardError().toStdString();

    const QStringList texts = hux.texts();
    expectInOrder(texts,
        { "> Core app started.", "Settings path: \"" + hux.settingsPath() + "\"", "System shell mode: 0", "> load",
            "> save", "Disconnecting ``", "> Exit application", "> Stopping core app ...", "> Objects stop",
            "> Plugins stop", "> Threads stop", "> Network exit", "> Io manager exit", "> Plugins exit",
            "> Objects exit", "> Codecs exit", "> Watchdog stop", "Core app stopped ...", " Core app exited" });

    // The codec factory is the real one: at "> Codecs init" it lists the FFmpeg back end first, the
    // second back end after it, and takes FFmpeg as the software back end.
    const int codecsInit = texts.indexOf(QStringLiteral("> Codecs init"));
    ASSERT_GE(codecsInit, 0);
    const QStringList registered { "Available media backends :", " - LibAV (libav)", " - Intel IPP (ipp)",
        "Default media backend sw : (libav)", "> Objects init" };
    ASSERT_GE(texts.size(), codecsInit + 1 + registered.size());
    for (int i = 0; i < registered.size(); ++i)
        EXPECT_EQ(texts[codecsInit + 1 + i].trimmed(), registered[i].trimmed()) << i;
    EXPECT_FALSE(texts.contains(QStringLiteral("No media backends found!")));
    // The engine's folders keep their lower-case name although the application is "Hux".
    EXPECT_FALSE(QDir(hux.path() + "/config/Hux").exists());
}

INSTANTIATE_TEST_SUITE_P(Signals, HuxSignalTest, ::testing::Values(SIGTERM, SIGINT));

// The engine plugins in their fixed order; the test configuration adds the network plugins last.
TEST(Hux, EnginePluginOrderWithAndWithoutTheTestConfiguration)
{
    const QStringList plain { "scheduler.hux", "HardwareManager", "Kols", "KolsBackup", "VirtualOutputs", "HttpServer", "AudioPlayer",
        "AudioMicrophone", "PluginDeviceSettings", "PluginDeviceSettingsFactory", "CorePluginTronvel", "Archive", "DvrManager",
        "DvrController", "CentralServerConnection" };
    for (bool testConfig : { false, true }) {
        HuxRun hux;
        QStringList more { "-quit", "1" };
        if (testConfig)
            more << "-debug.Hux.testConfig" << "1";
        ASSERT_TRUE(hux.start(more));
        ASSERT_TRUE(hux.finish(60000));
        EXPECT_EQ(hux.process().exitCode(), 0);
        QStringList loaded;
        for (const QString& line : logLines(hux.logFile())) {
            if (line.section(" | ", 3) == "Plugin was successfully loaded" && line.section(" | ", 2, 2).trimmed() == "Core")
                loaded << line.section(" | ", 1, 1).trimmed();
        }
        const QStringList expected = testConfig ? plain + QStringList { "NetworkHttp", "NetworkRtsp", "HardwareOnvif", "HardwareRtsp" } : plain;
        EXPECT_EQ(loaded, expected);
    }
}

// A copy of the program in a folder of its own: its hux.ini switches high-DPI scaling on, and its
// "huxplugins" folder holds a GUI plugin library, which exits before the engine does.
TEST(Hux, ProgramFolderHighDpiAndGuiPluginLibraries)
{
    QTemporaryDir program;
    ASSERT_TRUE(placeProgram(HUX_BINARY, program.filePath("hux")));
    {
        QSettings ini(program.filePath("hux.ini"), QSettings::IniFormat);
        ini.setValue("Hux/hux.highdpi", true);
        ini.setValue("Hux/probe", "from-program-folder");
    }
    QDir().mkpath(program.filePath("huxplugins"));
    ASSERT_TRUE(QFile::copy(HUX_GUI_PLUGIN_ALPHA, program.filePath("huxplugins/libalphaplugin.so")));

    HuxRun hux(program.filePath("hux"));
    ASSERT_TRUE(hux.start({ "-s", "1" }));
    ASSERT_TRUE(hux.waitFor("> load"));
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
    const QStringList texts = hux.texts();
    expectInOrder(texts,
        { "High DPI scaling is enabled", "accessors core=1 guiThread=1 cmdLine=1 settings=1 admin=1 plugins=1 "
                                         "connection=1 dealers=1 windows=1",
            "param from-program-folder", "Plugin was successfully loaded", "> load", "> save", "Plugin exited",
            "> Exit application" });
}

// The same key in the GUI settings folder's hux.ini has no effect.
TEST(Hux, HighDpiInTheSettingsFolderHasNoEffect)
{
    HuxRun hux;
    {
        QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
        ini.setValue("Hux/hux.highdpi", true);
    }
    ASSERT_TRUE(hux.start({ "-quit", "1" }));
    ASSERT_TRUE(hux.finish(60000));
    EXPECT_EQ(hux.process().exitCode(), 0);
    EXPECT_TRUE(hux.texts().contains("System shell mode: 0"));
    EXPECT_FALSE(hux.texts().contains("High DPI scaling is enabled"));
}

// Qt's own warnings reach hux's log file, not its standard error: the sound client cannot reach a
// sound server that is not there and says so through Qt's warning channel.
TEST(Hux, QtWarningsGoToTheLogFile)
{
    HuxRun hux;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + hux.path() + "/no-server");
    ASSERT_TRUE(hux.start({ "-quit", "1" }, env));
    ASSERT_TRUE(hux.finish(60000));
    EXPECT_EQ(hux.process().exitCode(), 0);
    const QString warning = QStringLiteral("PulseAudioService: pa_context_connect() failed");
    EXPECT_FALSE(QString::fromLocal8Bit(hux.process().readAllStandardError()).contains(warning));
    bool found = false;
    for (const QString& line : logLines(hux.logFile())) {
        if (line.section(QStringLiteral(" | "), 3) != warning)
            continue;
        found = true;
        EXPECT_EQ(line.section(QStringLiteral(" | "), 1, 1).trimmed(), QStringLiteral("System"));
        EXPECT_EQ(line.section(QStringLiteral(" | "), 2, 2).trimmed(), QStringLiteral("!!! Warning !!!"));
    }
    EXPECT_TRUE(found);
}

} // namespace

// The monitoring-log plugin is part of hux: with a saved database name its object, made at "> load",
// refreshes the operation names from the database on the task pool and stores them.
TEST(HuxTronvel, LoadMakesTheDatabaseObjectWhichRefreshesTheOperations)
{
    QString why;
    if (!OdbcSqliteDatabase::available(&why))
        HUX_SKIP_WITHOUT_TOOL() << qPrintable(why);
    OdbcSqliteDatabase database;
    ASSERT_TRUE(database.create()) << qPrintable(database.error());
    ASSERT_TRUE(database.sqlite(OdbcSqliteDatabase::insertRow(1, "2024-03-10 10:00:00.000", "c", "put")
        + OdbcSqliteDatabase::insertRow(2, "2024-03-10 10:00:01.000", "c", "Pick")));
    HuxRun hux;
    const QString iniPath = hux.settingsPath() + "/core/global/local/Tronvel.ini";
    {
        QSettings ini(iniPath, QSettings::IniFormat);
        ini.setValue(QStringLiteral("Tronvel/databaseName"), database.dsn());
    }
    // The ODBC folder the database set is in this process's environment.
    ASSERT_TRUE(hux.start({ "-s", "1" }));
    const auto stored = [&] {
        return QSettings(iniPath, QSettings::IniFormat).value(QStringLiteral("Tronvel/pml_operations")).toStringList();
    };
    QDeadlineTimer deadline = hux_test::scaledDeadline(20000);
    while (stored().isEmpty() && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_EQ(stored(), (QStringList { "Pick", "put" }));
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
    const QStringList texts = hux.texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("> load")));
    EXPECT_TRUE(texts.contains(QStringLiteral("> save")));
}

namespace {
} // namespace

// The virtual outputs of a real hux: "outputCount" 3 gives three output channels, listed through the
// HTTP API, and a second run keeps their device channels.
TEST(HuxVirtualOutputs, ThreeOutputsAreListedAndKeepTheirChannels)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int port = freePort();
    ASSERT_GT(port, 0);
    enableHttpApi(dir.path(), port);
    {
        QSettings outputs(dir.path() + "/settings/core/VirtualOutputs.ini", QSettings::IniFormat);
        outputs.setValue("VirtualOutputs/outputCount", 3);
    }
    QStringList runs[2];
    for (int run = 0; run < 2; ++run) {
        QStringList& listed = runs[run];
        HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
        ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }));
        QString hardwareId;
        QDeadlineTimer deadline = hux_test::scaledDeadline(30000);
        while (listed.size() < 3 && !deadline.hasExpired()) {
            listed = outputChannels(port, &hardwareId);
            if (listed.size() < 3)
                QThread::msleep(50);
        }
        if (run == 0) {
            EXPECT_EQ(listed, QStringList({ "0:0", "1:1", "2:2" }));
            // The first switch moves to device channel 7; the second run must find it there.
            const QByteArray moved = post(port, "HardwareConnectChannel",
                QStringLiteral(R"({"hardwareChannel":{"channelType":"output","hardwareId":"%1","channel":0},)"
                               R"("connectToDeviceChannel":7})")
                    .arg(hardwareId)
                    .toUtf8());
            EXPECT_FALSE(moved.isEmpty());
            listed = outputChannels(port, &hardwareId);
        }
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
    }
    EXPECT_EQ(runs[0], QStringList({ "0:7", "1:1", "2:2" }));
    EXPECT_EQ(runs[1], runs[0]);
}

// The integrations' item types in the editor's catalogue of a real hux, per kind, in their categories
// and in the order the program registers them.
TEST(HuxSchedulerItems, FactoryListHoldsTheIntegrationTypesInOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int port = freePort();
    ASSERT_GT(port, 0);
    enableHttpApi(dir.path(), port);
    HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
    ASSERT_TRUE(hux.start({ "-s", "1" }));
    QJsonObject reply;
    QByteArray raw;
    QDeadlineTimer deadline = hux_test::scaledDeadline(30000);
    while (reply.value("events").toString().isEmpty() && !deadline.hasExpired()) {
        raw = apiCall(port, "scheduler", "SchedulerGetFactoryList", "{}");
        reply = QJsonDocument::fromJson(raw).object();
        if (reply.value("events").toString().isEmpty())
            QThread::msleep(50);
    }
    ASSERT_FALSE(reply.value("events").toString().isEmpty()) << raw.toStdString();
    const QStringList categories { "Pos", "Vca", "Lpr", "BOLID", "Door", "AlarmSystem" };
    const auto listed = [&categories](const QString& xml) {
        QDomDocument document;
        QStringList out;
        if (!document.setContent(xml))
            return QStringList { "not XML" };
        for (QDomElement c = document.documentElement().firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            if (categories.contains(c.attribute("category")))
                for (QDomElement i = c.firstChildElement(); !i.isNull(); i = i.nextSiblingElement())
                    out << c.attribute("category") + "/" + i.attribute("object");
        return out;
    };
    const QStringList events = listed(reply.value("events").toString());
    const QStringList conditions = listed(reply.value("conditions").toString());
    const QStringList actions = listed(reply.value("actions").toString());
    EXPECT_EQ(events,
        (QStringList { "Pos/PosSchedulerEvent", "Vca/VcaSchedulerEvent", "Vca/VcaCounterSchedulerEvent",
            "Lpr/LprSchedulerEvent", "BOLID/BolidSchedulerEvent", "Door/DoorSchedulerEvent",
            "AlarmSystem/SchedulerSensorEvent", "AlarmSystem/SchedulerZoneEvent",
            "AlarmSystem/SchedulerSensorTemperatureEvent" }));
    EXPECT_EQ(conditions,
        (QStringList { "AlarmSystem/SchedulerSensorCondition", "AlarmSystem/SchedulerZoneCondition",
            "AlarmSystem/SchedulerSensorTemperatureCondition" }));
    EXPECT_EQ(actions,
        (QStringList { "Vca/VcaCounterSchedulerAction", "Lpr/LprSchedulerAction", "Door/SchedulerDoorAction",
            "AlarmSystem/SchedulerZoneAction", "AlarmSystem/SchedulerSensorAction" }));
    EXPECT_EQ(events.size() + conditions.size() + actions.size(), 17);
    EXPECT_FALSE(hux.texts().filter("Q_VERIFY(register").size() > 0) << hux.texts().join("\n").toStdString();
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}

namespace {
} // namespace

// The plate-recognition event's Get is for administrators: through the HTTP API of a real hux a local
// caller (this machine's administrator when no user manager is installed) is answered in JSON, and the
// same request from this machine's other address, a caller without rights, is refused (status 4, 403).
TEST(HuxSchedulerItems, LprEventGetAnswersTheAdministratorAndRefusesAUserWithoutRights)
{
    QString outside;
    if (!outsideAddressOrRunInNamespace(&outside))
        return;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int port = freePort();
    ASSERT_GT(port, 0);
    enableHttpApi(dir.path(), port);
    HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
    ASSERT_TRUE(hux.start({ "-s", "1" }));
    const QString local = QStringLiteral("127.0.0.1");
    QByteArray body;
    QDeadlineTimer deadline = hux_test::scaledDeadline(30000);
    ASSERT_EQ(apiStatusOnceUp(local, port, "scheduler", "SchedulerSetTaskItem",
                  R"({"info":{"id":"plates","name":"plates","status":false}})", &body, deadline),
        200)
        << body.toStdString();
    ASSERT_EQ(apiStatus(local, port, "scheduler", "SchedulerAddEvent",
                  R"({"taskId":"plates","factoryId":"LprSchedulerEvent"})", &body),
        200)
        << body.toStdString();
    const QString eventId = QJsonDocument::fromJson(body).object().value("eventId").toString();
    ASSERT_FALSE(eventId.isEmpty()) << body.toStdString();
    const QByteArray ids = QStringLiteral(R"("taskId":"plates","eventId":"%1")").arg(eventId).toUtf8();
    ASSERT_EQ(apiStatus(local, port, "scheduler", "LprSetSchedulerEvent",
                  "{" + ids + R"(,"deviceId":"hux","licenceNo":"KR 45","direction":2,"owner":7,"source":-1,"status":-2})",
                  &body),
        200)
        << body.toStdString();

    ASSERT_EQ(apiStatus(local, port, "scheduler", "LprGetSchedulerEvent", "{" + ids + "}", &body), 200)
        << body.toStdString();
    const QJsonObject got = QJsonDocument::fromJson(body).object();
    EXPECT_EQ(got.value("deviceId").toString(), "hux");
    EXPECT_EQ(got.value("licenceNo").toString(), "KR 45");
    EXPECT_EQ(got.value("direction").toInt(), 2);
    EXPECT_EQ(got.value("owner").toInt(), 7);
    EXPECT_EQ(got.value("source").toInt(), -1);
    EXPECT_EQ(got.value("status").toInt(), -2);
    EXPECT_TRUE(got.value("devicesInfo").isArray()) << body.toStdString();

    body.clear();
    EXPECT_EQ(apiStatus(outside, port, "scheduler", "LprGetSchedulerEvent", "{" + ids + "}", &body), 403)
        << body.toStdString();
    EXPECT_FALSE(body.contains("KR 45")) << body.toStdString();
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
    // The refusal is the command's own status 4, not the HTTP layer's.
    const QStringList answers = hux.texts().filter("`LprGetSchedulerEvent` [scheduler..hux]");
    EXPECT_EQ(answers,
        (QStringList { "`LprGetSchedulerEvent` [scheduler..hux] The operation completed successfully.",
            "`LprGetSchedulerEvent` [scheduler..hux] Permission denied!" }));
}

// The additional information of a real hux through the HTTP API: a channel's entry set on
// "settings..hux" is answered by DeviceSettingsGet, and again by the next run, from its stored group.
TEST(HuxDeviceSettings, ChannelEntryIsAnsweredAndKeptAcrossRuns)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int port = freePort();
    ASSERT_GT(port, 0);
    enableHttpApi(dir.path(), port);
    // QDeviceSettingsChannelData with the description "Gate" and the rest empty, as its binary form.
    QByteArray channel;
    const auto i32 = [&channel](qint32 v) {
        for (int k = 0; k < 4; ++k)
            channel.append(char((quint32(v) >> (8 * k)) & 0xff));
    };
    i32(4);
    channel.append(QByteArray("G\0a\0t\0e\0", 8));
    for (int k = 0; k < 4; ++k)
        i32(0);
    const QByteArray uuid = QByteArray::fromHex("7ad5929c247442f7bbf298b664058657");
    const QByteArray set = QJsonDocument(QJsonObject { { "id", "video.1" },
                                             { "msg",
                                                 QJsonObject { { "uuid", QString::fromLatin1(uuid.toBase64()) },
                                                     { "data", QString::fromLatin1(channel.toBase64()) } } } })
                               .toJson(QJsonDocument::Compact);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
        ASSERT_TRUE(hux.start({ "-s", "1" }));
        QJsonArray entries;
        QDeadlineTimer deadline = hux_test::scaledDeadline(30000);
        bool answered = false;
        while (!answered && !deadline.hasExpired()) {
            const QByteArray reply = apiCall(port, QStringLiteral("settings"), "DeviceSettingsGet", "{}");
            const QJsonObject object = QJsonDocument::fromJson(reply).object();
            answered = object.contains("data");
            entries = object.value("data").toArray();
            if (!answered)
                QThread::msleep(50);
        }
        ASSERT_TRUE(answered);
        if (run == 0) {
            EXPECT_TRUE(entries.isEmpty());
            EXPECT_TRUE(QJsonDocument::fromJson(apiCall(port, QStringLiteral("settings"), "DeviceSettingsSetData", set))
                            .isObject());
            entries = QJsonDocument::fromJson(apiCall(port, QStringLiteral("settings"), "DeviceSettingsGet", "{}"))
                          .object()
                          .value("data")
                          .toArray();
        }
        ASSERT_EQ(entries.size(), 1);
        const QJsonObject entry = entries.at(0).toObject();
        EXPECT_EQ(entry.value("id").toString(), QStringLiteral("video.1"));
        const QJsonArray values = entry.value("data").toArray();
        ASSERT_EQ(values.size(), 1);
        EXPECT_EQ(QByteArray::fromBase64(values.at(0).toObject().value("uuid").toString().toLatin1()), uuid);
        EXPECT_EQ(QByteArray::fromBase64(values.at(0).toObject().value("data").toString().toLatin1()), channel);
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
    }
}

namespace {
// The children of this process that run hux (the restarted instance is adopted: see the test).
QList<pid_t> huxChildren()
{
    QList<pid_t> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const pid_t pid = pid_t(entry.toInt(&ok));
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(stat.readAll());
        const QStringList fields = text.mid(text.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
        if (fields.size() > 1 && fields.at(1).toInt() == ::getpid() && text.contains(QLatin1String("(hux)")))
            found << pid;
    }
    return found;
}

QStringList commandLine(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Split as bytes: a QString made from the whole would end at the first NUL.
    QStringList arguments;
    for (const QByteArray& argument : file.readAll().split('\0'))
        arguments << QString::fromLocal8Bit(argument);
    if (!arguments.isEmpty() && arguments.last().isEmpty())
        arguments.removeLast();
    return arguments;
}

// The crash-report service on 127.0.0.1, served while the test runs its network loop.
struct ReportService
{
    QNetTestLoop loop;
    FakeApp app;
    FakeLog log;
    FakeObjectManager objects;
    FakeDeviceManager devices;
    QIoManager io;
    QIfPtr<IfDeviceInfo> device;
    QNetworkSocketFactory sockets { &log, &io, &loop.scheduler, loop.io };
    QNetworkServerFactory servers { &log, &io, &loop.scheduler, loop.io };
    TestReportServer server { &app, QStringLiteral("reports"), QString() };

    ReportService()
    {
        app.setLog(&log);
        app.setObjects(&objects);
        app.setDevices(&devices);
        app.setIoManager(&io);
        registerCmdServerMessages(&io);
        registerDvrEventsMessages(&io);
        io.init(&app);
        IfDeviceInfo* created = nullptr;
        devices.device(QStringLiteral("reports"), &created);
        device = QIfPtr<IfDeviceInfo>::adopt(created);
        device->loadSchema(QStringLiteral("<device/>"));
        server.setListenAddress(QStringLiteral("127.0.0.1"), 0);
        server.init(&loop.scheduler, &sockets, &servers);
        server.connect();
    }
    ~ReportService()
    {
        server.disconnect();
        server.exit();
        loop.spin(5);
        io.exit();
    }
};

// A real hux with crash handling and the restart option faults past the grace: it leaves its report
// and comes back with the same arguments once it is gone. This process adopts the new instance,
// which sends the report to the report service after its start delay and marks it sent.
TEST(HuxCrash, FaultLeavesAReportAndRestartsWithTheSameArgumentsThenSendsIt)
{
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString logs = dir.path() + "/logs";
    QProcess hux;
    XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().isEmpty());
    QProcessEnvironment env = xvfb.environment();
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + "/config");
    const QString off = QStringLiteral("handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0");
    env.insert(QStringLiteral("ASAN_OPTIONS"), off + QStringLiteral(":use_sigaltstack=0:detect_leaks=0"));
    env.insert(QStringLiteral("UBSAN_OPTIONS"), off + QStringLiteral(":print_stacktrace=1:halt_on_error=1"));
    hux.setProcessEnvironment(env);
    // Files, not pipes: the restarted instance inherits them, and a GUI program writes warnings there
    // after this side has stopped reading the first one's pipes.
    hux.setStandardOutputFile(dir.path() + "/stdout.txt");
    hux.setStandardErrorFile(dir.path() + "/stderr.txt");
    ReportService service;
    {
        // Not a first start: the wizard would hold the program before its event loop.
        QSettings ini(dir.path() + "/settings/hux.ini", QSettings::IniFormat);
        ini.setValue("wizardSettings/showWizard", false);
    }
    const QStringList arguments { "-settings_path", dir.path() + "/settings", "-log_path", logs,
        "-debug.hux.restartAfterCrash", "1", "-debug.test.crashGraceMsec", "0", "-debug.test.faultOnSignal", "1",
        "-debug.sendCrashReports", "1", "-debug.server", "127.0.0.1", "-debug.port",
        QString::number(service.server.boundPort()) };
    hux.start(QStringLiteral(HUX_BINARY), arguments);
    ASSERT_TRUE(hux.waitForStarted(10000));
    QDeadlineTimer deadline = hux_test::scaledDeadline(20000);
    while (!logTexts(logs + "/log1.txt").contains(QStringLiteral("> Core app started.")) && !deadline.hasExpired())
        QThread::msleep(10);
    ASSERT_TRUE(logTexts(logs + "/log1.txt").contains(QStringLiteral("> Core app started.")));

    ::kill(static_cast<pid_t>(hux.processId()), SIGUSR1);
    ASSERT_TRUE(hux.waitForFinished(60000));
    EXPECT_EQ(hux.exitStatus(), QProcess::CrashExit);

    const QStringList reports = QDir(logs).entryList({ QStringLiteral("minidump-hux-*.txt") });
    ASSERT_EQ(reports.size(), 1);
    const QString report = QString::fromLatin1([&] {
        QFile file(logs + QLatin1Char('/') + reports.first());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }());
    EXPECT_TRUE(report.startsWith(QLatin1String("EXCEPTION_ACCESS_VIOLATION\r\n"))) << report.left(200).toStdString();
    EXPECT_TRUE(report.contains(QLatin1String("function : (anonymous namespace)::huxTestFault()")));
    const QString stem = logs + QLatin1Char('/') + reports.first().chopped(4);
    EXPECT_TRUE(QFile::exists(stem + QStringLiteral(".dmp")));
    EXPECT_TRUE(QFile::exists(stem + QStringLiteral(".log")));
    EXPECT_TRUE(logTexts(logs + "/errors1.txt").contains(QStringLiteral("EXCEPTION_ACCESS_VIOLATION")));

    // The new instance, once it has started, has the same arguments; it stops normally. The report
    // service answers all the while: the new instance may send before this side sees it started, and
    // a report left unanswered for its wait is not sent again in that run.
    service.loop.waitFor(
        [&] { return logTexts(logs + "/log1.txt").count(QStringLiteral("> Core app started.")) >= 2; }, 30000);
    const QList<pid_t> restarted = huxChildren();
    ASSERT_EQ(restarted.size(), 1);
    EXPECT_EQ(commandLine(restarted.first()).mid(1), arguments);

    // Ten seconds after its start the new instance sends the report.
    const QString sent = logs + QLatin1Char('/') + reports.first() + QStringLiteral(".sent");
    EXPECT_TRUE(service.loop.waitFor([&] { return QFile::exists(sent); }, 60000));
    const QList<TestReportServer::Request> requests = service.server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().req.application, QStringLiteral("hux"));
    EXPECT_TRUE(qUncompress(requests.first().req.callStack) == report.toLatin1());
    EXPECT_FALSE(qUncompress(requests.first().req.miniDump).isEmpty());
    EXPECT_TRUE(logTexts(logs + "/log1.txt").contains(QStringLiteral("Report successfully sent.")));
    ::kill(restarted.first(), SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(restarted.first(), &status, 0), restarted.first());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
} // namespace

namespace {
} // namespace

// The server list of a real hux: groups and servers added through the HTTP API, the tree and the
// list read as JSON and XML, and a second run on the same folder serves the same list.
// "-s 1" on a server profile logs in to the central server; SIGTERM disconnects and exits 0. The
// profile's password in hux.ini is the older clear form, which the program reads and never logs.
TEST(HuxCentralServer, ServerProfileLogsInAtStartAndSignalEndsIt)
{
    FakeCentralServer central;
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));
    HuxRun hux;
    {
        QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
        QVariantMap server;
        server.insert("id", "srv");
        server.insert("description", "Central");
        server.insert("serverManager", true);
        server.insert("address", central.address());
        server.insert("port", int(central.port()));
        server.insert("login", "boss");
        server.insert("password", "boss-pw");
        ini.setValue("connectionAddressBook/addressList", QVariantList { server });
    }
    ASSERT_TRUE(hux.start({ "-s", "1" }));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    EXPECT_GE(central.authorizeCalls(), 1);
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << hux.process().readAllStandardError().toStdString();
    expectInOrder(hux.texts(), { "> load", "> save", "Disconnecting ``", "> Exit application" });
    for (const QString& text : hux.texts())
        EXPECT_FALSE(text.contains("boss-pw")) << text.toStdString();
}

TEST(HuxServerList, ListAndTreeOutliveTheProcess)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int port = freePort();
    ASSERT_GT(port, 0);
    enableHttpApi(dir.path(), port);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
        ASSERT_TRUE(hux.start({ "-s", "1" }));
        QJsonObject tree;
        QDeadlineTimer deadline = hux_test::scaledDeadline(30000);
        while (!deadline.hasExpired()) {
            tree = QJsonDocument::fromJson(dvrs(port, "DvrGetTree", "{}")).object();
            if (tree.contains("dvrTree"))
                break;
            QThread::msleep(50);
        }
        ASSERT_TRUE(tree.value("dvrTree").toString().contains("object=\"group.root\"")) << run;
        if (run == 0) {
            EXPECT_FALSE(dvrs(port, "DvrAddGroup", R"({"groupId":"g1","parentId":"group.root","name":"North"})").isNull());
            QJsonObject add { { "groupId", "g1" } };
            QJsonObject info = QJsonDocument::fromJson(dvrs(port, "DvrGet", R"({"dvrId":"none"})")).object()
                                   .value("dvr")
                                   .toObject();
            ASSERT_FALSE(info.isEmpty());
            info.insert("dvrId", "s1");
            info.insert("name", "Gate");
            info.insert("type", 1);
            // A loopback port nothing listens on: the port rule refuses the list's default 0.
            info.insert("address", "127.0.0.1");
            info.insert("port", freePort());
            add.insert("dvr", info);
            dvrs(port, "DvrAdd", QJsonDocument(add).toJson(QJsonDocument::Compact));
        }
        const QJsonObject list = QJsonDocument::fromJson(dvrs(port, "DvrGetList", "{}")).object();
        const QJsonArray servers = list.value("dvrList").toArray();
        ASSERT_EQ(servers.size(), 1) << QJsonDocument(list).toJson().constData();
        EXPECT_EQ(servers[0].toObject().value("address").toString(), "127.0.0.1");
        const QByteArray xml = dvrs(port, "DvrGetTree", "<DvrGetTreeReq/>", "application/xml");
        EXPECT_TRUE(xml.startsWith("<DvrGetTreeRes>")) << xml.constData();
        EXPECT_TRUE(xml.contains("object=&quot;s1&quot;") || xml.contains("object=\"s1\"")) << xml.constData();
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
    }
    EXPECT_TRUE(QFile::exists(dir.path() + "/settings/core/local/local/DvrStorage.ini"));
}

// The server controller of a real hux: a local connection binds it to the workstation's own list, its
// object serves the choice of servers to connect and keeps it in the profile's settings.
TEST(HuxServerList, ControllerObjectKeepsTheChoiceOfServers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int port = freePort();
    ASSERT_GT(port, 0);
    enableHttpApi(dir.path(), port);
    HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
    ASSERT_TRUE(hux.start({ "-s", "1" }));
    const auto controller = [port](const QString& command, const QByteArray& body) {
        return QJsonDocument::fromJson(apiCall(port, QStringLiteral("object.dvrController"), command, body)).object();
    };
    QJsonObject chosen;
    QDeadlineTimer deadline = hux_test::scaledDeadline(30000);
    while (!deadline.hasExpired()) {
        chosen = controller("DvrGetServersToConnect", "{}");
        if (chosen.contains("dvrIds"))
            break;
        QThread::msleep(50);
    }
    // The workstation's list is empty, so the push named no server.
    ASSERT_TRUE(chosen.contains("dvrIds"));
    EXPECT_TRUE(chosen.value("dvrIds").toArray().isEmpty());
    EXPECT_TRUE(controller("DvrSetServersToConnect", R"({"dvrIds":["s1","s2"]})").isEmpty());
    // The list's own commands reach the bound list through the controller's object.
    EXPECT_TRUE(controller("DvrGetTree", "{}").value("dvrTree").toString().contains("group.root"));
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
    QSettings stored(dir.path() + "/settings/core/local/local/DvrConnectionManager.ini", QSettings::IniFormat);
    EXPECT_EQ(stored.value("DvrConnectionManager/serversToConnect").toStringList(), (QStringList { "s1", "s2" }));
}

// A real hux with the fake recording server in its server list: the local connection binds the
// server controller, which hands the server to the recording-server connection manager; the
// connection logs "Connected" with the source "DvrConnect", and the manager's object reports it.
TEST(HuxKols, AServerOfTheListConnectsAndReportsItsState)
{
    FakeKolsServer fake;
    ASSERT_TRUE(fake.start()) << "python3 or the fake server is missing";
    fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0,
        QJsonObject { { "protocolVersion", 5 }, { "subProtocol", 30 }, { "cameraMask", 1 } });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int port = freePort();
    ASSERT_GT(port, 0);
    enableHttpApi(dir.path(), port);
    HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
    ASSERT_TRUE(hux.start({ "-s", "1" }));
    QDeadlineTimer deadline = hux_test::scaledDeadline(30000);
    ASSERT_TRUE(addFakeKolsServer(port, fake, QStringLiteral("Gate"), deadline));
    const auto connectedLine = [&] {
        for (const QString& line : logLines(hux.logFile()))
            if (line.section(" | ", 1, 1).trimmed() == "DvrConnect" && line.section(" | ", 3) == "Connected")
                return true;
        return false;
    };
    while (!connectedLine() && !deadline.hasExpired())
        QThread::msleep(50);
    EXPECT_TRUE(connectedLine()) << hux.texts().join('\n').toStdString();
    QJsonObject states;
    while (!deadline.hasExpired()) {
        states = QJsonDocument::fromJson(apiCall(port, "object.KolsConnectionManager", "KolsGetServerStates2", "{}")).object();
        if (states.value("serverStates").toArray().contains("Connected"))
            break;
        QThread::msleep(50);
    }
    EXPECT_EQ(states.value("ids").toArray(), (QJsonArray { "kols.001" }));
    EXPECT_EQ(states.value("serverStates").toArray(), (QJsonArray { "Connected" }));
    // The configured servers stay empty: the controller owns the list.
    const QJsonObject list
        = QJsonDocument::fromJson(apiCall(port, "object.KolsConnectionManager", "KolsGetServerList", "{}")).object();
    EXPECT_TRUE(list.value("serverIds").toArray().isEmpty());
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
    for (const QString& line : logLines(hux.logFile()))
        EXPECT_FALSE(line.contains("secret")) << line.toStdString();
}

// Two recorders of the list on one address that give no name of their own: the program's device
// list, which the events views, the server tree, the backup dialog and the device choosers show,
// names them as the list does, not both by the address; on the screen the configuration's device
// chooser and the DVR box of the backup's "Add backup task" dialog do. (The events views and the
// browser's server tree are the central profile's: the server events road.)
namespace twonames {

// The local profile's application menu and its administrator entry, the "Configuration" tab, the
// device chooser above the configuration tree and its open list, the backup view's "Add task", and
// the dialog's part of the screen.
const QPoint kApplicationMenu(1701, 25);
const QPoint kEnterAdministrator(1760, 38);
const QPoint kConfiguration(829, 15);
const QPoint kDeviceChooser(140, 75);
const QRect kChooserList(0, 30, 700, 300);
const QPoint kAddTask(1721, 76);
const QRect kDialog(560, 200, 800, 600);

// The two recorders in the shot's area by their names (the combo's own line may show one again),
// and no entry by the address.
void expectTheTwoNames(const QString& display, const QImage& shot, const QRect& area, const QString& where)
{
    for (const char* name : { "North gate", "East gate" })
        EXPECT_FALSE(huxconfigtree::programTextPlaces(display, shot, area, name).isEmpty())
            << name << " " << where.toStdString();
    EXPECT_TRUE(huxconfigtree::programTextPlaces(display, shot, area, "127.0.0.1").isEmpty())
        << where.toStdString();
}

} // namespace twonames

TEST(HuxKols, TwoRecordersOnOneAddressAreShownByTheirNamesInTheList)
{
    using namespace twonames;
    namespace hand = huxcolourdesk::hand;
    FakeKolsServer north;
    FakeKolsServer east;
    ASSERT_TRUE(north.start() && east.start()) << "python3 or the fake server is missing";
    for (FakeKolsServer* fake : { &north, &east })
        fake->configure(QStringLiteral("operator"), QStringLiteral("secret"), 0,
            QJsonObject { { "protocolVersion", 5 }, { "subProtocol", 30 }, { "cameraMask", 1 } });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct KeepOnFailure
    {
        QTemporaryDir& dir;
        ~KeepOnFailure() { dir.setAutoRemove(!::testing::Test::HasFailure()); }
    } keep { dir };
    const int port = freePort();
    ASSERT_GT(port, 0);
    enableHttpApi(dir.path(), port);
    HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    huxdesktop::WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
    QDeadlineTimer deadline = hux_test::scaledDeadline(60000);
    ASSERT_TRUE(addFakeKolsServer(port, north, QStringLiteral("North gate"), deadline));
    ASSERT_TRUE(addFakeKolsServer(port, east, QStringLiteral("East gate"), deadline, QStringLiteral("kols.002")));
    QByteArray devices;
    const auto both = [&] {
        return devices.contains("North gate") && devices.contains("East gate");
    };
    while (!deadline.hasExpired()) {
        devices = apiCall(port, QString(), QStringLiteral("deviceList"), QByteArray(), "application/xml");
        QJsonObject states
            = QJsonDocument::fromJson(apiCall(port, "object.KolsConnectionManager", "KolsGetServerStates2", "{}")).object();
        // Named again at the login, which gives no name.
        if (both() && states.value("serverStates").toArray() == QJsonArray { "Connected", "Connected" })
            break;
        QThread::msleep(200);
    }
    EXPECT_TRUE(both()) << devices.constData();
    EXPECT_FALSE(devices.contains("\"127.0.0.1\"")) << devices.constData();

    // The configuration's device chooser: the workstation and the two recorders by their names.
    const bool administrator = hand::chooseFromMenu(display, kApplicationMenu, kEnterAdministrator);
    ASSERT_TRUE(administrator);
    ASSERT_TRUE(hand::click(display, kConfiguration));
    hux_test::scaledPause(1500);
    // The workstation's page asks for the sound devices, which a slow build's program answers under
    // its "Please wait" box; the Escape that closes the chooser's list would cancel that box's
    // command and with it the page, so the list is opened once the box has gone.
    ASSERT_TRUE(hand::waitForPopupGone(display, QPoint(960, 540), 1))
        << (hand::screenshotOf(openbox).save(dir.path() + "/busy.png"), dir.path().toStdString());
    QImage shot;
    const ::testing::AssertionResult chooser = huxconfigtree::openListShowing(
        display, openbox, kDeviceChooser, kChooserList, QStringLiteral("East gate"), &shot);
    shot.save(dir.path() + "/chooser.png");
    ASSERT_TRUE(chooser) << dir.path().toStdString();
    expectTheTwoNames(display, shot, kChooserList, dir.path() + "/chooser.png");

    // "Video backup", "Add task": the dialog's DVR box, found right of its label, lists them so too.
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        ASSERT_TRUE(huxconfigtree::chooseRow(display, openbox, "Video backup"));
        QThread::msleep(1500);
        ASSERT_TRUE(hand::click(display, kAddTask));
        opened = hand::waitForWindow(display, "Add backup task", 5000);
    }
    ASSERT_TRUE(opened) << (hand::screenshotOf(openbox).save(dir.path() + "/open.png"),
        dir.path().toStdString());
    QThread::msleep(1000);
    shot = hand::screenshotOf(openbox);
    const QVector<QRect> label
        = huxconfigtree::programTextPlaces(display, shot, kDialog, QStringLiteral("DVR:"));
    ASSERT_EQ(label.size(), 1) << (shot.save(dir.path() + "/dialog.png"), dir.path().toStdString());
    const QPoint box(label.first().right() + 120, label.first().center().y());
    // The list opens below or above the box, as the screen leaves room.
    const QRect list(box.x() - 150, box.y() - 300, 600, 600);
    const ::testing::AssertionResult dvrs
        = huxconfigtree::openListShowing(display, openbox, box, list, QStringLiteral("East gate"), &shot);
    shot.save(dir.path() + "/dvrbox.png");
    ASSERT_TRUE(dvrs) << dir.path().toStdString();
    expectTheTwoNames(display, shot, list, dir.path() + "/dvrbox.png");
    huxdesktop::xdotool(display, { "key", "Escape" });
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}

// The real road of a remote export: curl posts KolsExportAviStart to the export object of the
// server's archive in a real hux, the connection reads the range from the fake server's archive
// port, and ffprobe reads the AVI it wrote below "kolsExport.remoteFolder".
TEST(HuxKols, AnExportPostedOverHttpBecomesAnAviThatFfprobeReads)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/ffmpeg")) || !QFile::exists(QStringLiteral("/usr/bin/ffprobe")))
        HUX_SKIP_WITHOUT_TOOL() << "ffmpeg or ffprobe is missing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString recording = dir.filePath(QStringLiteral("rec.m4v"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("/usr/bin/ffmpeg"), { "-v", "error", "-y", "-f", "lavfi", "-i",
        "testsrc2=size=176x144:rate=25", "-frames:v", "75", "-c:v", "mpeg4", "-g", "25", "-bf", "0", "-f", "m4v", recording });
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    FakeKolsServer fake;
    ASSERT_TRUE(fake.start()) << "python3 or the fake server is missing";
    fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0,
        QJsonObject { { "protocolVersion", 5 }, { "subProtocol", 30 }, { "cameraMask", 1 }, { "archiveMask", 1 } });
    // 25 frames a second from 2019-04-17 18:40 UTC; the format code names MPEG-4 at 176x144.
    constexpr qint64 windowsStart = 132000000000000000;
    constexpr qint64 unixStart = windowsStart / 10000 - 11644473600000;
    constexpr int mpeg4 = 1;
    const quint32 code = quint32(11) << 24 | quint32(9) << 16 | quint32(mpeg4) << 8 | quint32((11 + 9 + mpeg4) % 256);
    fake.command({ { "cmd", "recording" }, { "camera", 0 }, { "file", recording }, { "format", "m4v" },
        { "code", qint64(code) }, { "time", windowsStart }, { "step", 400000 } });
    const int port = freePort();
    ASSERT_GT(port, 0);
    enableHttpApi(dir.path(), port);
    const QString remote = dir.filePath(QStringLiteral("remote"));
    HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
    ASSERT_TRUE(hux.start({ "-s", "1", "-kolsExport.remoteFolder", remote }));
    QDeadlineTimer deadline = hux_test::scaledDeadline(60000);
    ASSERT_TRUE(addFakeKolsServer(port, fake, QStringLiteral("Gate"), deadline));
    // The export object of archive 0 is a configuration item of the server's device.
    QByteArray answered; // the last answer's body
    const auto exportCall = [&](const QString& command, const QByteArray& body, int* status,
                                const QString& where = QStringLiteral("object=object.kolsAviExport.0&device=kols.001")) {
        QProcess curl;
        curl.start(QStringLiteral("curl"), { "-s", "--max-time", "10", "-w", "\n%{http_code}", "--data-binary",
            QString::fromUtf8(body), "-H", "Accept: application/json",
            QStringLiteral("http://127.0.0.1:%1/api/%2?%3").arg(port).arg(command, where) });
        if (!curl.waitForFinished(20000) || curl.exitCode() != 0)
            return QJsonObject();
        const QByteArray out = curl.readAllStandardOutput();
        const int cut = out.lastIndexOf('\n');
        *status = out.mid(cut + 1).toInt();
        answered = out.left(cut);
        return QJsonDocument::fromJson(answered).object();
    };
    int status = 0;
    QJsonObject progress;
    while (!deadline.hasExpired()) {
        progress = exportCall(QStringLiteral("KolsExportAviProgress"), "{}", &status);
        if (status == 200)
            break;
        QThread::msleep(100);
    }
    ASSERT_EQ(status, 200) << hux.texts().join('\n').toStdString();
    EXPECT_EQ(progress.value("progress").toInt(-1), 0) << "idle";
    // The API joins object and device itself and takes no ".." in either.
    exportCall(QStringLiteral("KolsExportAviProgress"), "{}", &status, QStringLiteral("object=object.kolsAviExport.0..kols.001"));
    EXPECT_EQ(status, 404);
    const QString folder = remote + QStringLiteral("/gate");
    const QJsonObject start { { "camera", 0 }, { "cameraName", "Gate" }, { "path", folder }, { "fileName", "out.avi" },
        { "startTime", double(unixStart + 10 * 40) }, { "endTime", double(unixStart + 20 * 40) }, { "drawText", false },
        { "cx", 0 }, { "cy", 0 },
        { "textOptions",
            QJsonObject { { "color", 0 }, { "fontFamily", "" }, { "drawPOS", false }, { "textLeft", "" },
                { "textRight", "" }, { "textTop", "" }, { "textBottom", "" } } } };
    exportCall(QStringLiteral("KolsExportAviStart"), QJsonDocument(start).toJson(QJsonDocument::Compact), &status);
    EXPECT_EQ(status, 200);
    const QString file = folder + QStringLiteral("/out.avi");
    // A second start answers "busy" (500) while the export runs; once it has closed its file, the
    // same start with equal times is refused as invalid (400).
    QJsonObject again = start;
    again.insert("fileName", "again.avi");
    again.insert("endTime", start.value("startTime"));
    while (!deadline.hasExpired()) {
        exportCall(QStringLiteral("KolsExportAviStart"), QJsonDocument(again).toJson(QJsonDocument::Compact), &status);
        if (status != 500)
            break;
        QThread::msleep(100);
    }
    EXPECT_EQ(status, 400);
    EXPECT_EQ(exportCall(QStringLiteral("KolsExportAviProgress"), "{}", &status).value("progress").toInt(-1), 0);
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/ffprobe"),
        { "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_streams", "-of", "json", file });
    ASSERT_TRUE(probe.waitForFinished(30000));
    const QJsonObject stream
        = QJsonDocument::fromJson(probe.readAllStandardOutput()).object().value("streams").toArray().first().toObject();
    EXPECT_EQ(stream.value("codec_name").toString(), QStringLiteral("mpeg4"));
    EXPECT_EQ(stream.value("width").toInt(), 176);
    EXPECT_EQ(stream.value("height").toInt(), 144);
    // From the key frame at or before the start (frame 0) to the range's last frame (20).
    EXPECT_EQ(stream.value("nb_read_frames").toString(), QStringLiteral("21"));
    // The export's archive session sought the range's start on camera 0, with no flags.
    ASSERT_TRUE(fake.waitFor([&] { return !fake.events(QStringLiteral("seek")).isEmpty(); }, 5000));
    const QJsonObject seek = fake.events(QStringLiteral("seek")).last();
    EXPECT_EQ(qint64(seek.value("time").toDouble()), windowsStart + 10 * 400000);
    EXPECT_EQ(seek.value("mask").toInt(), 1);
    EXPECT_EQ(seek.value("flags").toInt(), 0);

    // Ranges after and before the 3 s recorded hold no picture: the export ends without a file, and
    // the start's answer is the refusal with its reason, logged once.
    for (const auto& range : { std::pair(100000, 110000), std::pair(-100000, -90000) }) {
        QJsonObject outside = start;
        outside.insert("fileName", QStringLiteral("outside%1.avi").arg(range.first));
        outside.insert("startTime", double(unixStart + range.first));
        outside.insert("endTime", double(unixStart + range.second));
        const int seeks = fake.events(QStringLiteral("seek")).size();
        // The refusal's own line, and the command's trace line, which carries its reason.
        const auto count = [&hux](bool trace) {
            int n = 0;
            for (const QString& line : hux.texts())
                n += line.contains(QStringLiteral("No recording in this time range!"))
                    && line.contains(QStringLiteral("`KolsExportAviStart`")) == trace;
            return n;
        };
        const int logged = count(false);
        const int traced = count(true);
        exportCall(QStringLiteral("KolsExportAviStart"), QJsonDocument(outside).toJson(QJsonDocument::Compact), &status);
        EXPECT_EQ(status, 400);
        EXPECT_EQ(answered.trimmed(), QByteArray("No recording in this time range!"));
        ASSERT_TRUE(fake.waitFor([&] { return fake.events(QStringLiteral("seek")).size() > seeks; }, 10000));
        const QDeadlineTimer logDeadline = hux_test::scaledDeadline(10000);
        while ((count(false) == logged || count(true) == traced) && !logDeadline.hasExpired())
            QThread::msleep(50);
        EXPECT_EQ(count(false), logged + 1) << hux.texts().join('\n').toStdString();
        EXPECT_EQ(count(true), traced + 1) << hux.texts().join('\n').toStdString();
        const QDeadlineTimer ended = hux_test::scaledDeadline(30000);
        while (!ended.hasExpired()) {
            exportCall(QStringLiteral("KolsExportAviStart"), QJsonDocument(again).toJson(QJsonDocument::Compact), &status);
            if (status != 500)
                break;
            QThread::msleep(100);
        }
        EXPECT_EQ(status, 400) << "the export ended";
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/outside%1.avi").arg(range.first))) << range.first;
    }

    // With drawText the pictures are scaled and encoded again with the camera name, time and date
    // burned into the top rows: against the same export without the text, the top rows change and
    // the rest of the picture hardly does.
    QDeadlineTimer later = hux_test::scaledDeadline(60000);
    const auto exportTo = [&](const QString& name, bool text) {
        QJsonObject job = start;
        job.insert("fileName", name);
        job.insert("drawText", text);
        job.insert("cx", 704);
        job.insert("cy", 576);
        QJsonObject options = start.value("textOptions").toObject();
        options.insert("color", 0xFFFFFF);
        job.insert("textOptions", options);
        exportCall(QStringLiteral("KolsExportAviStart"), QJsonDocument(job).toJson(QJsonDocument::Compact), &status);
        if (status != 200)
            return false;
        // Done when the equal-time start is refused as invalid rather than busy.
        for (;;) {
            exportCall(QStringLiteral("KolsExportAviStart"), QJsonDocument(again).toJson(QJsonDocument::Compact), &status);
            if (status != 500 || later.hasExpired())
                return status == 400;
            QThread::msleep(100);
        }
    };
    const auto firstPicture = [](const QString& path) {
        QProcess decode;
        decode.start(QStringLiteral("/usr/bin/ffmpeg"),
            { "-v", "error", "-i", path, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-" });
        return decode.waitForFinished(30000) ? decode.readAllStandardOutput() : QByteArray();
    };
    ASSERT_TRUE(exportTo(QStringLiteral("plain.avi"), false));
    ASSERT_TRUE(exportTo(QStringLiteral("text.avi"), true)) << hux.texts().join('\n').toStdString();
    probe.start(QStringLiteral("/usr/bin/ffprobe"), { "-v", "error", "-count_frames", "-select_streams", "v:0",
        "-show_streams", "-of", "json", folder + QStringLiteral("/text.avi") });
    ASSERT_TRUE(probe.waitForFinished(30000));
    const QJsonObject drawn
        = QJsonDocument::fromJson(probe.readAllStandardOutput()).object().value("streams").toArray().first().toObject();
    EXPECT_EQ(drawn.value("codec_name").toString(), QStringLiteral("mpeg4"));
    EXPECT_EQ(drawn.value("width").toInt(), 704);
    EXPECT_EQ(drawn.value("height").toInt(), 576);
    EXPECT_EQ(drawn.value("nb_read_frames").toString(), QStringLiteral("21"));
    const QByteArray plain = firstPicture(folder + QStringLiteral("/plain.avi"));
    const QByteArray text = firstPicture(folder + QStringLiteral("/text.avi"));
    ASSERT_EQ(plain.size(), 704 * 576);
    ASSERT_EQ(text.size(), plain.size());
    int top = 0, rest = 0;
    for (int i = 0; i < plain.size(); ++i)
        if (qAbs(int(uchar(plain[i])) - int(uchar(text[i]))) > 64)
            ++(i / 704 < 64 ? top : rest);
    EXPECT_GT(top, 300) << "the text's rows";
    EXPECT_LT(rest, top / 50) << top;
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}

namespace {
} // namespace

// The integration road through a recording server: a task written by hand into the scheduler's
// settings file (a receipt line "Fuel" of the server's POS terminal runs the plate-recognition action
// on its camera 2), the server in the list of a real hux, its schema with the POS and plate objects,
// then a receipt line the server sends. The action's LprGetLinkedEvent reaches the server, which
// answers a plate, and the plate goes back to the server's POS object in PosSetLinkedEventEvent.
TEST(HuxKols, AReceiptLineAtTheServerRunsTheLprActionWhichWritesThePlateBack)
{
    FakeApp app;
    QIoManager io;
    app.setIoManager(&io);
    registerCmdServerMessages(&io);
    registerMessageFamilies(&io);
    io.init(&app);
    const QIfPtr<IfLprGetLinkedEvent> plate = makeMessage<IfLprGetLinkedEvent>(&io);
    ASSERT_TRUE(plate);
    plate->res().event.licenceNo = QStringLiteral("KR 4521");
    plate->setResult(true);
    QByteArray answer;
    ASSERT_TRUE(QCmdSerializer(&io).writeResponse(QByteArray(16, '\x07'), plate.get(), &answer));
    ASSERT_GT(answer.size(), 20);

    FakeKolsServer fake;
    ASSERT_TRUE(fake.start()) << "python3 or the fake server is missing";
    fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0,
        QJsonObject { { "protocolVersion", 5 }, { "subProtocol", 30 }, { "cameraMask", 7 } });
    fake.reply(IfLprGetLinkedEvent::IID, 1, answer.mid(20));
    fake.reply(IfPosSetLinkedEventEvent::IID, 1);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int port = freePort();
    ASSERT_GT(port, 0);
    enableHttpApi(dir.path(), port);
    {
        QFile tasks(dir.path() + "/settings/core/global/local/schedulerhux.ini");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(tasks).path()));
        ASSERT_TRUE(tasks.open(QIODevice::WriteOnly));
        tasks.write("[schedulerhux]\ntasks=till\n\n"
                    "[schedulerhux.till]\nname=till\nenabled=true\n"
                    "events=PosSchedulerEvent.001\nconditions=@Invalid()\nactions=LprSchedulerAction.001\n\n"
                    "[schedulerhux.till.PosSchedulerEvent.001]\ndeviceId=kols.001\nposId=-1\neventType=-1\n"
                    "name=Fuel\nminPrice=-1\nmaxPrice=-1\n\n"
                    "[schedulerhux.till.LprSchedulerAction.001]\ndeviceId=kols.001\nchannel=2\n");
    }
    HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
    ASSERT_TRUE(hux.start({ "-s", "1" }));
    QDeadlineTimer deadline = hux_test::scaledDeadline(40000);
    ASSERT_TRUE(addFakeKolsServer(port, fake, QStringLiteral("Station"), deadline));
    const int eventSocket = waitForEventLogin(fake, 60000);
    ASSERT_NE(eventSocket, 0) << hux.texts().join('\n').toStdString();
    // Channel states every few seconds, as a recorder sends them, so that the program keeps this
    // connection and what is told on it.
    keepChannelStates(fake, eventSocket);

    const QIfPtr<IfNetSchemaMsg> schema = makeMessage<IfNetSchemaMsg>(&io);
    ASSERT_TRUE(schema);
    schema->data().schema = QStringLiteral("<device><config><item object=\"object.pos.manager\"/><item object=\"object.pos\"/>"
                                           "<item object=\"object.lpr\"/><item object=\"object.lpr.config\"/></config></device>");
    QByteArray payload;
    ASSERT_TRUE(QCmdSerializer(&io).writeMessage(QString(), schema.get(), &payload));
    fake.send(eventSocket, quint32(1501), payload);

    const QIfPtr<IfPosEventNotify> line = makeMessage<IfPosEventNotify>(&io);
    ASSERT_TRUE(line);
    line->data().event.posId = 1;
    line->data().event.name = QStringLiteral("Fuel 95");
    line->data().event.totalPrice = 4000;
    line->data().event.time = 1700000000123;
    line->data().event.textOSD = QStringLiteral("Fuel 95 40l");
    payload.clear();
    ASSERT_TRUE(QCmdSerializer(&io).writeMessage(QStringLiteral("object.pos.manager..kols"), line.get(), &payload));
    const auto requests = [&fake](const QGuid& iid) {
        QVector<QJsonObject> out;
        for (const QJsonObject& e : fake.events("request"))
            if (e.value("iid").toString() == QString::fromLatin1(iid.toBytes().toHex()))
                out << e;
        return out;
    };
    // Behind the schema on the same socket: the mirror of the POS manager exists when the line comes.
    fake.send(eventSocket, quint32(1501), payload);
    ASSERT_TRUE(fake.waitFor([&] { return !requests(IfPosSetLinkedEventEvent::IID).isEmpty(); }, 30000))
        << hux.texts().join('\n').toStdString();

    // Both commands as the server read them, decoded as a server would.
    const auto decode = [&io](const QJsonObject& e, QString* object) {
        const QByteArray name = QByteArray(reinterpret_cast<const char*>(e.value("object").toString().utf16()),
            e.value("object").toString().size() * 2);
        QByteArray raw = QByteArray::fromHex(e.value("id").toString().toLatin1())
            + QByteArray::fromHex(e.value("iid").toString().toLatin1());
        const quint32 size = quint32(name.size());
        raw.append(reinterpret_cast<const char*>(&size), 4);
        raw += name + QByteArray::fromHex(e.value("body").toString().toLatin1());
        QByteArray id;
        IfCmd* cmd = nullptr;
        const bool ok = QCmdSerializer(&io).readCommand(raw.constData(), raw.size(), &id, object, &cmd) == QCmdSerializer::Success;
        return ok ? QIfPtr<IfCmd>::adopt(cmd) : QIfPtr<IfCmd>();
    };
    QString object;
    const QIfPtr<IfCmd> asked = decode(requests(IfLprGetLinkedEvent::IID).first(), &object);
    const QIfPtr<IfLprGetLinkedEvent> askedLpr = asked ? asked.query<IfLprGetLinkedEvent>() : QIfPtr<IfLprGetLinkedEvent>();
    ASSERT_TRUE(askedLpr);
    EXPECT_EQ(object, QStringLiteral("object.lpr..kols"));
    EXPECT_EQ(askedLpr->req().requestType, QStringLiteral("pos"));
    EXPECT_EQ(askedLpr->req().channel, 2);
    EXPECT_EQ(askedLpr->req().message, QStringLiteral("Fuel 95 40l"));
    const QIfPtr<IfCmd> written = decode(requests(IfPosSetLinkedEventEvent::IID).first(), &object);
    const QIfPtr<IfPosSetLinkedEventEvent> writtenPos
        = written ? written.query<IfPosSetLinkedEventEvent>() : QIfPtr<IfPosSetLinkedEventEvent>();
    ASSERT_TRUE(writtenPos);
    EXPECT_EQ(object, QStringLiteral("object.pos..kols"));
    EXPECT_EQ(writtenPos->req().posId, 1);
    EXPECT_EQ(writtenPos->req().eventTime, 1700000000123);
    EXPECT_EQ(writtenPos->req().licenceNo, QStringLiteral("KR 4521"));
    EXPECT_EQ(requests(IfLprGetLinkedEvent::IID).size(), 1) << "one receipt line, one question";
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}

namespace {
} // namespace

// Cameras of a real hux: one from its settings file streams into its video channel, which ffprobe
// reads as MJPEG through the HTTP API; RtspAddCamera through the API adds a second one; both keep
// their ids and device channels in the next run.
TEST(HuxRtspCameras, StoredAndAddedCamerasStreamAndComeBack)
{
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
    RtspTestServer server;
    ASSERT_TRUE(server.start()) << server.output().constData();
    const int rtspPort = server.port();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int port = freePort();
    ASSERT_GT(port, 0);
    enableHttpApi(dir.path(), port);
    {
        QSettings cameras(dir.path() + "/settings/core/local/local/rtspHardwareManager.ini", QSettings::IniFormat);
        const QString s = "rtspHardwareManager.rtspcamera.1/";
        cameras.setValue(s + "address", "127.0.0.1");
        cameras.setValue(s + "enabled", true);
        cameras.setValue(s + "stream1.uri", "/jpeg");
        cameras.setValue(s + "stream1.port", rtspPort);
        cameras.setValue(s + "stream1.transport", 1);
    }
    QHash<QString, int> runs[2];
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
        ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }));
        QDeadlineTimer deadline = hux_test::scaledDeadline(60000);
        QHash<QString, QJsonObject> cameras;
        while (cameras.size() < run + 1 && !deadline.hasExpired()) {
            cameras = rtspCameras(port);
            if (cameras.size() < run + 1)
                QThread::msleep(50);
        }
        ASSERT_EQ(cameras.size(), run + 1);
        ASSERT_TRUE(cameras.contains("rtspcamera.1"));
        EXPECT_TRUE(cameras.value("rtspcamera.1").value("login").toString().isEmpty());
        EXPECT_TRUE(cameras.value("rtspcamera.1").value("password").toString().isEmpty());
        EXPECT_EQ(cameras.value("rtspcamera.1").value("address").toString(), "127.0.0.1");
        QHash<QString, int> channels = rtspVideoChannels(port);
        ASSERT_TRUE(channels.contains("rtspcamera.1"));
        QSize size;
        EXPECT_GE(mjpegPictures(port, channels.value("rtspcamera.1"), &size), 25);
        // The channel's default name: its letter and number, the manufacturer, no model, the address.
        QProcess curl;
        curl.start("curl", { "-s", "--max-time", "5", "-H", "Accept: application/json",
                               QStringLiteral("http://127.0.0.1:%1/api/channels?type=video").arg(port) });
        ASSERT_TRUE(curl.waitForFinished(10000));
        QStringList names;
        for (const QJsonValue& c : QJsonDocument::fromJson(curl.readAllStandardOutput()).array())
            if (c.toObject().value("number").toInt() == channels.value("rtspcamera.1"))
                names << c.toObject().value("text").toString();
        EXPECT_EQ(names, QStringList { QStringLiteral("C%1 RTSP camera  127.0.0.1").arg(channels.value("rtspcamera.1") + 1) });
        EXPECT_EQ(size, QSize(320, 240));
        if (run == 0) {
            const QJsonObject stream1 { { "uri", "/h264" }, { "port", rtspPort }, { "transport", 1 } };
            const QJsonObject none { { "uri", "" }, { "port", 0 }, { "transport", 0 } };
            const QJsonObject config { { "address", "127.0.0.1" }, { "login", "" }, { "password", "" },
                { "stream1", stream1 }, { "stream2", none }, { "stream3", none }, { "enabled", true },
                { "checkVisibility", false }, { "debugTrace", false }, { "keepAlive", 0 }, { "keepAliveCmd", 0 },
                { "videoDumpFile", "" } };
            const QJsonObject added = QJsonDocument::fromJson(post(port, "RtspAddCamera",
                                                                  QJsonDocument(QJsonObject { { "config", config } })
                                                                      .toJson(QJsonDocument::Compact)))
                                          .object();
            const QString second = added.value("hardwareId").toString();
            EXPECT_TRUE(second.startsWith("rtspcamera.")) << QJsonDocument(added).toJson().toStdString();
            channels = rtspVideoChannels(port);
            ASSERT_TRUE(channels.contains(second));
            EXPECT_GE(mjpegPictures(port, channels.value(second), &size), 25);
        }
        runs[run] = channels;
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
    }
    EXPECT_EQ(runs[0].size(), 2);
    EXPECT_EQ(runs[1], runs[0]);
    // The cameras' file may hold passwords: the owner's alone.
    EXPECT_EQ(QFile::permissions(dir.path() + "/settings/core/local/local/rtspHardwareManager.ini"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    server.stop();
}
