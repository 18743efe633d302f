#include "qrecordcodec.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>

#include <limits>

namespace jsontest {

struct QJsonTestPair
{
    qint32 first = 0;
    QString second;

    Q_DECLARE_RECORD(QJsonTestPair)
    template <class V> void fields(V& v) { v("first", first), v("second", second); }
};

struct QJsonTestOuter
{
    QJsonTestPair inner;
    QString after = "untouched";

    Q_DECLARE_RECORD(QJsonTestOuter)
    template <class V> void fields(V& v) { v("inner", inner), v("after", after); }
};

Q_RECORD_FAMILY("test_messages")
Q_DEFINE_RECORD(QJsonTestPair)
Q_DEFINE_RECORD(QJsonTestOuter)

} // namespace jsontest

using namespace jsontest;

namespace {

QJsonValue parse(const char* text)
{
    // Wrapped so that scalars parse too.
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

} // namespace

TEST(QJsonIo, ScalarsAcceptOnlyTheirJsonType)
{
    struct Case
    {
        const char* json;
        bool asInt;
        bool asInt64;
        bool asBool;
        bool asString;
        bool asBytes;
    };
    const Case cases[] = {
        { "2", true, true, false, false, false },
        { "2.9", true, true, false, false, false },
        { "\"2\"", false, false, false, true, true },
        { "true", false, false, true, false, false },
        { "null", false, false, false, false, false },
        { "[]", false, false, false, false, false },
        { "{}", false, false, false, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const QJsonValue v = parse(c.json);
        qint32 i = 42;
        qint64 l = 42;
        bool b = false;
        QString s = "kept";
        QByteArray a = "kept";
        EXPECT_EQ(fromJson(v, i), c.asInt);
        EXPECT_EQ(fromJson(v, l), c.asInt64);
        EXPECT_EQ(fromJson(v, b), c.asBool);
        EXPECT_EQ(fromJson(v, s), c.asString);
        EXPECT_EQ(fromJson(v, a), c.asBytes);
        if (!c.asInt) {
            EXPECT_EQ(i, 42);
        }
        if (!c.asString) {
            EXPECT_EQ(s, "kept");
        }
    }
}

TEST(QJsonIo, NumbersTruncateTowardZeroAndClamp)
{
    struct Case
    {
        double in;
        qint32 i;
        qint64 l;
    };
    const Case cases[] = {
        { 2.9, 2, 2 },
        { -2.9, -2, -2 },
        { 1e20, std::numeric_limits<qint32>::max(), std::numeric_limits<qint64>::max() },
        { -1e20, std::numeric_limits<qint32>::min(), std::numeric_limits<qint64>::min() },
        { 2147483648.0, std::numeric_limits<qint32>::max(), 2147483648LL },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        qint32 i = 0;
        qint64 l = 0;
        ASSERT_TRUE(fromJson(QJsonValue(c.in), i));
        ASSERT_TRUE(fromJson(QJsonValue(c.in), l));
        EXPECT_EQ(i, c.i);
        EXPECT_EQ(l, c.l);
    }
    // An int64 passes through a double.
    const qint64 p53 = qint64(1) << 53;
    for (const auto& [in, out] :
        { std::pair<qint64, qint64> { p53 + 1, p53 }, { p53 - 1, p53 - 1 }, { -p53 + 1, -p53 + 1 } }) {
        const QByteArray text = QJsonDocument(QJsonArray { toJson(in) }).toJson(QJsonDocument::Compact);
        qint64 back = 0;
        ASSERT_TRUE(fromJson(QJsonDocument::fromJson(text).array().at(0), back));
        EXPECT_EQ(back, out);
    }
}

TEST(QJsonIo, StringsAndBytes)
{
    EXPECT_EQ(toJson(QString()), QJsonValue(""));
    EXPECT_EQ(toJson(QByteArray("\x00\x01\xff", 3)), QJsonValue("AAH/"));
    QByteArray bytes;
    ASSERT_TRUE(fromJson(QJsonValue("AA H/\n"), bytes));
    EXPECT_EQ(bytes, QByteArray("\x00\x01\xff", 3));
    ASSERT_TRUE(fromJson(QJsonValue(""), bytes));
    EXPECT_TRUE(bytes.isEmpty());
}

TEST(QJsonIo, Lists)
{
    QList<qint32> ints { 5 };
    EXPECT_FALSE(fromJson(parse("{}"), ints));
    EXPECT_EQ(ints, QList<qint32> { 5 });
    EXPECT_FALSE(fromJson(parse("[1, \"x\", 3]"), ints));
    EXPECT_EQ(ints, QList<qint32> { 1 });
    EXPECT_TRUE(fromJson(parse("[]"), ints));
    EXPECT_TRUE(ints.isEmpty());

    QList<bool> flags;
    EXPECT_FALSE(fromJson(parse("[true, 1]"), flags));
    QStringList names;
    EXPECT_TRUE(fromJson(parse("[\"a\", \"\"]"), names));
    EXPECT_EQ(names, (QStringList { "a", "" }));
    EXPECT_EQ(toJson(names), parse("[\"a\", \"\"]"));

    QList<QJsonTestPair> records;
    EXPECT_FALSE(fromJson(parse("[{\"first\": 1, \"second\": \"a\"}, {\"first\": 2}]"), records));
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].second, "a");
}

