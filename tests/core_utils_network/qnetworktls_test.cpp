#include "cmdengines.h"

#include "qcmdclient.h"

#include "assertcapture.h"
#include "qmsgsocket.h"
#include "qnetworkserver.h"
#include "qnetworksocketfactory.h"
#include "qnetworktls.h"
#include "requiretool.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <boost/asio/ip/tcp.hpp>

#include <gtest/gtest.h>

namespace {

// A CA, certificates it signed for this host and for another name, a client certificate, and a
// certificate nobody signed, all made by the openssl program in a temporary directory.
class TlsMaterial
{
public:
    bool make(QString* error)
    {
        if (!m_dir.isValid())
            return fail(error, QStringLiteral("no temporary directory"));
        return run({ "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                       "-keyout", path("ca.key"), "-out", path("ca.pem"), "-days", "2", "-subj",
                       "/CN=Hux Test CA" },
                   error)
            && signedCertificate("server", "subjectAltName=IP:127.0.0.1,DNS:localhost", error)
            && signedCertificate("wrongname", "subjectAltName=DNS:elsewhere.example", error)
            && signedCertificate("client", "extendedKeyUsage=clientAuth", error)
            && run({ "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                       "-keyout", path("rogue.key"), "-out", path("rogue.pem"), "-days", "2", "-subj",
                       "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1" },
                error);
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }

private:
    static bool fail(QString* error, const QString& text)
    {
        *error = text;
        return false;
    }
    bool signedCertificate(const QString& name, const QString& extension, QString* error)
    {
        QFile ext(path(name + ".ext"));
        if (!ext.open(QIODevice::WriteOnly) || ext.write(extension.toUtf8() + "\n") < 0)
            return fail(error, QStringLiteral("cannot write ") + ext.fileName());
        ext.close();
        return run({ "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                       path(name + ".key"), "-out", path(name + ".csr"), "-subj", "/CN=" + name },
                   error)
            && run({ "x509", "-req", "-in", path(name + ".csr"), "-CA", path("ca.pem"), "-CAkey",
                       path("ca.key"), "-CAcreateserial", "-out", path(name + ".pem"), "-days", "2",
                       "-extfile", path(name + ".ext") },
                error);
    }
    bool run(const QStringList& args, QString* error)
    {
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"), args);
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            return fail(error, QStringLiteral("openssl ") + args.join(' ') + ": " + openssl.readAll());
        return true;
    }

    QTemporaryDir m_dir;
};

quint16 freePort()
{
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor probe(io, { boost::asio::ip::make_address("127.0.0.1"), 0 });
    return probe.local_endpoint().port();
}

class NetworkTlsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
            return;
        s_material = new TlsMaterial;
        if (!s_material->make(&s_error)) {
            delete s_material;
            s_material = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete s_material;
        s_material = nullptr;
    }
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "openssl missing";
        ASSERT_TRUE(s_material) << s_error.toStdString();
    }
    void TearDown() override
    {
        for (QProcess* p : { &m_peer }) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        }
    }
    static QString file(const char* name) { return s_material->path(QLatin1String(name)); }
    QNetworkTls serverTls(bool verifyPeer)
    {
        QString error;
        QNetworkTls tls = QNetworkTls::fromFiles(
            file("server.pem"), file("server.key"), file("ca.pem"), verifyPeer, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return tls;
    }
    QNetworkTls clientTls()
    {
        QString error;
        QNetworkTls tls = QNetworkTls::fromFiles(QString(), QString(), file("ca.pem"), false, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return tls;
    }
    QNetTestLoop loop;
    QMsgRecorder recorder;
    QProcess m_peer;
    static TlsMaterial* s_material;
    static QString s_error;
};

TlsMaterial* NetworkTlsTest::s_material = nullptr;
QString NetworkTlsTest::s_error;

} // namespace

