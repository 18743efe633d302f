// The sender's posts as a plain HTTP peer receives them: the address from the settings, the four
// headers in order, the Basic credentials and the exact XML body.

#include "messagecapture.h"
#include "qscancmdmanager.h"
#include "qsecretstore.h"
#include "scannertestkit.h"

#include <QtCore/QTextCodec>
#include <QtCore/QXmlStreamReader>

#include <gtest/gtest.h>

using scannertest::RecordingHttpPeer;
using scannertest::ScannerHome;

namespace {

QByteArray expectedBody(const QByteArray& escapedId)
{
    return "<PackageScanReq>\n    <id>" + escapedId
        + "</id>\n    <time>0</time>\n    <message></message>\n"
          "</PackageScanReq>";
}

struct PostCase
{
    const char* name;
    QVariantMap configuration; // host and port are set to the peer's
    QString code;
    QByteArray escapedId;
    QByteArray query;
    QByteArray credentials; // before Base64
};

class ScanCmdManagerPosts : public ::testing::TestWithParam<PostCase>
{
};

TEST_P(ScanCmdManagerPosts, OnePostWithTheHeadersInOrderAndTheTrimmedBody)
{
    const PostCase& c = GetParam();
    ScannerHome home;
    RecordingHttpPeer peer;
    QVariantMap configuration = c.configuration;
    configuration.insert(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    configuration.insert(QStringLiteral("port"), peer.port());
    home.store(configuration);
    QScanCmdManager manager;
    manager.send(c.code);
    ASSERT_TRUE(peer.waitForRequests(1));
    const QByteArray request = peer.requests.first();
    EXPECT_TRUE(request.startsWith(
        "POST /api/PackageScan?device=kols&object=pos&number=" + c.query + " HTTP/1.1\r\n"))
        << request.constData();
    const QList<QByteArray> names = RecordingHttpPeer::headerNames(request);
    // Qt's network layer places Content-Length after the headers set on the request.
    const QList<QByteArray> ours { "Content-Type", "Connection", "Authorization" };
    QList<int> order;
    for (const QByteArray& name : ours)
        order << names.indexOf(name);
    EXPECT_TRUE(order[0] >= 0 && order[0] < order[1] && order[1] < order[2]) << request.constData();
    EXPECT_EQ(names.count("Content-Length"), 1);
    EXPECT_EQ(names.count("Connection"), 1);
    EXPECT_FALSE(names.contains("Accept"));
    const QByteArray body = RecordingHttpPeer::body(request);
    EXPECT_EQ(body, expectedBody(c.escapedId));
    EXPECT_EQ(RecordingHttpPeer::header(request, "Content-Length"), QByteArray::number(body.size()));
    EXPECT_EQ(RecordingHttpPeer::header(request, "Content-Type"), "application/xml; charset=utf-8");
    EXPECT_EQ(RecordingHttpPeer::header(request, "Connection"), "Close");
    EXPECT_EQ(RecordingHttpPeer::header(request, "Authorization"), "Basic " + c.credentials.toBase64());
    EXPECT_EQ(peer.requests.size(), 1);
}

QVariantMap map(std::initializer_list<std::pair<const char*, QVariant>> entries)
{
    QVariantMap result;
    for (const auto& entry : entries)
        result.insert(QString::fromLatin1(entry.first), entry.second);
    return result;
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanCmdManagerPosts,
    ::testing::Values(
        PostCase { "ThirteenDigits", map({ { "login", "cashier" }, { "password", "pw" }, { "pos", 2 } }),
            "5901234123457", "5901234123457", "2", "cashier:pw" },
        PostCase { "AmpersandAndLessThanEscaped",
            map({ { "login", "a" }, { "password", "b" }, { "pos", 7 } }), "A&B<C>", "A&amp;B&lt;C&gt;", "7",
            "a:b" },
        PostCase { "PosAbsentIsZero", map({ { "login", "a" }, { "password", "b" } }), "1", "1", "0", "a:b" },
        PostCase { "LoginAbsentIsOne", map({}), "1", "1", "0", "1:" },
        PostCase { "EmptyPasswordStillSendsTheColon", map({ { "login", "user" }, { "password", "" } }), "9",
            "9", "0", "user:" },
        PostCase { "EmptyLoginAndPasswordSendTheColonAlone", map({ { "login", "" }, { "password", "" } }),
            "9", "9", "0", ":" },
        PostCase { "UnicodeCodeInUtf8", map({ { "pos", 998 } }), QString::fromUtf8("\xC3\x84\xE2\x82\xAC"),
            "\xC3\x84\xE2\x82\xAC", "998", "1:" }),
    [](const ::testing::TestParamInfo<PostCase>& info) { return std::string(info.param.name); });

class ScanCmdManager : public ::testing::Test
{
protected:
    ScannerHome home;
    RecordingHttpPeer peer;
    void store(const QVariantMap& extra = {})
    {
        QVariantMap configuration = extra;
        configuration.insert(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
        configuration.insert(QStringLiteral("port"), peer.port());
        home.store(configuration);
    }
};

TEST_F(ScanCmdManager, TwoCodesGiveTwoIndependentPosts)
{
    store();
    QScanCmdManager manager;
    manager.send(QStringLiteral("111"));
    manager.send(QStringLiteral("222"));
    ASSERT_TRUE(peer.waitForRequests(2));
    QSet<QByteArray> bodies;
    for (const QByteArray& request : peer.requests)
        bodies << RecordingHttpPeer::body(request);
    EXPECT_EQ(bodies, (QSet<QByteArray> { expectedBody("111"), expectedBody("222") }));
}

TEST_F(ScanCmdManager, LoginOutsideTheLocalCodePageIsSentWithItsReplacementCharacters)
{
    QTextCodec* previous = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    store(map({ { "login", QString::fromUtf8("K\xC3\xA4se\xD0\x96") }, { "password", "p" } }));
    QScanCmdManager manager;
    manager.send(QStringLiteral("1"));
    const bool arrived = peer.waitForRequests(1);
    QTextCodec::setCodecForLocale(previous);
    ASSERT_TRUE(arrived);
    // Latin-1 keeps the umlaut as one byte and has no Cyrillic: its replacement is "?".
    EXPECT_EQ(RecordingHttpPeer::header(peer.requests.first(), "Authorization"),
        "Basic " + QByteArray("K\xE4se?:p").toBase64());
}

TEST_F(ScanCmdManager, SettingsChangedAfterStartTakeEffectOnlyInANewManager)
{
    store(map({ { "pos", 1 }, { "login", "first" } }));
    QScanCmdManager running;
    store(map({ { "pos", 5 }, { "login", "second" } }));
    running.send(QStringLiteral("A"));
    ASSERT_TRUE(peer.waitForRequests(1));
    EXPECT_TRUE(peer.requests[0].contains("number=1 HTTP/1.1"));
    EXPECT_EQ(RecordingHttpPeer::header(peer.requests[0], "Authorization"),
        "Basic " + QByteArray("first:").toBase64());
    QScanCmdManager restarted;
    restarted.send(QStringLiteral("B"));
    ASSERT_TRUE(peer.waitForRequests(2));
    EXPECT_TRUE(peer.requests[1].contains("number=5 HTTP/1.1"));
}

TEST_F(ScanCmdManager, AProtectedPasswordIsSentInTheClearOnlyInsideTheHeader)
{
    QSecretStore store;
    QByteArray protectedValue;
    ASSERT_TRUE(store.protect("s3cret", &protectedValue));
    this->store(map({ { "login", "u" }, { "password", protectedValue } }));
    QtMessageCapture capture(true);
    QScanCmdManager manager;
    manager.send(QStringLiteral("42"));
    ASSERT_TRUE(peer.waitForRequests(1));
    EXPECT_EQ(RecordingHttpPeer::header(peer.requests[0], "Authorization"),
        "Basic " + QByteArray("u:s3cret").toBase64());
    for (const QString& text : capture.texts())
        EXPECT_FALSE(text.contains(QLatin1String("s3cret"))) << text.toStdString();
}

TEST_F(ScanCmdManager, AnErrorStatusGivesOneWarningWithTheNetworkTextAndTheNextCodeStillGoesOut)
{
    store();
    peer.status = 401;
    QtMessageCapture capture;
    QScanCmdManager manager;
    manager.send(QStringLiteral("1"));
    ASSERT_TRUE(scannertest::waitFor([&] { return !capture.texts().isEmpty(); }));
    ASSERT_EQ(capture.texts().size(), 1);
    EXPECT_TRUE(capture.texts()[0].startsWith(QLatin1String("Scanned code not accepted:")));
    EXPECT_TRUE(capture.texts()[0].contains(QLatin1String("Unauthorized"))
        || capture.texts()[0].contains(QLatin1String("authentication")))
        << capture.texts()[0].toStdString();
    peer.status = 200;
    manager.send(QStringLiteral("2"));
    ASSERT_TRUE(peer.waitForRequests(2));
    EXPECT_EQ(RecordingHttpPeer::body(peer.requests[1]), expectedBody("2"));
}

TEST_F(ScanCmdManager, AnUnreachableServerGivesOneWarning)
{
    quint16 closed = 0;
    {
        QTcpServer listener;
        ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
        closed = listener.serverPort();
    }
    home.store(QVariantMap {
        { QStringLiteral("host"), QStringLiteral("127.0.0.1") }, { QStringLiteral("port"), closed } });
    QtMessageCapture capture;
    QScanCmdManager manager;
    manager.send(QStringLiteral("1"));
    ASSERT_TRUE(scannertest::waitFor([&] { return !capture.texts().isEmpty(); }));
    EXPECT_EQ(capture.texts().size(), 1);
    EXPECT_TRUE(capture.texts()[0].startsWith(QLatin1String("Scanned code not accepted:")));
}

// A server that accepts and never answers: every post ends after the transfer time-out with its own
// warning, the later ones too (the network layer runs a few connections per host and queues the
// rest behind them).
TEST_F(ScanCmdManager, AServerThatNeverAnswersFailsEachScanAfterTheTimeOut)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = silent.nextPendingConnection())
            held << socket;
    });
    home.store(QVariantMap { { QStringLiteral("host"), QStringLiteral("127.0.0.1") },
        { QStringLiteral("port"), silent.serverPort() } });
    QtMessageCapture capture;
    QScanCmdManager manager;
    EXPECT_EQ(manager.transferTimeout(), QScanCmdManager::TransferTimeoutMs);
    manager.setTransferTimeout(150);
    const int scans = 8;
    for (int i = 0; i < scans; ++i)
        manager.send(QStringLiteral("40%1").arg(i));
    ASSERT_TRUE(scannertest::waitFor([&] { return capture.texts().size() >= scans; }, 20000))
        << capture.texts().join(QLatin1Char('\n')).toStdString();
    for (const QString& text : capture.texts())
        EXPECT_EQ(text, QStringLiteral("Scanned code not accepted: no answer within 150 ms"));
    EXPECT_EQ(capture.texts().size(), scans);
    EXPECT_FALSE(held.isEmpty());
}

