#include "crash_report/ifcentralserverclient.h"
#include "crash_report/qcrashreport.h"

#include "core_utils_network/ifnetworkcmddispatcher.h"
#include "dvrevents/qdvreventsmessages.h"
#include "fakeapp.h"
#include "fakecmdline.h"
#include "fakelog.h"
#include "fakesettingsmanager.h"
#include "interfaces/ifplugin.h"
#include "app/qcorepluginmanager.h"
#include "objects/qiomanager.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace {

// The report server as the sender sees it through the command dispatcher: each posted command is
// recorded and then completed as the script says (success, an error status, or never).
class FakeReportServer : public IfNetworkCmdDispatcher
{
public:
    static constexpr int Never = -1;
    static constexpr int Success = 1;

    struct Request
    {
        QString objectName;
        QString address;
        int port = 0;
        QString user;
        QString password;
        int timeoutMsec = 0;
        QDvrCrashReportReq req;
        QIfPtr<IfDvrCrashReport> cmd;
    };

    void post(const QString& objectName, IfMsgBase* msg, const QString& address, int port, const QString& user,
        const QString& password, int timeoutMsec, int loginMode, int reserved) override
    {
        auto* cmd = dynamic_cast<IfDvrCrashReport*>(msg);
        ASSERT_NE(cmd, nullptr);
        int answer = Success;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.append({ objectName, address, port, user, password, timeoutMsec, cmd->req(),
                QIfPtr<IfDvrCrashReport>(cmd) });
            if (!m_script.isEmpty())
                answer = m_script.takeFirst();
        }
        if (answer == Never)
            return;
        // The reply comes from the network thread, not from the caller's.
        std::thread([cmd = QIfPtr<IfDvrCrashReport>(cmd), answer] {
            if (answer == Success)
                cmd->setResult(true);
            else
                cmd->setError(answer);
        }).join();
    }

    void script(const QList<int>& answers) { m_script = answers; }
    QList<Request> requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    mutable std::mutex m_mutex;
    QList<int> m_script;
    QList<Request> m_requests;
};

// The central-server client plugin, which gives the station id.
class FakeCsClient : public IfPlugin, public IfCentralServerClient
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
    QString stationId() const override { return QStringLiteral("station-7"); }
};

class CrashReportTest : public ::testing::Test
{
protected:
    CrashReportTest()
    {
        io.init(&app);
        registerDvrEventsMessages(&io);
        app.setLog(&log);
        app.setCmdLine(&cmdLine);
        app.setSettings(&settings);
        app.setIoManager(&io);
        app.setPlugins(&plugins);
        app.setCmdDispatcher(&server);
        cmdLine.set(QStringLiteral("debug.sendCrashReports"), true);
        cmdLine.set(QStringLiteral("debug.server"), QStringLiteral("reports.example"));
        cmdLine.set(QStringLiteral("debug.port"), 4321);
    }

    // A report of the given stamp, written minutes after a fixed start so the order is known.
    QString addReport(qint64 stamp, bool withDump = true, const QString& name = QString())
    {
        const QString stem = dir.path()
            + (name.isEmpty() ? QStringLiteral("/minidump-hux-0_1_0_0-2026_12_19-x64-%1").arg(stamp) : QLatin1Char('/') + name);
        QStringList suffixes { QStringLiteral(".txt"), QStringLiteral(".log") };
        if (withDump)
            suffixes << QStringLiteral(".dmp");
        for (const QString& suffix : suffixes) {
            QFile file(stem + suffix);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(suffix.toLatin1() + " of " + QByteArray::number(stamp)));
            file.flush();
            file.setFileTime(base.addSecs(stamp * 60), QFileDevice::FileModificationTime);
        }
        return stem;
    }

    void run(int delaySeconds = 0, const QString& ownStem = QString())
    {
        QIfPtr<QCrashReport> task(new QCrashReport(&app, dir.path(), delaySeconds));
        task->setWaitMsec(waitMsec);
        task->setOwnReportStem(ownStem);
        task->run();
    }

    QStringList infos() const
    {
        QStringList out;
        // The command wait writes lines of its own.
        for (const FakeLog::Line& line : log.lines()) {
            if (line.source != QStringLiteral("CrashReportSystem"))
                continue;
            EXPECT_EQ(line.category, QStringLiteral("Core"));
            EXPECT_FALSE(line.warning);
            out << line.text;
        }
        return out;
    }

    QStringList pending() const
    {
        return QDir(dir.path()).entryList({ QStringLiteral("*.txt") }, QDir::Files, QDir::Name);
    }

    QTemporaryDir dir;
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-2);
    FakeLog log;
    FakeCmdLine cmdLine;
    FakeSettingsManager settings;
    QIoManager io;
    FakeApp app;
    QCorePluginManager plugins { &app };
    FakeReportServer server;
    int waitMsec = QCrashReport::WaitMsec;
};

