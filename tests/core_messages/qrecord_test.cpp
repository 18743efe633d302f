#include "qrecordcodec.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QSet>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

// Records of every field kind, defined the way a family does, and their three encodings.

namespace recordtest {

struct QTestPoint
{
    qint32 x = -1;
    QString label;

    Q_DECLARE_RECORD(QTestPoint)
    template <class V> void fields(V& v) { v("x", x), v("label", label); }
};

struct QTestKinds
{
    qint32 number = 7;
    qint64 big = 0;
    bool on = false;
    QString text;
    QByteArray blob;
    QStringList names;
    QList<qint32> ints;
    QList<qint64> bigs;
    QList<bool> flags;
    QList<QByteArray> blobs;
    QVector<qint32> vector;
    QList<QTestPoint> points;
    QString texts[3];
    qint64 times[2] = {};
    bool switches[2] = {};
    std::array<QString, 2> pair;
    QTestPoint corners[2];
    QMap<QString, QString> map;
    QList<QPair<QString, QString>> pairs;
    QTestPoint origin;
    qint32 reserved = 0; // misspelled on the wire
    qint32 spelledAs = 0; // another key in JSON than in XML

    Q_DECLARE_RECORD(QTestKinds)
    template <class V> void fields(V& v)
    {
        v("number", number), v("big", big), v("on", on), v("text", text), v("blob", blob);
        v("names", names), v("ints", ints, "int"), v("bigs", bigs), v("flags", flags), v("blobs", blobs);
        v("vector", vector), v("points", points, "point"), v("texts", texts), v("times", times);
        v("switches", switches), v("pair", pair), v("corners", corners), v("map", map), v("pairs", pairs);
        v("origin", origin), v("Reserverd", reserved);
        if constexpr (V::encoding == QRecordEncoding::Json)
            v("SpelledAs", spelledAs);
        else
            v("spelledAs", spelledAs);
    }
};

// Its own JSON reader (also takes the legacy key "legacyX"); the rest stays generated.
struct QTestCustom
{
    qint32 x = 0;

    Q_DECLARE_RECORD(QTestCustom)
    template <class V> void fields(V& v) { v("x", x); }
};

struct QTestNoFields
{
    Q_DECLARE_RECORD(QTestNoFields)
    template <class V> void fields(V&) { }
};

Q_RECORD_FAMILY("test_messages")
Q_DEFINE_RECORD(QTestPoint)
Q_DEFINE_RECORD(QTestKinds)
Q_DEFINE_RECORD(QTestNoFields)
Q_DEFINE_RECORD_BIN(QTestCustom)
Q_DEFINE_RECORD_XML(QTestCustom)
Q_DEFINE_RECORD_JSON_WRITE(QTestCustom)
bool fromJson(const QJsonValue& json, QTestCustom& record)
{
    const QJsonObject o = json.toObject();
    if (o.contains(QLatin1String("legacyX")))
        return fromJson(o.value(QLatin1String("legacyX")), record.x);
    return QRecordCodec::recordFromJson(json, record);
}

QTestKinds filled()
{
    QTestKinds r;
    r.number = -5;
    r.big = (qint64(1) << 40) + 3;
    r.on = true;
    r.text = QString::fromUtf8("Zoë <&> \xF0\x9F\x98\x80");
    r.blob = QByteArray("\x00\x0a\xff", 3);
    r.names = QStringList { "a", "", "c" };
    r.ints = { 1, -2 };
    r.bigs = { qint64(1) << 50 };
    r.flags = { true, false };
    r.blobs = { QByteArray("x"), QByteArray() };
    r.vector = { 9 };
    r.points = { QTestPoint { 1, "p" }, QTestPoint { 2, "" } };
    r.texts[0] = "t0";
    r.texts[2] = "t2";
    r.times[1] = -1;
    r.switches[0] = true;
    r.pair = { QString("l"), QString("r") };
    r.corners[1] = QTestPoint { 5, "c" };
    r.map = { { "b", "2" }, { "a", "1" } };
    r.pairs = { { "k", "v" }, { "k", "w" } };
    r.origin = QTestPoint { 3, "o" };
    r.reserved = 11;
    r.spelledAs = 12;
    return r;
}

QByteArray bin(const QTestKinds& r) { return QBinIoWriter::toBytes(r); }

template <class T> QByteArray xml(const T& r, bool qualified = false)
{
    QByteArray out;
    QXmlStreamWriter stream(&out);
    QXmlIoWriter writer(&stream, qualified);
    writer.write(r);
    return out;
}

template <class T> bool fromXml(const QByteArray& text, T& r)
{
    QXmlStreamReader stream(text);
    QXmlIoReader reader(&stream);
    return reader.read(r);
}

} // namespace recordtest

