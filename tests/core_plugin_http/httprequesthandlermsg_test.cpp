#include "httprequesthandlertestfixture.h"

#include "httprequesthandlermsg.h"
#include "ifmsg.h"

namespace {

QIfPtr<IfTestNotify> notification(int code, const QString& text = QStringLiteral("n"))
{
    auto message = createTestMessage<QTestNotify>();
    message->data().code = code;
    message->data().text = text;
    return message;
}

// Refuses every receiver.
class RefuseAll : public QRefCounted<IfMsgFilter>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfMsgFilter, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool filter(IfUnknownObject*, void*, IfMsg*, IfMsg**) override { return false; }
};

class HttpMonitor : public HttpApiTest
{
protected:
    void SetUp() override
    {
        HttpApiTest::SetUp();
        addService(QStringLiteral("object.test"));
        object = proxy(QStringLiteral("object.test..hux"));
        ASSERT_TRUE(object);
    }

    // Opens the stream and waits for its head and opening line.
    std::unique_ptr<QTcpSocket> open(const QByteArray& requestLine, const QByteArray& extra = QByteArray())
    {
        auto socket = openStream(requestLine + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n");
        if (!socket)
            return nullptr;
        readUntil(socket.get(), &received, [](const QByteArray& r) { return r.contains("\r\n\r\n\r\n"); });
        return socket;
    }

    QList<HttpPart> partsAfter(QTcpSocket* socket, int count)
    {
        QList<HttpPart> parts;
        QByteArray head;
        readUntil(socket, &received, [&](const QByteArray& r) {
            return !splitMultipart(r, "msgBoundary", &head, &parts) || parts.size() >= count;
        });
        EXPECT_TRUE(splitMultipart(received, "msgBoundary", &head, &parts)) << received.constData();
        return parts;
    }

    QIfPtr<IfObjectProxy> object;
    QByteArray received;
};

TEST_F(HttpMonitor, StreamsEveryNotificationOfTheObjectAsXmlParts)
{
    setAllowAnonymous(true);
    startServer();
    for (const QByteArray& method : { QByteArray("GET"), QByteArray("POST"), QByteArray("PUT") }) {
        received.clear();
        auto socket = open(method + " /api/monitor?object=object.test");
        ASSERT_TRUE(socket);
        EXPECT_TRUE(received.startsWith("HTTP/1.1 200 OK\r\n")) << method.constData();
        EXPECT_TRUE(received.contains("Content-Type: multipart/x-mixed-replace; boundary=msgBoundary\r\n"));
        EXPECT_FALSE(received.contains("Content-Length"));
        EXPECT_FALSE(received.contains("Transfer-Encoding"));
        object->post(notification(1).get());
        object->post(notification(2, QStringLiteral("<&>")).get());
        const QList<HttpPart> parts = partsAfter(socket.get(), 2);
        ASSERT_EQ(parts.size(), 2) << method.constData();
        EXPECT_EQ(parts[0].headers.value("content-type"), QByteArray("application/xml; charset=utf-8"));
        EXPECT_TRUE(parts[0].body.startsWith("<TestNotifyData>")) << parts[0].body.constData();
        EXPECT_TRUE(parts[0].body.contains("<code>1</code>"));
        EXPECT_TRUE(parts[1].body.contains("<text>&lt;&amp;&gt;</text>"));
        EXPECT_TRUE(parts[1].body.endsWith("</TestNotifyData>"));
        // Every part closes with the boundary line of the next; only the first opens with it.
        const int firstPart = received.indexOf("\r\n\r\n\r\n") + 6;
        EXPECT_EQ(received.mid(firstPart, 15), QByteArray("--msgBoundary\r\n"));
        EXPECT_TRUE(received.endsWith("</TestNotifyData>\r\n--msgBoundary\r\n"));
        EXPECT_EQ(received.count("--msgBoundary\r\n"), 3);
    }
}

TEST_F(HttpMonitor, ANamedStreamPassesOnlyThatNotificationAndUnknownObjectsAre404)
{
    setAllowAnonymous(true);
    startServer();
    auto socket = open("GET /api/TestNotify?object=object.test");
    ASSERT_TRUE(socket);
    object->post(notification(5).get());
    const QList<HttpPart> parts = partsAfter(socket.get(), 1);
    ASSERT_EQ(parts.size(), 1);
    EXPECT_TRUE(parts[0].body.contains("<code>5</code>"));

    for (const char* target :
        { "/api/monitor", "/api/monitor?object=object.none", "/api/TestNotify?number=" }) {
        const HttpReply reply = curl({}, QString::fromLatin1(target));
        EXPECT_EQ(reply.status, 404) << target;
    }
}

TEST_F(HttpMonitor, NotificationsAreFilteredForTheRequestsUser)
{
    addUserManager();
    const QIfPtr<FakeAccountUser> alice(new FakeAccountUser(QStringLiteral("alice")));
    users->addAccount(QStringLiteral("alice"), QStringLiteral("pw"), alice);
    startServer();
    auto socket
        = open("GET /api/monitor?object=object.test", "Authorization: " + basicAuth("alice", "pw") + "\r\n");
    ASSERT_TRUE(socket);
    const QIfPtr<IfTestNotify> secret = notification(1);
    secret->setFilter(QIfPtr<RefuseAll>(new RefuseAll).get());
    object->post(secret.get());
    object->post(notification(2).get());
    const QList<HttpPart> parts = partsAfter(socket.get(), 1);
    ASSERT_EQ(parts.size(), 1);
    EXPECT_TRUE(parts[0].body.contains("<code>2</code>"));
    EXPECT_TRUE(
        waitFor([&] { return log.contains(QStringLiteral("Message not autorized for this client !")); }));
}

TEST_F(HttpMonitor, AClientThatStopsReadingLosesNotificationsButKeepsItsStream)
{
    setAllowAnonymous(true);
    startServer();
    auto socket = open("GET /api/monitor?object=object.test");
    ASSERT_TRUE(socket);
    socket->setReadBufferSize(4096);
    const QString big(100000, QLatin1Char('x'));
    bool overflow = false;
    for (int i = 0; i < 400 && !overflow; ++i) {
        object->post(notification(i, big).get());
        if (i % 20 == 19)
            overflow = waitFor([&] { return log.contains(QStringLiteral("Message buffer overflow !")); });
    }
    EXPECT_TRUE(overflow);
}

} // namespace
