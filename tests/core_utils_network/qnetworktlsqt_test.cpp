#include "nettesting.h"
#include "qmsgsocketqt.h"
#include "qnetworkserverqt.h"
#include "qnetworksocketfactoryqt.h"
#include "qnetworktlsqt.h"

#include "assertcapture.h"
#include "openssltestca.h"
#include "requiretool.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtNetwork/QSslSocket>

#include <gtest/gtest.h>

namespace {

// One CA per test program: the server's certificate names 127.0.0.1, "rogue" is signed by an unrelated
// CA, "other" names another host.
QOpenSslTestCa* sharedCa(QString* error)
{
    static QOpenSslTestCa* ca = nullptr;
    static QString failure;
    if (!ca && failure.isEmpty()) {
        auto* made = new QOpenSslTestCa;
        const QStringList local = { "IP:127.0.0.1", "DNS:localhost" };
        if (made->create(&failure) && made->issue("server", "127.0.0.1", local, &failure)
            && made->issue("client", "hux client", {}, &failure)
            && made->issue("rogue", "127.0.0.1", local, &failure, true)
            && made->issue("other", "other.example", { "DNS:other.example" }, &failure))
            ca = made;
        else
            delete made;
    }
    *error = failure;
    return ca;
}

QByteArray frame(quint32 kind, const QByteArray& payload)
{
    return qFrameHeader(kind, quint32(payload.size())) + payload;
}

class TlsQtTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QOpenSslTestCa::isAvailable() || !QSslSocket::supportsSsl())
            HUX_SKIP_WITHOUT_TOOL() << "openssl and Qt's TLS support are needed";
        QString error;
        ca = sharedCa(&error);
        ASSERT_TRUE(ca) << error.toStdString();
    }
    void TearDown() override
    {
        for (auto& s : serverSide.accepted)
            s->abort();
        if (client)
            client->abort();
        if (server)
            server->close();
        for (QProcess* process : { &peer }) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
        }
    }

    QNetworkTlsQt material(const QString& name, bool verifyPeer = false)
    {
        QString error;
        QNetworkTlsQt tls = QNetworkTlsQt::fromFiles(
            ca->certificateFile(name), ca->keyFile(name), ca->caFile(), verifyPeer, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return tls;
    }
    void listenTls(const QNetworkTlsQt& tls)
    {
        QNetworkServerFactoryQt factory(nullptr, nullptr, nullptr, tls.serverConfiguration());
        ASSERT_TRUE(factory.create(9, &serverSide, &serverSide, server.out(), true));
        ASSERT_TRUE(server->listen("127.0.0.1", 0));
    }
    void connectTls(const QNetworkTlsQt& tls, quint16 port)
    {
        QNetworkSocketFactoryQt factory(nullptr, nullptr, nullptr, tls.clientConfiguration());
        QIfPtr<IfMsgSocket> socket;
        ASSERT_TRUE(factory.create(5, &clientSide, socket.out(), true));
        client = socket;
        client->connectToHost("127.0.0.1", port);
    }
    // Starts an openssl s_server on a port of its choosing and answers that port.
    quint16 startOpensslServer(const QString& name)
    {
        peer.start("openssl",
            { "s_server", "-accept", "127.0.0.1:0", "-naccept", "1", "-cert", ca->certificateFile(name),
                "-key", ca->keyFile(name) });
        EXPECT_TRUE(peer.waitForStarted(10000));
        const QRegularExpression accept(QStringLiteral("ACCEPT 127\\.0\\.0\\.1:(\\d+)"));
        QRegularExpressionMatch match;
        loop.waitFor([&] {
            peerOutput += peer.readAllStandardOutput();
            match = accept.match(QString::fromLatin1(peerOutput));
            return match.hasMatch() || peer.state() == QProcess::NotRunning;
        });
        return quint16(match.captured(1).toUInt());
    }
    bool waitForPeerOutput(const QByteArray& bytes)
    {
        return loop.waitFor([&] {
            peerOutput += peer.readAllStandardOutput();
            return peerOutput.contains(bytes);
        });
    }

    QOpenSslTestCa* ca = nullptr;
    QNetTestLoop loop;
    QMsgRecorder serverSide;
    QMsgRecorder clientSide;
    QIfPtr<IfNetworkServer> server;
    QIfPtr<IfMsgSocket> client;
    QProcess peer;
    QByteArray peerOutput;
};

