// The layout HTTP server's request handling: which request lines are served, the parameters with
// their stored defaults and time arithmetic, the speed codes, the camera-name patterns against a
// device tree, the layout identifier, and hostile lines.

#include "qgrovantrequest.h"

#include <QtCore/QHash>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

namespace {

const qint64 Now = 1767000000000;

QGrovantCommand commandOf(const char* line, const QHash<QString, QVariant>& stored = {})
{
    const QGrovantRequest r = qParseGrovantRequestLine(QByteArray(line));
    EXPECT_EQ(r.kind, QGrovantRequest::Command) << line;
    return qGrovantCommand(QGrovantParameters(r.query, [stored](const QString& k) { return stored.value(k); }), Now);
}

QDomElement tree(QDomDocument& doc)
{
    EXPECT_TRUE(doc.setContent(QStringLiteral(
        "<item text=\"All\" object=\"\">"
        "<item text=\"Recorder 1\" object=\"dvr.1\">"
        "<item text=\"Front door\" object=\"video..live..0..dvr.1..0\"/>"
        "<item text=\"Back 50% yard\" object=\"video..live..0..dvr.1..1\"/>"
        "</item>"
        "<item text=\"Recorder 2\" object=\"dvr.2\">"
        "<item text=\"FRONT door west\" object=\"video..live..0..dvr.2..0\"/>"
        "<item text=\"Gate\" object=\"video..live..0..dvr.2..3\"/>"
        "</item></item>")));
    return doc.documentElement();
}

} // namespace

TEST(GrovantRequest, RequestLinesThatAreServed)
{
    struct Case
    {
        const char* line;
        QGrovantRequest::Kind kind;
    };
    const Case cases[] = {
        { "GET /hux4 HTTP/1.0", QGrovantRequest::Index },
        { "  GET   /hux4  HTTP/1.1 \r\n", QGrovantRequest::Index },
        { "POST /hux4?cam1=a HTTP/1.0", QGrovantRequest::Command }, // the method is not checked
        { "GET /hux4?x=1 ANY", QGrovantRequest::Command },
        { "GET /h%75x4?m=1 HTTP/1.0", QGrovantRequest::Command }, // the decoded path counts
        { "GET /hux4", QGrovantRequest::Invalid },
        { "GET /hux4 HTTP/1.0 extra", QGrovantRequest::Invalid },
        { "GET /index.htm HTTP/1.0", QGrovantRequest::Invalid },
        { "GET /hux4/ HTTP/1.0", QGrovantRequest::Invalid },
        { "GET /HUX4 HTTP/1.0", QGrovantRequest::Invalid },
        { "", QGrovantRequest::Invalid },
        { "GET http://[::1 HTTP/1.0", QGrovantRequest::Invalid },
    };
    for (const Case& c : cases)
        EXPECT_EQ(qParseGrovantRequestLine(QByteArray(c.line)).kind, c.kind) << c.line;
}

