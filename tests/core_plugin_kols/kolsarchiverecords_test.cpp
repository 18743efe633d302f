#include "qkolsarchiverecords.h"

#include <gtest/gtest.h>

using namespace kols;

namespace {

template <class T> T at(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

} // namespace

TEST(KolsArchiveRecords, SentRecordsHaveTheirSizesAndFields)
{
    const QByteArray start = archiveStartRecord();
    ASSERT_EQ(start.size(), 8);
    EXPECT_EQ(at<qint32>(start, 0), 1);
    EXPECT_EQ(at<qint32>(start, 4), 0);
    EXPECT_EQ(keepAliveRecord(), QByteArray(4, '\0'));

    const QByteArray seek = seekRecord(0x0123456789ABCDEFll, 1u << 31, 64 | 0x20, 7);
    ASSERT_EQ(seek.size(), 24);
    EXPECT_EQ(at<qint64>(seek, 0), 0x0123456789ABCDEFll);
    EXPECT_EQ(at<quint32>(seek, 8), 1u << 31);
    EXPECT_EQ(at<qint32>(seek, 12), 64 | 0x20);
    EXPECT_EQ(at<qint32>(seek, 16), 7);
    EXPECT_EQ(at<qint32>(seek, 20), 0);

    const QByteArray request = readRequestRecord(1, 9);
    ASSERT_EQ(request.size(), 12);
    EXPECT_EQ(at<qint32>(request, 0), 1);
    EXPECT_EQ(at<qint32>(request, 4), 0);
    EXPECT_EQ(at<qint32>(request, 8), 9);

    const QByteArray picture = pictureSizeRecord(3, 640, 360);
    ASSERT_EQ(picture.size(), 32);
    EXPECT_EQ(at<qint32>(picture, 0), 3);
    EXPECT_EQ(at<qint32>(picture, 8), 640);
    EXPECT_EQ(at<qint32>(picture, 12), 360);
    EXPECT_EQ(picture.mid(16), QByteArray(16, '\0'));
}

TEST(KolsArchiveRecords, SeekFlagsKeepOnlyTheReadersFourBits)
{
    EXPECT_EQ(archiveSeekFlags(false, 0), 64);
    EXPECT_EQ(archiveSeekFlags(true, 0), 2);
    EXPECT_EQ(archiveSeekFlags(false, 0x1 | 0x20 | 0x8 | 0x10), 64 | 0x39);
    EXPECT_EQ(archiveSeekFlags(true, 0x2 | 0x4 | 0x40 | 0x100 | 0x20), 2 | 0x20);
}

TEST(KolsArchiveRecords, RepliesShorterThanTheirFixedPartAreRefused)
{
    QByteArray seekReply(36, '\0');
    qToLittleEndian<qint32>(42, seekReply.data() + 32);
    qint32 id = 0;
    EXPECT_FALSE(readSeekReply(seekReply.constData(), 35, &id));
    EXPECT_TRUE(readSeekReply(seekReply.constData(), 36, &id));
    EXPECT_EQ(id, 42);

    QByteArray range(20, '\0');
    qToLittleEndian<qint64>(100, range.data() + 4);
    qToLittleEndian<qint64>(200, range.data() + 12);
    qint64 begin = 0;
    qint64 end = 0;
    EXPECT_FALSE(readTimeRange(range.constData(), 19, &begin, &end));
    EXPECT_TRUE(readTimeRange(range.constData(), 20, &begin, &end));
    EXPECT_EQ(begin, 100);
    EXPECT_EQ(end, 200);
}

TEST(KolsArchiveRecords, ReadRepliesAreCheckedAgainstTheirPayloadLength)
{
    QKolsReadReply head;
    head.camera = 2;
    head.time = 5;
    head.requestId = 3;
    head.frameType = 1;
    struct Case {
        quint32 length;
        int extra;
        QKolsArchiveFrame::Result result;
    } cases[] = {
        { 0, 0, QKolsArchiveFrame::EndOfData },
        { 10, 10, QKolsArchiveFrame::Data },
        { 10, 20, QKolsArchiveFrame::Data },
        { 10, 9, QKolsArchiveFrame::Ignored },
        // A length near 2^32 must not wrap round to a small one.
        { 0xFFFFFFF8u, 10, QKolsArchiveFrame::Ignored },
    };
    for (const Case& c : cases) {
        QByteArray message = head.toBytes() + QByteArray(c.extra, 'x');
        qToLittleEndian<quint32>(c.length, message.data() + 56);
        QKolsArchiveFrame frame;
        EXPECT_EQ(QKolsArchiveFrame::read(message.constData(), message.size(), &frame), c.result) << c.length;
        if (c.result == QKolsArchiveFrame::Data) {
            EXPECT_EQ(frame.reply.requestId, 3);
            EXPECT_EQ(frame.reply.camera, 2);
            EXPECT_EQ(frame.payloadLength, c.length);
            EXPECT_EQ(frame.payload, message.constData() + 64);
        }
    }
    QKolsArchiveFrame frame;
    EXPECT_EQ(QKolsArchiveFrame::read(head.toBytes().constData(), 63, &frame), QKolsArchiveFrame::Ignored);
}
