#include "qonvifmessageparser.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtXmlPatterns/QXmlResultItems>

namespace {

// Collects the debug output while it lives.
class DebugCapture
{
public:
    DebugCapture()
    {
        instance() = this;
        m_previous = qInstallMessageHandler(&DebugCapture::handler);
    }
    ~DebugCapture()
    {
        qInstallMessageHandler(m_previous);
        instance() = nullptr;
    }
    QStringList messages;

private:
    static DebugCapture*& instance()
    {
        static DebugCapture* current = nullptr;
        return current;
    }
    static void handler(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        if (instance())
            instance()->messages << text;
    }
    QtMessageHandler m_previous = nullptr;
};

const QByteArray kReply = R"(<?xml version="1.0" encoding="UTF-8"?>
<env:Envelope xmlns:env="http://www.w3.org/2003/05/soap-envelope" xmlns:tds="http://www.onvif.org/ver10/device/wsdl"
    xmlns:tt="http://www.onvif.org/ver10/schema" xmlns:tmd="http://www.onvif.org/ver10/deviceIO/wsdl">
<env:Body>
  <tds:GetDeviceInformationResponse>
    <tds:Manufacturer>  Acme &amp; Sons &lt;cams&gt;
    </tds:Manufacturer>
    <tds:Model>a</tds:Model><tds:Model>b</tds:Model>
    <tds:FirmwareVersion/>
    <tds:Literal>&amp;lt;kept&amp;gt;</tds:Literal>
  </tds:GetDeviceInformationResponse>
  <tmd:GetRelayOutputsResponse>
    <tmd:RelayOutputs token="r1"><tt:Properties><tt:Mode>Bistable</tt:Mode></tt:Properties></tmd:RelayOutputs>
    <tmd:RelayOutputs token="r2"><tt:Properties><tt:Mode>Monostable</tt:Mode></tt:Properties></tmd:RelayOutputs>
  </tmd:GetRelayOutputsResponse>
  <tmd:SerialPortConfiguration token="s1"/>
</env:Body>
</env:Envelope>)";

} // namespace

TEST(OnvifMessageParser, Values)
{
    QOnvifMessageParser p(kReply);
    EXPECT_EQ(p.data(), kReply);
    EXPECT_EQ(p.value("//tds:Model"), QString("a b"));
    EXPECT_EQ(p.values("//tds:Model"), (QStringList { "a", "b" }));
    // Entities decoded; value trimmed, values not.
    EXPECT_EQ(p.value("//*:Manufacturer"), QString("Acme & Sons <cams>"));
    const QStringList raw = p.values("//*:Manufacturer");
    ASSERT_EQ(raw.size(), 1);
    EXPECT_EQ(raw[0], QString("  Acme & Sons <cams>\n    "));
    // A text that holds an entity's spelling comes back as it was sent, not decoded twice.
    EXPECT_EQ(p.value("//tds:Literal"), QString("&lt;kept&gt;"));
    EXPECT_EQ(p.values("//tds:Literal"), QStringList { "&lt;kept&gt;" }) << "each text of a list too";
    // An empty element exists and is empty; a missing one does not exist.
    EXPECT_TRUE(p.exists("//tds:FirmwareVersion"));
    EXPECT_EQ(p.value("//tds:FirmwareVersion"), QString());
    EXPECT_FALSE(p.exists("//tds:SerialNumber"));
    EXPECT_EQ(p.value("//tds:SerialNumber"), QString());
    // Without the string flag: the nodes' XML, as one line without indentation.
    EXPECT_TRUE(p.value("//tds:Model[1]", false).startsWith("<tds:Model"));
    const QString node = p.value("//tmd:RelayOutputs[1]", false);
    EXPECT_TRUE(node.startsWith("<tmd:RelayOutputs ")) << node.toStdString();
    EXPECT_TRUE(node.endsWith("><tt:Properties><tt:Mode>Bistable</tt:Mode></tt:Properties></tmd:RelayOutputs>"))
        << node.toStdString();
    EXPECT_TRUE(p.refusal().isEmpty());
}

