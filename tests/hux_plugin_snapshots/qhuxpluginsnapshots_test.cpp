// The snapshot store: file names both ways, the folder and its watcher, listing and filtering,
// saving with thumbnails, renaming and removing, hostile pictures and names, and the device's
// snapshot command.
#include "assertcapture.h"
#include "interfaces/actionmanagerinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "smallvolume.h"
#include "snapshotskit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <QtCore/QFile>
#include <QtTest/QSignalSpy>
#include <QtGui/QImageReader>

namespace {

const qint64 T0 = 1700000000000LL;

QSize pictureSize(const QString& path)
{
    QImageReader reader(path);
    return reader.size();
}

class SnapshotStoreTest : public ::testing::Test
{
protected:
    SnapshotsKit kit;
};

TEST(SnapshotFileName, RecordsBecomeNamesAndComeBack)
{
    const struct {
        SnapshotInfo info;
        const char* name;
        bool roundTrip;
    } cases[] = {
        { snapshot(T0, 0, "gate"), "T1700000000000 C1 F0 dev1 gate.jpg", true },
        { snapshot(T0, 3, "front door 2", "dev1", 1), "T1700000000000 C4 F1 dev1 front door 2.jpg", true },
        { snapshot(T0, 0, ""), "T1700000000000 C1 F0 dev1 .jpg", true },
        { snapshot(T0, 0, "  two  spaces "), "T1700000000000 C1 F0 dev1   two  spaces .jpg", true },
        // A device id with a space shifts the pieces: it does not come back.
        { snapshot(T0, 0, "x", "dev 1"), "T1700000000000 C1 F0 dev 1 x.jpg", false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QHuxPluginSnapshots::snapshotFileName(c.info), QString::fromUtf8(c.name));
        EXPECT_EQ(QHuxPluginSnapshots::parseFileName(QString::fromUtf8(c.name)).isEqual(c.info), c.roundTrip) << c.name;
    }
}

TEST(SnapshotFileName, MalformedNamesReadAsTimeZero)
{
    const struct {
        const char* name;
        qint64 time;
        int channel;
        QString device;
        QString recordName;
    } cases[] = {
        { "T1 C1 F0 dev1.jpg", 0, 0, QString(), QString() }, // four pieces
        { "holiday.jpg", 0, 0, QString(), QString() },
        { "", 0, 0, QString(), QString() },
        { "Tabc C2 F0 dev1 x.jpg", 0, 1, "dev1", "x" }, // not a number after its first character
        { "X5 Q9 Z1 dev2 name", 5, 8, "dev2", "" }, // the letters are not checked, four characters cut
        { "T7 C1 F0 d a", 7, 0, "d", "" },
        { "T8 C-2147483648 F0 d name.jpg", 8, -1, "d", "name" }, // no camera before the lowest int
    };
    for (const auto& c : cases) {
        const SnapshotInfo info = QHuxPluginSnapshots::parseFileName(QString::fromUtf8(c.name));
        EXPECT_EQ(info.time, c.time) << c.name;
        EXPECT_EQ(info.channel, c.channel) << c.name;
        EXPECT_EQ(info.device, c.device) << c.name;
        EXPECT_EQ(info.name, c.recordName) << c.name;
    }
}

TEST_F(SnapshotStoreTest, InitializeReadsOptionsAndRegistersTheActionAndTheBrowser)
{
    kit.hux.options.values["snapshots.thumbnail.cx"] = 120;
    kit.hux.options.values["snapshots.thumbnail.cy"] = 90;
    QHuxPluginSnapshots* plugin = kit.start(false);
    EXPECT_EQ(plugin->objectName(), "Snapshots");
    EXPECT_EQ(plugin->thumbnailBox(), QSize(120, 90));
    EXPECT_NE(qobject_cast<SnapshotInterface*>(plugin), nullptr);
    EXPECT_TRUE(plugin->inherits("QObject"));
    EXPECT_NE(plugin->qt_metacast("com.vesko.Hux.SnapshotInterface/1.0"), nullptr);
    EXPECT_NE(plugin->qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0"), nullptr);
    EXPECT_TRUE(kit.hux.actionsService.hasFactory("Snapshot"));
    EXPECT_TRUE(kit.hux.viewsService.hasFactory("SnapshotView"));
    EXPECT_TRUE(plugin->path().isEmpty()); // until the first connection
    EXPECT_TRUE(kit.hux.settings.groups.isEmpty());
}

TEST_F(SnapshotStoreTest, LoadSettingsUsesTheStoredFolderOrTheDefaultOne)
{
    QHuxPluginSnapshots* plugin = kit.start(false);
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", kit.dir.path().toUtf8() + "/share");
    plugin->loadSettings();
    qputenv("XDG_DATA_HOME", oldData);
    EXPECT_EQ(plugin->path(), kit.dir.path() + "/share/HUXData/Snapshots");
    EXPECT_TRUE(QDir(plugin->path() + "/.thumb").exists());
    EXPECT_EQ(kit.hux.settings.groups["snapshots"]["path"].toString(), plugin->path());

    kit.hux.settings.groups["snapshots"]["path"] = kit.folder();
    plugin->loadSettings();
    EXPECT_EQ(plugin->path(), kit.folder());

    QHuxPluginSnapshots player(QStringLiteral("player"));
    qputenv("XDG_DATA_HOME", kit.dir.path().toUtf8() + "/share");
    EXPECT_EQ(player.defaultPath(), kit.dir.path() + "/share/PLAYERData/Snapshots");
    qputenv("XDG_DATA_HOME", oldData);
}

TEST_F(SnapshotStoreTest, TheSameFolderAgainWritesAndEmitsNothing)
{
    QHuxPluginSnapshots* plugin = kit.start();
    QSignalSpy changed(plugin, SIGNAL(listChanged()));
    const int writes = kit.hux.settings.writes;
    plugin->setPath(kit.folder());
    plugin->setPath(kit.folder() + "/");
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(kit.dir.path()));
    plugin->setPath("snaps");
    plugin->setPath("./snaps/../snaps");
    QDir::setCurrent(cwd);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(kit.hux.settings.writes, writes);

    plugin->setPath(kit.dir.path() + "/other");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(kit.hux.settings.writes, writes + 1);
    EXPECT_TRUE(QDir(kit.dir.path() + "/other/.thumb").exists());
}

TEST_F(SnapshotStoreTest, SavedSnapshotsGetBoxedThumbnailsEvenWithTheOptionOff)
{
    kit.hux.options.values["snapshot.thumbnails"] = false;
    QHuxPluginSnapshots* plugin = kit.start();
    const struct {
        QSize picture;
        QSize thumbnail;
    } cases[] = {
        { { 1920, 1080 }, { 200, 112 } },
        { { 1080, 1920 }, { 112, 200 } },
        { { 120, 80 }, { 120, 80 } }, // never enlarged
        { { 400, 100 }, { 200, 50 } },
    };
    int n = 0;
    for (const auto& c : cases) {
        const int i = n++;
        const SnapshotInfo info = snapshot(T0 + i, 0, QStringLiteral("pic %1").arg(i + 1));
        ASSERT_TRUE(plugin->saveSnapshot(info, jpegOf(c.picture.width(), c.picture.height())));
        EXPECT_EQ(pictureSize(plugin->filePath(info)), c.picture);
        EXPECT_EQ(pictureSize(kit.folder() + "/.thumb/" + plugin->fileName(info)), c.thumbnail);
        // With the option off a thumbnail request reads the full picture.
        EXPECT_EQ(plugin->snapshotImage(info, true).size(), c.picture);
    }
}

TEST_F(SnapshotStoreTest, ThumbnailRequestsReadTheThumbnailWhenTheOptionIsOn)
{
    QHuxPluginSnapshots* plugin = kit.start();
    const SnapshotInfo info = snapshot(T0, 1, "yard");
    ASSERT_TRUE(plugin->saveSnapshot(info, jpegOf(1920, 1080)));
    EXPECT_EQ(plugin->snapshotImage(info, true).size(), QSize(200, 112));
    EXPECT_EQ(plugin->snapshotImage(info, false).size(), QSize(1920, 1080));
    // Without its thumbnail file the picture itself answers.
    ASSERT_TRUE(QFile::remove(kit.folder() + "/.thumb/" + plugin->fileName(info)));
    EXPECT_EQ(plugin->snapshotImage(info, true).size(), QSize(1920, 1080));
    EXPECT_TRUE(plugin->snapshotData(snapshot(T0, 1, "missing"), false).isEmpty());
    EXPECT_TRUE(plugin->snapshotImage(snapshot(T0, 1, "missing"), true).isNull());
}

TEST_F(SnapshotStoreTest, ListingFiltersByWordsAndIncludesBothBounds)
{
    QHuxPluginSnapshots* plugin = kit.start();
    const QStringList names = { "door 2", "doors", "front door", "indoor", "Door", "front gate", "back door" };
    qint64 t = T0;
    for (const QString& name : names)
        ASSERT_TRUE(plugin->saveSnapshot(snapshot(t++, 0, name), jpegOf(8, 8)));
    QFile junk(kit.folder() + "/holiday photo.jpg");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.close();
    ASSERT_TRUE(waitFor([&] {
        QList<SnapshotInfo> all;
        plugin->snapshots(QString(), 0, LLONG_MAX, all);
        return all.size() == names.size();
    }));
    const auto listed = [&](const QString& filter, qint64 from = 0, qint64 to = LLONG_MAX) {
        QList<SnapshotInfo> list { snapshot(1, 1, "stale") };
        EXPECT_TRUE(plugin->snapshots(filter, from, to, list));
        QStringList out;
        for (const SnapshotInfo& info : list)
            out << info.name;
        out.sort();
        return out;
    };
    EXPECT_EQ(listed("door"), QStringList({ "back door", "door 2", "doors", "front door" }));
    EXPECT_EQ(listed("front door"), QStringList({ "front door" }));
    EXPECT_EQ(listed("  door   2 "), QStringList({ "door 2" }));
    EXPECT_EQ(listed("Door"), QStringList({ "Door" }));
    EXPECT_EQ(listed(QString(), T0 + 1, T0 + 2), QStringList({ "doors", "front door" }));
    EXPECT_EQ(listed(QString(), T0 + 100, T0 + 200), QStringList());
}

TEST_F(SnapshotStoreTest, AnOutsideChangeOfTheFolderIsReported)
{
    QHuxPluginSnapshots* plugin = kit.start();
    QSignalSpy changed(plugin, SIGNAL(listChanged()));
    QFile outside(kit.folder() + "/T5 C1 F0 dev1 dropped.jpg");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write(jpegOf(10, 10));
    outside.close();
    ASSERT_TRUE(waitFor([&] { return changed.count() > 0; }));
    QList<SnapshotInfo> list;
    plugin->snapshots(QString(), 0, LLONG_MAX, list);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].name, "dropped");
}

