#include "lprkit.h"
#include "qlprimagecache.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace lprkit;

namespace {

struct CacheFixture : ::testing::Test
{
    LprBench bench;
    QTemporaryDir root;
    QTemporaryDir other;
    std::unique_ptr<QLprImageCache> cache;

    void SetUp() override
    {
        bench.coreSettings.path = root.path() + QStringLiteral("/settings/core");
        cache = std::make_unique<QLprImageCache>(&bench.app);
    }
    QIfPtr<IfLprGetDetails> finished(const QLprEvent& e, const QByteArray& plate, const QList<QByteArray>& shots)
    {
        IfLprGetDetails* cmd = nullptr;
        bench.messages.create(&cmd);
        cmd->req().time = e.time;
        cmd->req().licenceNo = e.licenceNo;
        cmd->req().source = e.source;
        cmd->res().plateImg = plate;
        cmd->res().screenshots = shots;
        cmd->setResult(true);
        return QIfPtr<IfLprGetDetails>::adopt(cmd);
    }
    static QStringList filesUnder(const QString& path)
    {
        QStringList out;
        QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(path).relativeFilePath(it.next());
        out.sort();
        return out;
    }
};

const qint64 T = 1798000000123; // 2026-12-23, local day as the store names it

} // namespace

TEST_F(CacheFixture, StoresUnderTheSettingsFolderAndReadsBack)
{
    const QLprEvent e = plate(QStringLiteral("AB 123"), T, 1, 1);
    const QByteArray p = jpeg(40, 10, Qt::yellow);
    const QByteArray s1 = jpeg(20, 20, Qt::red);
    const QByteArray s2 = jpeg(20, 20, Qt::blue);
    cache->storeDetails(Device, finished(e, p, { s1, s2 }).get());
    const QString folder = root.path() + QStringLiteral("/settings/core/LPRCache/srv_1");
    EXPECT_EQ(cache->folder(Device), folder);
    const QStringList files = filesUnder(folder);
    ASSERT_EQ(files.size(), 3);
    // Spaces in the plate become "_"; the day folder is the event's day.
    const QString day = QLprSnapshotsManager::dateFolder(T);
    EXPECT_EQ(files.first().section('/', 0, 0), day);
    EXPECT_TRUE(files.first().contains(QStringLiteral("AB_123_C2")));

    QLprEvent back = plate(QStringLiteral("AB 123"), T, 1, 1);
    cache->loadImages(Device, back);
    EXPECT_EQ(back.plateImg, p);
    EXPECT_EQ(back.screenshots, (QList<QByteArray> { s1, s2 }));
}

// The details pane asks the cache before the server's answer is stored; a later load (a row of the
// search, the pane again) reads what was stored meanwhile.
TEST_F(CacheFixture, PicturesStoredAfterALoadAreReadBack)
{
    const QLprEvent e = plate(QStringLiteral("LATE 1"), T, 1, 1);
    QLprEvent first = e;
    cache->loadImages(Device, first);
    EXPECT_TRUE(first.plateImg.isEmpty());
    const QByteArray p = jpeg(40, 10, Qt::yellow);
    const QByteArray s = jpeg(20, 20, Qt::red);
    cache->storeDetails(Device, finished(e, p, { s }).get());
    QLprEvent back = e;
    cache->loadImages(Device, back);
    EXPECT_EQ(back.plateImg, p);
    EXPECT_EQ(back.screenshots, QList<QByteArray> { s });
}

