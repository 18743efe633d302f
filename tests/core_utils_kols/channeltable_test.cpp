// The local archive's channel table: numbers handed out, names that are refused, channels.ini with
// duplicate numbers repaired at load, and the import from the library's location.ini.

#include "assertcapture.h"
#include "qkolschanneltable.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString A = QStringLiteral("video..arch..0..camdev..1");
const QString B = QStringLiteral("video..arch..0..camdev..2");
const QString C = QStringLiteral("video..arch..0..camdev..3");

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class ChannelTableTest : public ::testing::Test
{
protected:
    QKolsChannelTable table { [this](const QString& line) { log << line; } };
    QStringList log;
    QTemporaryDir dir;
};

TEST_F(ChannelTableTest, NumbersAndNames)
{
    ASSERT_TRUE(table.add(A, QStringLiteral("Gate"), -1));
    EXPECT_EQ(table.channel(A).number, 0);
    ASSERT_TRUE(table.add(B, QStringLiteral("Yard"), -1));
    EXPECT_EQ(table.channel(B).number, 1);
    ASSERT_TRUE(table.remove(A));
    ASSERT_TRUE(table.add(C, QStringLiteral("Hall"), -1));
    EXPECT_EQ(table.channel(C).number, 0);
    // Present already: the number stays, the name changes.
    ASSERT_TRUE(table.add(B, QStringLiteral("Back yard"), 7));
    EXPECT_EQ(table.channel(B).number, 1);
    EXPECT_EQ(table.channel(B).name, QStringLiteral("Back yard"));
    // A number in use (or negative) for a new name is not taken twice.
    ASSERT_TRUE(table.add(A, QStringLiteral("Gate"), 1));
    EXPECT_EQ(table.channel(A).number, 2);
    EXPECT_EQ(log, QStringList { QStringLiteral("invalid channel number") });
    ASSERT_TRUE(table.add(QStringLiteral("video..arch..0..camdev..9"), QString(), 9));
    EXPECT_EQ(table.channel(QStringLiteral("video..arch..0..camdev..9")).number, 9);
    EXPECT_EQ(table.firstFreeNumber(), 3);

    for (const char* bad : { "video..live..0..camdev..1", "video..arch..1..camdev..1", "video..arch..0..camdev",
             "", "video..arch..0....1" })
        EXPECT_FALSE(table.add(QLatin1String(bad), QString(), -1)) << bad;
    EXPECT_TRUE(QKolsChannelTable::checkName(QStringLiteral("video..arch..0..kols.localarchive..3")));
}

TEST_F(ChannelTableTest, DuplicateNumbersAreRepairedAtLoadAndSaved)
{
    const QString file = dir.filePath(QStringLiteral("channels.ini"));
    {
        QSettings ini(file, QSettings::IniFormat);
        ini.setValue(QStringLiteral("numbers/") + B, 4);
        ini.setValue(QStringLiteral("numbers/") + A, 4);
        ini.setValue(QStringLiteral("numbers/") + C, -2);
        ini.setValue(QStringLiteral("numbers/video..live..0..camdev..5"), 5);
        ini.setValue(QStringLiteral("names/") + A, QStringLiteral("Gate"));
        ini.setValue(QStringLiteral("names/video..arch..0..other..1"), QStringLiteral("only a name"));
        ini.setValue(QStringLiteral("devices/camdev"), QStringLiteral("Camera"));
    }
    QAssertCapture capture;
    table.load(dir.path(), [] { return 0xFFFFFFFFu; });
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(checkName(channel))")));
    EXPECT_EQ(table.names(), (QStringList { A, B, C }));
    EXPECT_EQ(table.channel(A).number, 4); // first in name order keeps it
    EXPECT_EQ(table.channel(B).number, 0);
    EXPECT_EQ(table.channel(C).number, 1);
    EXPECT_EQ(table.channel(A).name, QStringLiteral("Gate"));
    EXPECT_EQ(table.channel(B).name, QString());
    EXPECT_EQ(table.deviceName(QStringLiteral("camdev")), QStringLiteral("Camera"));
    EXPECT_EQ(log.size(), 2);
    EXPECT_EQ(log.value(0), QStringLiteral("invalid channel number"));

    ASSERT_TRUE(table.save(dir.path()));
    QSettings back(file, QSettings::IniFormat);
    EXPECT_EQ(back.value(QStringLiteral("numbers/") + A).toInt(), 4);
    EXPECT_EQ(back.value(QStringLiteral("numbers/") + B).toInt(), 0);
    EXPECT_EQ(back.value(QStringLiteral("numbers/") + C).toInt(), 1);
    EXPECT_FALSE(back.contains(QStringLiteral("numbers/video..live..0..camdev..5")));
    EXPECT_FALSE(back.contains(QStringLiteral("names/video..arch..0..other..1")));

    // Another INI reader sees the same file: Python's configparser.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import configparser,sys\n"
                           "c=configparser.ConfigParser()\nc.read(sys.argv[1])\n"
                           "print(sorted(int(v) for v in c['numbers'].values()))"),
            file });
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.readAllStandardOutput().trimmed(), QByteArray("[0, 1, 4]"));

    QKolsChannelTable again;
    again.load(dir.path(), [] { return 0u; });
    EXPECT_EQ(again.channel(B).number, 0);
    EXPECT_EQ(again.names().size(), 3);
}

