#include "files/qlogfileset.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

namespace {
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

class LogFileSetTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString& file) const { return m_dir.filePath(file); }
    // Every entry starts with this stamp.
    static QDateTime fixedTime() { return QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9), Qt::LocalTime); }
    std::unique_ptr<QLogFileSet> makeSet(const QString& name = QStringLiteral("log"))
    {
        auto set = std::make_unique<QLogFileSet>(name, false, m_dir.path());
        set->setClock(&fixedTime);
        return set;
    }
    static QByteArray entry(const QByteArray& source, const QByteArray& category, const QByteArray& line)
    {
        return "07:08:09 05.03.2024 | " + source.leftJustified(30, ' ') + " | "
            + category.leftJustified(20, ' ') + " | " + line + "\r\n";
    }

    QTemporaryDir m_dir;
};
} // namespace

TEST_F(LogFileSetTest, EntryFormatIsByteExact)
{
    auto set = makeSet();
    set->write(QStringLiteral("started"), QStringLiteral("CmdWait"), QStringLiteral("Core"));
    const QByteArray expected
        = "07:08:09 05.03.2024 | CmdWait                        | Core                 | started\r\n";
    EXPECT_EQ(readFile(path("log1.txt")), expected);
    EXPECT_EQ(entry("CmdWait", "Core", "started"), expected);
    QStringList kept;
    EXPECT_EQ(set->lines(0, &kept), 1);
    EXPECT_EQ(kept, QStringList { QString::fromLatin1(expected) });
}

TEST_F(LogFileSetTest, LongValuesAreNotCutAndPlaceholdersStayLiteral)
{
    auto set = makeSet();
    const QString source(35, QLatin1Char('s'));
    const QString category(25, QLatin1Char('c'));
    set->write(QStringLiteral("value %1 and %2"), source, category);
    set->write(QStringLiteral("x"), QStringLiteral("src %1"), QStringLiteral("cat %2"));
    EXPECT_EQ(readFile(path("log1.txt")),
        entry(source.toLatin1(), category.toLatin1(), "value %1 and %2") + entry("src %1", "cat %2", "x"));
}

TEST_F(LogFileSetTest, OneEntryPerCallWrittenInUtf8)
{
    auto set = makeSet();
    // Line breaks at the ends are dropped, those inside stay escaped in the one entry.
    set->write(QStringLiteral("a\r\n\r\nb\nc\n"), QStringLiteral("S"), QStringLiteral("C"));
    set->write(QString::fromUtf8("Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80"), QStringLiteral("S"),
        QStringLiteral("C"));
    set->write(QString(), QStringLiteral("S"), QStringLiteral("C"));
    set->write(QStringLiteral("\r\n\n"), QStringLiteral("S"), QStringLiteral("C"));
    set->write(QStringLiteral("\ntab\there \r\n"), QStringLiteral("S"), QStringLiteral("C"));
    EXPECT_EQ(readFile(path("log1.txt")),
        entry("S", "C", "a\\r\\n\\r\\nb\\nc")
            + entry("S", "C", "Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80")
            + entry("S", "C", "tab\there "));
    EXPECT_EQ(set->lines(0, nullptr), 3);
}