TEST(QJsonIo, FixedArrays)
{
    qint64 four[4] = { 9, 9, 9, 9 };
    EXPECT_FALSE(fromJson(parse("[1, 2, 3]"), four));
    EXPECT_EQ(four[0], 9);
    EXPECT_FALSE(fromJson(parse("[1, 2, \"3\", 4]"), four));
    EXPECT_EQ(four[0], 1);
    EXPECT_EQ(four[1], 2);
    EXPECT_EQ(four[2], 9);
    EXPECT_TRUE(fromJson(parse("[1, 2, 3, 4.5]"), four));
    EXPECT_EQ(four[3], 4);
    EXPECT_EQ(toJson(four), parse("[1, 2, 3, 4]"));

    QJsonTestPair pairs[2];
    EXPECT_TRUE(
        fromJson(parse("[{\"first\": 1, \"second\": \"a\"}, {\"first\": 2, \"second\": \"b\"}]"), pairs));
    EXPECT_EQ(pairs[1].second, "b");
}

TEST(QJsonIo, StringMaps)
{
    QMap<QString, QString> map { { "old", "x" } };
    EXPECT_TRUE(fromJson(parse(R"([["b","1"],["a","1"],["a","2"]])"), map));
    EXPECT_EQ(map, (QMap<QString, QString> { { "a", "2" }, { "b", "1" } }));
    EXPECT_EQ(
        QJsonDocument(toJson(map).toArray()).toJson(QJsonDocument::Compact), R"([["a","2"],["b","1"]])");
    for (const char* bad :
        { R"([["a"]])", R"([["a",1]])", R"([["a","b","c"]])", R"(["ab"])", R"({"a":"1"})" }) {
        SCOPED_TRACE(bad);
        QMap<QString, QString> m;
        EXPECT_FALSE(fromJson(parse(bad), m));
    }
    QMap<QString, QString> part;
    EXPECT_FALSE(fromJson(parse(R"([["a","1"],["b"]])"), part));
    EXPECT_EQ(part, (QMap<QString, QString> { { "a", "1" } }));
}

TEST(QJsonIo, RecordsStopAtTheFirstBadKey)
{
    QJsonTestPair p;
    // Not an object: every key is missing.
    for (const char* text : { "\"x\"", "3", "[1]", "null" }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(fromJson(parse(text), p));
    }
    // Second key missing: the first is already in.
    EXPECT_FALSE(fromJson(parse(R"({"first": 4})"), p));
    EXPECT_EQ(p.first, 4);
    // Unknown keys are ignored.
    EXPECT_TRUE(fromJson(parse(R"({"first": 5, "second": "s", "extra": []})"), p));
    EXPECT_EQ(p.second, "s");

    // A failing nested record stops the outer one before its next key.
    QJsonTestOuter o;
    EXPECT_FALSE(fromJson(parse(R"({"inner": {"first": 1}, "after": "x"})"), o));
    EXPECT_EQ(o.inner.first, 1);
    EXPECT_EQ(o.after, "untouched");
    EXPECT_TRUE(fromJson(parse(R"({"inner": {"first": 1, "second": ""}, "after": "x"})"), o));
    EXPECT_EQ(o.after, "x");
    EXPECT_EQ(toJson(o), parse(R"({"inner": {"first": 1, "second": ""}, "after": "x"})").toObject());
}