TEST_F(CrashReportTest, DisabledLogsOnceWithoutTheDelay)
{
    addReport(1);
    for (const char* change : { "no option", "no server" }) {
        log.clear();
        if (QLatin1String(change) == QLatin1String("no option"))
            cmdLine.remove(QStringLiteral("debug.sendCrashReports"));
        else {
            cmdLine.set(QStringLiteral("debug.sendCrashReports"), true);
            cmdLine.set(QStringLiteral("debug.server"), QString());
        }
        // An hour's delay: a run that slept would never end here.
        run(3600);
        EXPECT_EQ(infos(), QStringList { QStringLiteral("Report service disabled.") }) << change;
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(CrashReportTest, ReportErrorsSettingEnablesWithoutTheOption)
{
    cmdLine.remove(QStringLiteral("debug.sendCrashReports"));
    settings.coreSettings()->setValue(QStringLiteral("reportErrors"), true);
    run();
    EXPECT_EQ(infos(), QStringList { QStringLiteral("No reports to send.") });
}

TEST_F(CrashReportTest, SendsTheTenOldestInOrderAndMarksThem)
{
    // The manager frees its plugins at exit only; this one lives with the test.
    FakeCsClient csClient;
    ASSERT_TRUE(plugins.addObject(&csClient));
    for (qint64 stamp = 12; stamp >= 1; --stamp)
        addReport(stamp);
    run();
    const QList<FakeReportServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(requests.at(i).req.id, 1 + i) << i;
    EXPECT_EQ(pending(),
        (QStringList { QStringLiteral("minidump-hux-0_1_0_0-2026_12_19-x64-11.txt"),
            QStringLiteral("minidump-hux-0_1_0_0-2026_12_19-x64-12.txt") }));
    EXPECT_EQ(QDir(dir.path()).entryList({ QStringLiteral("*.txt.sent") }).size(), 10);
    // Dumps and log copies stay until the crash handlers remove old dumps.
    EXPECT_EQ(QDir(dir.path()).entryList({ QStringLiteral("*.dmp") }).size(), 12);

    const FakeReportServer::Request& first = requests.first();
    EXPECT_EQ(first.address, QStringLiteral("reports.example"));
    EXPECT_EQ(first.port, 4321);
    EXPECT_TRUE(first.user.isEmpty());
    EXPECT_TRUE(first.password.isEmpty());
    EXPECT_EQ(first.timeoutMsec, 60000);
    EXPECT_EQ(first.req.application, QStringLiteral("hux"));
    EXPECT_EQ(first.req.version, QStringLiteral("0_1_0_0"));
    EXPECT_EQ(first.req.build, QStringLiteral("2026_12_19"));
    EXPECT_EQ(first.req.arch, QStringLiteral("x64"));
    EXPECT_EQ(first.req.timestamp, base.addSecs(60).toMSecsSinceEpoch());
    EXPECT_EQ(first.req.dvrId, QStringLiteral("station-7"));
    EXPECT_TRUE(first.req.compressed);
    EXPECT_EQ(qUncompress(first.req.callStack), QByteArray(".txt of 1"));
    EXPECT_EQ(qUncompress(first.req.miniDump), QByteArray(".dmp of 1"));
    EXPECT_EQ(qUncompress(first.req.log), QByteArray(".log of 1"));

    QStringList expected;
    for (int i = 1; i <= 10; ++i) {
        expected << QStringLiteral("Sending crash report minidump-hux-0_1_0_0-2026_12_19-x64-%1.txt ...")
                        .arg(i)
                 << QStringLiteral("Report successfully sent.");
    }
    EXPECT_EQ(infos(), expected);
}

TEST_F(CrashReportTest, AFailedOrUnansweredReportStopsTheRun)
{
    struct Case
    {
        const char* name;
        int answer;
        QString reason;
    };
    for (const Case& c : { Case { "refused", 8, QString() }, Case { "never", FakeReportServer::Never, QString() } }) {
        SCOPED_TRACE(c.name);
        QDir folder(dir.path());
        for (const QString& name : folder.entryList(QDir::Files))
            folder.remove(name);
        log.clear();
        FakeReportServer fake;
        app.setCmdDispatcher(&fake);
        for (qint64 stamp = 1; stamp <= 4; ++stamp)
            addReport(stamp);
        fake.script({ FakeReportServer::Success, c.answer });
        waitMsec = 200;
        run();
        ASSERT_EQ(fake.requests().size(), 2);
        EXPECT_EQ(QDir(dir.path()).entryList({ QStringLiteral("*.txt.sent") }),
            QStringList { QStringLiteral("minidump-hux-0_1_0_0-2026_12_19-x64-1.txt.sent") });
        EXPECT_EQ(pending().size(), 3);
        // The wait that ended first completed the command as timed out; a late answer changes nothing.
        EXPECT_TRUE(fake.requests().at(1).cmd->isFinished());
        EXPECT_FALSE(fake.requests().at(1).cmd->isSuccess());
        fake.requests().at(1).cmd->setResult(true);
        EXPECT_EQ(pending().size(), 3);
        app.setCmdDispatcher(&server);
    }
}

// A process whose crash handler is writing its report goes on running its other threads: its report
// task must not send that report, half written, which the next run sends whole.
TEST_F(CrashReportTest, TheRunsOwnReportWaitsForTheNextRun)
{
    addReport(1);
    const QString own = addReport(2);
    run(0, own);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().req.id, 1);
    EXPECT_EQ(pending(), QStringList { QStringLiteral("minidump-hux-0_1_0_0-2026_12_19-x64-2.txt") });

    log.clear();
    run(0, own);
    EXPECT_EQ(infos(), QStringList { QStringLiteral("No reports to send.") });
    run();
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests().last().req.id, 2);
    EXPECT_TRUE(pending().isEmpty());
}