TEST_F(TlsQtTest, MaterialFromFiles)
{
    struct Case
    {
        const char* what;
        QString certificate;
        QString key;
        QString caFile;
        bool verifyPeer;
        bool broken;
        bool serverReady;
    };
    const QString garbage = ca->path("garbage.pem");
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("-----BEGIN CERTIFICATE-----\nnot base64 at all\n-----END CERTIFICATE-----\n");
    file.close();
    const QString cert = ca->certificateFile("server");
    const QString key = ca->keyFile("server");
    const Case cases[] = {
        { "nothing configured", {}, {}, {}, false, false, false },
        { "certificate and key", cert, key, {}, false, false, true },
        { "with CA and client verification", cert, key, ca->caFile(), true, false, true },
        { "client CA only", {}, {}, ca->caFile(), false, false, false },
        { "certificate without key", cert, {}, {}, false, true, false },
        { "missing file", ca->path("absent.pem"), key, {}, false, true, false },
        { "certificate that is no certificate", garbage, key, {}, false, true, false },
        { "key that is no key", cert, cert, {}, false, true, false },
        { "CA that is no certificate", cert, key, garbage, false, true, false },
        { "client verification without CA", cert, key, {}, true, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        const QNetworkTlsQt tls
            = QNetworkTlsQt::fromFiles(c.certificate, c.key, c.caFile, c.verifyPeer, &error);
        EXPECT_EQ(tls.isBroken(), c.broken);
        EXPECT_EQ(error.isEmpty(), !c.broken);
        EXPECT_EQ(!tls.serverConfiguration().isNull(), c.serverReady);
        // A client always verifies its peer; broken material never falls back to weaker settings.
        EXPECT_EQ(tls.clientConfiguration().isNull(), c.broken);
        if (!c.broken) {
            EXPECT_EQ(tls.clientConfiguration().peerVerifyMode(), QSslSocket::VerifyPeer);
        }
        if (c.serverReady) {
            EXPECT_EQ(tls.serverConfiguration().peerVerifyMode(),
                c.verifyPeer ? QSslSocket::VerifyPeer : QSslSocket::VerifyNone);
        }
    }
}

// Without material a TLS server is refused rather than made to listen in clear.
TEST_F(TlsQtTest, FactoriesRefuseTlsWithoutMaterial)
{
    QAssertCapture asserts;
    QNetworkServerFactoryQt servers(nullptr, nullptr, nullptr, QNetworkTlsQt().serverConfiguration());
    IfNetworkServer* untouched = reinterpret_cast<IfNetworkServer*>(0x1);
    EXPECT_FALSE(servers.create(1, &serverSide, &serverSide, &untouched, true));
    EXPECT_EQ(untouched, reinterpret_cast<IfNetworkServer*>(0x1));
    EXPECT_EQ(asserts.count(), 1);
    QIfPtr<IfNetworkServer> plain;
    EXPECT_TRUE(servers.create(1, &serverSide, &serverSide, plain.out(), false));

    QNetworkSocketFactoryQt broken(nullptr, nullptr, nullptr, QSslConfiguration());
    QIfPtr<IfMsgSocket> socket;
    EXPECT_FALSE(broken.create(1, &clientSide, socket.out(), true));
    EXPECT_EQ(asserts.count(), 2);

    QNetworkSocketFactoryQt sockets(nullptr, nullptr, nullptr, QNetworkTlsQt().clientConfiguration());
    ASSERT_TRUE(sockets.create(1, &clientSide, socket.out(), true));
    EXPECT_TRUE(static_cast<QMsgSocketQt*>(socket.get())->usesTls());
    ASSERT_TRUE(sockets.create(2, &clientSide, socket.out(), false));
    EXPECT_FALSE(static_cast<QMsgSocketQt*>(socket.get())->usesTls());
}

TEST_F(TlsQtTest, OurServerAgainstOpensslClient)
{
    struct Case
    {
        const char* certificate;
        bool accepted;
    };
    const Case cases[] = { { "server", true }, { "rogue", false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.certificate);
        serverSide = QMsgRecorder();
        peerOutput.clear();
        listenTls(material(c.certificate));
        QProcess sclient;
        sclient.start("openssl",
            { "s_client", "-connect", QStringLiteral("127.0.0.1:%1").arg(server->port()), "-CAfile",
                ca->caFile(), "-verify_return_error", "-verify_ip", "127.0.0.1", "-quiet" });
        ASSERT_TRUE(sclient.waitForStarted(10000));
        ASSERT_TRUE(loop.waitFor([&] { return !serverSide.accepted.isEmpty(); }));
        IfMsgSocket* accepted = serverSide.accepted.front().get();
        if (c.accepted) {
            sclient.write(frame(1502, "over tls"));
            ASSERT_TRUE(loop.waitFor([&] { return serverSide.frames.size() == 1; }));
            EXPECT_EQ(serverSide.frames[0].kind, 1502u);
            EXPECT_EQ(serverSide.frames[0].data, QByteArray("over tls"));
            accepted->send(1503, "answer", 6);
            accepted->send(1504, nullptr, 0);
            const QByteArray expected = frame(1503, "answer") + frame(1504, QByteArray());
            ASSERT_TRUE(loop.waitFor([&] {
                peerOutput += sclient.readAllStandardOutput();
                return peerOutput.size() >= expected.size();
            }));
            EXPECT_EQ(peerOutput, expected);
            sclient.kill();
        } else {
            // The client refuses the certificate; nothing reaches the server.
            ASSERT_TRUE(loop.waitFor([&] { return sclient.state() == QProcess::NotRunning; }));
            EXPECT_NE(sclient.exitCode(), 0);
            ASSERT_TRUE(loop.waitFor([&] { return accepted->state() == IfMsgSocket::Error; }));
            EXPECT_TRUE(serverSide.frames.isEmpty());
        }
        sclient.waitForFinished(10000);
        for (auto& s : serverSide.accepted)
            s->abort();
        serverSide.accepted.clear();
        server->close();
    }
}

TEST_F(TlsQtTest, OurClientAgainstOpensslServer)
{
    struct Case
    {
        const char* certificate;
        bool accepted;
    };
    const Case cases[] = { { "server", true }, { "rogue", false }, { "other", false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.certificate);
        clientSide = QMsgRecorder();
        peerOutput.clear();
        const quint16 port = startOpensslServer(c.certificate);
        ASSERT_NE(port, 0) << peerOutput.constData();
        connectTls(QNetworkTlsQt::fromFiles({}, {}, ca->caFile(), false), port);
        // Queued before the handshake: only goes out to a verified peer.
        EXPECT_TRUE(client->send(1502, "hello server", 12));
        if (c.accepted) {
            ASSERT_TRUE(waitForPeerOutput(frame(1502, "hello server")));
            peer.write(frame(1501, "notify"));
            ASSERT_TRUE(loop.waitFor([&] { return clientSide.frames.size() == 1; }));
            EXPECT_EQ(clientSide.frames[0].kind, 1501u);
            EXPECT_EQ(clientSide.frames[0].data, QByteArray("notify"));
            EXPECT_EQ(client->state(), IfMsgSocket::Connected);
        } else {
            ASSERT_TRUE(loop.waitFor([&] { return client->state() == IfMsgSocket::Error; }));
            EXPECT_FALSE(client->errorString().isEmpty());
            loop.waitFor([&] {
                peerOutput += peer.readAllStandardOutput();
                return peer.state() == QProcess::NotRunning;
            });
            EXPECT_FALSE(peerOutput.contains("hello server"));
        }
        client->abort();
        client.reset();
        peer.kill();
        peer.waitForFinished(10000);
    }
}

// With client verification on, the server takes only clients with a certificate of its CA.
TEST_F(TlsQtTest, ClientCertificatesWhenVerificationIsAsked)
{
    struct Case
    {
        const char* clientCertificate;
        bool accepted;
    };
    const Case cases[] = { { "client", true }, { "rogue", false }, { nullptr, false } };
    listenTls(material("server", true));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clientCertificate ? c.clientCertificate : "none");
        serverSide.frames.clear();
        serverSide.accepted.clear();
        clientSide = QMsgRecorder();
        const QNetworkTlsQt tls = c.clientCertificate
            ? QNetworkTlsQt::fromFiles(ca->certificateFile(c.clientCertificate),
                ca->keyFile(c.clientCertificate), ca->caFile(), false)
            : QNetworkTlsQt::fromFiles({}, {}, ca->caFile(), false);
        connectTls(tls, server->port());
        EXPECT_TRUE(client->send(7, "from client", 11));
        ASSERT_TRUE(loop.waitFor([&] { return !serverSide.accepted.isEmpty(); }));
        IfMsgSocket* accepted = serverSide.accepted.front().get();
        if (c.accepted) {
            ASSERT_TRUE(loop.waitFor([&] { return serverSide.frames.size() == 1; }));
            EXPECT_EQ(serverSide.frames[0].data, QByteArray("from client"));
            accepted->send(8, "to client", 9);
            ASSERT_TRUE(loop.waitFor([&] { return clientSide.frames.size() == 1; }));
            EXPECT_EQ(clientSide.frames[0].data, QByteArray("to client"));
        } else {
            ASSERT_TRUE(loop.waitFor([&] { return accepted->state() == IfMsgSocket::Error; }));
            ASSERT_TRUE(loop.waitFor([&] { return client->state() == IfMsgSocket::Error; }));
            EXPECT_TRUE(serverSide.frames.isEmpty());
        }
        for (auto& s : serverSide.accepted)
            s->abort();
        client->abort();
        client.reset();
    }
}

} // namespace
