// The JSON text writer against Qt's writing of the same record's toJson: every kind of field, the
// numbers where a double stops holding every integer, strings with every escape and every kind of
// UTF-16 (pairs, lone surrogates at either end), key order, a repeated key, and a field type only
// its family knows.

#include "general/qint32mapcodec.h"
#include "qjsontextwriter.h"
#include "qrecordcodec.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRandomGenerator>

#include <gtest/gtest.h>

#include <array>
#include <limits>

// A family's own field type, whose JSON form only the family knows: the record goes through its
// toJson, and a record around it still writes its own fields.
// In the global namespace, where lookup from the codec's templates finds it, as a family's is.
QJsonValue toJson(const QMap<qint64, QString>& map)
{
    QJsonArray array;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        array.append(QJsonArray { it.key(), it.value() });
    return array;
}

namespace textwritertest {

struct QTextTestItem
{
    qint32 n = 0;
    QString s;

    Q_DECLARE_RECORD(QTextTestItem)
    template <class V> void fields(V& v) { v("n", n), v("s", s); }
};

// Keys out of order (Qt sorts them, capitals first), every field kind, and a nested record.
struct QTextTestAll
{
    qint64 zeta = 0;
    qint32 alpha = 0;
    bool Beta = false;
    QString text;
    QByteArray bytes;
    QStringList names;
    QList<QTextTestItem> items;
    QVector<qint64> times;
    qint32 fixed[3] = { 0, 0, 0 };
    std::array<QTextTestItem, 2> pair;
    QMap<QString, QString> map;
    QList<QPair<QString, QString>> pairs;
    QTextTestItem inner;
    QString aa;

    Q_DECLARE_RECORD(QTextTestAll)
    template <class V> void fields(V& v)
    {
        v("zeta", zeta), v("alpha", alpha), v("Beta", Beta), v("text", text), v("bytes", bytes);
        v("names", names), v("items", items, "item"), v("times", times), v("fixed", fixed);
        v("pair", pair), v("map", map), v("pairs", pairs), v("inner", inner), v("aa", aa);
    }
};

// Int32-keyed maps: arrays of [key, value] pairs in key order, as general/qint32mapcodec.h has them.
struct QTextTestKeyed
{
    QMap<qint32, QString> names;
    QMap<qint32, QTextTestItem> items;
    QMap<qint32, bool> flags;

    Q_DECLARE_RECORD(QTextTestKeyed)
    template <class V> void fields(V& v) { v("names", names), v("items", items), v("flags", flags); }
};

// A repeated name: the object keeps one key, with the later value.
struct QTextTestTwice
{
    qint32 first = 1;
    qint32 middle = 0;
    qint32 second = 2;

    Q_DECLARE_RECORD(QTextTestTwice)
    template <class V> void fields(V& v) { v("x", first), v("y", middle), v("x", second); }
};

struct QTextTestForeign
{
    QMap<qint64, QString> byKey;
    QString name;

    Q_DECLARE_RECORD(QTextTestForeign)
    template <class V> void fields(V& v) { v("byKey", byKey), v("name", name); }
};

struct QTextTestAroundForeign
{
    qint32 z = 0;
    QTextTestForeign inner;
    QList<QTextTestForeign> list;

    Q_DECLARE_RECORD(QTextTestAroundForeign)
    template <class V> void fields(V& v) { v("z", z), v("inner", inner), v("list", list); }
};

Q_RECORD_FAMILY("text_test_messages")
Q_DEFINE_RECORD_JSON_WRITE(QTextTestForeign)
Q_DEFINE_RECORD_JSON_WRITE(QTextTestAroundForeign)
Q_DEFINE_RECORD(QTextTestItem)
Q_DEFINE_RECORD(QTextTestAll)
Q_DEFINE_RECORD(QTextTestTwice)
Q_DEFINE_RECORD_JSON_WRITE(QTextTestKeyed)

} // namespace textwritertest

using namespace textwritertest;