// The debug output says that a scan went out, and how long it was, never what it was.
TEST_F(ScanCmdManager, TheDeliveryIsLoggedWithoutTheCode)
{
    store();
    QtMessageCapture capture(true);
    QScanCmdManager manager;
    manager.send(QStringLiteral("5901234123457"));
    ASSERT_TRUE(peer.waitForRequests(1));
    EXPECT_TRUE(capture.texts().contains(QStringLiteral("Sending a scanned code of 13 characters")))
        << capture.texts().join(QLatin1Char('|')).toStdString();
    for (const QString& text : capture.texts())
        EXPECT_FALSE(text.contains(QLatin1String("5901234123457"))) << text.toStdString();
}

TEST(ScanCmdManagerUrl, HostsAndSchemes)
{
    struct Case
    {
        QString host;
        int port;
        QString url;
    };
    const Case cases[] = {
        { QStringLiteral("127.0.0.1"), 8080,
            QStringLiteral("http://127.0.0.1:8080/api/PackageScan?device=kols&object=pos&number=3") },
        { QStringLiteral("https://hux.local"), 8443,
            QStringLiteral("https://hux.local:8443/api/PackageScan?device=kols&object=pos&number=3") },
        { QStringLiteral("http://hux.local"), 80,
            QStringLiteral("http://hux.local:80/api/PackageScan?device=kols&object=pos&number=3") },
        // Not percent-decoded: an escaped slash cannot move the command to another path.
        { QStringLiteral("evil%2Fpath"), 1, QString() },
    };
    for (const Case& c : cases) {
        QScannerSettings settings;
        settings.host = c.host;
        settings.port = c.port;
        settings.pos = 3;
        const QUrl url = QScanCmdManager::requestUrl(settings);
        if (c.url.isEmpty()) {
            EXPECT_EQ(url.path(), QStringLiteral("/api/PackageScan")) << c.host.toStdString();
            EXPECT_NE(url.host(), QStringLiteral("evil/path"));
        } else {
            EXPECT_EQ(url.toString(), c.url) << c.host.toStdString();
        }
    }
}

} // namespace