TEST(OnvifMessageParser, FocusRelativeAndAbsolute)
{
    QOnvifMessageParser p(kReply);
    QXmlResultItems items;
    p.evaluate("//*:RelayOutputs", items);
    QStringList seen;
    for (QXmlItem item = items.next(); !item.isNull(); item = items.next()) {
        p.setFocus(item);
        seen << p.value("./@token") + "=" + p.value("./*:Properties/*:Mode");
        // An absolute path still searches the whole reply.
        EXPECT_EQ(p.value("//*:SerialPortConfiguration/@token"), QString("s1"));
    }
    EXPECT_EQ(seen, (QStringList { "r1=Bistable", "r2=Monostable" }));
}

TEST(OnvifMessageParser, EmptyAndBadInput)
{
    {
        DebugCapture debug;
        QOnvifMessageParser p { QByteArray() };
        EXPECT_FALSE(p.exists("//*"));
        EXPECT_EQ(p.value("//*"), QString());
        EXPECT_TRUE(p.values("//*").isEmpty());
        QXmlResultItems items;
        p.evaluate("//*", items);
        EXPECT_TRUE(items.next().isNull());
        EXPECT_TRUE(debug.messages.isEmpty());
    }
    {
        // Refused by the scan, which names where the body broke; the query engine never sees it.
        QOnvifMessageParser p("<a><b>\n</a>");
        EXPECT_EQ(p.value("//b"), QString());
        EXPECT_FALSE(p.exists("//b"));
        EXPECT_TRUE(p.refusal().startsWith("not well-formed XML (line 2, column ")) << p.refusal().toStdString();
    }
    {
        DebugCapture debug;
        QOnvifMessageParser p(kReply);
        EXPECT_EQ(p.value("//tds:Model[["), QString());
        EXPECT_FALSE(p.exists("//tds:Model[["));
        EXPECT_FALSE(debug.messages.isEmpty());
    }
}

