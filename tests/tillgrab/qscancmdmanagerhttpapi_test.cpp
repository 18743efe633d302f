// The sender against the real HTTP API server on 127.0.0.1, plain and over TLS with a certificate
// of the test CA: the point of sale's object receives the scan as the logged-in user, and refused
// posts give one warning each without stopping the next.

#include "../core_plugin_http/httprequesthandlertestfixture.h"
#include "channels/qchannelinfo.h"
#include "messagecapture.h"
#include "objects/qobjectproxy.h"
#include "openssltestca.h"
#include "pos/qposmessages.h"
#include "qscancmdmanager.h"
#include "requiretool.h"
#include "scannertestkit.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslConfiguration>

#include <algorithm>

namespace {

class HttpApiScans : public HttpApiTest
{
protected:
    void SetUp() override
    {
        HttpApiTest::SetUp();
        registerPosMessages(&io);
        addUserManager();
        const QIfPtr<FakeAccountUser> cashier(new FakeAccountUser(QStringLiteral("cashier")));
        cashier->allowDevice(QStringLiteral("kols"));
        users->addAccount(QStringLiteral("cashier"), QStringLiteral("pw"), cashier);
        // The point of sale 2 of the recording server "kols", with a provider bound.
        posObject
            = devices->channelObject(QChannelInfo(QStringLiteral("kols"), QStringLiteral("pos"), 2, -1));
        const QIfPtr<QObjectProxy> created(new QObjectProxy(&app, posObject));
        ASSERT_TRUE(objects.registerObject(posObject, static_cast<IfObjectProxy*>(created.get())));
        observer = std::make_unique<QObjectProxyObserver>(mainThread.get(), QStringLiteral("kols"));
        observer->registerHandler<IfPackageScan>(this, &HttpApiScans::onScan);
        ASSERT_TRUE(observer->connectEx(&objects, posObject));
    }
    void TearDown() override
    {
        stopServer();
        if (observer)
            observer->disconnect();
        observer.reset();
        HttpApiTest::TearDown();
    }
    void onScan(int, IfPackageScan* command)
    {
        const QIfPtr<IfUserEx> user = QIfPtr<IfUnknownObject>(command->user()).query<IfUserEx>();
        scans << QStringList { command->req().id, QString::number(command->req().time),
            command->req().message, user ? user->login() : QStringLiteral("<local>") };
        command->setResult(true);
    }
    void startHttps(const QString& key, const QString& certificate)
    {
        cmdLine.set(QStringLiteral("httpServer.keyFile"), key);
        cmdLine.set(QStringLiteral("httpServer.certificateFile"), certificate);
        QHttpConfigData config;
        config.interfaceAddr = QStringLiteral("127.0.0.1");
        config.port = 0;
        config.isEnabled = true;
        config.api = true;
        config.https = true;
        server = std::make_unique<QHttpServer>(
            &app, config, QStringLiteral("hux"), state, &createRequestHandler);
        server->start();
        const bool listening = server->waitUntilListening(10000);
        QStringList lines;
        for (const FakeLog::Line& line : log.lines())
            lines << line.text;
        ASSERT_TRUE(listening) << lines.join('|').toStdString();
        port = server->boundPort();
    }
    void storeSettings(const QString& host, int pos, const QString& login, const QString& password)
    {
        home.store(QVariantMap { { "host", host }, { "port", port }, { "pos", pos }, { "login", login },
            { "password", password } });
    }

