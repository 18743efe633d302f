// Loading the storage library at run time: the real library from its folder, three broken ones,
// folders others may write, and a decoy on the loader's search path; then the builder adapter on the
// real library.

#include "fakelog.h"
#include "qkolsarchivestoragefactory.h"
#include "qkolsstorageadapters.h"
#include "qmediaframeallocator.h"
#include "testobserver.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

QString brokenDir(const char* kind) { return QStringLiteral(SB_BROKEN_DIR "/") + QLatin1String(kind); }

int countLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().count('\n');
}

class BindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_count = m_dir.filePath(QStringLiteral("deinit.txt"));
        setenv("SB_BROKEN_COUNT_FILE", QFile::encodeName(m_count).constData(), 1);
    }
    void TearDown() override { unsetenv("SB_BROKEN_COUNT_FILE"); }

    QTemporaryDir m_dir;
    QString m_count;
    QMediaFrameAllocator m_allocator;
    FakeLog m_log;
};

TEST_F(BindingTest, MissingLibraryIsReportedUnderKolsArchive)
{
    {
        QKolsArchiveStorageFactory factory(&m_allocator, &m_log, m_dir.filePath(QStringLiteral("nothing")));
        EXPECT_FALSE(factory.load());
        EXPECT_EQ(factory.createStorage(), nullptr);
        EXPECT_EQ(factory.createBuilder(), nullptr);
    }
    const QList<FakeLog::Line> warnings = m_log.warnings();
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_EQ(warnings[0].text, QStringLiteral("Can't load library!"));
    EXPECT_EQ(warnings[0].source, QStringLiteral("KolsArchive"));
    EXPECT_TRUE(warnings[1].text.contains(QStringLiteral("libstrongbox"))) << qPrintable(warnings[1].text);
    EXPECT_EQ(warnings[1].source, QStringLiteral("KolsArchive"));
}

TEST_F(BindingTest, BrokenLibrariesFailAsTheyShould)
{
    const struct
    {
        const char* kind;
        bool loads;
        int deinits;
    } cases[] = { { "noentry", false, 0 }, { "initfails", false, 0 }, { "nofactory", true, 1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        QFile::remove(m_count);
        m_log.clear();
        {
            QKolsArchiveStorageFactory factory(&m_allocator, &m_log, brokenDir(c.kind));
            EXPECT_EQ(factory.load(), c.loads);
            EXPECT_EQ(factory.load(), c.loads); // a second call changes nothing
            EXPECT_EQ(factory.createStorage(), nullptr);
            EXPECT_EQ(factory.createBuilder(), nullptr);
            EXPECT_EQ(countLines(m_count), 0);
        }
        EXPECT_EQ(countLines(m_count), c.deinits);
        EXPECT_TRUE(m_log.warnings().isEmpty());
    }
    void* out = nullptr;
    QKolsArchiveStorageFactory factory(&m_allocator, &m_log, brokenDir("nofactory"));
    EXPECT_TRUE(factory.queryInterface(IfArchiveStorageFactory::IID, &out));
    EXPECT_EQ(out, static_cast<IfArchiveStorageFactory*>(&factory));
}

TEST_F(BindingTest, FoldersOthersMayWriteAreRefused)
{
    const QString folder = m_dir.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(brokenDir("nofactory") + QStringLiteral("/libstrongbox.so"),
        folder + QStringLiteral("/libstrongbox.so")));
    QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::WriteOther);
    {
        QKolsArchiveStorageFactory factory(&m_allocator, &m_log, folder);
        EXPECT_FALSE(factory.load());
    }
    EXPECT_EQ(countLines(m_count), 0);
    ASSERT_EQ(m_log.warnings().size(), 2);
    EXPECT_EQ(m_log.warnings()[0].text, QStringLiteral("Can't load library!"));
    EXPECT_TRUE(m_log.warnings()[1].text.endsWith(QStringLiteral("writable by others")));

    m_log.clear();
    QFile::setPermissions(folder, QFile::permissions(folder) & ~QFileDevice::WriteOther);
    const QString file = folder + QStringLiteral("/libstrongbox.so");
    QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::WriteOther);
    {
        QKolsArchiveStorageFactory factory(&m_allocator, &m_log, folder);
        EXPECT_FALSE(factory.load());
    }
    EXPECT_EQ(m_log.warnings().size(), 2);
    EXPECT_EQ(countLines(m_count), 0);
}

