#include "files/qwholefile.h"
#include "wholewrites.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace {

QByteArray pattern(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char('a' + i % 23);
    return data;
}

// Both ways in: the whole data at once, and a stream of small writes through the buffer.
TEST(WholeFile, IsWrittenWholeOrNotAtAllWhateverCutsIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray data = pattern(3 * int(QWholeFile::BufferSize) + 17);
    const struct
    {
        const char* name;
        WholeWriter write;
    } writers[] = {
        { "at once", [&](const QString& path) {
             QString reason;
             return QWholeFile::save(path, data, &reason) ? QString() : reason;
         } },
        { "a stream", [&](const QString& path) {
             QWholeFile file(path);
             if (!file.open(QIODevice::WriteOnly))
                 return file.reason();
             for (int at = 0; at < data.size(); at += 100)
                 file.write(data.mid(at, 100));
             return file.commit() ? QString() : file.reason();
         } },
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        WholeWriteCheck check;
        check.root = dir.filePath(QString::fromLatin1(w.name));
        check.name = QStringLiteral("picture.jpg");
        check.write = w.write;
        check.check = [&](const QString& path) { EXPECT_EQ(wholewrites::readAll(path), data); };
        expectWrittenWholeOrNotAtAll(check);
    }
}

TEST(WholeFile, KeepsTheOldFilesModeWritesThroughALinkAndRefusesWhatIsNoFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("settings.ini");
    ASSERT_TRUE(QWholeFile::save(path, "first"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(QWholeFile::save(path, "second"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(wholewrites::readAll(path), QByteArray("second"));

    const QString link = dir.filePath("link.ini");
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(QWholeFile::save(link, "third"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(wholewrites::readAll(path), QByteArray("third"));

    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    QString reason;
    EXPECT_FALSE(QWholeFile::save(dir.filePath("folder"), "x", &reason));
    EXPECT_EQ(reason, QString::fromLocal8Bit(strerror(EISDIR)));
    EXPECT_FALSE(QWholeFile::save(dir.filePath("no folder/x.ini"), "x", &reason));
    EXPECT_EQ(reason, QString::fromLocal8Bit(strerror(ENOENT)));
    // Not committed: nothing is left and the old file stays.
    {
        QWholeFile dropped(path);
        ASSERT_TRUE(dropped.open(QIODevice::WriteOnly));
        dropped.write(pattern(200000));
    }
    EXPECT_EQ(wholewrites::readAll(path), QByteArray("third"));
    EXPECT_EQ(wholewrites::entries(dir.path()), (QStringList { "folder", "link.ini", "settings.ini" }));
}

// A name near the file system's 255 bytes, in one-byte and in two-byte letters: the temporary's own
// name must fit too, or nothing of such a name could be written.
TEST(WholeFile, ANameOfUpTo255BytesIsWrittenOverAndOver)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString names[] = { QString(255, QLatin1Char('a')), QString(243, QLatin1Char('b')),
        QString(127, QChar(0x00fc)) + QLatin1Char('c') };
    for (const QString& name : names) {
        SCOPED_TRACE(QFile::encodeName(name).size());
        const QString path = dir.filePath(name);
        QString reason;
        ASSERT_TRUE(QWholeFile::save(path, "first", &reason)) << reason.toStdString();
        ASSERT_TRUE(QWholeFile::save(path, "second", &reason)) << reason.toStdString();
        EXPECT_EQ(wholewrites::readAll(path), QByteArray("second"));
        EXPECT_EQ(wholewrites::entries(dir.path()), QStringList { name });
        ASSERT_TRUE(QFile::remove(path));
    }
}

} // namespace
