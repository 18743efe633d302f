#include "files/qboundeduncompress.h"

#include <QtCore/QtEndian>

#include <gtest/gtest.h>

namespace {
QByteArray withDeclared(QByteArray record, quint32 declared)
{
    qToBigEndian<quint32>(declared, record.data());
    return record;
}
} // namespace

TEST(BoundedUncompress, AcceptsOnlyRecordsThatInflateToTheirDeclaredLength)
{
    const QByteArray content(100000, 'a');
    const QByteArray record = qCompress(content, 9);
    QByteArray out;
    ASSERT_TRUE(qBoundedUncompress(record, 1 << 20, &out));
    EXPECT_EQ(out, content);

    struct Case
    {
        const char* what;
        QByteArray record;
        qint64 max;
    };
    const Case cases[] = {
        { "declares more than the limit", record, 99999 },
        { "declares less than it holds", withDeclared(record, 1000), 1 << 20 },
        { "declares more than it holds", withDeclared(record, 100001), 1 << 20 },
        { "declares nothing", withDeclared(record, 0), 1 << 20 },
        { "declares 4 GiB", withDeclared(record, 0xFFFFFFFFu), qint64(1) << 40 },
        { "stream cut short", record.left(record.size() / 2), 1 << 20 },
        { "garbage stream", withDeclared(QByteArray(64, 'x'), 10), 1 << 20 },
        { "no header", QByteArray("ab"), 1 << 20 },
    };
    for (const Case& c : cases) {
        out = "stale";
        EXPECT_FALSE(qBoundedUncompress(c.record, c.max, &out)) << c.what;
        EXPECT_TRUE(out.isEmpty()) << c.what;
    }
    EXPECT_FALSE(qBoundedUncompress(record, 1 << 20, nullptr));

    // Empty content is qCompress's bare header.
    out = "stale";
    EXPECT_TRUE(qBoundedUncompress(qCompress(QByteArray()), 10, &out));
    EXPECT_TRUE(out.isEmpty());
}