TEST(GrovantRequest, ParametersTimesAndStoredDefaults)
{
    // Unknown keys only: every default.
    QGrovantCommand d = commandOf("GET /hux4?foo=bar HTTP/1.0");
    EXPECT_EQ(d.monitor, 0);
    EXPECT_EQ(d.cameras, (QStringList { "", "", "", "" }));
    EXPECT_EQ(d.time, Now);
    EXPECT_EQ(d.speed, 0);

    struct Case
    {
        const char* line;
        qint64 time;
        int monitor;
        int speed;
    };
    const Case cases[] = {
        { "GET /hux4?tm=30 HTTP/1.0", Now - 30000, 0, 0 },
        { "GET /hux4?tp=5&p=2 HTTP/1.0", Now + 5000, 0, 2 },
        { "GET /hux4?t=1000&tp=1&tm=2 HTTP/1.0", 1000 + 1000 - 2000, 0, 0 },
        { "GET /hux4?t=1000&tp=0&tm=-5 HTTP/1.0", 1000, 0, 0 }, // below 1 adds and subtracts nothing
        { "GET /hux4?m=3 HTTP/1.0", Now, 3, 0 },
        { "GET /hux4?m=x&p=1.5&t=abc HTTP/1.0", 0, 0, 0 }, // no number reads as 0
        { "GET /hux4?t=99999999999999 HTTP/1.0", 99999999999999, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const QGrovantCommand cmd = commandOf(c.line);
        EXPECT_EQ(cmd.time, c.time);
        EXPECT_EQ(cmd.monitor, c.monitor);
        EXPECT_EQ(cmd.speed, c.speed);
    }

    // A missing parameter takes the "grovant" group's value; the query still wins.
    const QHash<QString, QVariant> stored { { "m", 2 }, { "cam1", "Gate" }, { "p", 4 } };
    const QGrovantCommand s = commandOf("GET /hux4?cam2=Front HTTP/1.0", stored);
    EXPECT_EQ(s.monitor, 2);
    EXPECT_EQ(s.cameras, (QStringList { "Gate", "Front", "", "" }));
    EXPECT_EQ(s.speed, 4);
    EXPECT_EQ(commandOf("GET /hux4?m=1 HTTP/1.0", stored).monitor, 1);

    // Values are pretty-decoded: "%20" and "%2D" decode, "%25" stays, "+" stays.
    const QGrovantCommand v = commandOf("GET /hux4?cam1=a%20b&cam2=50%25&cam3=x+y&cam4=f%2Dd HTTP/1.0");
    EXPECT_EQ(v.cameras, (QStringList { "a b", "50%25", "x+y", "f-d" }));
}

TEST(GrovantRequest, SpeedCodes)
{
    const std::pair<int, int> codes[] = { { 1, 16 }, { 2, 32 }, { 4, 64 }, { 8, 128 }, { 3, 0 }, { 100, 0 },
        { 0, -1 }, { -4, -1 } };
    for (const auto& c : codes)
        EXPECT_EQ(qGrovantSpeedValue(c.first), c.second) << c.first;
}

TEST(GrovantRequest, CameraNamesFindTheFirstMatchingVideoDepthFirst)
{
    QDomDocument doc;
    const QDomElement root = tree(doc);
    struct Case
    {
        const char* name;
        const char* object;
    };
    const Case cases[] = {
        { "front", "video..live..0..dvr.1..0" }, // the first in document order, any letter case
        { "door-west", "video..live..0..dvr.2..0" }, // a dash matches a space
        { "door%2Dwest", "video..live..0..dvr.2..0" },
        { "Back%25yard", "video..live..0..dvr.1..1" }, // an encoded percent sign is any text
        { "gate", "video..live..0..dvr.2..3" },
        { "Recorder 2", "dvr.2" }, // every element counts, not only the cameras
        { "nothing", "" },
        { "", "" },
        { "[", "" }, // an unusable pattern finds nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(qFindGrovantChannel(root, QString::fromLatin1(c.name)), QString::fromLatin1(c.object)) << c.name;

    EXPECT_EQ(qGrovantLayoutId(QStringLiteral("video..live..0..dvr.2..3")), QStringLiteral("layout.grid2x2c4.dvr.2.grovant"));
    EXPECT_EQ(qGrovantLayoutId(QString()), QStringLiteral("layout.grid2x2c4..grovant"));
}

TEST(GrovantRequest, HostileLinesGetClearAnswers)
{
    const QByteArray huge = "GET /hux4?cam1=" + QByteArray(1 << 20, 'a') + " HTTP/1.0";
    EXPECT_EQ(qParseGrovantRequestLine(huge).kind, QGrovantRequest::Command);
    EXPECT_EQ(qParseGrovantRequestLine(QByteArray("GET /hux4\0?m=1 HTTP/1.0", 23)).kind, QGrovantRequest::Invalid);
    QByteArray many = "GET /hux4?";
    for (int i = 0; i < 10000; ++i)
        many += "k" + QByteArray::number(i) + "=v&";
    many += "m=7 HTTP/1.0";
    const QGrovantRequest r = qParseGrovantRequestLine(many);
    ASSERT_EQ(r.kind, QGrovantRequest::Command);
    EXPECT_EQ(qGrovantCommand(QGrovantParameters(r.query, nullptr), Now).monitor, 7);
    // A deep tree is searched without recursion.
    QDomDocument doc;
    QDomElement parent = doc.createElement(QStringLiteral("item"));
    doc.appendChild(parent);
    for (int i = 0; i < 20000; ++i) {
        QDomElement c = doc.createElement(QStringLiteral("item"));
        c.setAttribute(QStringLiteral("text"), QStringLiteral("level %1").arg(i));
        c.setAttribute(QStringLiteral("object"), QStringLiteral("o%1").arg(i));
        parent.appendChild(c);
        parent = c;
    }
    EXPECT_EQ(qFindGrovantChannel(doc.documentElement(), QStringLiteral("level 19999")), QStringLiteral("o19999"));
}

TEST(GrovantRequest, HeadsThatAskToKeepTheConnection)
{
    struct Case
    {
        const char* why;
        QByteArray head; // what follows the request line, up to the head's end when it is whole
        QByteArray after; // what follows the head
        bool keep;
        bool whole;
    };
    const Case cases[] = {
        { "asked", "Host: x\r\nConnection: keep-alive\r\n\r\n", "", true, true },
        { "asked, any case, spaces, a list", "connection:  Upgrade , KEEP-ALIVE \r\n\r\n", "", true, true },
        { "bare line ends", "Connection: keep-alive\n\n", "", true, true },
        { "the next request stays", "Connection: keep-alive\r\n\r\n", "GET /hux4 HTTP/1.1\r\n", true, true },
        { "not asked", "Host: x\r\n\r\n", "", false, true },
        { "no header lines", "\r\n", "", false, true },
        { "close wins", "Connection: keep-alive\r\nConnection: close\r\n\r\n", "", false, true },
        { "close in the list", "Connection: close, keep-alive\r\n\r\n", "", false, true },
        { "a body", "Connection: keep-alive\r\nContent-Length: 5\r\n\r\n", "abcde", false, true },
        { "a chunked body", "Connection: keep-alive\r\ntransfer-encoding: chunked\r\n\r\n", "0\r\n\r\n",
            false, true },
        { "a token that only contains it", "Connection: keep-alive-please\r\n\r\n", "", false, true },
        { "another header's value", "X-Connection: keep-alive\r\n\r\n", "", false, true },
        { "a NUL in the value", QByteArray("Connection: keep-alive\0\r\n\r\n", 27), "", false, true },
        { "cut in a line", "Connection: keep-al", "", false, false },
        { "cut before the empty line", "Connection: keep-alive\r\n", "", false, false },
        { "nothing yet", "", "", false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const QByteArray bytes = c.head + c.after;
        qint64 end = -1;
        EXPECT_EQ(qGrovantKeepAliveHead(bytes.constData(), bytes.size(), &end), c.keep);
        EXPECT_EQ(end, c.whole ? c.head.size() : -1);
    }
    // Only the given bytes are looked at.
    const QByteArray whole = "Connection: keep-alive\r\n\r\n";
    EXPECT_FALSE(qGrovantKeepAliveHead(whole.constData(), whole.size() - 1, nullptr));
}
