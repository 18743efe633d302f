#include "qbinio.h"

#include "assertcapture.h"

#include <gtest/gtest.h>

namespace {

template <class T> QByteArray written(const T& value)
{
    QBinIoWriter w(binSize(value));
    EXPECT_TRUE(qBinWrite(w, value));
    EXPECT_EQ(w.remaining(), 0);
    return w.bytes();
}

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

} // namespace

TEST(QBinIo, ValueForms)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QByteArray expected;
    };
    const Case cases[] = {
        { "int32", written(qint32(-5)), hex("fbffffff") },
        { "int64", written(qint64(0x0102030405060708)), hex("0807060504030201") },
        { "bool", written(true), hex("01") },
        { "string", written(QString("A\u00e9")),
            hex("02000000"
                "4100"
                "e900") },
        { "null string", written(QString()), hex("00000000") },
        { "empty string", written(QString("")), hex("00000000") },
        { "bytes", written(QByteArray("\x00\xff", 2)),
            hex("02000000"
                "00ff") },
        { "string list", written(QStringList { "a", "" }),
            hex("02000000"
                "01000000"
                "6100"
                "00000000") },
        { "int list", written(QList<qint32> { 1, -1 }),
            hex("02000000"
                "01000000"
                "ffffffff") },
        { "int64 list", written(QList<qint64> { 2 }),
            hex("01000000"
                "0200000000000000") },
        { "bool list", written(QList<bool> { true, false }),
            hex("02000000"
                "0100") },
        { "bytes list", written(QList<QByteArray> { "x" }),
            hex("01000000"
                "01000000"
                "78") },
        { "fixed array", written(std::array<qint32, 2> { 3, 4 }),
            hex("03000000"
                "04000000") },
        { "map in key order", written(QMap<QString, QString> { { "b", "2" }, { "a", "1" } }),
            hex("02000000"
                "01000000"
                "6100"
                "01000000"
                "3100"
                "01000000"
                "6200"
                "01000000"
                "3200") },
        { "pairs in list order", written(QList<QPair<QString, QString>> { { "b", "2" }, { "a", "1" } }),
            hex("02000000"
                "01000000"
                "6200"
                "01000000"
                "3200"
                "01000000"
                "6100"
                "01000000"
                "3100") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.bytes.toHex(), c.expected.toHex());
    }
    QString fixed[2] = { "a", "bc" };
    EXPECT_EQ(written(fixed).toHex(),
        hex("01000000"
            "6100"
            "02000000"
            "62006300")
            .toHex());
}

TEST(QBinIo, ValuesReadBack)
{
    const QByteArray bytes = hex("fbffffff"
                                 "0807060504030201"
                                 "02"
                                 "02000000"
                                 "41006200"
                                 "01000000"
                                 "7a");
    QBinIoReader r(bytes);
    qint32 i = 0;
    qint64 l = 0;
    bool b = false;
    QString s;
    QByteArray a;
    ASSERT_TRUE(r.read(i) && r.read(l) && r.read(b) && r.read(s) && r.read(a));
    EXPECT_EQ(i, -5);
    EXPECT_EQ(l, 0x0102030405060708);
    EXPECT_TRUE(b); // any nonzero byte; written back as 1
    EXPECT_EQ(written(b), hex("01"));
    EXPECT_EQ(s, "Ab");
    EXPECT_EQ(a, "z");
    EXPECT_TRUE(r.atEnd());
    EXPECT_FALSE(r.read(i));
}

TEST(QBinIo, WriterStopsWhereTheBufferEnds)
{
    char buffer[6] = {};
    QBinIoWriter w(buffer, buffer + sizeof buffer);
    EXPECT_FALSE(w.write(qint64(1)));
    EXPECT_EQ(w.position(), 0);
    // The count fits, the units do not: the count stays written.
    EXPECT_FALSE(w.write(QString("abc")));
    EXPECT_EQ(w.position(), 4);
    EXPECT_TRUE(w.write(true));
    EXPECT_FALSE(w.write(qint32(1)));
    EXPECT_TRUE(w.write(false));
    EXPECT_EQ(w.remaining(), 0);
    EXPECT_EQ(w.bytes(), hex("030000000100"));

    QBinIoWriter none(qint64(0));
    EXPECT_FALSE(none.write(QList<qint32> {}));
    EXPECT_TRUE(none.bytes().isEmpty());
}

TEST(QBinIo, StringCountsThatCannotBeTrue)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool ok;
        bool warned;
        qint64 cursor;
    };
    QByteArray hundred(100, '\0');
    QByteArray fortyOfTen = hundred;
    fortyOfTen.replace(90, 4, hex("28000000")); // 40 units claimed, 6 bytes left
    QByteArray thousand = hundred;
    thousand.replace(0, 4, hex("e8030000")); // more than the whole buffer
    const Case cases[] = {
        { "count 0", hex("00000000"), true, false, 4 },
        { "count -1", hex("ffffffff"), false, true, 4 },
        { "count beyond the buffer", thousand, false, true, 4 },
        { "count beyond what is left", fortyOfTen, false, false, 94 },
        { "short count", hex("010000"), false, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAssertCapture capture;
        QBinIoReader r(c.bytes);
        if (c.cursor == 94) {
            QByteArray skip(90, '\0');
            ASSERT_TRUE(r.readRaw(skip.data(), 90));
        }
        QString s = "kept";
        EXPECT_EQ(r.read(s), c.ok);
        EXPECT_EQ(s, c.ok ? QString() : QString("kept"));
        // A string read is never null, even when empty.
        EXPECT_FALSE(s.isNull());
        EXPECT_EQ(capture.contains("Q_ASSERTL(false)"), c.warned);
        EXPECT_EQ(r.position(), c.cursor);
    }
}

