// The reader, map reader and writer adapters: the reader and writer over the storage library's own
// reader and writer (its core linked in), recording engine frames through the allocator adapter;
// the map reader over a library map reader that answers given flags.

#include "capplogwrapper.h"
#include "cframeallocatorwrapper.h"
#include "fakelog.h"
#include "fakestrongboxhost.h"
#include "location/carchlocation.h"
#include "maps/cimplarchivemap.h"
#include "media/carchio.h"
#include "media/carchmediawriter.h"
#include "qkolsstorageadapters.h"
#include "qkolsutils.h"
#include "qmediaframeallocator.h"
#include "texts/qtimestamp.h"
#include "reader/cimplarchivereader.h"
#include "testutil.h"
#include "writer/cimplarchivewriter.h"

#include "files.h"
#include "filetime.h"
#include "zonescope.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <vector>

using namespace strongbox;

namespace {

constexpr qint64 T = 1750000000000; // UTC ms

// The engine allocator, counting the frames it makes.
class CountingAllocator final : public QMediaFrameAllocator
{
public:
    bool allocate(int size, IfFrame** out) override
    {
        ++made;
        return QMediaFrameAllocator::allocate(size, out);
    }
    int made = 0;
};

// A library map reader that answers the flags it is given and keeps what it was asked.
class FlagsMapReader final : public IArchiveMapReader
{
public:
    HRESULT QueryInterface(const GUID&, void** out) noexcept override
    {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() noexcept override { return uint32_t(++refs); }
    uint32_t Release() noexcept override
    {
        --refs;
        return uint32_t(refs);
    }
    IUnknown* Channel() noexcept override { return nullptr; }
    int32_t ReadFine(int64_t, uint8_t*, int32_t) noexcept override { return 0; }
    int32_t Read(int64_t f, int64_t t, uint8_t* buffer, int32_t count) noexcept override
    {
        from = f, to = t, asked = count;
        if (!answer)
            return 0;
        for (int32_t i = 0; i < count && i < int32_t(flags.size()); ++i)
            buffer[i] = flags[size_t(i)];
        return 1;
    }
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override { return QueryInterface(iid, out); }

    std::vector<uint8_t> flags;
    int64_t from = 0, to = 0;
    int32_t asked = -1;
    int refs = 1;
    bool answer = true;
};

TEST(MapReaderAdapter, ColoursByFlagInTestOrder)
{
    auto* library = new FlagsMapReader;
    // Alarm video on the alternate recording only: 0x20 wins over 0x80.
    library->flags = { 0xA0, 0x80, 0x40, 0x01, 0x00, 0x4F, 0x10 };
    {
        QKolsStorageMapReader reader(nullptr, QStringLiteral("video..arch..0..kols.localarchive..3"), library);
        QVector<quint32> colours(7, 0);
        ASSERT_TRUE(reader.read(T, T + 60000, colours));
        EXPECT_EQ(colours,
            QVector<quint32>({ 0xFF80A400u, 0xFFFF0000u, 0xFFFFFF00u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u,
                0xFF0000FFu }));
        EXPECT_EQ(library->from, QTimestamp::toWindowsTime(T));
        EXPECT_EQ(library->to, QTimestamp::toWindowsTime(T + 60000));
        EXPECT_EQ(reader.channel(), QStringLiteral("video..arch..0..kols.localarchive..3"));

        QVector<quint32> none;
        ASSERT_TRUE(reader.read(T, T + 1000, none));
        EXPECT_EQ(library->asked, 0);
        EXPECT_TRUE(none.isEmpty());

        library->answer = false;
        QVector<quint32> kept(2, 7);
        EXPECT_FALSE(reader.read(T, T + 1000, kept));
        EXPECT_EQ(kept, QVector<quint32>({ 7, 7 }));
        EXPECT_EQ(library->refs, 1);
    }
    EXPECT_EQ(library->refs, 0); // the adapter released the reference it was given
    delete library;
}

// The half-second buckets of UTC 00:00-02:00 on 2027-10-31 (Warsaw puts its clock back at 01:00)
// that show recording.
std::vector<int> recordedBuckets(const std::string& root)
{
    auto* library = new CImplArchiveMapReader(nullptr, 6, root);
    library->m_base.m_owned = 1;
    library->AddRef();
    QKolsStorageMapReader reader(nullptr, QStringLiteral("cam"), library);
    const qint64 from = QDateTime(QDate(2027, 10, 31), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    QVector<quint32> colours(4 * 3600, 0);
    EXPECT_TRUE(reader.read(from, from + 2 * 3600 * 1000, colours));
    std::vector<int> out;
    for (int i = 0; i < colours.size(); ++i)
        if (colours[i] != 0xFF0000FFu)
            out.push_back(i);
    return out;
}

TEST(MapReaderAdapter, EachPassOfTheRepeatedHourIsDrawnAtItsOwnInstants)
{
    ZoneScope zone("Europe/Warsaw");
    auto local = [](int h, int m) { return archiveos::fileTimeFromFields(2027, 10, 31, h, m, 0, 0); };
    const int at0058 = 58 * 120, at0001 = 120, at0101 = 61 * 120; // UTC minutes as buckets
    {
        // Recorded across the change: 02:58 CEST (00:58 UTC), then 02:01 CET (01:01 UTC).
        sbtest::TempDir dir;
        auto* writer = new CImplArchiveMapWriter(nullptr, 6, dir.path());
        writer->m_base.m_owned = 1;
        writer->AddRef();
        {
            CArchMapUpdateBuffer marks(6, writer);
            marks.Add(local(2, 58), FrameKey);
            marks.Add(local(2, 1), FrameKey);
        }
        EXPECT_EQ(recordedBuckets(dir.path()), (std::vector<int> { at0058, at0101 }));
        writer->Release();
    }
    {
        // A day map of the change day without the second pass's own room (an older recorder's): its
        // slots read as the first pass, as before.
        sbtest::TempDir dir;
        auto* writer = new CImplArchiveMapWriter(nullptr, 6, dir.path());
        writer->m_base.m_owned = 1;
        writer->AddRef();
        const uint8_t on = 0x01;
        writer->Write(local(2, 58), &on, 1);
        writer->Write(local(2, 1), &on, 1);
        EXPECT_EQ(recordedBuckets(dir.path()), (std::vector<int> { at0001, at0058 }));
        writer->Release();
    }
}

class RecordingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(archiveos::createFolder(m_dir.file("loc")));
        ASSERT_TRUE(archiveos::createFolder(m_dir.file("p0")));
        sbtest::writeFile(m_dir.file("loc/archive.vini"), "\"" + m_dir.file("p0") + "\",10,0\r\n");
        ASSERT_EQ(m_location.Open(m_dir.file("loc"), false, false, false, &m_log), 0);
        ASSERT_EQ(m_location.IndexDb().Open(0, 0), 1);
    }
    void TearDown() override
    {
        m_location.IndexDb().Close();
        m_location.Close();
    }
    QIfPtr<IfFrame> engineFrame(int size, int codec, int picture, qint64 time, uint8_t seed)
    {
        IfFrame* frame = nullptr;
        EXPECT_TRUE(m_engine.allocate(size, &frame));
        for (int i = 0; i < size; ++i)
            frame->data()[i] = uint8_t(seed + i);
        frame->meta()->setCodec(codec);
        frame->meta()->setFrameType(picture);
        frame->meta()->setTime(time);
        frame->meta()->setCx(1920);
        frame->meta()->setCy(1088);
        return QIfPtr<IfFrame>::adopt(frame);
    }
    // One media file of the channel, written by the library's recorder from engine frames.
    void record(int32_t channel, const std::vector<QIfPtr<IfFrame>>& frames, std::string* path = nullptr)
    {
        const int64_t start = QTimestamp::toWindowsTime(frames.front()->meta()->time());
        IArchive::FILE_STRUCT row { start, 0, channel, 0, 0 };
        CArchMediaFileRecorder recorder(channel, &m_port, 0);
        std::string error;
        ASSERT_TRUE(recorder.Open(start, m_location.FileName(row), false, error)) << error;
        if (path)
            *path = m_location.FileName(row);
        for (const QIfPtr<IfFrame>& frame : frames) {
            IFrame* library = nullptr;
            ASSERT_TRUE(toArchiveFrame(&m_allocator, frame.get(), &library));
            ASSERT_TRUE(recorder.WriteMediaFrame(library));
            library->Release();
        }
        recorder.Close();
        for (int i = 0; i < 100000 && recorder.WritesInFlight() > 0; ++i) {
            uint32_t key;
            int32_t status;
            m_port.WaitOne(key, status);
        }
        ASSERT_EQ(m_location.IndexDb().AddFiles(&row, 1, nullptr), 1);
    }