TEST_F(SnapshotStoreTest, EmptyDataSavesNothingAndMakesNoFolder)
{
    QHuxPluginSnapshots* plugin = kit.start();
    ASSERT_TRUE(QDir(kit.folder()).removeRecursively());
    EXPECT_FALSE(plugin->saveSnapshot(snapshot(T0, 0, "x"), QByteArray()));
    EXPECT_FALSE(plugin->saveSnapshot(snapshot(T0, 0, "x"), QImage()));
    EXPECT_FALSE(QDir(kit.folder()).exists());
    // A later save makes the folders again.
    EXPECT_TRUE(plugin->saveSnapshot(snapshot(T0, 0, "x"), QImage(4, 4, QImage::Format_RGB32)));
    EXPECT_TRUE(QFile::exists(kit.folder() + "/.thumb/T1700000000000 C1 F0 dev1 x.jpg"));
}

// A snapshot over one of the same name on a full disk: refused, the old picture kept whole, no
// thumbnail of a picture that is not there, and the log says why.
TEST_F(SnapshotStoreTest, AFullDiskKeepsTheOldPictureAndLogsWhy)
{
    QHuxPluginSnapshots* plugin = kit.start();
    SmallVolume volume(kit.dir.filePath("small"), "size=256k");
    ASSERT_TRUE(volume.mounted()) << "the tests run as root";
    plugin->setPath(volume.path());
    const QString picture = volume.filePath("T1700000000000 C1 F0 dev1 x.jpg");
    {
        QFile old(picture);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    }
    ASSERT_GT(volume.fill(), 0);
    kit.hux.log.lines.clear();
    EXPECT_FALSE(plugin->saveSnapshot(snapshot(T0, 0, "x"), jpegOf(320, 240)));
    QFile old(picture);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    EXPECT_FALSE(QFile::exists(volume.filePath(".thumb/T1700000000000 C1 F0 dev1 x.jpg")));
    EXPECT_TRUE(kit.hux.log.lines.join('\n').contains(QString::fromLocal8Bit(strerror(ENOSPC))))
        << kit.hux.log.lines.join('\n').toStdString();
}

