// The storage adapter over the loaded libstrongbox.so: archives built with the builder adapter in
// temporary folders, opened and closed, held by a second process, read as bare data folders; its
// channel table; and the reader, map reader and writer it hands out, recording engine frames and
// reading them back.

#include "fakelog.h"
#include "fakestrongboxhost.h"
#include "filetime.h"
#include "location/carchlocation.h"
#include "maps/cimplarchivemap.h"
#include "media/mediatestutil.h"
#include "qkolsarchivestoragefactory.h"
#include "qkolschanneltable.h"
#include "qkolsutils.h"
#include "qmediaframeallocator.h"
#include "testobserver.h"
#include "testutil.h"
#include "zonescope.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

const QString Cam1 = QStringLiteral("video..arch..0..camdev..1");
const QString Cam2 = QStringLiteral("video..arch..0..camdev..2");
const QString Cam3 = QStringLiteral("video..arch..0..camdev..3");
const QString Other = QStringLiteral("video..arch..0..aaadev..7");
// The engine allocator, counting the frames it makes.
class CountingAllocator final : public QMediaFrameAllocator
{
public:
    bool allocate(int size, IfFrame** out) override
    {
        ++made;
        return QMediaFrameAllocator::allocate(size, out);
    }
    std::atomic<int> made { 0 };
};

const QString InUse = QStringLiteral("Archive is in use. Only one process can open archive for write.");

class StorageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_factory.load());
        m_location = m_dir.filePath(QStringLiteral("loc"));
        m_data = m_dir.filePath(QStringLiteral("disk0"));
        build(m_location, m_data);
        m_storage = m_factory.createStorage();
        ASSERT_NE(m_storage, nullptr);
    }
    // A new location of one 64 MB data path, made with the builder adapter.
    void build(const QString& location, const QString& data)
    {
        ASSERT_TRUE(QDir().mkpath(location));
        ASSERT_TRUE(QDir().mkpath(data));
        IfArchiveStorageBuilder* builder = m_factory.createBuilder();
        ASSERT_NE(builder, nullptr);
        TestObserver quiet;
        EXPECT_TRUE(builder->begin(location, true, &quiet));
        EXPECT_TRUE(builder->addPath(data));
        EXPECT_TRUE(builder->setPathSize(data, 64));
        EXPECT_TRUE(builder->end());
        builder->destroy();
    }
    void TearDown() override
    {
        if (m_storage)
            m_storage->destroy();
    }
    QIfPtr<IfFrame> engineFrame(int size, int picture, qint64 time, uint8_t seed)
    {
        IfFrame* frame = nullptr;
        EXPECT_TRUE(m_engine.allocate(size, &frame));
        for (int i = 0; i < size; ++i)
            frame->data()[i] = uint8_t(seed + i);
        frame->meta()->setCodec(IfFrame::VideoH264);
        frame->meta()->setFrameType(picture);
        frame->meta()->setTime(time);
        frame->meta()->setCx(1920);
        frame->meta()->setCy(1088);
        return QIfPtr<IfFrame>::adopt(frame);
    }
    // The recording host program holding the location open (read-write) until killed.
    std::unique_ptr<QProcess> hold(const QString& folder)
    {
        auto holder = std::make_unique<QProcess>();
        holder->start(QStringLiteral(STRONGBOX_RECORDER),
            { QStringLiteral(STRONGBOX_DIR "/libstrongbox.so"), QStringLiteral("hold"), folder, QStringLiteral("0"),
                QStringLiteral("1") });
        EXPECT_TRUE(holder->waitForStarted(10000));
        QByteArray out;
        while (!out.contains("ready") && holder->waitForReadyRead(30000))
            out += holder->readAllStandardOutput();
        EXPECT_TRUE(out.startsWith("open 0")) << out.constData();
        return holder;
    }
    static void release(std::unique_ptr<QProcess>& holder)
    {
        holder->kill();
        holder->waitForFinished(10000);
    }
    QSettings channelsIni() const
    {
        return QSettings(m_location + QStringLiteral("/channels.ini"), QSettings::IniFormat);
    }

    QTemporaryDir m_dir;
    CountingAllocator m_engine;
    FakeLog m_log;
    QKolsArchiveStorageFactory m_factory { &m_engine, &m_log, QStringLiteral(STRONGBOX_DIR) };
    IfArchiveStorage* m_storage = nullptr;
    QString m_location;
    QString m_data;
    TestObserver m_observer;
};