namespace {

// A code of 100 characters of every printable class: every ASCII character from the space to the
// tilde (markup ones among them) and five beyond Latin-1; the body stays well-formed and gives the
// code back exactly.
TEST_F(ScanCmdManager, AHundredCharactersOfEveryPrintableClassComeBackFromTheBody)
{
    QString code;
    for (char c = 0x20; c <= 0x7e; ++c)
        code += QLatin1Char(c);
    code += QString::fromUtf8("\xC3\xA9\xC3\x9F\xD0\x96\xE2\x82\xAC\xE4\xB8\xAD");
    ASSERT_EQ(code.size(), 100);
    store();
    QScanCmdManager manager;
    manager.send(code);
    ASSERT_TRUE(peer.waitForRequests(1));
    const QByteArray body = RecordingHttpPeer::body(peer.requests[0]);
    EXPECT_TRUE(body.startsWith("<PackageScanReq>\n    <id>"));
    EXPECT_TRUE(body.endsWith("</message>\n</PackageScanReq>"));
    QXmlStreamReader reader(body);
    QStringList elements;
    QString id;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            elements << reader.name().toString();
            if (reader.name() == QLatin1String("id"))
                id = reader.readElementText();
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(elements, (QStringList { "PackageScanReq", "id", "time", "message" }));
    EXPECT_EQ(id, code);
}

} // namespace