    scannertest::ScannerHome home;
    QString posObject;
    std::unique_ptr<QObjectProxyObserver> observer;
    QList<QStringList> scans;
};

TEST_F(HttpApiScans, ThePointOfSaleReceivesTheScanAsTheLoggedInUser)
{
    startServer();
    storeSettings(QStringLiteral("127.0.0.1"), 2, QStringLiteral("cashier"), QStringLiteral("pw"));
    QtMessageCapture capture;
    QScanCmdManager manager;
    manager.send(QStringLiteral("5901234123457"));
    manager.send(QStringLiteral("A&B<C>"));
    ASSERT_TRUE(waitFor([&] { return scans.size() == 2; }));
    // Two posts on their own connections: either may be served first.
    std::sort(
        scans.begin(), scans.end(), [](const QStringList& a, const QStringList& b) { return a[0] < b[0]; });
    EXPECT_EQ(scans[0], (QStringList { "5901234123457", "0", "", "cashier" }));
    EXPECT_EQ(scans[1], (QStringList { "A&B<C>", "0", "", "cashier" }));
    waitFor([] { return true; });
    EXPECT_TRUE(capture.texts().isEmpty()) << capture.texts().join('|').toStdString();
}

TEST_F(HttpApiScans, RefusedPostsGiveOneWarningEachAndNothingArrives)
{
    struct Case
    {
        const char* name;
        int pos;
        const char* password;
        const char* text; // in the network layer's words
    };
    const Case cases[] = {
        { "WrongPassword", 2, "nope", "authentication" },
        { "NoSuchPointOfSale", 3, "pw", "Not found" },
    };
    startServer();
    for (const Case& c : cases) {
        storeSettings(
            QStringLiteral("127.0.0.1"), c.pos, QStringLiteral("cashier"), QString::fromLatin1(c.password));
        QtMessageCapture capture;
        QScanCmdManager manager;
        manager.send(QStringLiteral("1"));
        manager.send(QStringLiteral("2"));
        ASSERT_TRUE(waitFor([&] { return capture.texts().size() >= 2; })) << c.name;
        EXPECT_EQ(capture.texts().size(), 2) << c.name;
        for (const QString& text : capture.texts()) {
            EXPECT_TRUE(text.startsWith(QLatin1String("Scanned code not accepted:"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QLatin1String(c.text), Qt::CaseInsensitive)) << text.toStdString();
            EXPECT_FALSE(text.contains(QLatin1String(c.password))) << text.toStdString();
        }
    }
    EXPECT_TRUE(scans.isEmpty());
}

TEST_F(HttpApiScans, OverTlsWithTheTestCaAndRefusedWithoutIt)
{
    if (!QOpenSslTestCa::isAvailable())
        HUX_SKIP_WITHOUT_TOOL() << "openssl";
    QOpenSslTestCa ca;
    QString error;
    ASSERT_TRUE(ca.create(&error)) << error.toStdString();
    ASSERT_TRUE(ca.issue(QStringLiteral("server"), QStringLiteral("127.0.0.1"), { "IP:127.0.0.1" }, &error))
        << error.toStdString();
    // The HTTPS listener takes RSA keys: the same certificate request again with one, signed by the
    // test CA with the extensions issue wrote.
    const auto openssl = [&](const QStringList& arguments) {
        QProcess process;
        process.setWorkingDirectory(ca.path(QString()));
        process.start(QStringLiteral("openssl"), arguments);
        return process.waitForFinished(60000) && process.exitCode() == 0;
    };
    ASSERT_TRUE(openssl({ "req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", "rsa.key", "-out",
        "rsa.csr", "-subj", "/CN=127.0.0.1" }));
    ASSERT_TRUE(openssl({ "x509", "-req", "-in", "rsa.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
        "-set_serial", "7", "-days", "2", "-out", "rsa.pem", "-extfile", "server.ext" }));
    QFile::setPermissions(ca.path("rsa.key"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    startHttps(ca.path("rsa.key"), ca.path("rsa.pem"));
    storeSettings(QStringLiteral("https://127.0.0.1"), 2, QStringLiteral("cashier"), QStringLiteral("pw"));

    const QSslConfiguration previous = QSslConfiguration::defaultConfiguration();
    {
        // The system's authorities only: the test CA's certificate is refused.
        QtMessageCapture capture;
        QScanCmdManager manager;
        manager.send(QStringLiteral("untrusted"));
        ASSERT_TRUE(waitFor([&] { return !capture.texts().isEmpty(); }));
        EXPECT_TRUE(capture.texts()[0].startsWith(QLatin1String("Scanned code not accepted:")));
        EXPECT_TRUE(capture.texts()[0].contains(QLatin1String("SSL"))) << capture.texts()[0].toStdString();
        EXPECT_TRUE(scans.isEmpty());
    }
    QSslConfiguration trusting = previous;
    trusting.setCaCertificates(QSslCertificate::fromPath(ca.caFile()));
    QSslConfiguration::setDefaultConfiguration(trusting);
    QtMessageCapture capture;
    {
        QScanCmdManager manager;
        manager.send(QStringLiteral("4006381333931"));
        const bool arrived = waitFor([&] { return scans.size() == 1; });
        QSslConfiguration::setDefaultConfiguration(previous);
        ASSERT_TRUE(arrived) << capture.texts().join('|').toStdString();
    }
    EXPECT_EQ(scans[0], (QStringList { "4006381333931", "0", "", "cashier" }));
}

} // namespace