TEST_F(StorageTest, OpensAndClosesWithNotices)
{
    void* out = nullptr;
    EXPECT_TRUE(m_storage->queryInterface(IfArchiveStorage::IID, &out));
    EXPECT_TRUE(m_storage->queryInterface(IfUnknownDeleteable::IID, &out));
    EXPECT_TRUE(m_storage->exists(m_location)); // nothing open yet
    EXPECT_FALSE(m_storage->exists(m_data));
    EXPECT_FALSE(m_storage->isOpen());
    EXPECT_EQ(m_storage->time1(), 0);
    EXPECT_TRUE(m_storage->locationPaths().isEmpty());

    ASSERT_TRUE(m_storage->open(m_location, false, &m_observer));
    EXPECT_EQ(m_observer.progressTexts().last(), QStringLiteral("Archive open"));
    EXPECT_TRUE(m_observer.errors().isEmpty());
    EXPECT_TRUE(m_storage->isOpen());
    EXPECT_FALSE(m_storage->isReadOnly());
    EXPECT_EQ(m_storage->path(), m_location);
    EXPECT_FALSE(m_storage->open(m_location, false, &m_observer)); // already open
    // Nothing recorded: no channel imported, the local device named.
    EXPECT_TRUE(m_storage->channels().isEmpty());
    EXPECT_EQ(m_storage->deviceName(QStringLiteral("kols.localarchive")), QStringLiteral("DVR"));
    // The data path with its configured size; a fresh archive has no recording times.
    const QMap<QString, qint64> paths = m_storage->locationPaths();
    ASSERT_EQ(paths.size(), 1);
    EXPECT_EQ(QDir::cleanPath(paths.firstKey()), QDir::cleanPath(m_data));
    EXPECT_EQ(paths.first(), 64);
    EXPECT_EQ(m_storage->time1(), 0);
    EXPECT_EQ(m_storage->time2(), 0); // the library answers a free file's serial number
    EXPECT_GE(m_storage->freePercent(), 0);
    EXPECT_LE(m_storage->freePercent(), 100);

    m_observer.clear();
    m_storage->close();
    EXPECT_EQ(m_observer.progressTexts(), QStringList { QStringLiteral("Archive closed.") });
    EXPECT_FALSE(m_storage->isOpen());
    EXPECT_EQ(m_storage->path(), m_location); // kept
    EXPECT_TRUE(m_storage->exists(m_location));
    m_observer.clear();
    m_storage->close(); // a second close says nothing
    EXPECT_TRUE(m_observer.progressTexts().isEmpty());

    // A folder without an archive, read-write: the library's status text.
    EXPECT_FALSE(m_storage->open(m_data, false, &m_observer));
    EXPECT_EQ(m_observer.errors(), QStringList { archiveErrorText(-2) });
    EXPECT_FALSE(m_storage->isOpen());
}

TEST_F(StorageTest, AnotherProcessHoldingTheArchiveLeavesReadingOnly)
{
    auto holder = hold(m_location);
    EXPECT_FALSE(m_storage->open(m_location, false, &m_observer));
    EXPECT_EQ(m_observer.errors(), QStringList { InUse });
    EXPECT_FALSE(m_storage->isOpen());
    m_observer.clear();
    ASSERT_TRUE(m_storage->open(m_location, true, &m_observer));
    EXPECT_TRUE(m_storage->isReadOnly());
    EXPECT_EQ(m_observer.progressTexts().last(), QStringLiteral("Archive open"));
    m_storage->close();
    release(holder);
    EXPECT_TRUE(m_storage->open(m_location, false, &m_observer));
}

TEST_F(StorageTest, BareDataFolderOpensReadOnly)
{
    // Read-write needs a master file; read-only falls back to the media files of the folder.
    EXPECT_FALSE(m_storage->open(m_data, false, &m_observer));
    m_observer.clear();
    ASSERT_TRUE(m_storage->open(m_data, true, &m_observer)) << qPrintable(m_observer.errors().join(u'|'));
    EXPECT_TRUE(m_storage->isReadOnly());
    EXPECT_EQ(m_storage->path(), m_data);
    EXPECT_EQ(m_observer.progressTexts().last(), QStringLiteral("Archive open"));
    ASSERT_TRUE(m_storage->addChannel(Cam1, QStringLiteral("Gate"), -1));
    EXPECT_EQ(m_storage->writer(Cam1), nullptr); // read-only
    m_storage->close();
    EXPECT_FALSE(m_storage->exists(m_data));
}

