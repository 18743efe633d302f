#include "general/qint32mapcodec.h"
#include "qrecordcodec.h"
#include "requiretool.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

#include <functional>
#include <limits>
#include <utility>

namespace xmltest {

struct QXmlTestItem
{
    qint32 on = 0;
    bool force = false;
    QString name;

    Q_DECLARE_RECORD(QXmlTestItem)
    template <class V> void fields(V& v) { v("on", on), v("force", force), v("name", name); }
};

struct QXmlTestHolder
{
    QXmlTestItem inner;
    QList<QXmlTestItem> items;
    QMap<QString, QString> state;
    qint64 ticks[2] = {};

    Q_DECLARE_RECORD(QXmlTestHolder)
    template <class V> void fields(V& v)
    {
        v("inner", inner), v("items", items), v("state", state), v("ticks", ticks);
    }
};

Q_RECORD_FAMILY("alarm_system_messages")
Q_DEFINE_RECORD(QXmlTestItem)
Q_DEFINE_RECORD(QXmlTestHolder)

} // namespace xmltest

using namespace xmltest;

namespace {

template <class T> QByteArray xml(const T& r, bool qualified = false, bool formatted = false)
{
    QByteArray out;
    QXmlStreamWriter stream(&out);
    stream.setAutoFormatting(formatted);
    QXmlIoWriter writer(&stream, qualified);
    writer.write(r);
    return out;
}

template <class T> bool read(const QByteArray& text, T& r)
{
    QXmlStreamReader stream(text);
    QXmlIoReader reader(&stream);
    return reader.read(r);
}

// Reads one field of type T from "<r>text</r>" wrapped as <w>...</w>.
template <class T> bool readField(const QByteArray& text, T& value)
{
    QXmlStreamReader stream("<w>" + text + "</w>");
    QXmlIoReader reader(&stream);
    return reader.readStartElement("w") && qXmlReadField(reader, "f", value) && reader.readEndElement("w");
}

template <class T> bool readArrayField(const QByteArray& text, T& value)
{
    QXmlStreamReader stream("<w>" + text + "</w>");
    QXmlIoReader reader(&stream);
    return reader.readStartElement("w") && qXmlReadField(reader, "f", value, "item")
        && reader.readEndElement("w");
}

} // namespace