// Whatever a path holds, the engine loads nothing but the reply: no local file, no URL.
TEST(OnvifMessageParser, LoadsNothingButTheReply)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile secret(dir.filePath("secret.xml"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("<s>leaked</s>");
    secret.close();
    const QString url = QUrl::fromLocalFile(secret.fileName()).toString();

    // The same path through a bare query does read the file: the test below is not vacuous.
    {
        QBuffer buffer;
        buffer.setData(kReply);
        buffer.open(QIODevice::ReadOnly);
        QXmlQuery bare(QXmlQuery::XQuery10);
        bare.bindVariable("inputDocument", &buffer);
        bare.setQuery(QString("doc($inputDocument)/*[1]/(doc('%1')//s)/string()").arg(url));
        QString out;
        EXPECT_TRUE(bare.evaluateTo(&out));
        EXPECT_TRUE(out.contains("leaked")) << out.toStdString();
    }

    DebugCapture debug;
    QOnvifMessageParser p(kReply);
    // Paths that would read another document if the engine loaded it.
    const QString local = QString("/*[1]/(doc('%1')//s)").arg(url);
    EXPECT_EQ(p.value(local), QString());
    EXPECT_TRUE(p.values(local).isEmpty());
    EXPECT_FALSE(p.exists(local));
    EXPECT_EQ(p.value("/*[1]/(doc('http://127.0.0.1:9/x.xml')//s)"), QString());
    // A token holding a quote, spliced into a path the way a careless caller would.
    const QString token = QString("x\"]/(doc(\"%1\")//s)|//*[@token=\"x").arg(url);
    EXPECT_FALSE(p.value(QString("//*:RelayOutputs[@token=\"%1\"]").arg(token)).contains("leaked"));
    EXPECT_FALSE(debug.messages.join(' ').contains("leaked"));
    // The reply itself still reads.
    EXPECT_EQ(p.value("//tds:Model[2]"), QString("b"));
}

namespace {
// An envelope whose Body holds depth nested elements, the innermost one with a text.
QByteArray nested(int depth)
{
    QByteArray body = "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body>";
    body += QByteArray("<a>").repeated(depth) + "deep" + QByteArray("</a>").repeated(depth);
    return body + "</env:Body></env:Envelope>";
}
} // namespace

// The query engine recurses per level: the scan refuses a body before it gets there. Depths count
// the Envelope and Body; a refused body answers nothing, and nothing ends the program.
TEST(OnvifMessageParser, DeepAndLargeBodiesAreRefusedBeforeAnyQuery)
{
    const int bound = QOnvifMessageParser::MaxDepth;
    const struct
    {
        QByteArray body;
        bool readable;
        const char* refusal;
    } cases[] = {
        { nested(1), true, "" },
        { nested(bound - 2), true, "" },
        { nested(bound - 1), false, "nests deeper than 64 levels" },
        { nested(1000), false, "nests deeper than 64 levels" },
        { nested(20000), false, "nests deeper than 64 levels" },
        { nested(200000), false, "nests deeper than 64 levels" },
        { "<r>" + QByteArray("<a/>").repeated(QOnvifMessageParser::MaxElements - 1) + "</r>", true, "" },
        { "<r>" + QByteArray("<a/>").repeated(QOnvifMessageParser::MaxElements) + "</r>", false,
            "holds more than 100000 elements" },
        { "<!DOCTYPE r [<!ENTITY e \"deep\">]><r><a>&e;</a></r>", false, "declares a document type" },
        { "<r><a>deep", false, "not well-formed XML (line 1, column " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.left(80).toStdString());
        QOnvifMessageParser p(c.body);
        EXPECT_TRUE(c.readable || p.refusal().startsWith(QString::fromLatin1(c.refusal))) << p.refusal().toStdString();
        EXPECT_EQ(p.refusal().isEmpty(), c.readable) << p.refusal().toStdString();
        EXPECT_EQ(QOnvifMessageParser::checkBody(c.body), p.refusal());
        EXPECT_EQ(p.exists("//*:a"), c.readable);
        EXPECT_EQ(p.value("/descendant::*:a[last()]"), c.readable && c.body.contains("deep") ? QString("deep") : QString());
        EXPECT_EQ(p.value("//*:a[1]", false).isEmpty(), !c.readable);
    }
}

namespace {
// A device information reply whose Model carries n attributes, each after the Body's own.
QByteArray wideModel(int n, const QByteArray& extra = QByteArray())
{
    QByteArray body = "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" "
                      "xmlns:tt=\"http://www.onvif.org/ver10/schema\"><env:Body><tt:GetDeviceInformationResponse>"
                      "<tt:Model";
    body.reserve(body.size() + n * 14);
    for (int i = 0; i < n; ++i)
        body += " a" + QByteArray::number(i) + "=\"v\"";
    return body + extra + ">m</tt:Model></tt:GetDeviceInformationResponse></env:Body></env:Envelope>";
}

// depth elements inside each other, each declaring perLevel prefixes, around count uses of the first.
QByteArray declaring(int depth, int perLevel, int count = 1)
{
    QByteArray body;
    for (int d = 0; d < depth; ++d) {
        body += "<n" + QByteArray::number(d);
        for (int k = 0; k < perLevel; ++k)
            body += " xmlns:p" + QByteArray::number(d) + "x" + QByteArray::number(k) + "=\"urn:" + QByteArray::number(k) + "\"";
        body += ">";
    }
    body += QByteArray("<p0x0:a/>").repeated(count);
    for (int d = depth - 1; d >= 0; --d)
        body += "</n" + QByteArray::number(d) + ">";
    return body;
}

// The same text in UTF-16LE, as a camera that ignored its content type might send it.
QByteArray utf16(const QByteArray& latin)
{
    QByteArray out;
    for (char c : latin)
        out += c, out += '\0';
    return out;
}
} // namespace

// The stream reader spends the square of one element's attributes on it, and a walk through every
// declaration in scope on each prefixed name: the byte scan bounds both, so that every row, the
// refused ones above all, is decided in about the time its bytes take to read.
TEST(OnvifMessageParser, WideBodiesAreRefusedInLinearTime)
{
    const struct
    {
        QByteArray body;
        const char* refusal; // empty: readable
    } cases[] = {
        { wideModel(QOnvifMessageParser::MaxAttributes), "" },
        { wideModel(QOnvifMessageParser::MaxAttributes + 1), "holds more than 256 attributes on one element" },
        // 11.9 MB, under the reply cap: minutes of the network thread before the bound.
        { wideModel(1000000), "holds more than 256 attributes on one element" },
        // What looks like attributes inside a quoted value, a comment, a CDATA section or an
        // instruction is none.
        { wideModel(1, " b=\"> c d e f g h i j k l m n o p q r s t u v w x y z " + QByteArray("z ").repeated(300) + "\""), "" },
        { "<r><!-- <a " + QByteArray("b=\"1\" ").repeated(300) + "> --><a/></r>", "" },
        { "<r><![CDATA[<a " + QByteArray("b=\"1\" ").repeated(300) + ">]]><a/></r>", "" },
        { "<?pi <a " + QByteArray("b=\"1\" ").repeated(300) + "?><r><a/></r>", "" },
        { "<r><a " + QByteArray("b='1\"' ").repeated(1) + QByteArray("c").repeated(10) + "='>'/></r>", "" },
        // Declarations leave the scope with their element.
        { "<r>" + declaring(1, 200).repeated(20) + "</r>", "" },
        { declaring(2, 128), "" },
        { declaring(3, 86), "declares more than 256 namespaces in scope" },
        { declaring(60, 200, 200000), "declares more than 256 namespaces in scope" },
        { "<r>" + QByteArray("<a b=\"1\" c=\"2\"/>").repeated(QOnvifMessageParser::MaxTokens / 3 - 1) + "</r>", "" },
        { "<r>" + QByteArray("<a b=\"1\" c=\"2\"/>").repeated(QOnvifMessageParser::MaxTokens / 3) + "</r>",
            "holds more than 300000 elements and attributes" },
        { "<r>" + QByteArray("<a b=\"1\" c=\"2\" d=\"3\" e=\"4\"/>").repeated(1000000) + "</r>",
            "holds more than 300000 elements and attributes" },
        // The reader would read these as other markup than the bytes show.
        { utf16("<r><a/></r>"), "is not UTF-8 text" },
        { "\xff\xfe" + utf16("<r><a/></r>"), "is not UTF-8 text" },
        { "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r><a/></r>", "is not UTF-8 text (UTF-16)" },
        { "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><a>\xe9</a></r>", "" },
        { "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"utf-8\"?><r><a/></r>", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.left(120).toStdString());
        QElapsedTimer clock;
        clock.start();
        const QString refusal = QOnvifMessageParser::checkBody(c.body);
        // Seconds where the square took minutes, with room for a sanitised build on a busy machine.
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_EQ(refusal, QString::fromLatin1(c.refusal));
        if (refusal.isEmpty() && c.body.size() < 100000) {
            QOnvifMessageParser p(c.body);
            EXPECT_TRUE(p.exists("//*[local-name() = 'Model' or local-name() = 'a']")) << "a readable body still answers";
        }
    }
    QOnvifMessageParser p(wideModel(QOnvifMessageParser::MaxAttributes));
    EXPECT_EQ(p.value("//tt:Model/@a255"), QString("v"));
    EXPECT_EQ(p.value("//tt:Model"), QString("m"));
}

namespace {
// A device information reply whose Model holds text (markup as sent).
QByteArray modelHolding(const QByteArray& text)
{
    return "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:tt=\"http://www.onvif.org/ver10/schema\"><env:Body><tt:GetDeviceInformationResponse>"
           "<tt:Manufacturer>Acme</tt:Manufacturer><tt:Model>"
        + text
        + "</tt:Model><tt:Model>short</tt:Model></tt:GetDeviceInformationResponse></env:Body></env:Envelope>";
}
} // namespace

// A text dense with entities, under the reply cap and inside every markup bound, is read only as far
// as its bound: the engine hands over one character past it, so each row's work is that of its
// bytes, and a longer text comes back cut with one note per path. The dense rows at 3,000,000
// entities (15 MB) took minutes where the text was escaped or decoded by replacing in place.
TEST(OnvifMessageParser, DenseTextsAreCutAtTheirBound)
{
    const int name = QOnvifMessageParser::MaxNameChars;
    const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80");
    const struct
    {
        const char* row;
        QByteArray text; // as sent
        int bound; // 0: the default
        QString expected;
        bool cut;
    } cases[] = {
        { "dense &", QByteArray("&amp;").repeated(3000000), name, QString(name, '&'), true },
        { "dense <", QByteArray("&lt;").repeated(3000000), name, QString(name, '<'), true },
        { "dense > and quotes", QByteArray("&gt;&quot;").repeated(1500000), name,
            QString(">\"").repeated(name / 2), true },
        { "dense character references", QByteArray("&#38;").repeated(3000000), name, QString(name, '&'),
            true },
        { "plain 15 MB", QByteArray(15000000, 'x'), name, QString(name, 'x'), true },
        { "dense at the default bound", QByteArray("&amp;").repeated(3000000), 0,
            QString(QOnvifMessageParser::MaxTextChars, '&'), true },
        { "dense, bounded by the reply only", QByteArray("&amp;").repeated(3000000), 16 * 1024 * 1024,
            QString(3000000, '&'), false },
        { "at the bound", QByteArray("&amp;").repeated(name), name, QString(name, '&'), false },
        { "one past the bound", QByteArray("&amp;").repeated(name + 1), name, QString(name, '&'), true },
        { "an entity's spelling kept", QByteArray("&amp;lt;").repeated(100), name,
            QString("&lt;").repeated(64), true },
        { "never half a pair", emoji.toUtf8().repeated(200), name, emoji.repeated(name / 2), true },
        { "never half a pair, odd bound", emoji.toUtf8().repeated(200), name - 1,
            emoji.repeated(name / 2 - 1), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        QOnvifMessageParser p(modelHolding(c.text));
        ASSERT_TRUE(p.refusal().isEmpty()) << p.refusal().toStdString();
        const QString path = QStringLiteral("//tt:Model[1]");
        const QString got = c.bound ? p.value(path, true, c.bound) : p.value(path);
        EXPECT_EQ(got.size(), c.expected.size());
        EXPECT_TRUE(got == c.expected) << got.left(40).toStdString();
        const int bound = c.bound ? c.bound : QOnvifMessageParser::MaxTextChars;
        EXPECT_EQ(p.cuts(),
            c.cut ? QStringList { QStringLiteral("holds a text longer than %1 characters at %2 (cut)")
                                      .arg(bound)
                                      .arg(path) }
                  : QStringList());
        // Each text of a list is bounded on its own; the same path is noted once.
        const QStringList both = p.values(QStringLiteral("//tt:Model"), true, c.bound ? c.bound : bound);
        ASSERT_EQ(both.size(), 2);
        EXPECT_TRUE(both[0] == c.expected);
        EXPECT_EQ(both[1], QString("short"));
        EXPECT_EQ(p.cuts().size(), c.cut ? 2 : 0);
        EXPECT_EQ(p.value(QStringLiteral("//tt:Manufacturer"), true, 4), QString("Acme"));
    }
    // Blanks around a text count towards its bound, and the trim follows the cut.
    QOnvifMessageParser padded(modelHolding("  " + QByteArray(300, 'y') + "  "));
    EXPECT_EQ(padded.value(QStringLiteral("//tt:Model[1]"), true, name), QString(name - 2, 'y'));
    QOnvifMessageParser fits(modelHolding("  model  "));
    EXPECT_EQ(fits.value(QStringLiteral("//tt:Model[1]"), true, 9), QString("model"));
    EXPECT_TRUE(fits.cuts().isEmpty());
}
