#include "files/qzipreader.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <zip.h>

namespace {

struct Entry
{
    QByteArray name;
    QByteArray data;
    enum Kind { Deflated, Stored, Directory, Encrypted, EncryptedTraditional } kind = Deflated;
};

class QZipArchiveReaderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Writes the entries with libzip itself so that the fixtures need no outside tool.
    QString makeArchive(const QString& fileName, const std::vector<Entry>& entries)
    {
        const QString file = path(fileName);
        int error = 0;
        zip_t* za = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        EXPECT_NE(za, nullptr);
        if (!za)
            return file;
        for (const Entry& e : entries) {
            if (e.kind == Entry::Directory) {
                EXPECT_GE(zip_dir_add(za, e.name.constData(), ZIP_FL_ENC_UTF_8), 0);
                continue;
            }
            zip_source_t* src = zip_source_buffer(za, e.data.constData(), zip_uint64_t(e.data.size()), 0);
            const zip_int64_t idx = zip_file_add(za, e.name.constData(), src, ZIP_FL_ENC_UTF_8);
            EXPECT_GE(idx, 0) << e.name.constData();
            if (e.kind == Entry::Stored)
                zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_STORE, 0);
            if (e.kind == Entry::Encrypted) {
                EXPECT_EQ(zip_file_set_encryption(za, zip_uint64_t(idx), ZIP_EM_AES_256, "secret"), 0);
            }
            if (e.kind == Entry::EncryptedTraditional) {
                EXPECT_EQ(zip_file_set_encryption(za, zip_uint64_t(idx), ZIP_EM_TRAD_PKWARE, "secret"), 0);
            }
        }
        EXPECT_EQ(zip_close(za), 0);
        return file;
    }

    QByteArray contents(const QString& file)
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    QTemporaryDir m_dir;
};

bool canEncrypt() { return zip_encryption_method_supported(ZIP_EM_AES_256, 1) != 0; }
bool canEncryptTraditionally() { return zip_encryption_method_supported(ZIP_EM_TRAD_PKWARE, 1) != 0; }

} // namespace

TEST_F(QZipArchiveReaderTest, ReadsFilesAndSkipsDirectoriesAndEncryptedEntries)
{
    const QByteArray xml = QByteArray("<config>").append(QByteArray(5000, 'x')).append("</config>");
    std::vector<Entry> entries = {
        { "config/settings.xml", xml },
        { "stored.txt", "plain bytes", Entry::Stored },
        { "empty.txt", "" },
        { "dir/", "", Entry::Directory },
        { "../outside.txt", "dots" },
        { "/absolute.txt", "absolute" },
        { "back\\slash.txt", "backslash" },
        { "Zażółć.txt", "utf-8 name" },
    };
    if (canEncrypt())
        entries.push_back({ "secret.txt", "hidden", Entry::Encrypted });
    if (canEncryptTraditionally())
        entries.push_back({ "old-secret.txt", "hidden too", Entry::EncryptedTraditional });
    QZipArchiveReader reader(makeArchive("normal.zip", entries));
    ASSERT_TRUE(reader.isOpen());

    EXPECT_EQ(reader.read(QStringLiteral("config/settings.xml")), xml);
    EXPECT_EQ(reader.read(QStringLiteral("stored.txt")), QByteArray("plain bytes"));
    EXPECT_TRUE(reader.read(QStringLiteral("empty.txt")).isEmpty());
    EXPECT_EQ(reader.read(QString::fromUtf8("Zażółć.txt")), QByteArray("utf-8 name"));
    // Hostile names are only lookup keys: they read by their exact text and nothing is written.
    EXPECT_EQ(reader.read(QStringLiteral("../outside.txt")), QByteArray("dots"));
    EXPECT_EQ(reader.read(QStringLiteral("/absolute.txt")), QByteArray("absolute"));
    EXPECT_EQ(reader.read(QStringLiteral("back\\slash.txt")), QByteArray("backslash"));
    EXPECT_FALSE(QFile::exists(QDir(m_dir.path()).absoluteFilePath(QStringLiteral("../outside.txt"))));

    for (const char* name : { "dir/", "dir", "secret.txt", "old-secret.txt", "missing.txt", "", "config", "STORED.TXT" })
        EXPECT_TRUE(reader.read(QString::fromUtf8(name)).isEmpty()) << name;
    // The names of the readable file entries, ascending: no directory, no encrypted entry.
    EXPECT_EQ(reader.entryNames(),
        QStringList({ "../outside.txt", "/absolute.txt", QString::fromUtf8("Zażółć.txt"), "back\\slash.txt",
            "config/settings.xml", "empty.txt", "stored.txt" }));
}

TEST_F(QZipArchiveReaderTest, LaterEntryWithTheSameNameWins)
{
    // libzip refuses to write duplicate names, so two names of equal length are made equal afterwards.
    QByteArray bytes
        = contents(makeArchive("dup.zip", { { "dupA.txt", "first" }, { "dupB.txt", "second" } }));
    ASSERT_EQ(bytes.count("dupB.txt"), 2);
    bytes.replace("dupB.txt", "dupA.txt");
    QZipArchiveReader reader(writeFile(QStringLiteral("dup2.zip"), bytes));
    ASSERT_TRUE(reader.isOpen());
    EXPECT_EQ(reader.read(QStringLiteral("dupA.txt")), QByteArray("second"));
    EXPECT_TRUE(reader.read(QStringLiteral("dupB.txt")).isEmpty());
}

