// "Send error reports" on the general page against the crash-report service on 127.0.0.1: checking
// the box sends the reports waiting in the log folder through the engine's command dispatcher;
// clearing it only stores false and sends nothing.
#include "config/qhuxgeneralconfigurationview.h"

#include "nettesting.h"
#include "dvrevents/qdvreventsmessages.h"
#include "fakeapp.h"
#include "fakecmdline.h"
#include "fakedevicemanager.h"
#include "fakehux.h"
#include "fakelog.h"
#include "fakeobjectmanager.h"
#include "fakequeue.h"
#include "general/qcmdservermessages.h"
#include "interfaces/ifdeviceinfo.h"
#include "app/qcoresettingsmanager.h"
#include "objects/qiomanager.h"
#include "qnetworkcmddispatcher.h"
#include "qnetworkcmddispatcherplugin.h"
#include "qnetworkserver.h"
#include "qnetworksocketfactory.h"
#include "testreportserver.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QCheckBox>

#include <atomic>
#include <thread>

namespace {

class FolderLog : public FakeLog
{
public:
    QString logPath() const override { return folder; }
    QString folder;
};

class ReportHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfApp* coreApp = nullptr;
};

} // namespace

TEST(GeneralConfigReports, CheckingSendsTheWaitingReportsClearingSendsNothing)
{
    QNetTestLoop loop;
    // The report service.
    FakeApp serverApp;
    FakeLog serverLog;
    FakeObjectManager serverObjects;
    FakeDeviceManager serverDevices;
    QIoManager serverIo;
    serverApp.setLog(&serverLog);
    serverApp.setObjects(&serverObjects);
    serverApp.setDevices(&serverDevices);
    serverApp.setIoManager(&serverIo);
    registerCmdServerMessages(&serverIo);
    registerDvrEventsMessages(&serverIo);
    serverIo.init(&serverApp);
    IfDeviceInfo* created = nullptr;
    serverDevices.device(QStringLiteral("reports"), &created);
    const QIfPtr<IfDeviceInfo> serverDevice = QIfPtr<IfDeviceInfo>::adopt(created);
    ASSERT_TRUE(serverDevice && serverDevice->loadSchema(QStringLiteral("<device/>")));
    QNetworkSocketFactory serverSockets { &serverLog, &serverIo, &loop.scheduler, loop.io };
    QNetworkServerFactory serverServers { &serverLog, &serverIo, &loop.scheduler, loop.io };
    TestReportServer server { &serverApp, QStringLiteral("reports"), QString() };
    server.setListenAddress(QStringLiteral("127.0.0.1"), 0);
    server.init(&loop.scheduler, &serverSockets, &serverServers);
    server.connect();

    // The workstation's engine: real core settings, the log folder holding the reports.
    QTemporaryDir settingsRoot;
    QTemporaryDir logs;
    FakeApp app;
    FolderLog log;
    log.folder = logs.path();
    FakeCmdLine cmdLine;
    QCoreSettingsManager settings;
    settings.setRoot(settingsRoot.path());
    QIoManager io;
    QFakeManualQueue pool;
    app.setLog(&log);
    app.setCmdLine(&cmdLine);
    app.setSettings(&settings);
    app.setIoManager(&io);
    app.setTaskPool(&pool);
    registerCmdServerMessages(&io);
    registerDvrEventsMessages(&io);
    io.init(&app);
    QNetworkSocketFactory sockets { &log, &io, &loop.scheduler, loop.io };
    QNetworkCmdDispatcher dispatcher { &app };
    QNetworkCmdDispatcherPlugin plugin { &app, &dispatcher, dispatcher.queueCount() };
    app.setCmdDispatcher(&dispatcher);
    plugin.init(&loop.scheduler, &sockets, nullptr);
    plugin.connect();
    cmdLine.set(QStringLiteral("debug.server"), QStringLiteral("127.0.0.1"));
    cmdLine.set(QStringLiteral("debug.port"), int(server.boundPort()));

    auto addReport = [&](int n) {
        const QString stem = logs.path() + QStringLiteral("/minidump-hux-0_1_0_0-2026_12_19-x64-%1").arg(n);
        for (const char* suffix : { ".txt", ".log", ".dmp" }) {
            QFile file(stem + QLatin1String(suffix));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(suffix) + " of " + QByteArray::number(n));
        }
        return stem;
    };
    auto storedFlag = [&]() {
        QSettings file(settingsRoot.filePath("core/core.ini"), QSettings::IniFormat);
        return file.value("core/reportErrors");
    };
    // The queued task runs on a thread of its own, as on the engine's pool; the network runs here.
    auto runQueued = [&]() {
        std::atomic<bool> done { false };
        std::thread runner([&] {
            pool.runAll();
            done = true;
        });
        const bool ended = loop.waitFor([&] { return done.load(); }, 60000);
        runner.join();
        return ended;
    };

    const QString first = addReport(1);
    ReportHux hux;
    hux.coreApp = &app;
    {
        QHuxGeneralConfigurationView page(&hux, "GeneralConfigView", nullptr, nullptr, QContextData(), nullptr);
        auto* box = page.findChild<QCheckBox*>("sendErrorReportsCheckBox");
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->isChecked());
        EXPECT_EQ(pool.pending(), 0) << "opening sends nothing";

        box->click();
        EXPECT_EQ(storedFlag().toBool(), true);
        ASSERT_EQ(pool.pending(), 1);
        ASSERT_TRUE(runQueued());
        const QList<TestReportServer::Request> sent = server.requests();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent.first().req.id, 1);
        EXPECT_TRUE(QFile::exists(first + ".txt.sent")) << "the report is marked as sent";

        const QString second = addReport(2);
        box->click();
        EXPECT_TRUE(storedFlag().isValid());
        EXPECT_EQ(storedFlag().toBool(), false);
        EXPECT_EQ(pool.pending(), 0) << "clearing queues no task";
        loop.spin(50);
        EXPECT_EQ(server.requests().size(), 1);
        EXPECT_TRUE(QFile::exists(second + ".txt")) << "the new report waits";
    }
    server.answerHeld();
    plugin.disconnect();
    plugin.exit();
    server.disconnect();
    server.exit();
    loop.spin(5);
    io.exit();
    serverIo.exit();
}