TEST_F(NetworkTlsTest, BrokenMaterialLeavesTlsUnavailable)
{
    struct Case
    {
        const char* name;
        QString certificate;
        QString key;
        QString ca;
        bool verifyPeer;
    };
    const Case cases[] = {
        { "certificate without key", file("server.pem"), QString(), QString(), false },
        { "missing certificate file", file("nothing.pem"), file("server.key"), QString(), false },
        { "key of another certificate", file("server.pem"), file("client.key"), QString(), false },
        { "missing CA file", QString(), QString(), file("nothing.pem"), false },
        { "client verification without CA", file("server.pem"), file("server.key"), QString(), true },
    };
    for (const Case& c : cases) {
        QString error;
        const QNetworkTls tls = QNetworkTls::fromFiles(c.certificate, c.key, c.ca, c.verifyPeer, &error);
        EXPECT_TRUE(tls.isBroken()) << c.name;
        EXPECT_FALSE(tls.clientContext()) << c.name;
        EXPECT_FALSE(tls.serverContext()) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
    // Without any setting TLS is simply off: no server context, a client that verifies against the
    // system's CAs.
    const QNetworkTls off = QNetworkTls::fromFiles(QString(), QString(), QString(), false);
    EXPECT_FALSE(off.isBroken());
    EXPECT_FALSE(off.serverContext());
}

// Our listener against an independent TLS client; frames travel both ways inside the session.
TEST_F(NetworkTlsTest, OurServerSpeaksToOpensslClient)
{
    QNetworkServerFactory servers(nullptr, nullptr, &loop.scheduler, loop.io);
    servers.setTls(serverTls(false));
    QIfPtr<IfNetworkServer> server;
    ASSERT_TRUE(servers.create(1, &recorder, &recorder, server.out(), true));
    ASSERT_TRUE(server->listen("127.0.0.1", 0));

    m_peer.start(QStringLiteral("openssl"),
        { "s_client", "-connect", QStringLiteral("127.0.0.1:%1").arg(server->port()), "-CAfile",
            file("ca.pem"), "-verify_return_error", "-verify_ip", "127.0.0.1", "-quiet" });
    ASSERT_TRUE(m_peer.waitForStarted(10000));
    ASSERT_TRUE(loop.waitFor([&] { return !recorder.accepted.isEmpty(); }));
    m_peer.write(qFrameHeader(42, 3) + "xyz");
    ASSERT_TRUE(loop.waitFor([&] { return !recorder.frames.isEmpty(); }));
    EXPECT_EQ(recorder.frames[0].kind, 42u);
    EXPECT_EQ(recorder.frames[0].data, QByteArray("xyz"));

    recorder.accepted[0]->send(7, "hello", 5);
    QByteArray seen;
    ASSERT_TRUE(loop.waitFor([&] {
        seen += m_peer.readAllStandardOutput();
        return seen.size() >= 13;
    })) << seen.toHex().constData();
    EXPECT_EQ(seen.left(13), qFrameHeader(7, 5) + "hello");
    recorder.accepted[0]->abort();
    server->close();
}

TEST_F(NetworkTlsTest, ServerDemandingClientCertificates)
{
    QNetworkServerFactory servers(nullptr, nullptr, &loop.scheduler, loop.io);
    servers.setTls(serverTls(true));
    QIfPtr<IfNetworkServer> server;
    ASSERT_TRUE(servers.create(1, &recorder, &recorder, server.out(), true));
    ASSERT_TRUE(server->listen("127.0.0.1", 0));
    struct Case
    {
        const char* name;
        QStringList credentials;
        bool accepted;
    };
    const Case cases[] = {
        { "no client certificate", {}, false },
        { "certificate nobody signed", { "-cert", file("rogue.pem"), "-key", file("rogue.key") }, false },
        { "certificate of the CA", { "-cert", file("client.pem"), "-key", file("client.key") }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.accepted.clear();
        QProcess client;
        client.start(QStringLiteral("openssl"),
            QStringList { "s_client", "-connect", QStringLiteral("127.0.0.1:%1").arg(server->port()),
                "-CAfile", file("ca.pem"), "-quiet" }
                + c.credentials);
        ASSERT_TRUE(client.waitForStarted(10000));
        if (c.accepted) {
            EXPECT_TRUE(loop.waitFor([&] { return !recorder.accepted.isEmpty(); }));
        } else {
            // The handshake fails and openssl gives up; nothing was handed to the observer.
            EXPECT_TRUE(loop.waitFor([&] { return client.state() == QProcess::NotRunning; }));
            loop.spin(20);
            EXPECT_TRUE(recorder.accepted.isEmpty());
        }
        client.kill();
        client.waitForFinished(10000);
        for (auto& s : recorder.accepted)
            s->abort();
    }
    server->close();
}

// Our client against an independent TLS server: it verifies the certificate and the name.
TEST_F(NetworkTlsTest, OurClientVerifiesOpensslServer)
{
    struct Case
    {
        const char* name;
        const char* certificate;
        const char* key;
        bool connects;
    };
    const Case cases[] = {
        { "signed for this host", "server.pem", "server.key", true },
        { "signed for another name", "wrongname.pem", "wrongname.key", false },
        { "signed by nobody we trust", "rogue.pem", "rogue.key", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.frames.clear();
        recorder.states.clear();
        const quint16 port = freePort();
        m_peer.start(QStringLiteral("openssl"),
            { "s_server", "-accept", QString::number(port), "-cert", file(c.certificate), "-key", file(c.key),
                "-quiet" });
        ASSERT_TRUE(m_peer.waitForStarted(10000));

        QNetworkSocketFactory sockets(nullptr, nullptr, &loop.scheduler, loop.io);
        sockets.setTls(clientTls());
        QIfPtr<IfMsgSocket> socket;
        ASSERT_TRUE(sockets.create(5, &recorder, socket.out(), true));
        // s_server may need a moment before it listens again; retry a refused connection.
        ASSERT_TRUE(loop.waitFor([&] {
            if (socket->state() == IfMsgSocket::Error && recorder.hasState(5, IfMsgSocket::Error)
                && !socket->errorString().contains(QLatin1String("refused"), Qt::CaseInsensitive))
                return true;
            if (socket->state() == IfMsgSocket::Connected)
                return true;
            if (socket->state() == IfMsgSocket::Unconnected || socket->state() == IfMsgSocket::Error) {
                recorder.states.clear();
                socket.reset();
                sockets.create(5, &recorder, socket.out(), true);
                socket->connectToHost("127.0.0.1", port);
            }
            return false;
        }));
        if (c.connects) {
            EXPECT_EQ(socket->state(), IfMsgSocket::Connected);
            socket->send(9, "abc", 3);
            QByteArray seen;
            EXPECT_TRUE(loop.waitFor([&] {
                seen += m_peer.readAllStandardOutput();
                return seen.size() >= 11;
            }));
            EXPECT_EQ(seen.left(11), qFrameHeader(9, 3) + "abc");
        } else {
            EXPECT_EQ(socket->state(), IfMsgSocket::Error);
            EXPECT_FALSE(recorder.hasState(5, IfMsgSocket::Connected));
        }
        socket->abort();
        m_peer.kill();
        m_peer.waitForFinished(10000);
    }
}

TEST_F(NetworkTlsTest, TlsAskedWithoutMaterialStaysRefused)
{
    QNetworkSocketFactory sockets(nullptr, nullptr, &loop.scheduler, loop.io);
    QNetworkServerFactory servers(nullptr, nullptr, &loop.scheduler, loop.io);
    // Only client material: a server still cannot offer TLS.
    servers.setTls(clientTls());
    QAssertCapture asserts;
    QIfPtr<IfNetworkServer> server;
    EXPECT_FALSE(servers.create(1, &recorder, &recorder, server.out(), true));
    QIfPtr<IfMsgSocket> socket;
    EXPECT_FALSE(sockets.create(1, &recorder, socket.out(), true));
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(m_context!=0)"));
}

// Two engines over TLS: the password never travels in clear.
TEST_F(NetworkTlsTest, CommandClientLogsInOverTls)
{
    using namespace cmdtest;
    ServedEngine served(&loop.scheduler);
    CmdEngine clientEngine;
    QNetworkSocketFactory serverSockets(nullptr, &served.engine.io, &loop.scheduler, loop.io);
    QNetworkServerFactory serverServers(nullptr, &served.engine.io, &loop.scheduler, loop.io);
    serverServers.setTls(serverTls(false));
    QNetworkSocketFactory clientSockets(nullptr, &clientEngine.io, &loop.scheduler, loop.io);
    clientSockets.setTls(clientTls());
    TestCmdServer server(&served.engine.app, QStringLiteral("srv1"), QString());
    server.addUser(QStringLiteral("operator"), QStringLiteral("pw"));
    server.setListenAddress(QStringLiteral("127.0.0.1"), 0);
    server.setTls(true);
    server.init(&loop.scheduler, &serverSockets, &serverServers);
    server.connect();
    ASSERT_NE(server.boundPort(), 0);

    struct Case
    {
        const char* name;
        bool tls;
        int state;
    };
    // A plain client cannot talk to the TLS server.
    const Case cases[] = { { "plain", false, IfCmdClient::Error }, { "tls", true, IfCmdClient::Connected } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QCmdClient client(&clientEngine.app, QStringLiteral("#a"), QStringLiteral("srv1"), QString(), false);
        client.setServer(QStringLiteral("127.0.0.1"), server.boundPort());
        client.setCredentials(QStringLiteral("operator"), QStringLiteral("pw"), 0);
        client.setEnabled(true);
        client.setTls(c.tls);
        client.init(&loop.scheduler, &clientSockets, nullptr);
        client.connectToServer();
        EXPECT_TRUE(loop.waitFor([&] { return client.state() == c.state; })) << client.state();
        client.exit();
    }
    server.disconnect();
    server.exit();
    loop.spin(5);
}