// A read-only open leaves a broken index as it is and says so; a read-write open repairs it.
TEST_F(StorageTest, ABrokenIndexIsReportedReadOnlyAndRepairedReadWrite)
{
    ASSERT_TRUE(m_storage->open(m_location, false, &m_observer));
    m_storage->close();
    const QString index = m_location + QStringLiteral("/index.vdb");
    ASSERT_TRUE(QFileInfo(index).isFile());
    ASSERT_TRUE(QFile(index).resize(1000));
    const QDateTime cut = QFileInfo(index).lastModified();
    m_observer.clear();
    EXPECT_FALSE(m_storage->open(m_location, true, &m_observer));
    EXPECT_EQ(m_observer.errors(), QStringList { archiveErrorText(-6) });
    EXPECT_EQ(QFileInfo(index).size(), 1000);
    EXPECT_EQ(QFileInfo(index).lastModified(), cut);
    m_observer.clear();
    ASSERT_TRUE(m_storage->open(m_location, false, &m_observer)) << qPrintable(m_observer.errors().join(u'|'));
    EXPECT_NE(QFileInfo(index).size(), 1000);
    m_storage->close();
}

TEST_F(StorageTest, ChannelTableNumbersNamesAndDevices)
{
    // Closed: nothing changes.
    EXPECT_FALSE(m_storage->addChannel(Cam1, QStringLiteral("Gate"), -1));
    EXPECT_FALSE(m_storage->removeDevice(QStringLiteral("camdev")));
    ASSERT_TRUE(m_storage->open(m_location, false, &m_observer));

    ASSERT_TRUE(m_storage->addChannel(Cam1, QStringLiteral("Gate"), -1));
    ASSERT_TRUE(m_storage->addChannel(Cam2, QStringLiteral("Yard"), -1));
    EXPECT_EQ(channelsIni().value(QStringLiteral("numbers/") + Cam1).toInt(), 0);
    EXPECT_EQ(channelsIni().value(QStringLiteral("numbers/") + Cam2).toInt(), 1);
    ASSERT_TRUE(m_storage->removeChannel(Cam1));
    EXPECT_FALSE(m_storage->removeChannel(Cam1));
    ASSERT_TRUE(m_storage->addChannel(Cam3, QStringLiteral("Door"), -1));
    EXPECT_EQ(channelsIni().value(QStringLiteral("numbers/") + Cam3).toInt(), 0); // freed number again
    // A channel present keeps its number; only the name changes.
    ASSERT_TRUE(m_storage->addChannel(Cam2, QStringLiteral("Back yard"), 7));
    EXPECT_EQ(channelsIni().value(QStringLiteral("numbers/") + Cam2).toInt(), 1);
    EXPECT_EQ(m_storage->channelName(Cam2), QStringLiteral("Back yard"));
    for (const char* bad : { "video..live..0..camdev..1", "video..arch..1..camdev..1", "nonsense" }) {
        EXPECT_FALSE(m_storage->addChannel(QLatin1String(bad), QStringLiteral("x"), -1)) << bad;
        EXPECT_FALSE(m_storage->hasChannel(QLatin1String(bad)));
        EXPECT_EQ(m_storage->reader(QLatin1String(bad)), nullptr);
    }
    ASSERT_TRUE(m_storage->addChannel(Other, QStringLiteral("Hall"), 5));
    EXPECT_EQ(m_storage->channels(), (QStringList { Other, Cam2, Cam3 }));
    EXPECT_EQ(m_storage->channels(QStringLiteral("camdev")), (QStringList { Cam2, Cam3 }));
    EXPECT_EQ(m_storage->devices(), (QStringList { QStringLiteral("aaadev"), QStringLiteral("camdev") }));

    m_storage->setDeviceName(QStringLiteral("camdev"), QStringLiteral("Front camera"));
    EXPECT_EQ(channelsIni().value(QStringLiteral("devices/camdev")).toString(), QStringLiteral("Front camera"));
    EXPECT_TRUE(m_storage->removeDevice(QStringLiteral("kols.localarchive")));
    EXPECT_FALSE(m_storage->removeDevice(QStringLiteral("kols.localarchive")));

    // The table comes back from the file at the next open; the device table outlives close.
    m_storage->close();
    EXPECT_TRUE(m_storage->channels().isEmpty());
    EXPECT_EQ(m_storage->deviceName(QStringLiteral("camdev")), QStringLiteral("Front camera"));
    m_storage->setDeviceName(QStringLiteral("camdev"), QStringLiteral("ignored while closed"));
    ASSERT_TRUE(m_storage->open(m_location, false, &m_observer));
    EXPECT_EQ(m_storage->channels(), (QStringList { Other, Cam2, Cam3 }));
    EXPECT_EQ(m_storage->channelName(Cam3), QStringLiteral("Door"));
    EXPECT_EQ(m_storage->deviceName(QStringLiteral("camdev")), QStringLiteral("Front camera"));
    EXPECT_TRUE(m_storage->deviceName(QStringLiteral("kols.localarchive")).isEmpty());
}