// What a peer sends ends up in entries (a refused path, a request line, an id): whatever it holds,
// each call is one line of the file, and no byte of it is a control character a terminal or grep
// acts on.
TEST_F(LogFileSetTest, HostileTextsStayInTheirOwnEntry)
{
    const struct
    {
        const char* name;
        QString text;
        QByteArray written;
    } cases[] = {
        { "a forged entry after a newline",
            QStringLiteral("Path /srv/x\n2027-01-01 00:00:00 [Error] FORGED LINE"),
            "Path /srv/x\\n2027-01-01 00:00:00 [Error] FORGED LINE" },
        { "a bare carriage return", QStringLiteral("GET /a\rFORGEDCR HTTP/1.1"),
            "GET /a\\rFORGEDCR HTTP/1.1" },
        { "terminal escapes", QStringLiteral("GET /\x1b[2J\x1b[31mESCAPED HTTP/1.1"),
            "GET /\\x1b[2J\\x1b[31mESCAPED HTTP/1.1" },
        { "a NUL", QString::fromLatin1("No device a\0b", 13), "No device a\\x00b" },
        { "every other C0 character and DEL", QString::fromLatin1("\x01\x07\x08\x0b\x0c\x1f\x7f"),
            "\\x01\\x07\\x08\\x0b\\x0c\\x1f\\x7f" },
        { "C1 characters (bytes 0x80 to 0x9f read as Latin-1)",
            QString::fromLatin1("a\x85"
                                "b\x9b"
                                "c\x80\x9f"),
            "a\\x85b\\x9bc\\x80\\x9f" },
        { "Unicode line and paragraph separators",
            QString::fromUtf8("a\xe2\x80\xa8"
                              "b\xe2\x80\xa9"
                              "c"),
            "a\\u2028b\\u2029c" },
        { "letters and a no-break space stay, in UTF-8",
            QString::fromUtf8("caf\xc3\xa9\xc2\xa0\xc3\xbf Brama \xc5\x81\xc3\xb3""d\xc5\xba \xce\xa9"),
            "caf\xc3\xa9\xc2\xa0\xc3\xbf Brama \xc5\x81\xc3\xb3""d\xc5\xba \xce\xa9" },
        { "a surrogate without its other half", QString(QChar(0xd800)) + QStringLiteral("a")
                + QChar(0xdc01) + QString::fromUtf8("\xf0\x9f\x98\x80"),
            "\\ud800a\\udc01\xf0\x9f\x98\x80" },
        { "a backslash stays as typed", QStringLiteral("C:\\new\\x41"), "C:\\new\\x41" },
    };
    auto set = makeSet();
    QByteArray expected;
    for (const auto& c : cases) {
        set->write(c.text, QStringLiteral("S"), QStringLiteral("C"));
        expected += entry("S", "C", c.written);
    }
    // The source and the category come from outside too (a request's address, a device's name).
    set->write(QStringLiteral("x"), QStringLiteral("Http\n1 req"), QStringLiteral("10.0.0.1\x1b[2J"));
    expected += entry("Http\\n1 req", "10.0.0.1\\x1b[2J", "x");

    const QByteArray file = readFile(path("log1.txt"));
    EXPECT_EQ(file, expected);
    const QList<QByteArray> lines = file.split('\n');
    ASSERT_EQ(lines.size(), int(std::size(cases)) + 2) << "one line per call, and the empty rest";
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        SCOPED_TRACE(i < int(std::size(cases)) ? cases[i].name : "source and category");
        ASSERT_TRUE(line.endsWith('\r'));
        const QString text = QString::fromUtf8(line.left(line.size() - 1));
        for (int k = 0; k < text.size(); ++k) {
            const ushort u = text.at(k).unicode();
            EXPECT_FALSE((u < 0x20 && u != '\t') || (u >= 0x7f && u <= 0x9f) || u == 0xfffd)
                << "character " << int(u) << " at " << k;
        }
    }
    // The lines kept for the console are the same entries.
    QStringList kept;
    set->lines(0, &kept);
    ASSERT_EQ(kept.size(), int(std::size(cases)) + 1);
    EXPECT_EQ(kept.join(QString()).toUtf8(), expected);
    // grep and every UTF-8 reader take the file as text.
    EXPECT_EQ(QString::fromUtf8(file).toUtf8(), file);
    EXPECT_FALSE(QString::fromUtf8(file).contains(QChar::ReplacementCharacter));
}

