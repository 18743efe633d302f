// The one-line text of an imported panel document, node kind by node kind, and the same text as
// the DOM writer gives it for the documents both read (attribute order aside: the DOM's follows
// its hash seed), with the refusals of documents the DOM would have written damaged.

#include "qpolonimport.h"

#include <QtCore/QRegularExpression>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

namespace {

struct OneLineCase
{
    const char* name;
    QByteArray input;
    bool requireSetup;
    QString expected;
};

QByteArray utf16(const QString& text)
{
    QByteArray bytes("\xff\xfe");
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

// The DOM's text with what only tells its writer apart: attributes sorted within their tag, the
// line break it puts after a comment dropped.
QString withoutDomQuirks(QString text)
{
    text.replace(QLatin1String("-->\n"), QLatin1String("-->"));
    static const QRegularExpression tag(QStringLiteral("<([^\\s/>!?]+)((?:\\s+[^\\s=]+=\"[^\"]*\")+)(/?)>"));
    static const QRegularExpression attribute(QStringLiteral("\\s+([^\\s=]+=\"[^\"]*\")"));
    QString out;
    int pos = 0;
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.midRef(pos, m.capturedStart() - pos);
        QStringList attributes;
        for (auto a = attribute.globalMatch(m.captured(2)); a.hasNext();)
            attributes << a.next().captured(1);
        attributes.sort();
        out += "<" + m.captured(1) + " " + attributes.join(' ') + m.captured(3) + ">";
        pos = m.capturedEnd();
    }
    out += text.midRef(pos);
    return out;
}

// What the import gave while it went through the DOM.
QString domOneLine(const QByteArray& bytes, bool requireSetup)
{
    QDomDocument doc;
    if (!doc.setContent(bytes))
        return QString();
    if (requireSetup) {
        const QDomElement root = doc.documentElement();
        if (root.tagName() != "setup" || root.firstChildElement("system").isNull())
            return QString();
    }
    QString text = doc.toString(-1);
    text.replace(QLatin1String("?>\n"), QLatin1String("?>"));
    return text;
}

QByteArray panelDocument(int zones)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<setup version=\"6\">\r\n  <system name=\"Plant &amp; yard\">\r\n";
    for (int zone = 0; zone < zones; ++zone) {
        text += "    <!-- zone " + QByteArray::number(zone) + " -->\r\n    <zone id=\"" + QByteArray::number(zone)
            + "\" name=\"Zone &quot;" + QByteArray::number(zone) + "&quot;\" armed=\"false\">\r\n";
        for (int s = 0; s < 8; ++s)
            text += "      <sensor id=\"" + QByteArray::number(zone * 8 + s) + "\" type=\"smoke\" loop=\"2\">Detector "
                + QByteArray::number(s) + " &lt;hall&gt;</sensor>\r\n";
        text += "    </zone>\r\n";
    }
    text += "  </system>\r\n</setup>\r\n";
    return text;
}

} // namespace