TEST_F(SnapshotStoreTest, ADeviceWithASpaceIsReportedAndStillWritten)
{
    QHuxPluginSnapshots* plugin = kit.start();
    QAssertCapture asserts;
    EXPECT_TRUE(plugin->saveSnapshot(snapshot(T0, 0, "x", "dev 1"), jpegOf(8, 8)));
    EXPECT_TRUE(QFile::exists(kit.folder() + "/T1700000000000 C1 F0 dev 1 x.jpg"));
    EXPECT_FALSE(asserts.texts().isEmpty());
}

TEST_F(SnapshotStoreTest, NamesOrDevicesThatWouldLeaveTheFolderAreRefused)
{
    QHuxPluginSnapshots* plugin = kit.start();
    const SnapshotInfo kept = snapshot(T0, 0, "kept");
    ASSERT_TRUE(plugin->saveSnapshot(kept, jpegOf(8, 8)));
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    for (const SnapshotInfo& bad : { snapshot(T0, 0, "../../escape"), snapshot(T0, 0, "a/b"), snapshot(T0, 0, nul),
             snapshot(T0, 0, "x", "../dev"), snapshot(T0, 0, "x", nul) }) {
        EXPECT_FALSE(plugin->saveSnapshot(bad, jpegOf(8, 8)));
        EXPECT_FALSE(plugin->renameSnapshot(kept, bad.name == "x" ? "y/z" : bad.name));
    }
    EXPECT_EQ(QDir(kit.folder()).entryList(QDir::Files), QStringList({ plugin->fileName(kept) }));
    EXPECT_EQ(QDir(kit.dir.path()).entryList(QDir::Files), QStringList());
    EXPECT_EQ(QDir(kit.folder() + "/.thumb").entryList(QDir::Files), QStringList({ plugin->fileName(kept) }));
}

