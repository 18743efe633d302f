#include "qcorepluginnetworkhttp.h"
#include "qnetworkmanagerqt.h"
#include "qnetworktlsqt.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakelog.h"
#include "fakesettingsmanager.h"
#include "openssltestca.h"
#include "requiretool.h"

#include <QtCore/QThread>
#include <QtNetwork/QSslSocket>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Asks the factories of its thread for a TLS server and a TLS socket at init.
class TlsProbePlugin : public IfNetworkPlugin, public IfMsgServerObserver, public IfMsgSocketObserver
{
public:
    const char* name() const override { return "TlsProbe"; }
    void init(IfTaskScheduler*, IfNetworkSocketFactory* sockets, IfNetworkServerFactory* servers) override
    {
        thread = QThread::currentThread();
        QIfPtr<IfNetworkServer> server;
        serverMade = servers->create(1, static_cast<IfMsgServerObserver*>(this), this, server.out(), true);
        QIfPtr<IfMsgSocket> socket;
        socketMade = sockets->create(2, static_cast<IfMsgSocketObserver*>(this), socket.out(), true);
    }
    void connect() override { ++connects; }
    void disconnect() override { ++disconnects; }
    void exit() override { }
    void newConnection(quint32, IfMsgSocket*) override { }
    void stateChanged(quint32, int) override { }
    void dataReceived(quint32, quint32, const char*, quint32) override { }

    std::atomic<bool> serverMade { false };
    std::atomic<bool> socketMade { false };
    std::atomic<int> connects { 0 };
    std::atomic<int> disconnects { 0 };
    std::atomic<QThread*> thread { nullptr };
};

class PluginNetworkHttpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.setLog(&log);
        app.setSettings(&settings);
    }
    FakeLog log;
    FakeSettingsManager settings;
    FakeApp app;
};

TEST_F(PluginNetworkHttpTest, NameInterfacesAndInit)
{
    QCorePluginNetworkHttp plugin;
    EXPECT_EQ(plugin.name(), QStringLiteral("NetworkHttp"));
    TlsProbePlugin probe;
    // Nothing to forward to before init.
    plugin.addPlugin(&probe);
    plugin.removePlugin(&probe);
    EXPECT_FALSE(plugin.init(nullptr, QString()));
    EXPECT_FALSE(plugin.manager());

    // The identifier other plugins look the network manager up by.
    EXPECT_EQ(IfNetworkManager::IID, QGuid("{BDF5DD27-840D-423E-8CB4-91EB29108340}"));
    void* out = nullptr;
    ASSERT_TRUE(plugin.queryInterface(IfNetworkManager::IID, &out));
    EXPECT_EQ(out, static_cast<IfNetworkManager*>(&plugin));
    ASSERT_TRUE(plugin.queryInterface(IfPlugin::IID, &out));
    EXPECT_EQ(out, static_cast<IfPlugin*>(&plugin));
    EXPECT_FALSE(plugin.queryInterface(IfApp::IID, &out));
    EXPECT_FALSE(out);
    EXPECT_FALSE(plugin.queryInterface(IfPlugin::IID, nullptr));
}

TEST_F(PluginNetworkHttpTest, StagesDriveTheQtThread)
{
    QCorePluginNetworkHttp plugin;
    ASSERT_TRUE(plugin.init(&app, QString()));
    TlsProbePlugin probe;
    plugin.addPlugin(&probe);
    QAssertCapture asserts;
    plugin.start();
    ASSERT_TRUE(plugin.manager()->isRunning());
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(!m_tls.isNull())"));
    EXPECT_EQ(probe.thread.load(), plugin.manager());
    EXPECT_EQ(plugin.manager()->objectName(), QStringLiteral("networkManagerQt"));
    plugin.load();
    EXPECT_TRUE(plugin.loaded());
    EXPECT_EQ(probe.connects, 1);
    plugin.save();
    EXPECT_TRUE(plugin.saved());
    EXPECT_EQ(probe.disconnects, 1);
    plugin.stop();
    EXPECT_FALSE(plugin.manager()->isRunning());
    plugin.exit();
    EXPECT_FALSE(plugin.manager());
    // Without settings TLS clients still work (system CAs, peer verified); TLS servers are refused.
    EXPECT_TRUE(probe.socketMade);
    EXPECT_FALSE(probe.serverMade);
}

TEST_F(PluginNetworkHttpTest, TlsMaterialFromSettings)
{
    if (!QOpenSslTestCa::isAvailable() || !QSslSocket::supportsSsl())
        HUX_SKIP_WITHOUT_TOOL() << "openssl and Qt's TLS support are needed";
    QOpenSslTestCa ca;
    QString error;
    ASSERT_TRUE(ca.create(&error) && ca.issue("server", "127.0.0.1", { "IP:127.0.0.1" }, &error))
        << error.toStdString();

    struct Case
    {
        const char* what;
        QString certificate;
        QString key;
        bool serverMade;
        bool socketMade;
        bool warned;
    };
    const Case cases[] = {
        { "certificate and key", ca.certificateFile("server"), ca.keyFile("server"), true, true, false },
        { "unreadable key", ca.certificateFile("server"), ca.path("missing.key"), false, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString group = QLatin1String(QCorePluginNetworkHttp::SettingsGroup);
        settings.set(group, QLatin1String(QNetworkTlsQt::CertificateKey), c.certificate);
        settings.set(group, QLatin1String(QNetworkTlsQt::PrivateKeyKey), c.key);
        settings.set(group, QLatin1String(QNetworkTlsQt::CaCertificatesKey), ca.caFile());
        const int warningsBefore = log.warnings().size();
        QAssertCapture asserts;
        QCorePluginNetworkHttp plugin;
        ASSERT_TRUE(plugin.init(&app, QString()));
        TlsProbePlugin probe;
        plugin.addPlugin(&probe);
        plugin.start();
        plugin.stop();
        plugin.exit();
        EXPECT_EQ(probe.serverMade, c.serverMade);
        EXPECT_EQ(probe.socketMade, c.socketMade);
        EXPECT_EQ(log.warnings().size() > warningsBefore, c.warned);
        EXPECT_EQ(asserts.count(), (c.serverMade ? 0 : 1) + (c.socketMade ? 0 : 1));
        // Material that cannot be loaded never shows up in clear in the log, only the path.
        for (const FakeLog::Line& line : log.warnings())
            EXPECT_FALSE(line.text.contains("PRIVATE KEY"));
    }
}

} // namespace
