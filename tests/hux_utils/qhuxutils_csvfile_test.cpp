#include "qhuxutils.h"
#include "smallvolume.h"
#include "wholewrites.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeWidget>

#include <cstring>
#include <functional>
#include <cerrno>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The three ways the views fill an export: a tree's rows, a table's cells, records they hold as
// data (the paged browsers, a page after the other).
struct Fill
{
    const char* name;
    std::function<void(QHuxUtils::CsvWriter&)> write;
    QByteArray expected;
};

QVector<Fill> fills()
{
    auto tree = [](QHuxUtils::CsvWriter& csv) {
        QTreeWidget widget;
        widget.setHeaderLabels({ "Zdarzenie", "Kto" });
        new QTreeWidgetItem(&widget, QStringList { "Łódź", "=cmd" });
        QHuxUtils::exportTreeToCsv(&widget, csv, true);
    };
    auto table = [](QHuxUtils::CsvWriter& csv) {
        QTableWidget widget(1, 2);
        widget.setHorizontalHeaderLabels({ "A", "B" });
        widget.setItem(0, 0, new QTableWidgetItem("Łódź"));
        widget.setItem(0, 1, new QTableWidgetItem("=cmd"));
        QHuxUtils::exportTableToCsv(&widget, csv, true, false);
    };
    auto records = [](QHuxUtils::CsvWriter& csv) {
        for (int page = 0; page < 2; ++page)
            csv.writeRecord({ "Łódź", "=cmd" });
    };
    // A long export's pages: the disk fills up while it still writes.
    auto pages = [](QHuxUtils::CsvWriter& csv) {
        for (int row = 0; row < 20000; ++row)
            csv.writeRecord({ "Łódź", "=cmd" });
    };
    QByteArray pagesText;
    for (int row = 0; row < 20000; ++row)
        pagesText += "\"Łódź\",\"'=cmd\"\r\n";
    return {
        { "pages", pages, pagesText },
        { "tree", tree, "\"Zdarzenie\",\"Kto\"\r\n\"Łódź\",\"'=cmd\"\r\n" },
        { "table", table, "\"A\",\"B\"\r\n\"Łódź\",\"'=cmd\"\r\n" },
        { "records", records, "\"Łódź\",\"'=cmd\"\r\n\"Łódź\",\"'=cmd\"\r\n" },
    };
}

class CsvFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QTemporaryDir m_dir;
};

} // namespace

// Every fill of the one writer: UTF-8 (the locale's codec is not asked), the guard, and the old
// file replaced only by a whole new one.
TEST_F(CsvFileTest, WritesUtf8AndReplacesTheOldFileWhole)
{
    const QLocale locale;
    QLocale::setDefault(QLocale::c());
    for (const Fill& fill : fills()) {
        SCOPED_TRACE(fill.name);
        const QString path = m_dir.filePath(QString::fromLatin1(fill.name) + ".csv");
        writeFile(path, QByteArray(8192, 'x'));
        QHuxUtils::CsvFile csv(path);
        ASSERT_TRUE(csv.open());
        fill.write(csv.writer());
        EXPECT_EQ(readAll(path), QByteArray(8192, 'x')) << "the old file stays until the commit";
        ASSERT_TRUE(csv.commit()) << csv.errorText().toStdString();
        EXPECT_EQ(readAll(path), fill.expected);
        EXPECT_TRUE(csv.errorText().isEmpty());
    }
    QLocale::setDefault(locale);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), fills().size()) << "no temporary left";
}