using namespace recordtest;

TEST(QRecord, ClearRestoresTheMemberInitialisers)
{
    QTestKinds r = filled();
    r.clear();
    EXPECT_EQ(bin(r), bin(QTestKinds()));
    EXPECT_EQ(r.number, 7);
    EXPECT_EQ(r.origin.x, -1);
    EXPECT_EQ(r.corners[1].x, -1);
    EXPECT_TRUE(r.points.isEmpty());
}

TEST(QRecord, EveryFieldKindRoundTripsInEachEncoding)
{
    const QTestKinds in = filled();
    const QJsonObject expected = toJson(in);

    struct Case
    {
        const char* name;
        bool (*roundTrip)(const QTestKinds& in, QTestKinds& out);
    };
    const Case cases[] = {
        { "binary",
            [](const QTestKinds& in, QTestKinds& out) {
                const QByteArray bytes = bin(in);
                EXPECT_EQ(bytes.size(), binSize(in));
                QBinIoReader reader(bytes);
                return reader.read(out) && reader.atEnd();
            } },
        { "xml", [](const QTestKinds& in, QTestKinds& out) { return fromXml(xml(in), out); } },
        { "xml qualified",
            [](const QTestKinds& in, QTestKinds& out) { return fromXml(xml(in, true), out); } },
        { "json",
            [](const QTestKinds& in, QTestKinds& out) {
                // Through the text, as the HTTP API sends it.
                const QByteArray text = QJsonDocument(toJson(in)).toJson(QJsonDocument::Compact);
                return fromJson(QJsonDocument::fromJson(text).object(), out);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTestKinds out;
        ASSERT_TRUE(c.roundTrip(in, out));
        EXPECT_EQ(toJson(out), expected);
        EXPECT_EQ(bin(out), bin(in));
        EXPECT_EQ(out.pairs.size(), 2); // a list of pairs keeps duplicates and order
        EXPECT_EQ(out.corners[1].label, "c");
        EXPECT_EQ(out.text, in.text);
        EXPECT_EQ(out.blob, in.blob);
    }
}

TEST(QRecord, WireNamesAreTheListedOnes)
{
    const QTestKinds r = filled();
    const QByteArray x = xml(r);
    EXPECT_TRUE(x.startsWith("<TestKinds><number>-5</number><big>1099511627779</big><on>true</on>"));
    EXPECT_TRUE(x.contains("<blob>000aff</blob>"));
    EXPECT_TRUE(x.contains("<ints><int>1</int><int>-2</int></ints>"));
    EXPECT_TRUE(x.contains("<points><point><x>1</x><label>p</label></point><point><x>2</x><label></label>"
                           "</point></points>"));
    EXPECT_TRUE(x.contains("<texts><item>t0</item><item></item><item>t2</item></texts>"));
    EXPECT_TRUE(x.contains("<map><item><key>a</key><value>1</value></item><item><key>b</key>"));
    EXPECT_TRUE(x.contains("<origin><x>3</x><label>o</label></origin>"));
    EXPECT_TRUE(x.endsWith("<Reserverd>11</Reserverd><spelledAs>12</spelledAs></TestKinds>"));

    const QJsonObject j = toJson(r);
    EXPECT_EQ(j.size(), 22);
    EXPECT_EQ(j.value("Reserverd").toInt(), 11);
    EXPECT_EQ(j.value("SpelledAs").toInt(), 12);
    EXPECT_FALSE(j.contains("spelledAs"));
    EXPECT_EQ(j.value("blob").toString(), "AAr/");
    EXPECT_EQ(QJsonDocument(j.value("map").toArray()).toJson(QJsonDocument::Compact),
        QByteArray(R"([["a","1"],["b","2"]])"));
    EXPECT_EQ(j.value("origin").toObject().value("x").toInt(), 3);
    EXPECT_EQ(j.value("times").toArray().size(), 2);
}

TEST(QRecord, QualifiedXmlPrefixesEveryElementButKeyAndValue)
{
    QTestPoint p { 4, "q" };
    const QString root = QXmlIoWriter::namespaceRoot();
    EXPECT_EQ(QString::fromUtf8(xml(p, true)),
        "<test_messages:TestPoint xmlns:base=\"" + root + "/wsdl/base\" xmlns:common=\"" + root
            + "/wsdl/common\" xmlns:test_messages=\"" + root
            + "/wsdl/test_messages\"><test_messages:x>4</test_messages:x>"
              "<test_messages:label>q</test_messages:label></test_messages:TestPoint>");

    const QByteArray x = xml(filled(), true);
    EXPECT_EQ(x.count("xmlns:"), 3); // nested records declare nothing
    EXPECT_TRUE(x.contains("<test_messages:origin><test_messages:x>3</test_messages:x>"));
    EXPECT_TRUE(x.contains("<test_messages:item><key>a</key><value>1</value></test_messages:item>"));
    EXPECT_TRUE(x.contains("<test_messages:points><test_messages:point><test_messages:x>"));
}

TEST(QRecord, EmptyRecordIsTheBareElementAndNothingElse)
{
    QTestNoFields e;
    EXPECT_EQ(binSize(e), 0);
    EXPECT_TRUE(QBinIoWriter::toBytes(e).isEmpty());
    const QByteArray junk("junk");
    QBinIoReader any(junk);
    EXPECT_TRUE(any.read(e));
    EXPECT_EQ(xml(e), QByteArray("<TestNoFields/>"));
    EXPECT_EQ(toJson(e), QJsonObject());
    for (const QJsonValue& v : { QJsonValue(3), QJsonValue("x"), QJsonValue(), QJsonValue(QJsonArray { 1 }) })
        EXPECT_TRUE(fromJson(v, e));
    for (const auto& [text, ok] : { std::pair<const char*, bool> { "<TestNoFields/>", true },
             { "<TestNoFields>  <!-- c --> </TestNoFields>", true },
             { "<TestNoFields><x/></TestNoFields>", false }, { "<Other/>", false } }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(fromXml(QByteArray(text), e), ok);
    }
}

TEST(QRecord, OneEncodingCanBeHandWritten)
{
    QTestCustom c;
    EXPECT_TRUE(fromJson(QJsonObject { { "legacyX", 4 } }, c));
    EXPECT_EQ(c.x, 4);
    EXPECT_TRUE(fromJson(QJsonObject { { "x", 5 } }, c));
    EXPECT_EQ(c.x, 5);
    EXPECT_EQ(toJson(c), (QJsonObject { { "x", 5 } }));
    EXPECT_EQ(xml(c), QByteArray("<TestCustom><x>5</x></TestCustom>"));
}

// A record of known layout, cut at every length: accepted exactly where a complete value ends.
TEST(QRecord, BinaryInputCutAtEveryByte)
{
    struct QTestCut
    {
        qint32 a = 0;
        QString s;
        QList<qint32> l;
        QMap<QString, QString> m;
        QTestPoint p;
    };
    // Layout of {a=1, s="hi", l={7,8}, m={k:v}, p={x=9, label=""}}:
    // a 0-4 | s count 4-8, units 8-12 | l count 12-16, items 16-20, 20-24 | m count 24-28, key count
    // 28-32, key 32-34, value count 34-38, value 38-40 | p.x 40-44, p.label count 44-48.
    QByteArray bytes;
    {
        QBinIoWriter w(48);
        ASSERT_TRUE(w.write(qint32(1)) && w.write(QString("hi")) && w.write(QList<qint32> { 7, 8 })
            && w.write(QMap<QString, QString> { { "k", "v" } }) && w.write(QTestPoint { 9, "" }));
        ASSERT_EQ(w.position(), 48);
        bytes = w.bytes();
    }
    const QSet<int> accepted { 0, 4, 8, 12, 16, 20, 24, 28, 32, 34, 38, 40, 44, 48 };
    for (int n = 0; n <= bytes.size(); ++n) {
        SCOPED_TRACE(n);
        QTestCut r;
        QBinIoReader reader(bytes.constData(), bytes.constData() + n);
        // The whole-record rule, spelled out over the field readers.
        const bool complete = qBinReadField(reader, r.a) && qBinReadField(reader, r.s)
            && qBinReadField(reader, r.l) && qBinReadField(reader, r.m) && qBinReadField(reader, r.p);
        EXPECT_EQ(complete || reader.atEnd(), accepted.contains(n));
        EXPECT_EQ(complete, n == 48);
        if (n >= 16 && n < 20) {
            EXPECT_TRUE(r.l.isEmpty());
        }
        if (n >= 20 && n < 24) {
            EXPECT_EQ(r.l, (QList<qint32> { 7 }));
        }
        if (n < 12) {
            EXPECT_TRUE(r.s.isEmpty());
        }
    }
}

// The same through the generated whole-record reader of the record of every kind.
TEST(QRecord, GeneratedReaderAcceptsOnlyValueBoundaries)
{
    QTestKinds in;
    in.text = "ab";
    in.ints = { 1 };
    const QByteArray bytes = bin(in);
    // Boundaries of the defaults-but-two record: number 0-4, big 4-12, on 12-13, text count 13-17,
    // units 17-21, blob 21-25, names 25-29, ints count 29-33, item 33-37, then 4-byte words up to the
    // fixed arrays (bigs, flags, blobs, vector, points), texts 3 counts, times 2 x 8, switches 2 x 1,
    // pair 2 counts, corners 2 x (x, label count), map, pairs, origin x, label, Reserverd, spelledAs.
    QList<int> cuts { 0, 4, 12, 13, 17, 21, 25, 29, 33, 37 };
    int at = 37;
    auto add = [&](int size, int times = 1) {
        for (int i = 0; i < times; ++i)
            cuts << (at += size);
    };
    add(4, 5); // bigs, flags, blobs, vector, points
    add(4, 3); // texts
    add(8, 2); // times
    add(1, 2); // switches
    add(4, 2); // pair
    add(4, 4); // corners
    add(4, 2); // map, pairs
    add(4, 2); // origin
    add(4, 2); // Reserverd, spelledAs
    ASSERT_EQ(at, bytes.size());
    for (int n = 0; n <= bytes.size(); ++n) {
        SCOPED_TRACE(n);
        QTestKinds out;
        QBinIoReader reader(bytes.constData(), bytes.constData() + n);
        EXPECT_EQ(qBinRead(reader, out), cuts.contains(n));
    }
}

TEST(QRecord, ListsOfRecordsTakeOnlyWholeItems)
{
    // Both kinds of list, read in place: the failing item is dropped.
    auto check = [](auto out) {
        decltype(out) points { { 1, "a" }, { 2, "bc" } };
        const QByteArray bytes = QBinIoWriter::toBytes(points);
        ASSERT_EQ(bytes.size(), binSize(points));
        QBinIoReader whole(bytes);
        ASSERT_TRUE(qBinReadField(whole, out));
        ASSERT_EQ(out.size(), 2);
        EXPECT_EQ(out[1].label, "bc");
        // Cut inside the second item's label: one item, and the cursor after the label's count.
        QBinIoReader reader(bytes.constData(), bytes.constData() + bytes.size() - 2);
        EXPECT_FALSE(qBinReadField(reader, out));
        ASSERT_EQ(out.size(), 1);
        EXPECT_EQ(out[0].x, 1);
        EXPECT_EQ(out[0].label, "a");
        EXPECT_EQ(reader.position(), bytes.size() - 4);
    };
    check(QList<QTestPoint>());
    check(QVector<QTestPoint>());

    // A hostile count reserves only what the bytes left could hold: one item of at least 8 bytes.
    const QByteArray claimed = QByteArray("\xff\xff\xff\x7f", 4) + QBinIoWriter::toBytes(QTestPoint { 5, "z" });
    QVector<QTestPoint> many;
    QBinIoReader m(claimed);
    EXPECT_FALSE(qBinReadField(m, many));
    ASSERT_EQ(many.size(), 1);
    EXPECT_EQ(many[0].label, "z");
    EXPECT_LE(many.capacity(), 2);

    // A list of records without fields cannot claim more items than there are bytes.
    QByteArray hostile("\xff\xff\xff\x7f", 4);
    QList<QTestNoFields> empties;
    QBinIoReader h(hostile);
    EXPECT_FALSE(qBinReadField(h, empties));
    EXPECT_TRUE(empties.isEmpty());
    QByteArray three("\x03\x00\x00\x00", 4);
    QBinIoReader t(three);
    EXPECT_TRUE(qBinReadField(t, empties));
    EXPECT_EQ(empties.size(), 3);
}