TEST_F(LogFileSetTest, RotatesThroughFourFilesThenShifts)
{
    auto set = makeSet();
    const qint64 one = entry("S", "C", "0").size();
    // Two entries fill a file: the third call starts the next one.
    set->setMaxSize(2 * one);
    for (int i = 0; i < 8; ++i)
        set->write(QString::number(i), QStringLiteral("S"), QStringLiteral("C"));
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(readFile(path(QStringLiteral("log%1.txt").arg(n))),
            entry("S", "C", QByteArray::number(2 * n - 2)) + entry("S", "C", QByteArray::number(2 * n - 1)))
            << n;
    // The next rotation drops the oldest file and starts an empty fourth one.
    set->write(QStringLiteral("8"), QStringLiteral("S"), QStringLiteral("C"));
    EXPECT_EQ(readFile(path("log1.txt")), entry("S", "C", "2") + entry("S", "C", "3"));
    EXPECT_EQ(readFile(path("log2.txt")), entry("S", "C", "4") + entry("S", "C", "5"));
    EXPECT_EQ(readFile(path("log3.txt")), entry("S", "C", "6") + entry("S", "C", "7"));
    EXPECT_EQ(readFile(path("log4.txt")), entry("S", "C", "8"));
    EXPECT_FALSE(QFile::exists(path("log5.txt")));
}

TEST_F(LogFileSetTest, OneCallMayExceedTheLimit)
{
    auto set = makeSet();
    set->setMaxSize(10);
    set->write(QStringLiteral("abc"), QStringLiteral("S"), QStringLiteral("C"));
    EXPECT_EQ(readFile(path("log1.txt")), entry("S", "C", "abc"));
    set->write(QStringLiteral("d"), QStringLiteral("S"), QStringLiteral("C"));
    EXPECT_EQ(readFile(path("log2.txt")), entry("S", "C", "d"));
}

TEST_F(LogFileSetTest, ZeroOrNegativeSizeRotatesBeforeEveryWrite)
{
    for (qint64 size : { qint64(0), qint64(-5) }) {
        SCOPED_TRACE(size);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QLogFileSet set(QStringLiteral("errors"), false, dir.path());
        set.setClock(&fixedTime);
        set.setMaxSize(size);
        set.write(QStringLiteral("a"), QStringLiteral("S"), QStringLiteral("C"));
        set.write(QStringLiteral("b"), QStringLiteral("S"), QStringLiteral("C"));
        // The first write already rotates away from the empty errors1.txt.
        EXPECT_EQ(readFile(dir.filePath("errors1.txt")), QByteArray());
        EXPECT_EQ(readFile(dir.filePath("errors2.txt")), entry("S", "C", "a"));
        EXPECT_EQ(readFile(dir.filePath("errors3.txt")), entry("S", "C", "b"));
    }
}

TEST_F(LogFileSetTest, RestartContinuesInHighestFile)
{
    writeFile(path("log1.txt"), "one\r\n");
    writeFile(path("log3.txt"), "three\r\n");
    auto set = makeSet();
    set->write(QStringLiteral("x"), QStringLiteral("S"), QStringLiteral("C"));
    EXPECT_EQ(readFile(path("log1.txt")), QByteArray("one\r\n"));
    EXPECT_EQ(readFile(path("log3.txt")), "three\r\n" + entry("S", "C", "x"));
    EXPECT_FALSE(QFile::exists(path("log2.txt")));
    // Another set name in the same folder is a series of its own.
    auto errors = makeSet(QStringLiteral("errors"));
    errors->write(QStringLiteral("y"), QStringLiteral("S"), QStringLiteral("C"));
    EXPECT_EQ(readFile(path("errors1.txt")), entry("S", "C", "y"));
}

TEST_F(LogFileSetTest, FolderIsCreatedAndAbsolute)
{
    const QString nested = path("a/b/logs");
    QLogFileSet set(QStringLiteral("log"), false, nested);
    set.setClock(&fixedTime);
    EXPECT_EQ(set.folder(), QDir(nested).absolutePath());
    set.write(QStringLiteral("x"), QStringLiteral("S"), QStringLiteral("C"));
    EXPECT_EQ(readFile(nested + QStringLiteral("/log1.txt")), entry("S", "C", "x"));
}

TEST_F(LogFileSetTest, WithoutFolderLinesStayInMemory)
{
    QLogFileSet set(QStringLiteral("log"), false, QString());
    set.setClock(&fixedTime);
    EXPECT_EQ(set.folder(), QString());
    set.write(QStringLiteral("a"), QStringLiteral("S"), QStringLiteral("C"));
    QStringList kept;
    EXPECT_EQ(set.lines(0, &kept), 1);
    EXPECT_EQ(kept, QStringList { QString::fromLatin1(entry("S", "C", "a")) });
    // An empty path later changes nothing; a real one opens the files.
    set.setFolder(QString());
    EXPECT_EQ(set.folder(), QString());
    set.setFolder(m_dir.path());
    set.write(QStringLiteral("b"), QStringLiteral("S"), QStringLiteral("C"));
    EXPECT_EQ(readFile(path("log1.txt")), entry("S", "C", "b"));
}