// A full disk: the commit fails with the reason, the old file is as it was and nothing of the new
// one is left, whatever the fill.
TEST_F(CsvFileTest, AFullDiskFailsWithTheReasonAndKeepsTheOldFile)
{
    SmallVolume volume(m_dir.filePath("small"), "size=64k");
    if (!volume.mounted())
        FAIL() << "no small volume could be mounted (the tests run as root)";
    const QByteArray old = "\"old\"\r\n";
    for (const Fill& fill : fills()) {
        SCOPED_TRACE(fill.name);
        const QString path = volume.filePath(QString::fromLatin1(fill.name) + ".csv");
        writeFile(path, old);
    }
    ASSERT_GT(volume.fill(), 0);
    for (const Fill& fill : fills()) {
        SCOPED_TRACE(fill.name);
        const QString path = volume.filePath(QString::fromLatin1(fill.name) + ".csv");
        QHuxUtils::CsvFile csv(path);
        ASSERT_TRUE(csv.open()) << "the temporary takes an inode, no block";
        fill.write(csv.writer());
        EXPECT_FALSE(csv.commit());
        EXPECT_EQ(csv.errorText(),
            "Unable to write file: " + path + "!\n" + QString::fromLocal8Bit(strerror(ENOSPC)));
        EXPECT_EQ(readAll(path), old);
    }
    QStringList left = QDir(volume.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, QStringList({ ".filler", "pages.csv", "records.csv", "table.csv", "tree.csv" }));
}

TEST_F(CsvFileTest, AFileThatCannotBeOpenedIsSaidSoAndMadeNowhere)
{
    const QString path = m_dir.filePath("no/such/folder/x.csv");
    QHuxUtils::CsvFile csv(path);
    EXPECT_FALSE(csv.open());
    const QString said = "Unable to open file: " + path + "!: " + QString::fromLocal8Bit(strerror(ENOENT));
    EXPECT_EQ(csv.errorText(), said) << "said before anything is written";
    csv.writer().writeRecord({ "a" });
    EXPECT_FALSE(csv.commit());
    EXPECT_EQ(csv.errorText(), said);
    EXPECT_FALSE(QFile::exists(path));
    // A device is not replaced by a file of the export's own.
    QHuxUtils::CsvFile device(QStringLiteral("/dev/null"));
    EXPECT_FALSE(device.open());
    EXPECT_FALSE(device.commit());
    EXPECT_TRUE(QFileInfo(QStringLiteral("/dev/null")).exists());
    EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/null")).isFile());
}

// The dialog starts in the documents folder on a file of the export's extension; where there is no
// such folder (a fresh install), in the home folder: never on a folder name it would take for the
// file's.
TEST_F(CsvFileTest, TheExportPathIsAFileOfItsExtensionInAFolderThatIsThere)
{
    const QByteArray home = qgetenv("HOME");
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(m_dir.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath("config")));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(documents, m_dir.filePath("Documents"));
    EXPECT_EQ(QHuxUtils::exportFilePath("alarms", "csv"), m_dir.filePath("alarms.csv"));
    ASSERT_TRUE(QDir().mkpath(documents));
    EXPECT_EQ(QHuxUtils::exportFilePath("report", "pdf"), m_dir.filePath("Documents/report.pdf"));
    qputenv("HOME", home);
    if (config.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", config);
}

// The CSV exports among the program's writers: a kill while the records go out leaves neither half a
// file nor a temporary beside the old one (the save file left its named temporary), and every record
// comes back from a file written whole.
TEST(CsvFileWrites, AreWholeOrNotThere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr int Records = 3000;
    WholeWriteCheck check;
    check.root = dir.path();
    check.name = "list.csv";
    check.write = [](const QString& path) {
        QHuxUtils::CsvFile csv(path);
        if (!csv.open())
            return csv.errorText();
        for (int i = 0; i < Records; ++i)
            csv.writer().writeRecord({ QStringLiteral("plate %1").arg(i), QStringLiteral("lane") });
        return csv.commit() ? QString() : csv.errorText();
    };
    check.check = [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        ASSERT_EQ(lines.size(), Records + 1);
        for (int i = 0; i < Records; ++i)
            EXPECT_TRUE(lines.at(i).startsWith(QStringLiteral("\"plate %1\"").arg(i).toUtf8())) << i;
    };
    expectWrittenWholeOrNotAtAll(check);
}