TEST(QXmlIo, ScalarTexts)
{
    struct Case
    {
        const char* text;
        bool ok;
        qint32 i;
        bool b;
    };
    const Case cases[] = {
        { "<f>12</f>", true, 12, false },
        { "<f>12a</f>", true, 0, false },
        { "<f></f>", true, 0, false },
        { "<f/>", true, 0, false },
        { "<f>-5</f>", true, -5, false },
        { "<f>true</f>", true, 0, true },
        { "<f>True</f>", true, 0, false },
        { "<f>1</f>", true, 1, false },
        { "<f>yes</f>", true, 0, false },
        { "<f><x/></f>", false, 0, false },
        { "<g>1</g>", false, 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        qint32 i = 99;
        bool b = true;
        EXPECT_EQ(readField(c.text, i), c.ok);
        EXPECT_EQ(readField(c.text, b), c.ok);
        if (c.ok) {
            EXPECT_EQ(i, c.i);
            EXPECT_EQ(b, c.b);
        }
    }

    qint64 big = 0;
    ASSERT_TRUE(readField("<f>-9007199254740993</f>", big));
    EXPECT_EQ(big, -9007199254740993LL);

    QString s;
    ASSERT_TRUE(readField("<f> a &lt;b </f>", s));
    EXPECT_EQ(s, " a <b ");

    QByteArray bytes;
    ASSERT_TRUE(readField("<f>0AFF</f>", bytes));
    EXPECT_EQ(bytes, QByteArray("\x0a\xff", 2));
    QByteArray out;
    {
        QXmlStreamWriter stream(&out);
        QXmlIoWriter writer(&stream);
        qXmlWriteField(writer, "f", bytes);
    }
    EXPECT_EQ(out, "<f>0aff</f>");
}

TEST(QXmlIo, Lists)
{
    QStringList list { "old" };
    EXPECT_TRUE(readArrayField("<f/>", list));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(readArrayField("<f><item>a</item><!-- c --><item></item></f>", list));
    EXPECT_EQ(list, (QStringList { "a", "" }));
    // Another item name fails; the items before it stay.
    EXPECT_FALSE(readArrayField("<f><item>b</item><value>c</value></f>", list));
    EXPECT_EQ(list, QStringList { "b" });

    QList<qint32> ints;
    EXPECT_FALSE(readArrayField("<f><item>1</item><item><x/></item></f>", ints));
    EXPECT_EQ(ints, QList<qint32> { 1 });

    QByteArray out;
    {
        QXmlStreamWriter stream(&out);
        QXmlIoWriter writer(&stream);
        qXmlWriteField(writer, "f", QList<qint32> {});
        qXmlWriteField(writer, "g", QList<bool> { true }, "b");
    }
    EXPECT_EQ(out, "<f/><g><b>true</b></g>");
}

TEST(QXmlIo, FixedArraysNeedExactlyTheirCount)
{
    for (const auto& [text, ok] :
        { std::pair<const char*, bool> { "<f><item>1</item><item>2</item></f>", true },
            { "<f><item>1</item></f>", false },
            { "<f><item>1</item><item>2</item><item>3</item></f>", false },
            { "<f><item>1</item><other>2</other></f>", false } }) {
        SCOPED_TRACE(text);
        qint64 values[2] = { 7, 7 };
        EXPECT_EQ(readArrayField(text, values), ok);
        EXPECT_EQ(values[0], 1);
        if (ok) {
            EXPECT_EQ(values[1], 2);
        }
    }
    QString four[4];
    EXPECT_TRUE(readArrayField("<f><item>a</item><item/><item>c</item><item>d</item></f>", four));
    EXPECT_EQ(four[3], "d");
}

TEST(QXmlIo, Maps)
{
    QMap<QString, QString> map;
    EXPECT_TRUE(readArrayField("<f><item><key>a</key><value>1</value></item>"
                               "<item><key>a</key><value>2</value></item></f>",
        map));
    EXPECT_EQ(map, (QMap<QString, QString> { { "a", "2" } }));
    EXPECT_FALSE(readArrayField("<f><item><value>1</value><key>a</key></item></f>", map));
    EXPECT_TRUE(map.isEmpty());
    // The pair is in before its item's end is checked.
    EXPECT_FALSE(readArrayField("<f><item><key>a</key><value>1</value><x/></item></f>", map));
    EXPECT_EQ(map, (QMap<QString, QString> { { "a", "1" } }));
    EXPECT_TRUE(readArrayField(
        "<f><item><key>b</key><value/></item><item><key>a</key><value>x</value></item></f>", map));
    QByteArray out;
    {
        QXmlStreamWriter stream(&out);
        QXmlIoWriter writer(&stream);
        qXmlWriteField(writer, "f", map);
    }
    EXPECT_EQ(
        out, "<f><item><key>a</key><value>x</value></item><item><key>b</key><value></value></item></f>");
}

TEST(QXmlIo, RecordElementsComeInOrderAndAllOfThem)
{
    struct Case
    {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        { "<XmlTestItem><on>1</on><force>true</force><name>n</name></XmlTestItem>", true },
        { "<?xml version=\"1.0\"?><!-- c --><XmlTestItem>\n <on>1</on> <force/> <name/>\n</XmlTestItem>",
            true },
        { "<XmlTestItem><on>1</on><force>true</force><name>n</name></XmlTestItem><trailing/>", true },
        { "<XmlTestItem><on>1</on><force>true</force><name>n</name></XmlTestItem>garbage<<", true },
        { "<XmlTestItem a=\"x\"><on b=\"y\">1</on><force/><name/></XmlTestItem>", true },
        { "<p:XmlTestItem xmlns:p=\"u\"><p:on>1</p:on><force/><p:name/></p:XmlTestItem>", true },
        { "<XmlTestItem><force>true</force><on>1</on><name>n</name></XmlTestItem>", false },
        { "<XmlTestItem><on>1</on><name>n</name></XmlTestItem>", false },
        { "<XmlTestItem><on>1</on><force>true</force><name>n</name><extra/></XmlTestItem>", false },
        { "<XmlTestItem><on>1</on><force>true</force></XmlTestItem>", false },
        { "<OtherItem><on>1</on><force>true</force><name>n</name></OtherItem>", false },
        { "<p:XmlTestItem><p:on>1</p:on><force/><name/></p:XmlTestItem>", false },
        { "<XmlTestItem><on>1</on><force>true</force><name>n</nam></XmlTestItem>", false },
        { "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QXmlTestItem r;
        EXPECT_EQ(read(QByteArray(c.text), r), c.ok);
        if (c.ok) {
            EXPECT_EQ(r.on, 1);
        }
    }
}

TEST(QXmlIo, ReadStartAndEndElement)
{
    QXmlStreamReader stream(QByteArray("<a><!-- c -->text<b/></a>"));
    QXmlIoReader r(&stream);
    EXPECT_FALSE(r.readStartElement("x")); // moved to <a>, another name
    EXPECT_TRUE(r.isEndElement("a") == false);
    EXPECT_FALSE(r.readEndElement("a")); // stops at <b>
    EXPECT_EQ(stream.name(), QLatin1String("b"));
    EXPECT_TRUE(r.readEndElement("b"));
    EXPECT_TRUE(r.isEndElement("b"));
    EXPECT_TRUE(r.readEndElement("a"));
}

TEST(QXmlIo, QualifiedAndUnqualifiedForms)
{
    QXmlTestHolder h;
    h.inner = { 3, true, "i" };
    h.items = { { 1, false, "a" } };
    h.state = { { "k", "v" } };
    h.ticks[1] = 5;

    const QByteArray plain = xml(h);
    EXPECT_EQ(plain,
        "<XmlTestHolder><inner><on>3</on><force>true</force><name>i</name></inner>"
        "<items><item><on>1</on><force>false</force><name>a</name></item></items>"
        "<state><item><key>k</key><value>v</value></item></state>"
        "<ticks><item>0</item><item>5</item></ticks></XmlTestHolder>");

    const QByteArray qualified = xml(h, true);
    const QString root = QXmlIoWriter::namespaceRoot();
    const QByteArray head
        = ("<alarm_system_messages:XmlTestHolder xmlns:base=\"" + root + "/wsdl/base\" xmlns:common=\"" + root
            + "/wsdl/common\" xmlns:alarm_system_messages=\"" + root + "/wsdl/alarm_system_messages\">")
              .toUtf8();
    EXPECT_TRUE(qualified.startsWith(head)) << qualified.constData();
    EXPECT_TRUE(qualified.contains(
        "<alarm_system_messages:inner><alarm_system_messages:on>3</alarm_system_messages:on>"));
    EXPECT_TRUE(qualified.contains(
        "<alarm_system_messages:item><key>k</key><value>v</value></alarm_system_messages:item>"));
    EXPECT_TRUE(qualified.contains(
        "<alarm_system_messages:ticks><alarm_system_messages:item>0</alarm_system_messages:item>"));
    EXPECT_TRUE(qualified.endsWith("</alarm_system_messages:XmlTestHolder>"));

    // Both read back, formatted or not.
    for (const QByteArray& text : { plain, qualified, xml(h, true, true), xml(h, false, true) }) {
        QXmlTestHolder back;
        ASSERT_TRUE(read(text, back)) << text.constData();
        EXPECT_EQ(xml(back), plain);
    }
}

TEST(QXmlIo, OutputIsWellFormedForXmllint)
{
    const QString xmllint = QStringLiteral("/usr/bin/xmllint");
    if (!QFile::exists(xmllint))
        HUX_SKIP_WITHOUT_TOOL() << "xmllint not installed";
    QXmlTestHolder h;
    h.inner.name = "<&>\"'";
    h.items = { { 1, false, "\t" }, { 2, true, QString::fromUtf8("\xc3\xa9") } };
    h.state = { { "a b", "c&d" } };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (bool qualified : { false, true }) {
        SCOPED_TRACE(qualified);
        const QString path = dir.filePath(qualified ? "q.xml" : "u.xml");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(xml(h, qualified, true));
        file.close();
        QProcess lint;
        lint.start(xmllint, { "--noout", path });
        ASSERT_TRUE(lint.waitForFinished(10000));
        EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().constData();
        EXPECT_TRUE(lint.readAllStandardError().isEmpty());
    }
}

namespace xmltest {

// An int32-keyed map of records, whose family code writes "key" and "value" through the stream
// itself inside the writer's own elements.
struct QXmlTestKeyed
{
    QMap<qint32, QXmlTestItem> byKey;
    QList<QXmlTestHolder> holders;

    Q_DECLARE_RECORD(QXmlTestKeyed)
    template <class V> void fields(V& v) { v("byKey", byKey), v("holders", holders); }
};

Q_DEFINE_RECORD(QXmlTestKeyed)
} // namespace xmltest

namespace {

// The text of Qt's stream writer alone, on a byte array as the writer's own text is: the item's
// elements written with the stream's calls.
QByteArray streamText(const QXmlTestItem& item)
{
    QByteArray out;
    QXmlStreamWriter stream(&out);
    stream.writeStartElement(QStringLiteral("XmlTestItem"));
    stream.writeTextElement(QStringLiteral("on"), QString::number(item.on));
    stream.writeTextElement(
        QStringLiteral("force"), item.force ? QStringLiteral("true") : QStringLiteral("false"));
    stream.writeTextElement(QStringLiteral("name"), item.name);
    stream.writeEndElement();
    return out;
}

// The stream writer on a string has no device: everything goes through its own calls.
template <class Write> QByteArray viaStreamOnly(Write write)
{
    QString out;
    QXmlStreamWriter stream(&out);
    {
        QXmlIoWriter writer(&stream);
        write(stream, writer);
    }
    return out.toUtf8();
}

template <class Write> QByteArray viaDevice(Write write)
{
    QByteArray out;
    QXmlStreamWriter stream(&out);
    QXmlIoWriter writer(&stream);
    write(stream, writer);
    // On the device as soon as the outermost element is closed, the writer still alive.
    return out;
}

} // namespace

// The writer puts out its text itself on a UTF-8 device; it must be the stream writer's text to
// the byte, for every character (those the stream treats its own way go through it), empty
// elements and texts, the stream's own elements around and inside the writer's, and one writer
// used for several records.
TEST(QXmlIo, TextWrittenDirectlyIsTheStreamWritersText)
{
    QString everyAscii;
    for (int c = 0; c < 0x80; ++c)
        everyAscii.append(QChar(c));
    QString everyLatin1;
    for (int c = 0x80; c < 0x100; ++c)
        everyLatin1.append(QChar(c));
    const QString names[] = {
        QString(),
        QStringLiteral(""),
        QStringLiteral("plain text, with <markup> & \"quotes\" and 'apostrophes'"),
        QStringLiteral("tab\tline\ncarriage\r"),
        everyAscii,
        everyLatin1,
        QString::fromUtf8("\xc3\xa9\xe2\x82\xac \xf0\x9f\x98\x80 \xef\xbf\xbd \xdf\xbf \xe0\xa0\x80"),
        QString(QChar(0xfffe)) + QChar(0xffff),
        QString(QChar(0x7f)) + QChar(0x1f) + QChar(0),
    };
    int i = 0;
    for (const QString& name : names) {
        SCOPED_TRACE(i++);
        const QXmlTestItem item { -12, true, name };
        EXPECT_EQ(viaDevice([&](QXmlStreamWriter&, QXmlIoWriter& w) { w.write(item); }).toStdString(),
            streamText(item).toStdString());
    }

    QXmlTestHolder full;
    full.inner = { 3, true, "i<" };
    full.items = { { 1, false, "a" }, {}, { 2, true, everyAscii } };
    full.state = { { "k", "v&" }, { "", "" } };
    full.ticks[0] = std::numeric_limits<qint64>::min();
    full.ticks[1] = std::numeric_limits<qint64>::max();
    QXmlTestKeyed keyed;
    keyed.byKey = { { -1, { 1, true, "x" } }, { 7, {} } };
    keyed.holders = { QXmlTestHolder(), full };

    using Write = std::function<void(QXmlStreamWriter&, QXmlIoWriter&)>;
    const std::pair<const char*, Write> writes[] = {
        { "empty holder", [](QXmlStreamWriter&, QXmlIoWriter& w) { w.write(QXmlTestHolder()); } },
        { "full holder", [&](QXmlStreamWriter&, QXmlIoWriter& w) { w.write(full); } },
        { "family code through the stream", [&](QXmlStreamWriter&, QXmlIoWriter& w) { w.write(keyed); } },
        { "empty map and list", [](QXmlStreamWriter&, QXmlIoWriter& w) { w.write(QXmlTestKeyed()); } },
        { "two records, one writer",
            [&](QXmlStreamWriter&, QXmlIoWriter& w) {
                w.write(full);
                w.write(keyed);
            } },
        { "inside the caller's document and element",
            [&](QXmlStreamWriter& s, QXmlIoWriter& w) {
                s.writeStartElement(QStringLiteral("envelope"));
                s.writeAttribute(QStringLiteral("a"), QStringLiteral("1"));
                w.write(full);
                s.writeTextElement(QStringLiteral("after"), QStringLiteral("t"));
                w.write(QXmlTestItem());
                s.writeEndElement();
            } },
        { "the caller's empty element, then fields",
            [&](QXmlStreamWriter& s, QXmlIoWriter& w) {
                s.writeStartElement(QStringLiteral("e"));
                s.writeEndElement();
                qXmlWriteField(w, "f", full.items);
                w.writeStartElement("open");
                w.stream()->writeStartElement(QStringLiteral("inner"));
                w.write("n", qint32(5));
                w.stream()->writeEndElement();
                w.stream()->writeEmptyElement(QStringLiteral("x"));
                w.writeEndElement();
                w.writeKeyValue(QString::fromUtf8("\xc3\xa9 \xf0\x9f\x98\x80"), QStringLiteral("v"));
                w.write("b", QByteArray("\x01\xfe", 2));
            } },
    };
    for (const auto& write : writes) {
        SCOPED_TRACE(write.first);
        EXPECT_EQ(viaDevice(write.second).toStdString(), viaStreamOnly(write.second).toStdString());
    }

    // A lone surrogate: Qt's writer makes no well-formed text of it (its encoder then drops the
    // element names it is handed); up to it the text is the stream's.
    for (const QString& name :
        { QString(QChar(0xd800)) + QStringLiteral("lone"), QStringLiteral("end") + QChar(0xdc00) }) {
        const QXmlTestItem item { 1, false, name };
        const QByteArray ours = viaDevice([&](QXmlStreamWriter&, QXmlIoWriter& w) { w.write(item); });
        EXPECT_TRUE(ours.startsWith("<XmlTestItem><on>1</on><force>false</force><name>")) << ours.constData();
        EXPECT_TRUE(streamText(item).startsWith("<XmlTestItem><on>1</on><force>false</force><name>"));
    }

    // Auto-formatted text stays the stream's own.
    QByteArray formatted;
    {
        QXmlStreamWriter stream(&formatted);
        stream.setAutoFormatting(true);
        QXmlIoWriter writer(&stream);
        writer.write(keyed);
    }
    QString formattedText;
    {
        QXmlStreamWriter stream(&formattedText);
        stream.setAutoFormatting(true);
        QXmlIoWriter writer(&stream);
        writer.write(keyed);
    }
    EXPECT_EQ(formatted, formattedText.toUtf8());
    EXPECT_TRUE(formatted.contains("\n    <holders>"));
}