namespace {

// Qt's text of the record built by insertion at every level (toJson itself is read from our text).
template <class T> QByteArray qtText(const T& record)
{
    return QJsonDocument(QRecordCodec::recordToJsonByInsertion(record)).toJson(QJsonDocument::Compact);
}

QString units(std::initializer_list<ushort> list)
{
    QString s;
    for (ushort u : list)
        s.append(QChar(u));
    return s;
}

} // namespace

TEST(QJsonTextWriter, NumbersAsQtWritesThem)
{
    constexpr qint64 exact = qint64(1) << 53;
    const qint64 values[] = { 0, 1, -1, 1700000000000, exact - 1, exact, exact + 1, -exact, -exact - 1,
        exact * 4 + 3, qint64(1) << 60, 123456789012345678, std::numeric_limits<qint64>::max(),
        std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::min() + 1 };
    const qint32 smalls[] = { 0, -7, std::numeric_limits<qint32>::max(), std::numeric_limits<qint32>::min() };
    for (qint64 value : values) {
        SCOPED_TRACE(value);
        QTextTestAll r;
        r.zeta = value;
        r.times = { value, value / 3 };
        EXPECT_EQ(toJsonText(r), qtText(r));
    }
    for (qint32 value : smalls) {
        SCOPED_TRACE(value);
        QTextTestAll r;
        r.alpha = value;
        r.fixed[1] = value;
        EXPECT_EQ(toJsonText(r), qtText(r));
    }
}

TEST(QJsonTextWriter, StringsAsQtWritesThem)
{
    QString everyAscii;
    for (int c = 0; c < 0x80; ++c)
        everyAscii.append(QChar(c));
    const QString strings[] = {
        QString(),
        QStringLiteral(""),
        everyAscii,
        QString::fromUtf8("\xc3\xa9\xe2\x82\xac \xf0\x9f\x98\x80 \xef\xbf\xbf\xef\xbf\xbe \xc2\x80\xdf\xbf"),
        units({ 0xd800, 'x', 0xdc00, 0xdbff, 0xdfff }),
        units({ 0xdc00, 0xd800 }),
        units({ 'a', 0xd83d }),
        units({ 0xd83d, 0xd83d, 0xde00 }),
        units({ 0x7f, 0x80, 0x7ff, 0x800, 0xffff, 0xe000, 0xd7ff }),
    };
    int i = 0;
    for (const QString& s : strings) {
        SCOPED_TRACE(i++);
        QTextTestAll r;
        r.text = s;
        r.names = QStringList { s, QStringLiteral("b") };
        r.map.insert(s, s);
        r.pairs = { { s, QStringLiteral("v") } };
        r.inner.s = s;
        r.bytes = s.toUtf8();
        EXPECT_EQ(toJsonText(r), qtText(r));
    }
}

TEST(QJsonTextWriter, KeyOrderRepeatedKeysAndEmptyRecords)
{
    EXPECT_EQ(toJsonText(QTextTestAll()), qtText(QTextTestAll()));
    EXPECT_EQ(toJsonText(QTextTestTwice()), QByteArray(R"({"x":2,"y":0})"));
    EXPECT_EQ(toJsonText(QTextTestTwice()), qtText(QTextTestTwice()));
    EXPECT_EQ(toJsonText(QTextTestItem()), QByteArray(R"({"n":0,"s":""})"));
    QTextTestAroundForeign around;
    around.z = 5;
    around.inner.byKey = { { 3, QStringLiteral("c\n") }, { -1, QStringLiteral("a") } };
    around.inner.name = QStringLiteral("x");
    around.list = { around.inner, QTextTestForeign() };
    EXPECT_EQ(toJsonText(around), qtText(around));
    EXPECT_EQ(toJsonText(around.inner), QByteArray(R"({"byKey":[[-1,"a"],[3,"c\n"]],"name":"x"})"));
}

