// The backup folder: where data and player go, the player bundle's copy (sub-folders, modes, links
// that stay inside, nothing replaced), location.ini's exact bytes, and the master connection.

#include "qkolsbackupfolder.h"
#include "qkolsbackupmasterdeviceconnection.h"
#include "qkolsutils.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextCodec>

#include <atomic>
#include <thread>

namespace {

void writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions mode)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    ASSERT_TRUE(QFile::setPermissions(path, mode));
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

constexpr QFile::Permissions kExec = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
constexpr QFile::Permissions kPlain = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

// A player bundle as the installation lays it out, with a hidden file and two links.
class PlayerBundle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        source = dir.filePath("program/backup");
        writeFile(source + "/START.sh", "#!/bin/sh\nexec ./player/huxplayer\n", kExec);
        writeFile(source + "/huxplayer", "ELF player", kExec);
        writeFile(source + "/libstrongbox.so.1", "ELF library", kPlain);
        writeFile(source + "/plugins/platforms/libqxcb.so", "ELF plugin", kPlain);
        writeFile(source + "/.cache", "hidden", kPlain);
        ASSERT_TRUE(QFile::link("libstrongbox.so.1", source + "/libstrongbox.so"));
        writeFile(dir.filePath("outside.txt"), "not the player's", kPlain);
        ASSERT_TRUE(QFile::link("../../outside.txt", source + "/plugins/escape"));
        task.destinationPath = dir.filePath("dest");
        task.player = true;
    }

    QTemporaryDir dir;
    QString source;
    QKolsBackupTaskData task;
};

} // namespace

TEST(KolsBackupFolderPaths, DataAndPlayerFolders)
{
    QKolsBackupTaskData task;
    task.destinationPath = "/b/night";
    EXPECT_EQ(QKolsBackupFolder::dataPath(task), "/b/night");
    EXPECT_EQ(QKolsBackupFolder::playerPath(task), "/b/night/player");
    task.player = true;
    EXPECT_EQ(QKolsBackupFolder::dataPath(task), "/b/night/data");
    task.destinationPath = "rel";
    task.player = false;
    EXPECT_EQ(QKolsBackupFolder::dataPath(task), QDir::current().absoluteFilePath("rel"));
    EXPECT_EQ(QKolsBackupFolder::playerPath(task), QDir::current().absoluteFilePath("rel/player"));
    EXPECT_EQ(QKolsBackupFolder::playerSource("/opt/hux"), "/opt/hux/backup");
}

TEST_F(PlayerBundle, CopyKeepsFoldersModesAndInsideLinksOnly)
{
    QString error;
    ASSERT_TRUE(QKolsBackupFolder::copyPlayer(source, task, &error)) << error.toStdString();
    const QString dest = task.destinationPath;
    EXPECT_EQ(readFile(dest + "/START.sh"), readFile(source + "/START.sh"));
    EXPECT_EQ(QFileInfo(dest + "/START.sh").permissions() & kExec, kExec);
    EXPECT_EQ(readFile(dest + "/player/huxplayer"), "ELF player");
    EXPECT_TRUE(QFileInfo(dest + "/player/huxplayer").isExecutable());
    EXPECT_EQ(QFileInfo(dest + "/player/libstrongbox.so.1").permissions() & kExec, kPlain);
    EXPECT_EQ(readFile(dest + "/player/plugins/platforms/libqxcb.so"), "ELF plugin");
    // The link inside the bundle stays a link to the copy; the one out of it is not copied.
    const QFileInfo link(dest + "/player/libstrongbox.so");
    ASSERT_TRUE(link.isSymLink());
    EXPECT_EQ(link.symLinkTarget(), QFileInfo(dest + "/player/libstrongbox.so.1").absoluteFilePath());
    EXPECT_EQ(readFile(link.filePath()), "ELF library");
    EXPECT_FALSE(QFileInfo(dest + "/player/plugins/escape").exists());
    EXPECT_FALSE(QFileInfo(dest + "/player/plugins/escape").isSymLink());
    EXPECT_FALSE(QFileInfo(dest + "/player/.cache").exists());
}