TEST_F(StorageTest, ARemovedChannelWithRecordingsKeepsItsNumberAndName)
{
    const qint64 start = QDateTime::currentMSecsSinceEpoch() / 1000 * 1000 - 60000;
    ASSERT_TRUE(m_storage->open(m_location, false, &m_observer));
    ASSERT_TRUE(m_storage->addChannel(Cam1, QStringLiteral("Gate"), -1));
    ASSERT_TRUE(m_storage->addChannel(Cam3, QStringLiteral("Door"), -1));
    IfArchiveStorageWriter* writer = m_storage->writer(Cam1);
    ASSERT_NE(writer, nullptr);
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(writer->write(engineFrame(500, i % 25 == 0 ? 1 : 2, start + 40 * i, uint8_t(i)).get())) << i;
    m_storage->close(); // the library drains its queues
    ASSERT_TRUE(m_storage->open(m_location, false, &m_observer));
    EXPECT_TRUE(m_storage->hasRecordings(Cam1));
    EXPECT_FALSE(m_storage->hasRecordings(Cam3));
    EXPECT_FALSE(m_storage->hasRecordings(Cam2)) << "not in the table";

    // Both stop recording; only the one without recordings leaves the table.
    ASSERT_TRUE(m_storage->removeChannel(Cam1));
    ASSERT_TRUE(m_storage->removeChannel(Cam3));
    EXPECT_TRUE(m_storage->hasChannel(Cam1));
    EXPECT_FALSE(m_storage->hasChannel(Cam3));
    EXPECT_EQ(channelsIni().value(QStringLiteral("numbers/") + Cam1).toInt(), 0);
    EXPECT_EQ(channelsIni().value(QStringLiteral("names/") + Cam1).toString(), QStringLiteral("Gate"));
    // A channel added now takes the number that is free, not the recorded one.
    ASSERT_TRUE(m_storage->addChannel(Cam2, QStringLiteral("Yard"), -1));
    EXPECT_EQ(channelsIni().value(QStringLiteral("numbers/") + Cam2).toInt(), 1);

    // So over a restart: the recordings stay under their own channel, the new one plays none of them.
    m_storage->close();
    ASSERT_TRUE(m_storage->open(m_location, false, &m_observer));
    EXPECT_EQ(m_storage->channels(), (QStringList { Cam1, Cam2 }));
    EXPECT_TRUE(m_storage->hasRecordings(Cam1));
    IfArchiveStorageReader* reader = m_storage->reader(Cam2);
    ASSERT_NE(reader, nullptr);
    IfFrame* frame = nullptr;
    EXPECT_FALSE(reader->seek(start, 1) && reader->read(&frame));
    if (frame)
        frame->release();
    reader->destroy();
    reader = m_storage->reader(Cam1);
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(reader->seek(start, 1));
    ASSERT_TRUE(reader->read(&frame));
    EXPECT_EQ(QIfPtr<IfFrame>::adopt(frame)->meta()->time(), start);
    reader->destroy();
    // Closed, nothing is known.
    m_storage->close();
    EXPECT_FALSE(m_storage->hasRecordings(Cam1));
}

