#include "files/qimagesmanager.h"

#include "assertcapture.h"
#include "messagecapture.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

#include <atomic>
#include <thread>
#include <vector>

namespace {

QByteArray encoded(int width, int height, const char* format = "PNG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

class ImagesManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("a/b/images"));
        m_images.setFolder(m_folder);
    }
    QByteArray fileBytes(const QString& name) const
    {
        QFile file(QDir(m_folder).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    QString m_folder;
    QImagesManager m_images;
};

} // namespace

TEST(ImagesManager, StartsInTheCurrentDirectory)
{
    QImagesManager images;
    EXPECT_EQ(QDir(images.folder()).absolutePath(), QDir::current().absolutePath());
}

TEST_F(ImagesManagerTest, SetFolderCreatesMissingParents)
{
    EXPECT_TRUE(QDir(m_folder).exists());
    EXPECT_EQ(m_images.folder(), m_folder);
}

TEST_F(ImagesManagerTest, RawBytesAreStoredAndLoadedUnchanged)
{
    const QByteArray bytes("\0\xff raw plate", 12);
    ASSERT_TRUE(m_images.save(QStringLiteral("plate.bin"), bytes));
    EXPECT_EQ(fileBytes(QStringLiteral("plate.bin")), bytes);
    QByteArray loaded;
    ASSERT_TRUE(m_images.load(QStringLiteral("plate.bin"), &loaded));
    EXPECT_EQ(loaded, bytes);
    // Saving again replaces the file.
    ASSERT_TRUE(m_images.save(QStringLiteral("plate.bin"), QByteArray("x")));
    ASSERT_TRUE(m_images.load(QStringLiteral("plate.bin"), &loaded));
    EXPECT_EQ(loaded, "x");

    EXPECT_FALSE(m_images.save(QStringLiteral("none.bin"), QByteArray()));
    EXPECT_FALSE(QFile::exists(QDir(m_folder).filePath(QStringLiteral("none.bin"))));
    loaded = "kept";
    EXPECT_FALSE(m_images.load(QStringLiteral("missing.bin"), &loaded));
    EXPECT_EQ(loaded, "kept");
    QFile empty(QDir(m_folder).filePath(QStringLiteral("empty.bin")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_FALSE(m_images.load(QStringLiteral("empty.bin"), &loaded));
    EXPECT_FALSE(m_images.load(QStringLiteral("plate.bin"), nullptr));
}

TEST_F(ImagesManagerTest, ImagesAreReducedToTheMaximumAsJpeg)
{
    struct Case
    {
        const char* name;
        int width, height, maxWidth, maxHeight, expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        { "wide.jpg", 1920, 1080, 640, 480, 640, 360 },
        { "tall.jpg", 1080, 1920, 640, 480, 270, 480 },
        { "small.jpg", 320, 200, 640, 480, 320, 200 }, // never enlarged
        { "widthonly.jpg", 1920, 1080, 960, 0, 960, 540 },
        { "heightonly.jpg", 1920, 1080, 0, 270, 480, 270 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(
            m_images.save(QString::fromLatin1(c.name), encoded(c.width, c.height), c.maxWidth, c.maxHeight));
        const QByteArray stored = fileBytes(QString::fromLatin1(c.name));
        ASSERT_TRUE(stored.startsWith("\xff\xd8\xff")); // a JPEG, whatever the input was
        const QImage image = QImage::fromData(stored, "JPG");
        EXPECT_EQ(image.width(), c.expectedWidth);
        EXPECT_EQ(image.height(), c.expectedHeight);
    }
    // Large pictures are scaled on Qt's pool; its threads are joined here rather than at exit, where
    // the leak checker trips over the image plugins' thread-local data.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_FALSE(m_images.save(QStringLiteral("bad.jpg"), QByteArray("not an image"), 640, 480));
    EXPECT_FALSE(m_images.save(QStringLiteral("bad.jpg"), QByteArray(), 640, 480));
    EXPECT_FALSE(QFile::exists(QDir(m_folder).filePath(QStringLiteral("bad.jpg"))));
}

namespace {
// A small JPEG whose frame header declares another size: decoding it would allocate for that size.
QByteArray jpegDeclaring(int width, int height)
{
    QByteArray bytes = encoded(16, 16, "JPG");
    const int sof = bytes.indexOf(QByteArray("\xff\xc0", 2));
    if (sof < 0)
        return QByteArray();
    // Marker, length (2), precision (1), then height and width, big-endian.
    bytes[sof + 5] = char(height >> 8);
    bytes[sof + 6] = char(height & 0xff);
    bytes[sof + 7] = char(width >> 8);
    bytes[sof + 8] = char(width & 0xff);
    return bytes;
}
} // namespace

// Pictures come from devices: the size in the header is checked before anything is decoded.
TEST_F(ImagesManagerTest, PicturesBeyondTheBoundAreRefusedWithAWarning)
{
    EXPECT_EQ(m_images.maxPictureSize(), QSize(8192, 8192));
    const QByteArray huge = jpegDeclaring(16000, 16000);
    ASSERT_FALSE(huge.isEmpty());
    ASSERT_LT(huge.size(), 1024);
    {
        QtMessageCapture warnings;
        EXPECT_FALSE(m_images.save(QStringLiteral("huge.jpg"), huge, 640, 480));
        EXPECT_EQ(warnings.texts(),
            QStringList { QStringLiteral("Picture huge.jpg not stored: its size 16000x16000 is beyond 8192x8192") });
    }
    EXPECT_FALSE(QFile::exists(QDir(m_folder).filePath(QStringLiteral("huge.jpg"))));

    // The bound is an option; at the bound a picture is taken.
    m_images.setMaxPictureSize(QSize(100, 80));
    struct Case
    {
        const char* name;
        int width, height;
        bool stored;
    };
    const Case cases[] = {
        { "at.jpg", 100, 80, true },
        { "wider.jpg", 101, 80, false },
        { "higher.jpg", 100, 81, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QtMessageCapture warnings;
        EXPECT_EQ(m_images.save(QString::fromLatin1(c.name), encoded(c.width, c.height), 50, 50), c.stored);
        EXPECT_EQ(QFile::exists(QDir(m_folder).filePath(QString::fromLatin1(c.name))), c.stored);
        EXPECT_EQ(warnings.texts().size(), c.stored ? 0 : 1);
    }
    // Raw bytes are stored as they are, whatever they declare.
    EXPECT_TRUE(m_images.save(QStringLiteral("raw.jpg"), huge));
}

// Names arrive with event data: none may reach outside the folder.
TEST_F(ImagesManagerTest, OnlyPlainNamesAreAccepted)
{
    ASSERT_TRUE(m_images.save(QStringLiteral("inside.bin"), QByteArray("secret")));
    const QString outside = m_dir.filePath(QStringLiteral("a/b/outside.bin"));
    {
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("outside");
    }
    const QString bad[]
        = { QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../outside.bin"),
              QStringLiteral("..\\outside.bin"), QStringLiteral("sub/x.bin"), QStringLiteral("sub\\x.bin"),
              outside, QStringLiteral("a..b"), QStringLiteral("x") + QChar(0) + QStringLiteral("y") };
    for (const QString& name : bad) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(QImagesManager::isPlainName(name));
        EXPECT_FALSE(m_images.save(name, QByteArray("overwritten")));
        EXPECT_FALSE(m_images.save(name, encoded(10, 10), 5, 5));
        QByteArray loaded;
        EXPECT_FALSE(m_images.load(name, &loaded));
        EXPECT_TRUE(loaded.isEmpty());
    }
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "outside");
    EXPECT_TRUE(QImagesManager::isPlainName(QStringLiteral("20240101_AB123.jpg")));
    EXPECT_TRUE(QImagesManager::isPlainName(QStringLiteral(".hidden")));
}

TEST_F(ImagesManagerTest, AMissingFolderIsReported)
{
    QAssertCapture asserts;
    ASSERT_TRUE(QDir(m_folder).removeRecursively());
    EXPECT_FALSE(m_images.save(QStringLiteral("x.bin"), QByteArray("x")));
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(m_imgDir.exists())")));
    asserts.clear();
    QByteArray loaded;
    EXPECT_FALSE(m_images.load(QStringLiteral("x.bin"), &loaded));
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(m_imgDir.exists())")));
}

TEST_F(ImagesManagerTest, ThreadsShareOneManager)
{
    const QByteArray small = encoded(64, 48);
    std::atomic<int> failures { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                const QString raw = QStringLiteral("raw_%1_%2.bin").arg(t).arg(i);
                const QByteArray bytes = QByteArray::number(t * 100 + i);
                QByteArray loaded;
                if (!m_images.save(raw, bytes) || !m_images.load(raw, &loaded) || loaded != bytes)
                    ++failures;
                if (!m_images.save(QStringLiteral("img_%1_%2.jpg").arg(t).arg(i), small, 32, 32))
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files).size(), 80);
}

namespace {

// A GIF whose one 1 x 1 frame sits on a logical screen of the given size.
QByteArray gifOnScreen(int width, int height)
{
    QByteArray gif("GIF89a");
    for (int side : { width, height })
        gif.append(char(side & 0xff)).append(char(side >> 8));
    gif.append("\x80\x00\x00", 3); // a two-colour global table, then black and white
    gif.append("\x00\x00\x00\xff\xff\xff", 6);
    gif.append("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10); // the frame at 0,0, 1 x 1
    gif.append("\x02\x02\x44\x01\x00\x3b", 6); // clear, pixel 0, end; the trailer
    return gif;
}

} // namespace

// Qt's GIF reader reports a frame's size but decodes to the logical screen: the bound must see the
// screen, or a few bytes allocate half a gigabyte.
TEST(ImagesManager, ADecodedPictureStaysWithinTheBoundItsHeaderWasCheckedAgainst)
{
    const QByteArray png = encoded(10, 20);
    const QByteArray gif = gifOnScreen(300, 200);
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QSize bound;
        const char* format;
        QSize decoded; // invalid: refused
    };
    const Case cases[] = {
        { "png at its bound", png, QSize(10, 20), nullptr, QSize(10, 20) },
        { "png beyond", png, QSize(10, 19), nullptr, QSize() },
        { "gif at its screen", gif, QSize(300, 200), nullptr, QSize(300, 200) },
        { "gif screen beyond", gif, QSize(299, 200), nullptr, QSize() },
        { "gif screen higher", gif, QSize(300, 199), nullptr, QSize() },
        { "gif as a jpeg", gif, QSize(300, 200), "JPG", QSize() },
        { "gif on a wide screen", gifOnScreen(16384, 2), QSize(8192, 8192), nullptr, QSize() },
        { "gif cut in its header", gif.left(8), QSize(300, 200), nullptr, QSize() },
        { "nothing", QByteArray(), QSize(300, 200), nullptr, QSize() },
        // Found by fuzzing: a 2187 x 160 frame on a 2187 x 56832 screen.
        { "fuzzed gif", QByteArray::fromBase64("R0lGODlhiwgA3i4sLCwsLAAAAKCgABkAAAAABAAsMN4uLCwsLCwAAAAsMN4uFyQ="),
            QSize(8192, 8192), nullptr, QSize() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = QImagesManager::decodeBounded(c.bytes, c.bound, c.format);
        EXPECT_EQ(image.isNull() ? QSize() : image.size(), c.decoded);
    }

    // Past some screen size the reader reports the frame alone; the screen is decoded all the same.
    for (const QSize screen : { QSize(300, 200), QSize(16384, 2) }) {
        SCOPED_TRACE(screen.width());
        QBuffer buffer;
        buffer.setData(gifOnScreen(screen.width(), screen.height()));
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        EXPECT_EQ(QImagesManager::declaredSize(reader), screen);
        EXPECT_EQ(buffer.pos(), 0);
        EXPECT_EQ(reader.read().size(), screen);
    }
}