TEST_F(PlayerBundle, ASecondCopyReplacesNothing)
{
    ASSERT_TRUE(QKolsBackupFolder::copyPlayer(source, task));
    writeFile(task.destinationPath + "/START.sh", "edited", kPlain);
    writeFile(task.destinationPath + "/player/huxplayer", "edited", kPlain);
    writeFile(source + "/huxplayer", "ELF player 2", kExec);
    writeFile(source + "/newfile", "new", kPlain);
    ASSERT_TRUE(QKolsBackupFolder::copyPlayer(source, task));
    EXPECT_EQ(readFile(task.destinationPath + "/START.sh"), "edited");
    EXPECT_EQ(readFile(task.destinationPath + "/player/huxplayer"), "edited");
    EXPECT_EQ(readFile(task.destinationPath + "/player/newfile"), "new");
}

TEST_F(PlayerBundle, AMissingBundleIsReportedAndCopiesNothing)
{
    QString error;
    EXPECT_FALSE(QKolsBackupFolder::copyPlayer(dir.filePath("program/none"), task, &error));
    EXPECT_EQ(error, "Can't find player directory " + dir.filePath("program/none"));
    EXPECT_FALSE(QFileInfo::exists(task.destinationPath + "/START.sh"));
}

TEST(KolsBackupLocationIni, ExactBytes)
{
    QTextCodec* codec = QTextCodec::codecForName("Windows-1250");
    ASSERT_NE(codec, nullptr);
    setArchiveTextCodec(codec);
    const auto names = [](int index) -> QString {
        switch (index) {
        case 0:
            return "Gate";
        case 3:
            return "Yard";
        case 7:
            return QStringLiteral("\u017burawie\r\n[CHANNEL999]\nNAME=x");
        default:
            return QString();
        }
    };
    struct Case
    {
        const char* what;
        QList<qint32> channels;
        QByteArray expected;
    };
    const Case cases[] = {
        { "two channels", { 0, 3 }, "[CHANNEL000]\r\nNAME=Gate\r\n[CHANNEL003]\r\nNAME=Yard\r\n" },
        { "order kept, padding to three", { 12, 0 }, "[CHANNEL012]\r\nNAME=\r\n[CHANNEL000]\r\nNAME=Gate\r\n" },
        { "audio track number", { 5000 }, "[CHANNEL5000]\r\nNAME=\r\n" },
        { "line breaks and the codec", { 7 }, "[CHANNEL007]\r\nNAME=\xAFurawie  [CHANNEL999] NAME=x\r\n" },
        { "no channels", {}, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QKolsBackupFolder::locationIniText(c.channels, names), c.expected);
    }
    // A server missing from the device model leaves the file empty.
    EXPECT_EQ(QKolsBackupFolder::locationIniText({ 0, 3 }, nullptr), QByteArray());

    QTemporaryDir dir;
    ASSERT_TRUE(QKolsBackupFolder::writeLocationIni(dir.path(), "old old old"));
    ASSERT_TRUE(QKolsBackupFolder::writeLocationIni(dir.path(), cases[0].expected));
    EXPECT_EQ(readFile(dir.filePath("location.ini")), cases[0].expected);
    EXPECT_FALSE(QKolsBackupFolder::writeLocationIni(dir.filePath("missing"), cases[0].expected));
    setArchiveTextCodec(nullptr);
}

TEST(KolsBackupMasterConnection, StartsAtPort4000AndIsNeverSeenHalfWritten)
{
    QKolsBackupMasterDeviceConnection master;
    const QKolsBackupConnection initial = master.get();
    EXPECT_TRUE(initial.address.isEmpty() && initial.login.isEmpty() && initial.password.isEmpty());
    EXPECT_EQ(initial.port, 4000);

    const QKolsBackupConnection a { "10.0.0.1", 4001, "alpha", "alpha-pw" };
    const QKolsBackupConnection b { "10.0.0.2", 4002, "beta", "beta-pw" };
    master.set(a);
    std::atomic<bool> stop { false };
    std::thread writer([&] {
        for (int i = 0; i < 20000 && !stop; ++i)
            master.set(i % 2 ? a : b);
    });
    int mixed = 0;
    for (int i = 0; i < 20000; ++i) {
        const QKolsBackupConnection seen = master.get();
        const bool isA = seen.address == a.address && seen.port == a.port && seen.login == a.login
            && seen.password == a.password;
        const bool isB = seen.address == b.address && seen.port == b.port && seen.login == b.login
            && seen.password == b.password;
        if (!isA && !isB)
            ++mixed;
    }
    stop = true;
    writer.join();
    EXPECT_EQ(mixed, 0);
}
