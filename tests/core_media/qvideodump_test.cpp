#include "qvideodump.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace {

TEST(VideoDumpTest, RecordsAreCountAndBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath("dump.bin");
    QFile file;
    ASSERT_TRUE(openDumpFile(file, name, 1));
    const unsigned char a[3] = { 0xAA, 0xBB, 0xCC };
    const unsigned char b[1] = { 0x01 };
    EXPECT_TRUE(writeDump(&file, a, 3));
    EXPECT_TRUE(writeDump(&file, b, 1));
    EXPECT_FALSE(writeDump(&file, a, -1));
    file.close();
    EXPECT_FALSE(writeDump(&file, a, 3)) << "closed";

    ASSERT_TRUE(openDumpFile(file, name, 0));
    EXPECT_EQ(file.readAll(), QByteArray("\x03\0\0\0\xAA\xBB\xCC\x01\0\0\0\x01", 12));
    EXPECT_FALSE(writeDump(&file, a, 3)) << "read-only";
    EXPECT_FALSE(writeDump(nullptr, a, 3));

    QFile other;
    EXPECT_FALSE(openDumpFile(other, name, 2));
    EXPECT_FALSE(other.isOpen());
}

// Reports the size of a file at the limit without writing a gigabyte.
class HugeDevice : public QBuffer
{
public:
    qint64 size() const override { return QBuffer::size() + QVideoDump::MaxDumpSize - 4; }
};

TEST(VideoDumpTest, ADumpPastTheLimitIsClosed)
{
    HugeDevice device;
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    const unsigned char a[1] = { 7 };
    EXPECT_TRUE(writeDump(&device, a, 0));
    EXPECT_TRUE(device.isOpen()) << "exactly at the limit";
    EXPECT_TRUE(writeDump(&device, a, 1));
    EXPECT_FALSE(device.isOpen());
    EXPECT_FALSE(writeDump(&device, a, 1));
}

} // namespace