TEST_F(SnapshotStoreTest, RenameMovesBothFilesAndNeverReplacesAnother)
{
    QHuxPluginSnapshots* plugin = kit.start();
    const SnapshotInfo a = snapshot(T0, 0, "a");
    const SnapshotInfo b = snapshot(T0, 0, "b");
    ASSERT_TRUE(plugin->saveSnapshot(a, jpegOf(30, 20, Qt::red)));
    ASSERT_TRUE(plugin->saveSnapshot(b, jpegOf(40, 20, Qt::green)));
    EXPECT_FALSE(plugin->renameSnapshot(a, "b"));
    EXPECT_EQ(pictureSize(plugin->filePath(b)), QSize(40, 20));
    EXPECT_EQ(pictureSize(kit.folder() + "/.thumb/" + plugin->fileName(b)), QSize(40, 20));
    EXPECT_TRUE(QFile::exists(kit.folder() + "/.thumb/" + plugin->fileName(a)));

    EXPECT_TRUE(plugin->renameSnapshot(a, "new name"));
    const SnapshotInfo renamed = snapshot(T0, 0, "new name");
    EXPECT_EQ(pictureSize(plugin->filePath(renamed)), QSize(30, 20));
    EXPECT_EQ(pictureSize(kit.folder() + "/.thumb/" + plugin->fileName(renamed)), QSize(30, 20));
    EXPECT_FALSE(QFile::exists(plugin->filePath(a)));

    EXPECT_TRUE(plugin->removeSnapshot(renamed));
    EXPECT_FALSE(QFile::exists(plugin->filePath(renamed)));
    EXPECT_FALSE(QFile::exists(kit.folder() + "/.thumb/" + plugin->fileName(renamed)));
    EXPECT_FALSE(plugin->removeSnapshot(renamed));
}

TEST_F(SnapshotStoreTest, HostilePicturesAreNeverDecodedAndThePlainBytesStay)
{
    QHuxPluginSnapshots* plugin = kit.start();
    // A JPEG header that declares 30000 x 30000: the bytes are small, the picture would be 3.6 GB.
    QByteArray huge = jpegOf(16, 16);
    const int sof = huge.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    huge[sof + 5] = char(30000 >> 8);
    huge[sof + 6] = char(30000 & 0xFF);
    huge[sof + 7] = char(30000 >> 8);
    huge[sof + 8] = char(30000 & 0xFF);
    {
        QBuffer buffer(&huge);
        QImageReader reader(&buffer);
        ASSERT_EQ(reader.size(), QSize(30000, 30000));
    }
    const QByteArray good = jpegOf(64, 64);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        { "huge", huge },
        { "not a picture", QByteArray("hello, this is not a JPEG at all") },
        { "zero bytes", QByteArray() },
        { "header only", good.left(20) },
    };
    int n = 0;
    for (const auto& c : cases) {
        EXPECT_TRUE(QHuxPluginSnapshots::decodePicture(c.bytes).isNull()) << c.what;
        const SnapshotInfo info = snapshot(T0 + n++, 0, QString::fromUtf8(c.what));
        const bool saved = plugin->saveSnapshot(info, c.bytes);
        EXPECT_EQ(saved, !c.bytes.isEmpty()) << c.what;
        EXPECT_FALSE(QFile::exists(kit.folder() + "/.thumb/" + plugin->fileName(info))) << c.what;
        EXPECT_TRUE(plugin->snapshotImage(info, true).isNull()) << c.what;
    }
    // A truncated picture decodes as far as it goes, so it still gets a thumbnail.
    QImage noise(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, (x * y) % 256, (x ^ y) % 256));
    QByteArray whole;
    QBuffer out(&whole);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(noise.save(&out, "JPG"));
    const SnapshotInfo cut = snapshot(T0 + 50, 0, "cut");
    EXPECT_TRUE(plugin->saveSnapshot(cut, whole.left(whole.size() * 2 / 3)));
    EXPECT_EQ(plugin->snapshotImage(cut, false).size(), QSize(256, 256));
    EXPECT_EQ(plugin->snapshotImage(cut, true).size(), QSize(200, 200));
}