TEST_F(BindingTest, RealLibraryLoadsAndMakesBuilders)
{
    QKolsArchiveStorageFactory factory(&m_allocator, &m_log, QStringLiteral(STRONGBOX_DIR));
    ASSERT_TRUE(factory.load());
    EXPECT_TRUE(factory.isLoaded());
    IfArchiveStorageBuilder* builder = factory.createBuilder();
    ASSERT_NE(builder, nullptr);
    void* out = nullptr;
    EXPECT_TRUE(builder->queryInterface(IfUnknownDeleteable::IID, &out));
    builder->destroy();
    EXPECT_TRUE(m_log.warnings().isEmpty());
}

// The program's folder holds the library; a decoy stands first on the loader's search path.
TEST_F(BindingTest, ProgramFolderWinsOverTheSearchPath)
{
    const QString program = m_dir.filePath(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(program));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KOLS_PROBE), program + QStringLiteral("/kolsarchive_probe")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(STRONGBOX_DIR "/libstrongbox.so"), program + QStringLiteral("/libstrongbox.so")));
    QFile::setPermissions(program + QStringLiteral("/kolsarchive_probe"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), brokenDir("nofactory"));
    probe.setProcessEnvironment(env);
    probe.start(program + QStringLiteral("/kolsarchive_probe"), QStringList());
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(probe.readAllStandardOutput());
    EXPECT_EQ(out.section(QLatin1Char('\n'), 0, 0), QStringLiteral("builder")) << qPrintable(out);

    // The same program without a library beside it finds none, decoy or not.
    QFile::remove(program + QStringLiteral("/libstrongbox.so"));
    probe.start(program + QStringLiteral("/kolsarchive_probe"), QStringList());
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString bare = QString::fromLocal8Bit(probe.readAllStandardOutput());
    EXPECT_EQ(bare.section(QLatin1Char('\n'), 0, 0), QStringLiteral("failed")) << qPrintable(bare);
    EXPECT_TRUE(bare.contains(QStringLiteral("KolsArchive|Can't load library!")));
}

class BuilderTest : public BindingTest
{
protected:
    void SetUp() override
    {
        BindingTest::SetUp();
        ASSERT_TRUE(m_factory.load());
        m_builder = m_factory.createBuilder();
        ASSERT_NE(m_builder, nullptr);
        m_location = m_dir.filePath(QStringLiteral("loc"));
        m_data = m_dir.filePath(QStringLiteral("disk0"));
        ASSERT_TRUE(QDir().mkpath(m_location));
        ASSERT_TRUE(QDir().mkpath(m_data));
    }
    void TearDown() override
    {
        if (m_builder)
            m_builder->destroy();
        BindingTest::TearDown();
    }
    // A process holding an exclusive lock on the file until it is killed.
    std::unique_ptr<QProcess> holdLock(const QString& file)
    {
        auto holder = std::make_unique<QProcess>();
        // The sleeping shell itself holds the lock, so killing it frees the file.
        holder->start(QStringLiteral("sh"),
            { QStringLiteral("-c"), QStringLiteral("exec 9>>\"$0\"; flock -x 9; echo held; exec sleep 60"), file });
        EXPECT_TRUE(holder->waitForReadyRead(10000));
        EXPECT_EQ(holder->readLine().trimmed(), QByteArray("held"));
        return holder;
    }
    static void release(std::unique_ptr<QProcess>& holder)
    {
        holder->kill();
        holder->waitForFinished(10000);
    }
    int mediaFiles() const
    {
        return QDir(m_data).entryList({ QStringLiteral("*.vsd") }, QDir::Files).size()
            + QDir(m_data + QStringLiteral("/data")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    }

    QKolsArchiveStorageFactory m_factory { &m_allocator, &m_log, QStringLiteral(STRONGBOX_DIR) };
    IfArchiveStorageBuilder* m_builder = nullptr;
    QString m_location;
    QString m_data;
    TestObserver m_observer;
};

TEST_F(BuilderTest, BuildsALocationWithPreallocatedFilesAndReportsProgress)
{
    EXPECT_FALSE(m_builder->end()); // not open: nothing changes
    EXPECT_FALSE(m_builder->addPath(m_data));
    ASSERT_TRUE(m_builder->begin(m_location, true, &m_observer));
    EXPECT_TRUE(QFileInfo::exists(m_location + QStringLiteral("/archive.vini")));
    ASSERT_TRUE(m_builder->addPath(m_data));
    ASSERT_TRUE(m_builder->setPathSize(m_data, 128));
    const QStringList texts = m_observer.progressTexts();
    ASSERT_FALSE(texts.isEmpty());
    for (const QString& t : texts)
        EXPECT_TRUE(t.startsWith(QStringLiteral("Archive build progress: "))) << qPrintable(t);
    // One report before each of the four 32 MB files; the scans before them count items.
    for (const char* share : { "0%", "25%", "50%", "75%" })
        EXPECT_TRUE(texts.contains(QStringLiteral("Archive build progress: ") + QLatin1String(share)))
            << qPrintable(texts.join(u'|'));
    EXPECT_TRUE(texts.contains(QStringLiteral("Archive build progress: 0 items processed.")));
    EXPECT_TRUE(m_observer.errors().isEmpty());
    EXPECT_TRUE(m_builder->end());
    EXPECT_FALSE(m_builder->end());

    // Independent checks: the index is sound and lists the four 32 MB files of the path, all free.
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"),
        { m_location + QStringLiteral("/index.vdb"), QStringLiteral("PRAGMA integrity_check;") });
    ASSERT_TRUE(sqlite.waitForFinished(30000));
    EXPECT_EQ(sqlite.readAllStandardOutput().trimmed(), QByteArray("ok"));
    sqlite.start(QStringLiteral("sqlite3"),
        { m_location + QStringLiteral("/index.vdb"),
            QStringLiteral("SELECT channel, count(*) FROM files GROUP BY channel;") });
    ASSERT_TRUE(sqlite.waitForFinished(30000));
    EXPECT_EQ(sqlite.readAllStandardOutput().trimmed(), QByteArray("-1|4"));
    QFile master(m_location + QStringLiteral("/archive.vini"));
    ASSERT_TRUE(master.open(QIODevice::ReadOnly));
    EXPECT_TRUE(master.readAll().contains(QFile::encodeName(m_data)));
}