TEST_F(QZipArchiveReaderTest, ArchivesThatCannotBeOpenedReadNothing)
{
    const QByteArray good = contents(makeArchive("good.zip", { { "a.txt", QByteArray(300, 'a') } }));
    struct Case
    {
        const char* label;
        QString file;
    };
    const Case cases[] = {
        { "missing file", path(QStringLiteral("nowhere.zip")) },
        { "empty path", QString() },
        { "folder", m_dir.path() },
        { "zero bytes", writeFile(QStringLiteral("zero.zip"), QByteArray()) },
        { "garbage", writeFile(QStringLiteral("garbage.zip"), QByteArray(4096, '\x5a')) },
        { "truncated", writeFile(QStringLiteral("cut.zip"), good.left(good.size() - 10)) },
    };
    for (const Case& c : cases) {
        QZipArchiveReader reader(c.file);
        EXPECT_FALSE(reader.isOpen()) << c.label;
        EXPECT_TRUE(reader.read(QStringLiteral("a.txt")).isEmpty()) << c.label;
    }
}

TEST_F(QZipArchiveReaderTest, ArchiveWithoutEntriesOpensEmpty)
{
    // An end-of-central-directory record alone is a valid, empty archive.
    QByteArray eocd("PK\x05\x06", 4);
    eocd.append(QByteArray(18, '\0'));
    QZipArchiveReader reader(writeFile(QStringLiteral("empty.zip"), eocd));
    EXPECT_TRUE(reader.isOpen());
    EXPECT_TRUE(reader.read(QStringLiteral("a.txt")).isEmpty());
    EXPECT_TRUE(reader.entryNames().isEmpty());
}

TEST_F(QZipArchiveReaderTest, DamagedEntryDataReadsEmpty)
{
    const QByteArray payload = "0123456789abcdefghijklmnopqrstuvwxyz";
    QByteArray bytes = contents(makeArchive(
        "crc.zip", { { "bad.txt", payload, Entry::Stored }, { "good.txt", "intact", Entry::Stored } }));
    const int at = bytes.indexOf(payload);
    ASSERT_GE(at, 0);
    bytes[at + 5] = 'X';
    QZipArchiveReader reader(writeFile(QStringLiteral("crc2.zip"), bytes));
    ASSERT_TRUE(reader.isOpen());
    EXPECT_TRUE(reader.read(QStringLiteral("bad.txt")).isEmpty());
    EXPECT_EQ(reader.read(QStringLiteral("good.txt")), QByteArray("intact"));
}

TEST_F(QZipArchiveReaderTest, EntrySizeCapStopsZipBombs)
{
    const QByteArray zeros(1024 * 1024, '\0');
    const QString file = makeArchive("bomb.zip", { { "zeros.bin", zeros } });
    ASSERT_LT(QFileInfo(file).size(), 16 * 1024);

    QZipArchiveReader::Limits small;
    small.maxEntrySize = 64 * 1024;
    QZipArchiveReader capped(file, small);
    ASSERT_TRUE(capped.isOpen());
    EXPECT_TRUE(capped.read(QStringLiteral("zeros.bin")).isEmpty());

    QZipArchiveReader plain(file);
    EXPECT_EQ(plain.read(QStringLiteral("zeros.bin")), zeros);
}

TEST_F(QZipArchiveReaderTest, TotalSizeCapCountsEveryRead)
{
    const QByteArray block(40 * 1024, 'b');
    QZipArchiveReader::Limits limits;
    limits.maxTotalSize = 64 * 1024;
    QZipArchiveReader reader(makeArchive("total.zip", { { "one", block }, { "two", block } }), limits);
    EXPECT_EQ(reader.read(QStringLiteral("one")), block);
    EXPECT_TRUE(reader.read(QStringLiteral("two")).isEmpty());
    EXPECT_TRUE(reader.read(QStringLiteral("one")).isEmpty());
}

TEST_F(QZipArchiveReaderTest, TooManyEntriesRefusesTheArchive)
{
    std::vector<Entry> entries;
    for (int i = 0; i < 20; ++i)
        entries.push_back({ QByteArray("f") + QByteArray::number(i), QByteArray::number(i) });
    const QString file = makeArchive("many.zip", entries);
    QZipArchiveReader::Limits limits;
    limits.maxEntries = 19;
    QZipArchiveReader refused(file, limits);
    EXPECT_FALSE(refused.isOpen());
    EXPECT_TRUE(refused.read(QStringLiteral("f1")).isEmpty());

    limits.maxEntries = 20;
    QZipArchiveReader accepted(file, limits);
    EXPECT_TRUE(accepted.isOpen());
    EXPECT_EQ(accepted.read(QStringLiteral("f19")), QByteArray("19"));
}

TEST_F(QZipArchiveReaderTest, ReadsFromMemory)
{
    const QByteArray bytes = contents(makeArchive("mem.zip", { { "a.txt", "from memory" } }));
    auto reader = QZipArchiveReader::fromData(bytes);
    ASSERT_TRUE(reader->isOpen());
    EXPECT_EQ(reader->read(QStringLiteral("a.txt")), QByteArray("from memory"));

    for (const QByteArray& junk : { QByteArray(), QByteArray("PK"), bytes.left(bytes.size() / 2) }) {
        auto bad = QZipArchiveReader::fromData(junk);
        EXPECT_FALSE(bad->isOpen());
        EXPECT_TRUE(bad->read(QStringLiteral("a.txt")).isEmpty());
    }
}

TEST_F(QZipArchiveReaderTest, ConcurrentReadsGiveWholeEntries)
{
    const QByteArray data(20000, 'c');
    QZipArchiveReader reader(makeArchive("threads.zip", { { "a", data }, { "b", data + "b" } }));
    ASSERT_TRUE(reader.isOpen());
    std::vector<std::thread> threads;
    std::atomic<int> failures { 0 };
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                const bool a = (t + i) % 2 == 0;
                if (reader.read(QString::fromLatin1(a ? "a" : "b")) != (a ? data : data + "b"))
                    ++failures;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}