TEST(QBinIo, ByteArrayLengthsThatCannotBeTrue)
{
    for (const QByteArray& bytes : { hex("ffffffff00"), hex("0500000000"), hex("ffffff7f") }) {
        SCOPED_TRACE(bytes.toHex().constData());
        QAssertCapture capture;
        QBinIoReader r(bytes);
        QByteArray a = "kept";
        EXPECT_FALSE(r.read(a));
        EXPECT_EQ(a, "kept");
        EXPECT_EQ(r.position(), 4);
        EXPECT_EQ(capture.count(), 0);
    }
}

TEST(QBinIo, ListCounts)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool ok;
        QList<qint32> items;
    };
    const Case cases[] = {
        { "negative count is an empty list", hex("ffffffff"), true, {} },
        { "huge count ends where the bytes end",
            hex("ffffff7f"
                "01000000"
                "02000000"),
            false, { 1, 2 } },
        { "three claimed, two present",
            hex("03000000"
                "01000000"
                "02000000"),
            false, { 1, 2 } },
        { "item cut short",
            hex("02000000"
                "01000000"
                "0200"),
            false, { 1 } },
        { "no count", hex("0100"), false, { 9 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QBinIoReader r(c.bytes);
        QList<qint32> list { 9 };
        EXPECT_EQ(qBinReadField(r, list), c.ok);
        EXPECT_EQ(list, c.items);
    }

    // Hostile counts of strings: nothing is allocated ahead of the bytes.
    const QByteArray hostile = hex("ffffff7f"
                                   "ffffff7f");
    QBinIoReader r(hostile);
    QStringList names;
    QAssertCapture capture;
    EXPECT_FALSE(qBinReadField(r, names));
    EXPECT_TRUE(names.isEmpty());
    EXPECT_TRUE(r.atEnd());
}

TEST(QBinIo, Maps)
{
    // Duplicate keys: the last one wins; the map is emptied before its count is looked at.
    const QByteArray dup = hex("02000000"
                               "01000000"
                               "6100"
                               "01000000"
                               "3100"
                               "01000000"
                               "6100"
                               "01000000"
                               "3200");
    QMap<QString, QString> map { { "old", "x" } };
    QBinIoReader r(dup);
    ASSERT_TRUE(qBinReadField(r, map));
    EXPECT_EQ(map, (QMap<QString, QString> { { "a", "2" } }));

    QMap<QString, QString> cleared { { "old", "x" } };
    const QByteArray nothing;
    QBinIoReader empty(nothing);
    EXPECT_FALSE(qBinReadField(empty, cleared));
    EXPECT_TRUE(cleared.isEmpty());

    // Cut inside the second entry: the first stays.
    QMap<QString, QString> part;
    const QByteArray cutBytes = dup.left(dup.size() - 3);
    QBinIoReader cut(cutBytes);
    EXPECT_FALSE(qBinReadField(cut, part));
    EXPECT_EQ(part, (QMap<QString, QString> { { "a", "1" } }));

    const QMap<QString, QString> sizes { { "ab", "c" } };
    EXPECT_EQ(binSize(sizes), 4 + 8 + 2 * 2 + 2 * 1);
}

TEST(QBinIo, FixedArrays)
{
    QString texts[3] = { "x", "y", "z" };
    // Two complete strings, the third cut: the first two replaced, the third kept.
    const QByteArray cutThird = hex("01000000"
                                    "6100"
                                    "00000000"
                                    "02000000"
                                    "62");
    QBinIoReader r(cutThird);
    EXPECT_FALSE(qBinReadField(r, texts));
    EXPECT_EQ(texts[0], "a");
    EXPECT_EQ(texts[1], "");
    EXPECT_EQ(texts[2], "z");

    bool flags[3] = {};
    const QByteArray three = hex("010200");
    QBinIoReader b(three);
    EXPECT_TRUE(qBinReadField(b, flags));
    EXPECT_TRUE(flags[0] && flags[1] && !flags[2]);
    EXPECT_EQ(binSize(flags), 3);
}

TEST(QBinIo, OwningWriterAndToBytes)
{
    QBinIoWriter w(qint64(6));
    EXPECT_TRUE(w.write(qint32(1)));
    EXPECT_EQ(w.bytes(), hex("01000000"));
    EXPECT_EQ(QBinIoWriter::toBytes(QList<qint32> { 5 }),
        hex("01000000"
            "05000000"));

    // Copies of an owning writer never share bytes; one over a range shares the range.
    QBinIoWriter copy(w);
    EXPECT_TRUE(copy.write(true));
    EXPECT_EQ(w.bytes(), hex("01000000"));
    EXPECT_EQ(copy.bytes(), hex("0100000001"));
    w = copy;
    EXPECT_TRUE(copy.write(false));
    EXPECT_EQ(w.bytes(), hex("0100000001"));
    EXPECT_EQ(w.remaining(), 1);

    char buffer[8] = {};
    QBinIoWriter over(buffer, buffer + sizeof buffer);
    QBinIoWriter inner(over.cursor(), over.cursor() + 4);
    EXPECT_TRUE(inner.write(qint32(7)));
    EXPECT_TRUE(over.skip(4));
    EXPECT_FALSE(over.skip(5));
    QBinIoWriter shared = over;
    EXPECT_TRUE(shared.write(qint32(8)));
    EXPECT_EQ(QByteArray(buffer, 8), hex("0700000008000000"));
}