TEST_F(BuilderTest, CancelDuringPreallocationIsReported)
{
    ASSERT_TRUE(m_builder->begin(m_location, true, &m_observer));
    ASSERT_TRUE(m_builder->addPath(m_data));
    m_observer.clear();
    m_observer.cancelAt = 2;
    EXPECT_FALSE(m_builder->setPathSize(m_data, 160));
    EXPECT_EQ(m_observer.progressTexts().size(), 2);
    EXPECT_EQ(m_observer.errors(), QStringList { QStringLiteral("Operation canceled.") });
    EXPECT_TRUE(m_builder->end());
}

TEST_F(BuilderTest, LockedPathAndLocationAreInUse)
{
    ASSERT_TRUE(m_builder->begin(m_location, true, &m_observer));
    ASSERT_TRUE(m_builder->end());

    // Another process holds the data path's lock file.
    auto holder = holdLock(m_data + QStringLiteral("/path.vlock"));
    ASSERT_TRUE(m_builder->begin(m_location, false, &m_observer));
    EXPECT_FALSE(m_builder->addPath(m_data));
    EXPECT_EQ(m_observer.errors(),
        QStringList { QStringLiteral("Archive is in use. Only one process can open archive for write.") });
    release(holder);
    EXPECT_TRUE(m_builder->addPath(m_data));
    ASSERT_TRUE(m_builder->end());

    // Another process holds the master file: begin fails without an error text.
    m_observer.clear();
    holder = holdLock(m_location + QStringLiteral("/archive.vini"));
    EXPECT_FALSE(m_builder->begin(m_location, false, &m_observer));
    EXPECT_TRUE(m_observer.errors().isEmpty());
    EXPECT_FALSE(m_builder->end());
    release(holder);
    EXPECT_TRUE(m_builder->begin(m_location, false, &m_observer));
    EXPECT_TRUE(m_builder->deletePath(m_data));
    EXPECT_FALSE(m_builder->deletePath(m_data));
    EXPECT_EQ(m_observer.errors().size(), 1);
}

TEST_F(BuilderTest, NullLibraryBuilderFailsEverything)
{
    QKolsArchiveStorageBuilder builder(m_factory.logAdapter(), nullptr);
    EXPECT_FALSE(builder.begin(m_location, true, &m_observer));
    EXPECT_FALSE(builder.addPath(m_data));
    EXPECT_FALSE(builder.deletePath(m_data));
    EXPECT_FALSE(builder.setPathSize(m_data, 10));
    EXPECT_FALSE(builder.end());
    EXPECT_TRUE(m_observer.errors().isEmpty());
}

} // namespace