TEST(PolonImport, EachKindOfNodeInOneLine)
{
    const QString nbsp(QChar(0xa0));
    const OneLineCase cases[] = {
        { "declaration kept without its line break", "<?xml version=\"1.0\"?>\n<a/>", false, "<?xml version='1.0'?><a/>" },
        { "declared encoding and standalone", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><a/>", false,
            "<?xml version='1.0' encoding='UTF-8' standalone='yes'?><a/>" },
        { "standalone no", "<?xml version='1.0' standalone = 'no' ?><a/>", false, "<?xml version='1.0' standalone='no'?><a/>" },
        { "indentation dropped", "<a>\n  <b>t</b>\n  <c/>\n</a>\n", false, "<a><b>t</b><c/></a>" },
        { "text with entities is one node, kept whole", "<a> x &amp; y <b/>  &#32;&#xa0;  </a>", false, "<a> x &amp; y <b/></a>" },
        { "blank text between markup dropped", "<a> <![CDATA[ ]]> <!--c-->\t<?p d?>\n</a>", false,
            "<a><![CDATA[ ]]><!--c--><?p d?></a>" },
        { "comments and instructions without line breaks", "<!--c1--><a><!--x- --><!----><?p?><?q  d  ?></a><!--c2--><?r x?>",
            false, "<!--c1--><a><!--x- --><!----><?p ?><?q d  ?></a><!--c2--><?r x?>" },
        { "text escapes", "<a>&lt;&gt;&amp;&quot;&apos;]]&gt;&#13;x</a>", false, "<a>&lt;>&amp;\"']]&gt;&#xd;x</a>" },
        { "attribute escapes", "<a t=\"&lt;&gt;&amp;&quot;&apos;&#9;&#10;&#13;\" u=\"]]>\"/>", false,
            "<a t=\"&lt;>&amp;&quot;'&#x9;&#xa;&#xd;\" u=\"]]&gt;\"/>" },
        { "attributes in document order", "<a z='1' y='2' x='3' w='4'/>", false, "<a z=\"1\" y=\"2\" x=\"3\" w=\"4\"/>" },
        { "qualified names as written", "<q:a xmlns:q=\"u\"><q:b q:c=\"1\"/></q:a>", false, "<q:a xmlns:q=\"u\"><q:b q:c=\"1\"/></q:a>" },
        { "line ends and attribute white space normalised", "<a t=\"x\ny\tz\">1\r\n2\r3</a>", false, "<a t=\"x y z\">1\n2\n3</a>" },
        { "a character outside the basic plane", "<a>&#x10000;</a>", false, "<a>" + QString::fromUcs4(U"\U00010000") + "</a>" },
        { "a declared Latin-1 document", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a n=\"\xe9\"/>", false,
            "<?xml version='1.0' encoding='ISO-8859-1'?><a n=\"\u00e9\"/>" },
        { "UTF-16 with its byte order mark", utf16("<a>\u00e9" + nbsp + "</a>"), false, "<a>\u00e9" + nbsp + "</a>" },
        { "a setup document", "<setup>\n <system id=\"1\"><zone/></system>\n</setup>", true, "<setup><system id=\"1\"><zone/></system></setup>" },
        { "system after another child", "<setup><x/><system/></setup>", true, "<setup><x/><system/></setup>" },
        { "system deeper than a child", "<setup><x><system/></x></setup>", true, "" },
        { "another root", "<other><system/></other>", true, "" },
        { "a qualified system", "<setup xmlns:q=\"u\"><q:system/></setup>", true, "" },
        { "a setup refused when broken after its system", "<setup><system/><x></setup>", true, "" },
        { "empty", "", false, "" },
        { "not well-formed", "<a><b></a>", false, "" },
        { "two roots", "<a/><b/>", false, "" },
        { "]]> in text", "<a>]]></a>", false, "" },
        { "a DTD", "<!DOCTYPE a [<!ENTITY x \"xxxxxxxx\"><!ENTITY y \"&x;&x;&x;&x;\">]><a>&y;</a>", false, "" },
        { "an external entity", "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>", false, "" },
        { "an undeclared entity", "<a>&nbsp;</a>", false, "" },
        { "bytes that are no UTF-8", "<a>\xe9t\xe9</a>", false, "" },
        { "an attribute without space before it", "<a x='1'y='2'/>", false, "" },
        { "an instruction target that is no name", "<a><?$s?></a>", false, "" },
        { "an instruction target ending in a control", "<a><?x\xc2\x82?></a>", false, "" },
        { "an instruction target of an unassigned character", "<?\xce\x83?><a/>", false, "" },
        { "an instruction target of letters beyond ASCII", "<a><?\xc3\xa9t\xc3\xa9?></a>", false, "<a><?\u00e9t\u00e9 ?></a>" },
    };
    for (const OneLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(polonConfigurationFromXml(c.input, c.requireSetup), c.expected);
    }
}

TEST(PolonImport, SameTextAsTheDomWriterForEveryDocumentBothRead)
{
    const QByteArray documents[] = {
        "<setup>\n  <system id=\"1\">\n    <zone n=\"2\"/>\n  </system>\n</setup>\n",
        "<?xml version=\"1.0\"?>\n<any>\n  <b>t</b>\n</any>\n",
        "<other><system/></other>",
        panelDocument(40),
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<setup><system n=\"\xe9\" m=\"&lt;&amp;\">\xe9t\xe9</system></setup>",
        "<q:setup xmlns:q=\"u\" xmlns=\"v\"><system q:id=\"1\"/><!--end--></q:setup>",
        "<a> x &amp; <![CDATA[ ]]> <![CDATA[c<>]]> <!-- com -->  <?pi d?> &#32; </a>",
        "<a t=\"&lt;&gt;&amp;&quot;&apos;&#9;&#10;\" u=\"]]>\">&lt;&gt;&amp;&quot;&apos;]]&gt;&#13;</a>",
    };
    for (const QByteArray& document : documents) {
        SCOPED_TRACE(document.left(60).toStdString());
        for (bool requireSetup : { false, true }) {
            const QString dom = domOneLine(document, requireSetup);
            const QString streamed = polonConfigurationFromXml(document, requireSetup);
            EXPECT_EQ(withoutDomQuirks(streamed), withoutDomQuirks(dom));
            // Without its declaration (the text is no longer in the declared encoding) the one-line
            // text reads back as itself.
            const QString body = QString(streamed).remove(QRegularExpression("^<\\?xml[^>]*>"));
            if (!body.isEmpty()) {
                EXPECT_EQ(polonConfigurationFromXml(body.toUtf8(), requireSetup), body);
            }
        }
    }
    // Hostile documents the DOM wrote damaged (an undeclared entity kept as a reference, bytes that
    // are no UTF-8 replaced, a missing space between attributes accepted) are refused instead.
    const QByteArray damaged[] = { "<a>&nbsp;</a>", "<a t=\"&x;\"/>", "<a>\xe9t\xe9</a>", "<a x='1'y='2'/>" };
    for (const QByteArray& document : damaged) {
        SCOPED_TRACE(document.toStdString());
        EXPECT_FALSE(domOneLine(document, false).isEmpty());
        EXPECT_EQ(polonConfigurationFromXml(document, false), "");
    }
}