TEST_F(CrashReportTest, InvalidNameStopsTheRunEveryTime)
{
    addReport(1, true, QStringLiteral("minidump-hux--2026_12_19-x64-5"));
    addReport(2);
    for (int round = 0; round < 2; ++round) {
        log.clear();
        run();
        EXPECT_EQ(infos(), QStringList { QStringLiteral("Invalid crash report minidump-hux--2026_12_19-x64-5.txt !") });
    }
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(pending().size(), 2);
}

TEST_F(CrashReportTest, LargeLogIsSentAsItsLastTenMebibytesAndAMissingDumpAsEmpty)
{
    const QString stem = addReport(1, false);
    QByteArray big(12 * 1024 * 1024, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char('a' + (i * 7 + i / 4093) % 26);
    {
        QFile file(stem + QStringLiteral(".log"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(big);
    }
    run();
    ASSERT_EQ(server.requests().size(), 1);
    const QDvrCrashReportReq req = server.requests().first().req;
    EXPECT_TRUE(req.miniDump.isEmpty());

    // Unpacked as a peer would: a 4-byte big-endian length, then a zlib stream.
    const QString packed = dir.path() + QStringLiteral("/packed.bin");
    {
        QFile file(packed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(req.log);
    }
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import hashlib, sys, zlib\n"
                           "d = open(sys.argv[1], 'rb').read()\n"
                           "out = zlib.decompress(d[4:])\n"
                           "assert int.from_bytes(d[:4], 'big') == len(out)\n"
                           "print(len(out), hashlib.sha256(out).hexdigest())\n"),
            packed });
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QByteArray tail = big.right(int(QCrashReport::MaxFileBytes));
    EXPECT_EQ(python.readAllStandardOutput().trimmed(),
        QByteArray::number(tail.size()) + ' ' + QCryptographicHash::hash(tail, QCryptographicHash::Sha256).toHex());
}

TEST_F(CrashReportTest, EngineStopEndsTheStartDelay)
{
    addReport(1);
    auto stop = std::make_shared<QCrashReportStop>();
    QIfPtr<QCrashReport> task(new QCrashReport(&app, dir.path(), 3600, stop));
    std::thread runner([task] { task->run(); });
    stop->stop();
    runner.join();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(pending().size(), 1);
}

} // namespace