TEST_F(StorageTest, DuplicateNumbersInTheFileAreRepairedBeforeAnyWriter)
{
    {
        QSettings ini = channelsIni();
        ini.setValue(QStringLiteral("numbers/") + Cam1, 4);
        ini.setValue(QStringLiteral("numbers/") + Cam2, 4);
        ini.setValue(QStringLiteral("names/") + Cam1, QStringLiteral("Gate"));
        ini.setValue(QStringLiteral("names/only"), QStringLiteral("ignored"));
    }
    ASSERT_TRUE(m_storage->open(m_location, false, &m_observer));
    EXPECT_EQ(m_storage->channels(), (QStringList { Cam1, Cam2 }));
    int repairs = 0;
    for (const FakeLog::Line& line : m_log.lines())
        repairs += line.text == QStringLiteral("invalid channel number");
    EXPECT_EQ(repairs, 1);
    IfArchiveStorageWriter* w1 = m_storage->writer(Cam1);
    IfArchiveStorageWriter* w2 = m_storage->writer(Cam2);
    ASSERT_NE(w1, nullptr);
    ASSERT_NE(w2, nullptr);
    EXPECT_NE(w1, w2);
    m_storage->setDeviceName(QStringLiteral("camdev"), QStringLiteral("Cams")); // saves
    EXPECT_EQ(channelsIni().value(QStringLiteral("numbers/") + Cam1).toInt(), 4);
    EXPECT_EQ(channelsIni().value(QStringLiteral("numbers/") + Cam2).toInt(), 0);
}