    sbtest::TempDir m_dir;
    CountingAllocator m_engine;
    CFrameAllocatorWrapper m_allocator { &m_engine };
    FakeSbLog m_log;
    CArchLocation m_location { &m_allocator };
    CArchIoPort m_port { 10 };
};

TEST_F(RecordingTest, ReaderGivesBackTheEngineFramesTheLibraryFilled)
{
    std::string file;
    record(3,
        { engineFrame(400, IfFrame::VideoH264, 1, T, 1), engineFrame(300, IfFrame::VideoH264, 2, T + 40, 2),
            engineFrame(350, IfFrame::VideoH264, 1, T + 80, 3) },
        &file);
    // The independent reader sees the three records at their local file times.
    const QJsonObject dump = QJsonDocument::fromJson(
        QByteArray::fromStdString(sbtest::sbfiles("dump-vsd " + sbtest::quote(file)))).object();
    const QJsonArray segments = dump.value("segments").toArray();
    ASSERT_EQ(segments.size(), 1);
    const QJsonArray records = segments[0].toObject().value("records").toArray();
    ASSERT_EQ(records.size(), 3);
    const int kinds[] = { 1, 2, 1 };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i].toObject().value("kind").toInt(), kinds[i]);
        EXPECT_EQ(records[i].toObject().value("time").toVariant().toLongLong(),
            QTimestamp::toWindowsTime(T + 40 * i));
    }
    QKolsStorageReader reader(
        nullptr, QStringLiteral("video..arch..0..kols.localarchive..3"), CreateArchiveReader(nullptr, 3, &m_location, true),
        &m_allocator);
    IfFrame* frame = nullptr;
    ASSERT_TRUE(reader.seek(T, 1));
    const struct
    {
        int size, picture;
        qint64 time;
        uint8_t seed;
    } expected[] = { { 400, 1, T, 1 }, { 300, 2, T + 40, 2 }, { 350, 1, T + 80, 3 } };
    for (const auto& e : expected) {
        const int made = m_engine.made;
        ASSERT_TRUE(reader.read(&frame));
        QIfPtr<IfFrame> got = QIfPtr<IfFrame>::adopt(frame);
        // The library made its frame through the allocator adapter: it is handed on, not copied.
        EXPECT_LE(m_engine.made - made, 1);
        EXPECT_EQ(got->refCount(), 1);
        EXPECT_EQ(got->size(), e.size);
        EXPECT_EQ(got->data()[0], e.seed);
        EXPECT_EQ(got->data()[e.size - 1], uint8_t(e.seed + e.size - 1));
        EXPECT_EQ(got->meta()->time(), e.time);
        EXPECT_EQ(got->meta()->frameType(), e.picture);
        EXPECT_EQ(got->meta()->codec(), IfFrame::VideoH264);
    }
    EXPECT_FALSE(reader.read(&frame));

    QKolsStorageReader nothing(nullptr, QString(), CreateArchiveReader(nullptr, 9, &m_location, true), &m_allocator);
    EXPECT_FALSE(nothing.seek(T, 1));
    EXPECT_FALSE(nothing.read(&frame));
}

