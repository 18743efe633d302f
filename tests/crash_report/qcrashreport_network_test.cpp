// The crash report sender through the real command dispatcher to a report service on 127.0.0.1 that
// speaks the command protocol; and, end to end, the reports a crashed child program leaves behind.

#include "../core_utils_network/nettesting.h"
#include "crashchild.h"

#include "crash_report/ifcentralserverclient.h"
#include "crash_report/qcrashreport.h"

#include "dvrevents/qdvreventsmessages.h"
#include "fakeapp.h"
#include "fakecmdline.h"
#include "fakedevicemanager.h"
#include "fakelog.h"
#include "fakeobjectmanager.h"
#include "fakesettingsmanager.h"
#include "general/qcmdservermessages.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifplugin.h"
#include "app/qcorepluginmanager.h"
#include "objects/qiomanager.h"
#include "qnetworkcmddispatcher.h"
#include "qnetworkcmddispatcherplugin.h"
#include "qnetworkserver.h"
#include "qnetworksocketfactory.h"
#include "testreportserver.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <thread>

namespace {

class StationCsClient : public IfPlugin, public IfCentralServerClient
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!out)
            return false;
        *out = nullptr;
        if (iid == IfCentralServerClient::IID)
            *out = static_cast<IfCentralServerClient*>(this);
        else if (iid == IfPlugin::IID || iid == IfUnknownInterface::IID)
            *out = static_cast<IfPlugin*>(this);
        return *out != nullptr;
    }
    void destroy() override { }
    QString name() const override { return QStringLiteral("CsClient"); }
    bool init(IfApp*, const QString&) override { return true; }
    void start() override { }
    void load() override { }
    void save() override { }
    void stop() override { }
    void exit() override { }
    QString stationId() const override { return QStringLiteral("station-3"); }
};

class CrashReportNetworkTest : public ::testing::Test
{
protected:
    CrashReportNetworkTest()
    {
        // The report service's engine.
        serverApp.setLog(&serverLog);
        serverApp.setObjects(&serverObjects);
        serverApp.setDevices(&serverDevices);
        serverApp.setIoManager(&serverIo);
        registerCmdServerMessages(&serverIo);
        registerDvrEventsMessages(&serverIo);
        serverIo.init(&serverApp);
        // The service publishes a device of its own, without objects.
        IfDeviceInfo* created = nullptr;
        serverDevices.device(QStringLiteral("reports"), &created);
        serverDevice = QIfPtr<IfDeviceInfo>::adopt(created);
        EXPECT_TRUE(serverDevice && serverDevice->loadSchema(QStringLiteral("<device/>")));
        server.setListenAddress(QStringLiteral("127.0.0.1"), 0);
        server.init(&loop.scheduler, &serverSockets, &serverServers);
        server.connect();

        // The station, whose engine runs the sender.
        app.setLog(&log);
        app.setCmdLine(&cmdLine);
        app.setSettings(&settings);
        app.setIoManager(&io);
        app.setPlugins(&plugins);
        app.setCmdDispatcher(&dispatcher);
        registerCmdServerMessages(&io);
        registerDvrEventsMessages(&io);
        io.init(&app);
        plugin.init(&loop.scheduler, &sockets, nullptr);
        plugin.connect();
        cmdLine.set(QStringLiteral("debug.sendCrashReports"), true);
        cmdLine.set(QStringLiteral("debug.server"), QStringLiteral("127.0.0.1"));
        cmdLine.set(QStringLiteral("debug.port"), int(server.boundPort()));
    }
    ~CrashReportNetworkTest() override
    {
        server.answerHeld();
        plugin.disconnect();
        plugin.exit();
        server.disconnect();
        server.exit();
        loop.spin(5);
        io.exit();
        serverIo.exit();
    }