// One stored number far above the library's channels: the channel is left out with one log line,
// the others load, and nothing asks the library for that number.
TEST_F(StorageTest, AStoredNumberAboveTheChannelRangeIsSkipped)
{
    QFile file(m_location + QStringLiteral("/channels.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[numbers]\nvideo..arch..0..hux..1=2147483647\nvideo..arch..0..camdev..1=3\n");
    file.close();
    ASSERT_TRUE(m_storage->open(m_location, false, &m_observer));
    EXPECT_EQ(m_storage->channels(), QStringList { Cam1 });
    EXPECT_FALSE(m_storage->hasChannel(QStringLiteral("video..arch..0..hux..1")));
    EXPECT_EQ(m_storage->writer(QStringLiteral("video..arch..0..hux..1")), nullptr);
    EXPECT_NE(m_storage->writer(Cam1), nullptr);
    int skipped = 0;
    for (const FakeLog::Line& line : m_log.lines())
        skipped += line.text.startsWith(QStringLiteral("channel number above 4095 skipped"));
    EXPECT_EQ(skipped, 1);
}

TEST_F(StorageTest, WritersAreCachedPerChannel)
{
    EXPECT_EQ(m_storage->writer(Cam1), nullptr); // closed
    ASSERT_TRUE(m_storage->open(m_location, false, &m_observer));
    EXPECT_EQ(m_storage->writer(Cam1), nullptr); // unknown
    ASSERT_TRUE(m_storage->addChannel(Cam1, QStringLiteral("Gate"), -1));
    IfArchiveStorageWriter* writer = m_storage->writer(Cam1);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(m_storage->writer(Cam1), writer);
    EXPECT_EQ(writer->channel(), Cam1);
    EXPECT_EQ(writer->storage(), m_storage);
    void* out = nullptr;
    EXPECT_FALSE(writer->queryInterface(IfUnknownDeleteable::IID, &out));
    ASSERT_TRUE(m_storage->removeChannel(Cam1));
    EXPECT_EQ(m_storage->writer(Cam1), nullptr);
    ASSERT_TRUE(m_storage->addChannel(Cam1, QStringLiteral("Gate"), -1));
    EXPECT_NE(m_storage->writer(Cam1), nullptr);
    m_storage->close();
    ASSERT_TRUE(m_storage->open(m_location, true, &m_observer));
    EXPECT_TRUE(m_storage->hasChannel(Cam1));
    EXPECT_EQ(m_storage->writer(Cam1), nullptr);
}

// Frames written through the storage's writer come back through its reader and its map reader,
// across a close; location.ini names the channels when channels.ini is gone.
TEST_F(StorageTest, RecordsAndPlaysBackThroughTheAdapters)
{
    // Recording times near now, so that the library's retention leaves them alone.
    const qint64 start = QDateTime::currentMSecsSinceEpoch() / 1000 * 1000 - 60000;
    ASSERT_TRUE(m_storage->open(m_location, false, &m_observer));
    ASSERT_TRUE(m_storage->addChannel(Cam1, QStringLiteral("Gate"), 0));
    ASSERT_TRUE(m_storage->addChannel(Cam3, QStringLiteral("Door"), 2));
    constexpr int Frames = 50;
    for (const QString& channel : { Cam1, Cam3 }) {
        IfArchiveStorageWriter* writer = m_storage->writer(channel);
        ASSERT_NE(writer, nullptr);
        for (int i = 0; i < Frames; ++i) {
            QIfPtr<IfFrame> frame = engineFrame(500 + i, i % 25 == 0 ? 1 : 2, start + 40 * i, uint8_t(i));
            ASSERT_TRUE(writer->write(frame.get())) << i;
        }
    }
    m_storage->close(); // the library drains its queues
    ASSERT_TRUE(m_storage->open(m_location, true, &m_observer));
    EXPECT_EQ(m_storage->time1() / 1000, start / 1000);
    EXPECT_EQ(m_storage->time2() / 1000, (start + 40 * (Frames - 1)) / 1000); // the last frame written
    EXPECT_GT(m_storage->archiveSize(), 0);

    IfArchiveStorageReader* reader = m_storage->reader(Cam3);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->channel(), Cam3);
    EXPECT_EQ(reader->storage(), m_storage);
    ASSERT_TRUE(reader->seek(start, 1));
    int got = 0;
    int texts = 0;
    IfFrame* frame = nullptr;
    while (reader->read(&frame)) {
        QIfPtr<IfFrame> f = QIfPtr<IfFrame>::adopt(frame);
        // The library ends a recording with a text frame of its own.
        if (f->meta()->codec() != IfFrame::VideoH264) {
            ++texts;
            continue;
        }
        ASSERT_LT(got, Frames);
        EXPECT_EQ(f->size(), 500 + got);
        EXPECT_EQ(f->data()[0], uint8_t(got));
        EXPECT_EQ(f->meta()->time(), start + 40 * got);
        EXPECT_EQ(f->meta()->frameType(), got % 25 == 0 ? 1 : 2);
        ++got;
    }
    EXPECT_EQ(got, Frames);
    EXPECT_EQ(texts, 1);
    reader->destroy();

    IfArchiveStorageMapReader* map = m_storage->mapReader(Cam1);
    ASSERT_NE(map, nullptr);
    QVector<quint32> colours(4, 0);
    // Four buckets: the two seconds recorded, then two seconds later on with nothing.
    ASSERT_TRUE(map->read(start, start + 4000, colours));
    EXPECT_EQ(colours[0], 0xFF00FF00u);
    EXPECT_EQ(colours[3], 0xFF0000FFu);
    QVector<quint32> none;
    EXPECT_TRUE(map->read(start, start + 4000, none));
    EXPECT_TRUE(none.isEmpty());
    map->destroy();
    EXPECT_EQ(m_storage->mapReader(Cam2), nullptr);
    EXPECT_EQ(m_storage->reader(Cam2), nullptr);
    m_storage->close();

    // Without channels.ini the recorded library channels 0 and 2 are imported with location.ini's names.
    ASSERT_TRUE(QFile::remove(m_location + QStringLiteral("/channels.ini")));
    {
        QFile ini(m_location + QStringLiteral("/location.ini"));
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write("\r\n[CHANNEL000]\r\nNAME=Br\xe1na\r\n[CHANNEL002]\r\nNAME=Dve\xf8\x65\r\n[CHANNEL001]\r\nNAME=none\r\n");
    }
    ASSERT_TRUE(m_storage->open(m_location, true, &m_observer));
    const QString dvr0 = QStringLiteral("video..arch..0..kols.localarchive..0");
    const QString dvr2 = QStringLiteral("video..arch..0..kols.localarchive..2");
    EXPECT_EQ(m_storage->channels(), (QStringList { dvr0, dvr2 }));
    EXPECT_EQ(m_storage->channelName(dvr0), QString::fromUtf8("Brána"));
    EXPECT_EQ(m_storage->channelName(dvr2), QString::fromUtf8("Dveře"));
    EXPECT_EQ(m_storage->deviceName(QStringLiteral("kols.localarchive")), QStringLiteral("DVR"));
    reader = m_storage->reader(dvr2);
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(reader->seek(start, 1));
    ASSERT_TRUE(reader->read(&frame));
    EXPECT_EQ(QIfPtr<IfFrame>::adopt(frame)->size(), 500);
    reader->destroy();
}