// The objects toJson reads from the text are those built by insertion: every field kind, int32-keyed
// maps, a repeated key, and records around a field type only the family knows.
TEST(QJsonTextWriter, ObjectsFromTheTextAreThoseByInsertion)
{
    QTextTestKeyed keyed;
    keyed.names = { { 7, QStringLiteral("seven") }, { -3, units({ 0xd800, 'q' }) } };
    keyed.items
        = { { 2, QTextTestItem { 9, QStringLiteral("<&>") } }, { std::numeric_limits<qint32>::min(), {} } };
    keyed.flags = { { 0, true }, { 1, false } };
    EXPECT_EQ(toJsonText(keyed),
        QByteArray(
            R"({"flags":[[0,true],[1,false]],"items":[[-2147483648,{"n":0,"s":""}],[2,{"n":9,"s":"<&>"}]],)"
            R"("names":[[-3,"\ud800q"],[7,"seven"]]})"));
    EXPECT_EQ(toJsonText(keyed), qtText(keyed));
    EXPECT_EQ(toJson(keyed), QRecordCodec::recordToJsonByInsertion(keyed));
    EXPECT_EQ(toJson(QTextTestKeyed()), QRecordCodec::recordToJsonByInsertion(QTextTestKeyed()));
    EXPECT_EQ(toJson(QTextTestTwice()), QRecordCodec::recordToJsonByInsertion(QTextTestTwice()));
    QTextTestAll all;
    all.zeta = std::numeric_limits<qint64>::min();
    all.text = units({ 0xdc00, 0, 0x1f, '"', '\\' });
    all.bytes = QByteArray("\0\xff", 2);
    all.names = QStringList { QString(), QStringLiteral("n") };
    all.map.insert(QStringLiteral("k"), QString());
    EXPECT_EQ(toJson(all), QRecordCodec::recordToJsonByInsertion(all));
    EXPECT_EQ(QJsonDocument(toJson(all)).toJson(QJsonDocument::Compact), toJsonText(all));
    QTextTestAroundForeign around;
    around.inner.byKey = { { qint64(1) << 60, QStringLiteral("far") } };
    around.list = { around.inner };
    EXPECT_EQ(toJson(around), QRecordCodec::recordToJsonByInsertion(around));
    EXPECT_EQ(toJsonText(around), qtText(around));
}

// Many records of random fields and texts of random code units.
TEST(QJsonTextWriter, RandomRecordsAsQtWritesThem)
{
    QRandomGenerator random(20261229);
    auto text = [&random] {
        QString s;
        const int n = int(random.bounded(12));
        for (int i = 0; i < n; ++i) {
            // Mostly ASCII, some of every other range.
            const quint32 kind = random.bounded(8);
            s.append(QChar(ushort(kind < 4 ? random.bounded(0x80) : random.bounded(0x10000))));
        }
        return s;
    };
    auto integer = [&random] {
        const qint64 v = qint64(random.generate64());
        return v >> random.bounded(64);
    };
    for (int round = 0; round < 500; ++round) {
        QTextTestAll r;
        r.zeta = integer();
        r.alpha = qint32(random.generate());
        r.Beta = random.bounded(2) == 1;
        r.text = text();
        r.bytes = text().toUtf8();
        for (int i = int(random.bounded(4)); i > 0; --i)
            r.names << text();
        for (int i = int(random.bounded(4)); i > 0; --i)
            r.items << QTextTestItem { qint32(random.generate()), text() };
        for (int i = int(random.bounded(4)); i > 0; --i)
            r.times << integer();
        r.fixed[0] = qint32(random.generate());
        r.pair[1].s = text();
        for (int i = int(random.bounded(4)); i > 0; --i)
            r.map.insert(text(), text());
        r.pairs << qMakePair(text(), text());
        r.inner = QTextTestItem { qint32(random.generate()), text() };
        r.aa = text();
        const QByteArray ours = toJsonText(r);
        ASSERT_EQ(ours, qtText(r)) << "round " << round;
        ASSERT_EQ(toJson(r), QRecordCodec::recordToJsonByInsertion(r)) << "round " << round;
    }
}