    QString addReport(qint64 stamp)
    {
        const QString stem = dir.path() + QStringLiteral("/minidump-hux-0_1_0_0-2026_12_19-x64-%1").arg(stamp);
        for (const char* suffix : { ".txt", ".log", ".dmp" }) {
            QFile file(stem + QLatin1String(suffix));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(suffix) + " of " + QByteArray::number(stamp));
            file.flush();
            file.setFileTime(base.addSecs(stamp * 60), QFileDevice::FileModificationTime);
        }
        return stem;
    }

    // The run on a thread of its own, as on the engine's pool; this thread runs the network meanwhile.
    void run()
    {
        QIfPtr<QCrashReport> task(new QCrashReport(&app, dir.path(), 0));
        task->setWaitMsec(waitMsec);
        std::atomic<bool> done { false };
        std::thread runner([&] {
            task->run();
            done = true;
        });
        const bool ended = loop.waitFor([&] { return done.load(); }, 60000);
        runner.join();
        EXPECT_TRUE(ended);
    }

    QStringList infos() const
    {
        QStringList out;
        for (const FakeLog::Line& line : log.lines())
            if (line.source == QStringLiteral("CrashReportSystem"))
                out << line.text;
        return out;
    }
    QStringList files(const QString& pattern) const
    {
        return QDir(dir.path()).entryList({ pattern }, QDir::Files, QDir::Name);
    }

    QTemporaryDir dir;
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-2);
    int waitMsec = QCrashReport::WaitMsec;
    QNetTestLoop loop;

    FakeApp serverApp;
    FakeLog serverLog;
    FakeObjectManager serverObjects;
    FakeDeviceManager serverDevices;
    QIfPtr<IfDeviceInfo> serverDevice;
    QIoManager serverIo;
    QNetworkSocketFactory serverSockets { &serverLog, &serverIo, &loop.scheduler, loop.io };
    QNetworkServerFactory serverServers { &serverLog, &serverIo, &loop.scheduler, loop.io };
    TestReportServer server { &serverApp, QStringLiteral("reports"), QString() };

    FakeApp app;
    FakeLog log;
    FakeCmdLine cmdLine;
    FakeSettingsManager settings;
    QIoManager io;
    QCorePluginManager plugins { &app };
    QNetworkSocketFactory sockets { &log, &io, &loop.scheduler, loop.io };
    QNetworkCmdDispatcher dispatcher { &app };
    QNetworkCmdDispatcherPlugin plugin { &app, &dispatcher, dispatcher.queueCount() };
};

TEST_F(CrashReportNetworkTest, ReportsTravelTheCommandProtocolAndAreMarked)
{
    StationCsClient csClient;
    ASSERT_TRUE(plugins.addObject(&csClient));
    for (qint64 stamp = 3; stamp >= 1; --stamp)
        addReport(stamp);
    run();

    const QList<TestReportServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 3) << serverLog.lines().size();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QDvrCrashReportReq& req = requests.at(i).req;
        const QByteArray n = QByteArray::number(i + 1);
        EXPECT_EQ(requests.at(i).objectName, QString());
        EXPECT_EQ(requests.at(i).remoteAddress, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(req.application, QStringLiteral("hux"));
        EXPECT_EQ(req.version, QStringLiteral("0_1_0_0"));
        EXPECT_EQ(req.build, QStringLiteral("2026_12_19"));
        EXPECT_EQ(req.arch, QStringLiteral("x64"));
        EXPECT_EQ(req.id, i + 1);
        EXPECT_EQ(req.timestamp, base.addSecs((i + 1) * 60).toMSecsSinceEpoch());
        EXPECT_EQ(req.dvrId, QStringLiteral("station-3"));
        EXPECT_TRUE(req.compressed);
        EXPECT_EQ(qUncompress(req.callStack), ".txt of " + n);
        EXPECT_EQ(qUncompress(req.log), ".log of " + n);
        EXPECT_EQ(qUncompress(req.miniDump), ".dmp of " + n);
    }
    // The service needs no login; none was sent.
    EXPECT_EQ(server.authorizeCalls, 0);
    EXPECT_TRUE(files(QStringLiteral("*.txt")).isEmpty());
    EXPECT_EQ(files(QStringLiteral("*.txt.sent")).size(), 3);
    EXPECT_EQ(infos().count(QStringLiteral("Report successfully sent.")), 3);

    log.clear();
    run();
    EXPECT_EQ(infos(), QStringList { QStringLiteral("No reports to send.") });
    EXPECT_EQ(server.requests().size(), 3);
}

TEST_F(CrashReportNetworkTest, ARefusedOrUnansweredReportWaitsForTheNextRun)
{
    struct Case
    {
        const char* name;
        int answer;
    };
    const Case cases[] = {
        { "refused", IfCmdBase::ServerBusy },
        { "failed", IfCmdBase::Failed },
        { "never answered", TestReportServer::Never },
    };
    waitMsec = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir folder(dir.path());
        for (const QString& name : folder.entryList(QDir::Files))
            folder.remove(name);
        for (qint64 stamp = 1; stamp <= 3; ++stamp)
            addReport(stamp);
        const int before = server.requests().size();
        server.script({ IfCmdBase::Success, c.answer });
        run();
        ASSERT_EQ(server.requests().size(), before + 2);
        EXPECT_EQ(files(QStringLiteral("*.txt.sent")),
            QStringList { QStringLiteral("minidump-hux-0_1_0_0-2026_12_19-x64-1.txt.sent") });
        EXPECT_EQ(files(QStringLiteral("*.txt")).size(), 2);
        // A late answer to the report the wait gave up on changes nothing.
        server.answerHeld();
        loop.spin(20);
        EXPECT_EQ(files(QStringLiteral("*.txt")).size(), 2);

        // The next run sends what waited, from the oldest.
        run();
        ASSERT_EQ(server.requests().size(), before + 4);
        EXPECT_EQ(server.requests().at(before + 2).req.id, 2);
        EXPECT_EQ(server.requests().at(before + 3).req.id, 3);
        EXPECT_TRUE(files(QStringLiteral("*.txt")).isEmpty());
    }
}