// The archive status's time1 after a reuse in the hour Warsaw repeats on 2027-10-31: the first
// pass's files were reused, and the oldest picture kept, at 02:00:09.90 local, is 01:00:09.90Z,
// the instant of its second showing (it was read as the first, an hour early). Where the files
// kept are of the first pass, the same local time is 00:00:09.90Z. time2, the last picture kept
// at 02:06:00 local, is so too: of the pass its files are of, also once both showings are past
// (2024-10-27: the second pass's files gone, it read an hour late). The library running in this
// process wrote the files, their rows and the day map marks the recorder leaves; the loaded
// library answers through the adapter.
TEST_F(StorageTest, TimeOneAndTwoAreTheInstantsOfThePicturesKeptInEitherPassOfTheRepeatedHour)
{
    ZoneScope zone("Europe/Warsaw");
    constexpr int64_t S = 10000000;
    const qint64 H = 3600 * 1000;
    const auto utc = [](int year, int month, int day, int minute, int second, int ms) {
        return QDateTime(QDate(year, month, day), QTime(0, minute, second, ms), Qt::UTC).toMSecsSinceEpoch();
    };
    struct Case {
        const char* what;
        int year, month, day; // of the change
        bool later;           // the files kept are of the second pass
        qint64 time1, time2;
    } cases[] = {
        { "the second pass kept", 2027, 10, 31, true, utc(2027, 10, 31, 0, 9, 900) + H, utc(2027, 10, 31, 6, 0, 0) + H },
        { "the first pass kept", 2027, 10, 31, false, utc(2027, 10, 31, 0, 9, 900), utc(2027, 10, 31, 6, 0, 0) },
        { "the second pass kept, both past", 2024, 10, 27, true, utc(2024, 10, 27, 0, 9, 900) + H,
            utc(2024, 10, 27, 6, 0, 0) + H },
        { "the first pass kept, both past", 2024, 10, 27, false, utc(2024, 10, 27, 0, 9, 900),
            utc(2024, 10, 27, 6, 0, 0) },
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int64_t change = archiveos::fileTimeFromFields(c.year, c.month, c.day, 2, 0, 0, 0);
        const QString location = m_dir.filePath(QStringLiteral("loc%1").arg(made));
        build(location, m_dir.filePath(QStringLiteral("disk%1").arg(++made)));
        {
            FakeSbFrameAllocator allocator;
            FakeSbLog log;
            strongbox::CArchLocation library(&allocator);
            ASSERT_EQ(library.Open(location.toStdString(), false, false, false, &log), 0);
            ASSERT_EQ(library.IndexDb().Open(0, 0), 1);
            sbtest::TempDir scratch;
            const std::vector<std::vector<int64_t>> files = {
                { change + 9 * S + 9 * S / 10, change + 60 * S, change + 201 * S },
                { change + 202 * S, change + 360 * S },
            };
            for (const std::vector<int64_t>& times : files) {
                const IArchive::FILE_STRUCT row { times.front(), 1, 0, 0, 0 };
                std::string frames;
                for (int64_t t : times)
                    frames += std::string(frames.empty() ? "" : ",") + "{\"kind\": 1, \"time\": " + std::to_string(t)
                        + ", \"payload\": \"aabb\"}";
                const std::string written = sbmedia::pyWrite(scratch,
                    "{\"channel\": 0, \"begin\": " + std::to_string(row.time) + ", \"segments\": [{\"frames\": ["
                        + frames + "]}]}");
                const std::string name = library.FileName(row);
                ASSERT_TRUE(QDir().mkpath(QFileInfo(QString::fromStdString(name)).absolutePath()));
                ASSERT_TRUE(QFile::rename(QString::fromStdString(written), QString::fromStdString(name))) << name;
                ASSERT_EQ(library.IndexDb().AddFiles(&row, 1, nullptr), 1);
                auto* maps = dynamic_cast<strongbox::CImplArchiveMapWriter*>(library.MapSet().MapWriter(0));
                ASSERT_NE(maps, nullptr);
                std::vector<uint8_t> on(size_t((times.back() - times.front()) / (S / 2)) + 1, 1);
                const int32_t n = int32_t(on.size());
                ASSERT_EQ(c.later ? maps->WriteLater(row.time, on.data(), n) : maps->Write(row.time, on.data(), n), 1);
            }
            library.IndexDb().Close();
            library.Close();
        }
        ASSERT_TRUE(m_storage->open(location, true, &m_observer));
        EXPECT_EQ(m_storage->time1(), c.time1)
            << QDateTime::fromMSecsSinceEpoch(m_storage->time1(), Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
        EXPECT_EQ(m_storage->time2(), c.time2)
            << QDateTime::fromMSecsSinceEpoch(m_storage->time2(), Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
        m_storage->close();
    }
}

// The writer and reader over the loaded library's own writer and reader: the engine text becomes a
// 104-byte library text, checked by the independent media-file reader; the frames the library
// reads come back as the engine frames it allocated, without copies.
TEST_F(StorageTest, WriterAndReaderOverTheLibrarysObjects)
{
    const qint64 start = QDateTime::currentMSecsSinceEpoch() / 1000 * 1000 - 60000;
    ASSERT_TRUE(m_storage->open(m_location, false, &m_observer));
    ASSERT_TRUE(m_storage->addChannel(Cam1, QStringLiteral("Gate"), 5));
    IfArchiveStorageWriter* writer = m_storage->writer(Cam1);
    ASSERT_NE(writer, nullptr);
    IfFrame* text = nullptr;
    ASSERT_TRUE(m_engine.allocateText(&text, QStringLiteral("abc")));
    text->meta()->setTime(start + 120);
    QIfPtr<IfFrame> textFrame = QIfPtr<IfFrame>::adopt(text);
    // A text makes the library wait for the next key picture: one follows it.
    const std::vector<QIfPtr<IfFrame>> frames { engineFrame(600, 1, start, 1), engineFrame(300, 2, start + 40, 2),
        engineFrame(310, 2, start + 80, 3), textFrame, engineFrame(620, 1, start + 160, 4) };
    for (const QIfPtr<IfFrame>& frame : frames)
        ASSERT_TRUE(writer->write(frame.get())) << frame->size();
    EXPECT_EQ(textFrame->size(), int(sizeof(char16_t)) * 4); // its input untouched
    m_storage->close();

    QList<int> lengths;
    QDirIterator files(m_data, { QStringLiteral("*.vsd") }, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QJsonObject dump = QJsonDocument::fromJson(QByteArray::fromStdString(
            sbtest::sbfiles("dump-vsd " + sbtest::quote(files.next().toStdString())))).object();
        for (const QJsonValue segment : dump.value("segments").toArray())
            for (const QJsonValue record : segment.toObject().value("records").toArray())
                lengths.append(record.toObject().value("length").toInt());
    }
    std::sort(lengths.begin(), lengths.end());
    // Ours and the library's own end-of-recording text are 104 bytes each; pictures carry 8 bytes
    // more than their payload in the file.
    EXPECT_EQ(lengths, (QList<int> { 104, 104, 308, 318, 608, 628 }));

    ASSERT_TRUE(m_storage->open(m_location, true, &m_observer));
    IfArchiveStorageReader* reader = m_storage->reader(Cam1);
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(reader->seek(start, 1));
    const struct
    {
        int size, picture;
        qint64 time;
        uint8_t seed;
    } expected[] = { { 600, 1, start, 1 }, { 300, 2, start + 40, 2 }, { 310, 2, start + 80, 3 },
        { 0, 0, start + 120, 0 }, { 620, 1, start + 160, 4 } };
    for (const auto& e : expected) {
        const int made = m_engine.made;
        IfFrame* frame = nullptr;
        ASSERT_TRUE(reader->read(&frame));
        QIfPtr<IfFrame> got = QIfPtr<IfFrame>::adopt(frame);
        EXPECT_EQ(got->refCount(), 1);
        EXPECT_EQ(got->meta()->time(), e.time);
        if (e.size == 0) {
            EXPECT_EQ(got->meta()->codec(), IfFrame::VideoText);
            EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(got->data())), QStringLiteral("abc"));
            continue;
        }
        // The library made its frame through the allocator adapter: handed on, not copied.
        EXPECT_LE(m_engine.made - made, 1);
        EXPECT_EQ(got->size(), e.size);
        EXPECT_EQ(got->data()[0], e.seed);
        EXPECT_EQ(got->data()[e.size - 1], uint8_t(e.seed + e.size - 1));
        EXPECT_EQ(got->meta()->frameType(), e.picture);
        EXPECT_EQ(got->meta()->codec(), IfFrame::VideoH264);
    }
    reader->destroy();
}

TEST(StorageAdapter, WithoutALibraryStorageEverythingFails)
{
    QMediaFrameAllocator engine;
    FakeLog log;
    QKolsArchiveStorageFactory factory(&engine, &log, QStringLiteral(SB_BROKEN_DIR "/nofactory"));
    EXPECT_EQ(factory.createStorage(), nullptr); // not loaded
}

} // namespace