TEST_F(RecordingTest, WriterQueuesWrappedFramesAndLibraryTextFrames)
{
    // Held by its channel in the library; the adapter adds and drops a reference of its own.
    auto library = std::make_unique<CImplArchiveWriter>(nullptr, 3, &m_location, &m_port, m_dir.path());
    library->Activate();
    {
        QKolsStorageWriter writer(
            nullptr, QStringLiteral("video..arch..0..kols.localarchive..3"), library.get(), &m_allocator);
        EXPECT_EQ(library->m_base.m_refs.load(), 1);
        QIfPtr<IfFrame> key = engineFrame(500, IfFrame::VideoH264, 1, T, 9);
        ASSERT_TRUE(writer.write(key.get()));
        IfFrame* text = nullptr;
        ASSERT_TRUE(m_engine.allocateText(&text, QStringLiteral("abc")));
        text->meta()->setTime(T + 10);
        EXPECT_TRUE(writer.write(text));
        text->release();
        EXPECT_FALSE(writer.write(nullptr));

        // Staged for the media writer thread first, then still queued.
        IFrame* first = library->Staging().NextFrame();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->Data(), key->data()); // the engine frame itself, not a copy
        IFrame* second = library->Staging().NextFrame();
        if (!second)
            second = library->Queue().Pop();
        ASSERT_NE(second, nullptr);
        ASSERT_EQ(second->Size(), 104);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(second->Data()) + 4), QByteArray("abc"));
        EXPECT_EQ(second->Meta()->FrameType(), FrameText);
        first->Release();
        second->Release();
    }
    EXPECT_EQ(library->m_base.m_refs.load(), 0);
    library->Finish();
}

} // namespace