TEST_F(LogFileSetTest, UnopenableFileKeepsMemoryOnly)
{
    // A directory where the first file should be makes opening fail.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("log1.txt"));
    auto set = makeSet();
    set->write(QStringLiteral("a"), QStringLiteral("S"), QStringLiteral("C"));
    EXPECT_EQ(set->lines(0, nullptr), 1);
    EXPECT_FALSE(QFile::exists(path("log2.txt")));
}

TEST_F(LogFileSetTest, FailedRotationDiscardsEntryAndStops)
{
    auto set = makeSet();
    set->setMaxSize(1);
    set->write(QStringLiteral("a"), QStringLiteral("S"), QStringLiteral("C"));
    // The next file cannot be opened: it is a directory.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("log2.txt"));
    set->write(QStringLiteral("b"), QStringLiteral("S"), QStringLiteral("C"));
    QStringList kept;
    EXPECT_EQ(set->lines(0, &kept), 1);
    EXPECT_EQ(kept, QStringList { QString::fromLatin1(entry("S", "C", "a")) });
    // Without a file the set keeps lines in memory and does not retry.
    ASSERT_TRUE(QDir(m_dir.path()).rmdir("log2.txt"));
    set->write(QStringLiteral("c"), QStringLiteral("S"), QStringLiteral("C"));
    EXPECT_EQ(set->lines(0, nullptr), 2);
    EXPECT_FALSE(QFile::exists(path("log2.txt")));
    EXPECT_EQ(readFile(path("log1.txt")), entry("S", "C", "a"));
}

TEST_F(LogFileSetTest, MemoryKeepsLast500Lines)
{
    QLogFileSet set(QStringLiteral("log"), false, QString());
    set.setClock(&fixedTime);
    for (int i = 0; i < 501; ++i)
        set.write(QString::number(i), QStringLiteral("S"), QStringLiteral("C"));
    QStringList all;
    EXPECT_EQ(set.lines(0, &all), 501);
    ASSERT_EQ(all.size(), 500);
    EXPECT_EQ(all.first(), QString::fromLatin1(entry("S", "C", "1")));
    EXPECT_EQ(all.last(), QString::fromLatin1(entry("S", "C", "500")));

    QStringList none;
    EXPECT_EQ(set.lines(501, &none), 501);
    EXPECT_TRUE(none.isEmpty());
    QStringList tail { QStringLiteral("kept") };
    EXPECT_EQ(set.lines(499, &tail), 501);
    EXPECT_EQ(tail,
        (QStringList { QStringLiteral("kept"), QString::fromLatin1(entry("S", "C", "499")),
            QString::fromLatin1(entry("S", "C", "500")) }));
    QStringList hostile;
    EXPECT_EQ(set.lines(std::numeric_limits<int>::min(), &hostile), 501);
    EXPECT_EQ(hostile.size(), 500);
    EXPECT_EQ(set.lines(std::numeric_limits<int>::max(), &hostile), 501);
    EXPECT_EQ(hostile.size(), 500);
}

TEST_F(LogFileSetTest, EchoPrintsTheSameBytes)
{
    auto set = std::make_unique<QLogFileSet>(QStringLiteral("log"), true, m_dir.path());
    set->setClock(&fixedTime);
    ::testing::internal::CaptureStdout();
    set->write(QString::fromUtf8("a\n\xc3\xa9\xe2\x82\xac"), QStringLiteral("S"), QStringLiteral("C"));
    std::fflush(stdout);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    const QByteArray expected = entry("S", "C", "a\\n\xc3\xa9\xe2\x82\xac");
    EXPECT_EQ(QByteArray::fromStdString(printed), expected);
    EXPECT_EQ(readFile(path("log1.txt")), expected);
}