TEST_F(SnapshotStoreTest, AFolderOfHostileNamesIsListedWithoutTheMalformedOnes)
{
    QHuxPluginSnapshots* plugin = kit.start();
    const QStringList hostile = { "T12 C1 F0 dev1 \n\r\t.jpg", "T13 C99999999999 F0 dev1 x.jpg",
        "T-5 C1 F0 dev1 neg.jpg", "T99999999999999999999 C1 F0 dev1 big.jpg", "T14 C1 F0 dev1 " + QString(200, 'n') + ".jpg",
        "T15 C1 F0 dev1 <script>.jpg", "T16 C1 F0 dev1 ünïcødé.jpg", "...jpg", "T C F   .jpg" };
    const auto touch = [&](const QString& name) {
        QFile f(kit.folder() + "/" + name);
        if (f.open(QIODevice::WriteOnly))
            f.write("x");
    };
    for (const QString& name : hostile)
        touch(name);
    for (int i = 0; i < 10000; ++i)
        touch(QStringLiteral("%1 junk %2.jpg").arg(i % 7 ? "Tnope" : "x").arg(i));
    plugin->directoryChanged();
    QList<SnapshotInfo> list;
    ASSERT_TRUE(plugin->snapshots(QString(), LLONG_MIN, LLONG_MAX, list));
    QStringList names;
    for (const SnapshotInfo& info : list)
        names << QString::number(info.time);
    names.sort();
    EXPECT_EQ(names, QStringList({ "-5", "12", "13", "14", "15", "16" }));
    for (const SnapshotInfo& info : list)
        EXPECT_TRUE(plugin->snapshotImage(info, true).isNull());
}

TEST_F(SnapshotStoreTest, TheDeviceAnswersWithItsPictureAndItsTime)
{
    kit.hux.options.values["snapshot.quality"] = 70;
    kit.hux.options.values["snapshot.preciseTime"] = false;
    QHuxPluginSnapshots* plugin = kit.start();
    SnapshotInfo info = snapshot(T0, 0, QString());
    const QByteArray data = plugin->requestSnapshot(info, true, nullptr);
    EXPECT_EQ(QHuxPluginSnapshots::decodePicture(data).size(), QSize(64, 48));
    EXPECT_EQ(info.time, T0 + 7);
    const QList<QSnapshotGetRequest> requests = kit.camera->requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].time, T0);
    EXPECT_TRUE(requests[0].archive);
    EXPECT_EQ(requests[0].format, "JPG");
    EXPECT_EQ(requests[0].quality, 70);
    EXPECT_FALSE(requests[0].precise);
    EXPECT_EQ(requests[0].width, 0);
}

TEST_F(SnapshotStoreTest, FailuresOfTheDeviceGiveEmptyDataAndKeepTheTime)
{
    QHuxPluginSnapshots* plugin = kit.start();
    // A camera with no channel object.
    SnapshotInfo other = snapshot(T0, 1, QString());
    EXPECT_TRUE(plugin->requestSnapshot(other, false, nullptr).isEmpty());
    EXPECT_EQ(other.time, T0);
    EXPECT_EQ(kit.camera->requests().size(), 0);
    // No message registry.
    kit.engine.setIoManager(nullptr);
    SnapshotInfo info = snapshot(T0, 0, QString());
    EXPECT_TRUE(plugin->requestSnapshot(info, false, nullptr).isEmpty());
    EXPECT_EQ(info.time, T0);
    kit.engine.setIoManager(&kit.io);
}

} // namespace