TEST_F(CacheFixture, FindsPicturesWithoutTheDayFolder)
{
    const QLprEvent e = plate(QStringLiteral("XY1"), T, 2, 0);
    const QString folder = cache->folder(Device);
    QDir().mkpath(folder);
    const QString base = QLprSnapshotsManager::baseName(e);
    QFile f(folder + QLatin1Char('/') + base + QStringLiteral(".jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("plate");
    f.close();
    QLprEvent back = e;
    cache->loadImages(Device, back);
    EXPECT_EQ(back.plateImg, QByteArray("plate"));
    EXPECT_TRUE(back.screenshots.isEmpty());
}

TEST_F(CacheFixture, KolsAndEmptyIdsNeverTouchTheDisk)
{
    const QLprEvent e = plate(QStringLiteral("K1"), T);
    for (const QString& id : { QStringLiteral("kols"), QString() }) {
        cache->storeDetails(id, finished(e, jpeg(4, 4, Qt::red), { jpeg(4, 4, Qt::red) }).get());
        QLprEvent back = e;
        cache->loadImages(id, back);
        EXPECT_TRUE(back.plateImg.isEmpty());
    }
    cache->storeDetails(Device, nullptr);
    EXPECT_FALSE(QDir(root.path() + QStringLiteral("/settings")).exists());
}

TEST_F(CacheFixture, CachePathMovesTheCache)
{
    bench.coreCmdLine.set(QStringLiteral("lpr.cache_path"), other.path());
    cache->storeDetails(Device, finished(plate("M1", T), jpeg(4, 4, Qt::red), {}).get());
    EXPECT_EQ(filesUnder(other.path() + QStringLiteral("/LPRCache/srv_1")).size(), 1);
    EXPECT_FALSE(QDir(root.path() + QStringLiteral("/settings")).exists());
}

// Device ids come from server lists: none may place a store outside "LPRCache", and a plate with
// separators stays one file name in the day folder.
TEST_F(CacheFixture, HostileIdsAndPlatesStayInsideTheCache)
{
    const struct
    {
        QString id;
        QString folder;
    } cases[] = {
        { QStringLiteral("../../evil"), QStringLiteral("______evil") },
        { QStringLiteral("a/b"), QStringLiteral("a_b") },
        { QStringLiteral(".."), QStringLiteral("__") },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QLprImageCache::deviceFolder(c.id), c.folder) << c.id.toStdString();
        QLprEvent e = plate(QStringLiteral("../x/") + QString(100000, QLatin1Char('A')) + QChar(7), T);
        cache->storeDetails(c.id, finished(e, jpeg(4, 4, Qt::red), { jpeg(4, 4, Qt::red) }).get());
    }
    const QStringList all = filesUnder(root.path());
    ASSERT_EQ(all.size(), 6);
    for (const QString& f : all) {
        EXPECT_TRUE(f.startsWith(QStringLiteral("settings/core/LPRCache/"))) << f.toStdString();
        EXPECT_EQ(f.count(QLatin1Char('/')), 5) << f.toStdString();
    }
}

TEST_F(CacheFixture, MoreThanFourSnapshotsKeepFour)
{
    QList<QByteArray> shots;
    for (int i = 0; i < 6; ++i)
        shots << jpeg(4, 4, QColor(i * 40, 0, 0));
    const QLprEvent e = plate("S6", T);
    cache->storeDetails(Device, finished(e, QByteArray(), shots).get());
    EXPECT_EQ(filesUnder(cache->folder(Device)).size(), 4);
    QLprEvent back = e;
    cache->loadImages(Device, back);
    EXPECT_EQ(back.screenshots, shots.mid(0, 4));
}

// One GiB must stay free: with less the store deletes old pictures at once.
TEST_F(CacheFixture, FreeSpaceRuleOnAnInjectedSource)
{
    qint64 free = 2 * QLprImageCache::MinFreeSpace;
    cache->setFreeSpaceSource([&free](const QString&) { return free; });
    const QLprEvent old = plate("OLD", T - 86400000LL * 3);
    cache->storeDetails(Device, finished(old, jpeg(4, 4, Qt::red), {}).get());
    EXPECT_EQ(filesUnder(cache->folder(Device)).size(), 1);
    free = QLprImageCache::MinFreeSpace - 1;
    cache->storeDetails(Device, finished(plate("NEW", T), jpeg(4, 4, Qt::red), {}).get());
    const QStringList left = filesUnder(cache->folder(Device));
    for (const QString& f : left)
        EXPECT_FALSE(f.contains(QStringLiteral("OLD"))) << f.toStdString();
}