TEST_F(ChannelTableTest, StoredNumbersAboveTheRangeAreSkippedWithOneLine)
{
    writeFile(dir.filePath(QStringLiteral("channels.ini")),
        "[numbers]\nvideo..arch..0..hux..1=2147483647\nvideo..arch..0..camdev..1=4095\n"
        "video..arch..0..camdev..2=4096\nvideo..arch..0..camdev..3=99999999999999999999\n"
        "[names]\nvideo..arch..0..hux..1=Far\n");
    table.load(dir.path(), [] { return 0xFFFFFFFFu; });
    // The unreadable number is repaired like a negative one; the two above the range are gone.
    EXPECT_EQ(table.names(), (QStringList { A, C }));
    EXPECT_EQ(table.channel(A).number, 4095);
    EXPECT_EQ(table.channel(C).number, 0);
    EXPECT_EQ(log, (QStringList { QStringLiteral("channel number above 4095 skipped (2 channels)"),
                       QStringLiteral("invalid channel number") }));
    // Nor does a new name take such a number.
    log.clear();
    ASSERT_TRUE(table.add(B, QString(), 2147483647));
    EXPECT_EQ(table.channel(B).number, 1);
    EXPECT_EQ(log, QStringList { QStringLiteral("invalid channel number") });
}

TEST_F(ChannelTableTest, ImportFromLocationIniForRecordedChannels)
{
    writeFile(dir.filePath(QStringLiteral("location.ini")),
        "[LOCATION]\r\nDAYS=7\r\n[CHANNEL000]\r\nNAME=Brama\r\n[channel002]\r\nname = \"za\xbf\xf3\xb3\xe6\"\r\n"
        "[CHANNEL001]\r\nNAME=not recorded\r\n[CHANNEL032]\r\nNAME=out of range\r\n");
    bool asked = false;
    table.load(dir.path(), [&] {
        asked = true;
        return quint32(0b101);
    });
    EXPECT_TRUE(asked);
    const QString ch0 = QStringLiteral("video..arch..0..kols.localarchive..0");
    const QString ch2 = QStringLiteral("video..arch..0..kols.localarchive..2");
    EXPECT_EQ(table.names(), (QStringList { ch0, ch2 }));
    EXPECT_EQ(table.channel(ch0).name, QStringLiteral("Brama"));
    EXPECT_EQ(table.channel(ch2).number, 2);
    EXPECT_EQ(table.channel(ch2).name, QString::fromUtf8("zażółć"));
    EXPECT_EQ(table.deviceName(QStringLiteral("kols.localarchive")), QStringLiteral("DVR"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("channels.ini")))); // not written back
    ASSERT_TRUE(table.save(dir.path()));
    QKolsChannelTable saved;
    saved.load(dir.path(), [] { return 0u; });
    EXPECT_EQ(saved.channel(ch2).name, QString::fromUtf8("zażółć"));

    // Neither file: nothing recorded, nothing imported.
    QTemporaryDir empty;
    QKolsChannelTable none;
    none.load(empty.path(), [] { return 0u; });
    EXPECT_TRUE(none.names().isEmpty());
}

TEST(LocationNames, RawPrivateProfileText)
{
    const QMap<int, QString> names = QKolsChannelTable::locationNames(
        "[CHANNEL003]\nNAME=first\nNAME=second\n[CHANNEL7]\nNAME=short group\n[CHANNEL-01]\nNAME=negative\n"
        "[ CHANNEL004 ]\n  Name  =  spaced  \n[CHANNEL005]\nNAME=\n[CHANNEL006\nNAME=open bracket\n"
        "[CHANNEL008]\nNAMES=other key\n");
    EXPECT_EQ(names.value(3), QStringLiteral("first"));
    EXPECT_FALSE(names.contains(7));
    EXPECT_EQ(names.value(4), QStringLiteral("spaced"));
    EXPECT_TRUE(names.contains(5));
    EXPECT_EQ(names.value(5), QString());
    EXPECT_EQ(names.value(6), QStringLiteral("open bracket"));
    EXPECT_FALSE(names.contains(8));
    EXPECT_EQ(names.size(), 4);
}

} // namespace