TEST_F(CrashReportNetworkTest, ALargeLogArrivesAsItsLastTenMebibytes)
{
    const QString stem = addReport(1);
    // Barely compressible, so that the command frame is about as large as the file.
    QByteArray big(12 * 1024 * 1024, '\0');
    quint32 x = 2463534242u;
    for (int i = 0; i < big.size(); ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        big[i] = char(x);
    }
    {
        QFile file(stem + QStringLiteral(".log"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(big);
    }
    run();
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_GT(server.requests().first().req.log.size(), 10 * 1024 * 1024);
    EXPECT_TRUE(qUncompress(server.requests().first().req.log) == big.right(int(QCrashReport::MaxFileBytes)));
    EXPECT_TRUE(files(QStringLiteral("*.txt")).isEmpty());
}

TEST_F(CrashReportNetworkTest, AnUnreachableServiceLeavesEveryReportPending)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const int port = closed.serverPort();
    closed.close();
    cmdLine.set(QStringLiteral("debug.port"), port);
    addReport(1);
    addReport(2);
    run();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(files(QStringLiteral("*.txt")).size(), 2);
    EXPECT_EQ(infos(), QStringList { QStringLiteral("Sending crash report minidump-hux-0_1_0_0-2026_12_19-x64-1.txt ...") });
}

TEST_F(CrashReportNetworkTest, ACrashedChildsReportsAreSentAndMarked)
{
    // Two crashes of the child in the log folder; each start is a new one, not a restart.
    for (const char* action : { "nullwrite", "divide" }) {
        QFile::remove(dir.filePath(QStringLiteral("starts.txt")));
        const crashtest::ChildResult result = crashtest::runChild(dir.path(), QLatin1String(action));
        ASSERT_TRUE(WIFSIGNALED(result.status)) << action << result.output.toStdString();
    }
    const QStringList reports = files(QStringLiteral("minidump-crashchild-*.txt"));
    ASSERT_EQ(reports.size(), 2) << files(QStringLiteral("*")).join(' ').toStdString();
    QHash<qint64, QList<QByteArray>> contents;
    for (const QString& report : reports) {
        const QString stem = dir.filePath(report.left(report.size() - 4));
        contents.insert(stem.section(QLatin1Char('-'), -1).toLongLong(),
            { crashtest::readAll(stem + QStringLiteral(".txt")), crashtest::readAll(stem + QStringLiteral(".dmp")),
                crashtest::readAll(stem + QStringLiteral(".log")) });
    }

    run();
    const QList<TestReportServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 2) << infos().join('\n').toStdString();
    for (const TestReportServer::Request& request : requests) {
        const QDvrCrashReportReq& req = request.req;
        SCOPED_TRACE(req.id);
        EXPECT_EQ(req.application, QStringLiteral("crashchild"));
        EXPECT_EQ(req.arch, QStringLiteral("x64"));
        ASSERT_TRUE(contents.contains(req.id));
        const QList<QByteArray> expected = contents.value(req.id);
        const QList<QByteArray> got { qUncompress(req.callStack), qUncompress(req.miniDump), qUncompress(req.log) };
        for (int k = 0; k < 3; ++k) {
            EXPECT_FALSE(got.at(k).isEmpty()) << k;
            EXPECT_TRUE(got.at(k) == expected.at(k)) << k << ": " << got.at(k).size() << " bytes, not " << expected.at(k).size();
        }
    }
    EXPECT_TRUE(files(QStringLiteral("minidump-*.txt")).isEmpty());
    EXPECT_EQ(files(QStringLiteral("minidump-crashchild-*.txt.sent")).size(), 2);
    // The dumps and log copies stay for the crash handlers' own clean-up.
    EXPECT_EQ(files(QStringLiteral("minidump-crashchild-*.dmp")).size(), 2);
}

} // namespace
