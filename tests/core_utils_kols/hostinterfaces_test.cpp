// The interfaces the storage library calls back, over real engine frames and the engine allocator.

#include "assertcapture.h"
#include "capplogwrapper.h"
#include "cframeallocatorwrapper.h"
#include "cframewrapper.h"
#include "cprogresscallbackwrapper.h"
#include "cstrongboxguid.h"
#include "fakelog.h"
#include "fakestrongboxhost.h"
#include "interfaces/ifarchivestorage.h"
#include "qioallocator.h"
#include "qmediaframeallocator.h"
#include "texts/qtimestamp.h"
#include "testmessages.h"

#include <strongbox/sbguids.h>

#include <QtCore/QDateTime>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

using namespace strongbox;

namespace {

struct TypeCase
{
    int frameType;
    int codecArgument;
    int flagsBefore;
    int engineCodec;
    int enginePicture;
    int engineFlags;
    bool warns;
    int typeBack;
    int codecBack;
};

class HostInterfacesTest : public ::testing::Test
{
protected:
    QIfPtr<IfFrame> engineFrame(int size = 100)
    {
        IfFrame* frame = nullptr;
        EXPECT_TRUE(m_engine.allocate(size, &frame));
        return QIfPtr<IfFrame>::adopt(frame);
    }

    QMediaFrameAllocator m_engine;
    CFrameAllocatorWrapper m_allocator{ &m_engine };
};

TEST_F(HostInterfacesTest, FrameTypesBothWays)
{
    const TypeCase cases[] = {
        { 0, 5, 0, 5, 0, 0, false, FrameKey, 5 },
        { FrameKey, 5, 0, 5, 1, 0, false, FrameKey, 5 },
        { FramePredicted, 8, 0, 8, 2, 0, false, FramePredicted, 8 },
        { FrameBidirectional, 5, 0, 5, 3, 0, false, FrameBidirectional, 5 },
        { FrameText, 0, 0x8 | 0x1, IfFrame::VideoText, 1, 0x1, false, FrameText, 0 },
        { FrameTextAlt, 0, 0x1, IfFrame::VideoText, 1, 0x9, false, FrameTextAlt, 0 },
        { FrameRawVideo, 0, 0, IfFrame::RawVideo, 1, 0, false, FrameRawVideo, 0 },
        { FrameRawVideo, 5, 0, IfFrame::RawVideo, 1, 0, true, FrameRawVideo, 0 },
        { FrameAudio, 3, 0, -3, 1, 0, false, FrameAudio, 3 },
        { FrameRawAudio, 0, 0, IfFrame::RawAudio, 1, 0, false, FrameRawAudio, 0 },
        { FrameMetadata, 0, 0, IfFrame::MetaData, 1, 0, false, FrameMetadata, 0 },
        { FrameText, 7, 0, IfFrame::VideoText, 1, 0, true, FrameText, 0 },
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.frameType << " codec " << c.codecArgument);
        QIfPtr<IfFrame> frame = engineFrame();
        CFrameWrapper wrapper(frame.get(), &m_engine);
        frame->meta()->setFlags(c.flagsBefore);
        QAssertCapture capture;
        wrapper.Meta()->SetType(c.codecArgument, c.frameType);
        EXPECT_EQ(frame->meta()->codec(), c.engineCodec);
        EXPECT_EQ(frame->meta()->frameType(), c.enginePicture);
        EXPECT_EQ(frame->meta()->flags(), c.engineFlags);
        EXPECT_EQ(capture.contains(QStringLiteral("Q_ASSERTL(nCodec == 0)")), c.warns);
        EXPECT_EQ(wrapper.Meta()->FrameType(), c.typeBack);
        EXPECT_EQ(wrapper.Meta()->Codec(), c.codecBack);
    }

    // An unknown library type changes nothing.
    QIfPtr<IfFrame> frame = engineFrame();
    CFrameWrapper wrapper(frame.get(), &m_engine);
    wrapper.Meta()->SetType(5, FramePredicted);
    QAssertCapture capture;
    wrapper.Meta()->SetType(5, 7);
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(0)")));
    EXPECT_EQ(frame->meta()->codec(), 5);
    EXPECT_EQ(frame->meta()->frameType(), 2);
}

TEST_F(HostInterfacesTest, AllocatedFrameIsCountedAndOneReleaseReturnsItToItsPool)
{
    const int usedBefore = m_engine.usedFrames();
    IFrame* frame = m_allocator.Allocate(3000);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(static_cast<CFrameWrapper*>(frame)->refCount(), 1);
    EXPECT_EQ(frame->Size(), 3000);
    EXPECT_GE(frame->Capacity(), 3000 + IfFrame::Padding);
    EXPECT_EQ(m_allocator.FramesInUse(), usedBefore + 1);
    const int idleBefore = m_allocator.IdleFrames();

    // The engine frame itself, with a reference of its own.
    IfFrame* engine = nullptr;
    ASSERT_EQ(frame->QueryInterface(toGuid(IfFrame::IID), reinterpret_cast<void**>(&engine)), S_OK);
    EXPECT_EQ(engine, static_cast<CFrameWrapper*>(frame)->engineFrame());
    EXPECT_EQ(engine->refCount(), 2);
    engine->release();

    IFrame* same = nullptr;
    ASSERT_EQ(frame->QueryInterface(IID_IFrame, reinterpret_cast<void**>(&same)), S_OK);
    EXPECT_EQ(same, frame);
    EXPECT_EQ(frame->Release(), 1u);

    void* none = nullptr;
    EXPECT_EQ(frame->QueryInterface(IID_IAppLog, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);

    EXPECT_EQ(frame->Release(), 0u);
    EXPECT_EQ(m_allocator.FramesInUse(), usedBefore);
    EXPECT_EQ(m_allocator.IdleFrames(), idleBefore + 1);

    EXPECT_EQ(m_allocator.Allocate(0), nullptr);
    EXPECT_EQ(m_allocator.Allocate(0x8000001), nullptr);
}

TEST_F(HostInterfacesTest, PurgeCountsTheFreedIdleFrames)
{
    m_engine.trim();
    m_engine.trim();
    EXPECT_EQ(m_allocator.Purge(), 0);
    m_allocator.Allocate(1000)->Release();
    m_allocator.Allocate(5000)->Release();
    ASSERT_EQ(m_allocator.IdleFrames(), 2);
    m_engine.trim(); // idle since this purge...
    EXPECT_EQ(m_allocator.Purge(), -2); // ...freed by the next
    EXPECT_EQ(m_allocator.Purge(), 0);
}

TEST_F(HostInterfacesTest, CopyTakesDataMetaAndLayout)
{
    IFrame* source = m_allocator.Allocate(16);
    for (int i = 0; i < 16; ++i)
        source->Data()[i] = uint8_t(i * 7);
    source->Meta()->SetType(5, FramePredicted);
    source->Meta()->SetWidth(1920);
    source->Meta()->SetFieldA(3);
    source->Raw()->SetPlaneOffset(1, 64);
    source->Raw()->SetPlanePitch(2, 32);
    IFrame* copy = m_allocator.Copy(source);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, source);
    EXPECT_EQ(std::memcmp(copy->Data(), source->Data(), 16), 0);
    EXPECT_EQ(copy->Meta()->FrameType(), FramePredicted);
    EXPECT_EQ(copy->Meta()->Codec(), 5);
    EXPECT_EQ(copy->Meta()->Width(), 1920);
    EXPECT_EQ(copy->Meta()->FieldA(), 3);
    EXPECT_EQ(copy->Raw()->PlaneOffset(1), 64);
    EXPECT_EQ(copy->Raw()->PlanePitch(2), 32);
    copy->Release();
    source->Release();
    EXPECT_EQ(m_allocator.Copy(nullptr), nullptr);
}

TEST_F(HostInterfacesTest, MetaFieldsAndItemsRoundTrip)
{
    auto* notifyAllocator = new QIoAllocator<QTestNotify>;
    ASSERT_TRUE(m_engine.setMetaAllocator(IfFrameMeta::MOTION, notifyAllocator));
    QIfPtr<IfFrame> frame = engineFrame();
    QIfPtr<IfTestNotify> message = createTestMessage<QTestNotify>();
    message->data().code = 42;
    message->data().text = QStringLiteral("motion");
    frame->meta()->setAttachment(IfFrameMeta::MOTION, message.get());

    CFrameWrapper source(frame.get(), &m_engine);
    const uint8_t* block = source.Meta()->MetaItems();
    ASSERT_NE(block, nullptr);
    const int32_t size = source.Meta()->MetaItemsSize();
    EXPECT_EQ(size, 8 + 4 * IfFrameMeta::ExDataSlots + int(message->dataSize()));

    // Through a plain library meta (not an adapter): every field through the getters, items
    // through the block.
    FakeSbFrameMeta plain;
    plain.SetMetaItems(block, size);
    plain.SetWidth(640);
    plain.SetHeight(480);
    plain.SetFieldA(2);
    plain.SetFieldB(160);
    plain.SetFieldC(8000);
    plain.SetTime(QTimestamp::toWindowsTime(1700000000000));
    plain.SetType(0, FrameRawAudio);
    plain.SetMarker(5);
    plain.SetFlags(0x1FF);

    QIfPtr<IfFrame> target = engineFrame();
    CFrameWrapper wrapper(target.get(), &m_engine);
    ASSERT_EQ(wrapper.Meta()->CopyFrom(&plain), 1);
    IfFrameMeta* meta = target->meta();
    EXPECT_EQ(meta->cx(), 640);
    EXPECT_EQ(meta->cy(), 480);
    EXPECT_EQ(meta->deviceChannel(), 2);
    EXPECT_EQ(meta->samples(), 160);
    EXPECT_EQ(meta->sampleRate(), 8000);
    EXPECT_EQ(meta->time(), 1700000000000);
    EXPECT_EQ(meta->codec(), IfFrame::RawAudio);
    EXPECT_TRUE(meta->record());
    EXPECT_EQ(meta->flags(), 0xFF);
    QIfPtr<IfTestNotify> back;
    ASSERT_TRUE(meta->queryAttachment(IfFrameMeta::MOTION, IfTestNotify::IID, reinterpret_cast<void**>(back.out())));
    EXPECT_EQ(back->data().code, 42);
    EXPECT_EQ(back->data().text, QStringLiteral("motion"));

    // Between two adapters the engine metadata copies itself and shares the items.
    QIfPtr<IfFrame> third = engineFrame();
    CFrameWrapper thirdWrapper(third.get(), &m_engine);
    ASSERT_EQ(thirdWrapper.Meta()->CopyFrom(wrapper.Meta()), 1);
    QIfPtr<IfTestNotify> shared;
    ASSERT_TRUE(third->meta()->queryAttachment(
        IfFrameMeta::MOTION, IfTestNotify::IID, reinterpret_cast<void**>(shared.out())));
    EXPECT_EQ(shared.get(), back.get());
    EXPECT_EQ(third->meta()->cx(), 640);
    EXPECT_EQ(thirdWrapper.Meta()->CopyFrom(nullptr), 0);

    // Without items: no block.
    QIfPtr<IfFrame> bare = engineFrame();
    CFrameWrapper bareWrapper(bare.get(), &m_engine);
    EXPECT_EQ(bareWrapper.Meta()->MetaItems(), nullptr);
    EXPECT_EQ(bareWrapper.Meta()->MetaItemsSize(), 0);

    void* out = nullptr;
    EXPECT_EQ(wrapper.Meta()->QueryInterface(IID_EngineFrameMeta, &out), S_OK);
    EXPECT_EQ(out, meta);
    EXPECT_EQ(wrapper.Meta()->QueryInterface(IID_IFrameMeta, nullptr), E_POINTER);
}

TEST_F(HostInterfacesTest, ProgressTexts)
{
    struct Observer : IfArchiveStorageObserver
    {
        bool progress(const QString& text) override
        {
            texts << text;
            return answer;
        }
        void error(const QString&) override {}
        QStringList texts;
        bool answer = true;
    } observer;
    CProgressCallbackWrapper progress(&observer, QStringLiteral("Progress:"));
    EXPECT_EQ(progress.Progress(9, 50, 0, 200), 1);
    EXPECT_EQ(progress.Progress(9, 7, 3, 3), 1);
    observer.answer = false;
    EXPECT_EQ(progress.Progress(0, 1, 0, 3), 0);
    EXPECT_EQ(observer.texts,
        QStringList({ QStringLiteral("Progress: 25%"), QStringLiteral("Progress: 7 items processed."),
            QStringLiteral("Progress: 33%") }));
    CProgressCallbackWrapper orphan(nullptr, QStringLiteral("Progress:"));
    EXPECT_EQ(orphan.Progress(0, 1, 0, 2), 0);
}

TEST_F(HostInterfacesTest, LogLinesAreLatin1)
{
    FakeLog log;
    CAppLogWrapper wrapper(&log);
    EXPECT_EQ(wrapper.Write(3, "caf\xe9", nullptr, "Builder"), 1);
    wrapper.warning(0, "Can't load library!", "KolsArchive", nullptr);
    ASSERT_EQ(log.lines().size(), 2);
    EXPECT_FALSE(log.lines()[0].warning);
    EXPECT_EQ(log.lines()[0].text, QString::fromUtf8("café"));
    EXPECT_EQ(log.lines()[0].source, QString());
    EXPECT_EQ(log.lines()[0].category, QStringLiteral("Builder"));
    EXPECT_TRUE(log.lines()[1].warning);
    EXPECT_EQ(log.lines()[1].source, QStringLiteral("KolsArchive"));
    EXPECT_EQ(wrapper.Event(0, nullptr, 0, nullptr, 0, 0, 0, 0, 0, 0, 0), 0);
    QAssertCapture capture;
    CAppLogWrapper unbound(nullptr);
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(m_log)")));
    EXPECT_EQ(unbound.Write(0, "x", "y", "z"), 0);
}

// Times cross as local wall-clock file times: they come back unchanged on both daylight-saving days
// of Warsaw, except inside the hour that autumn repeats.
TEST_F(HostInterfacesTest, TimesRoundTripAcrossDaylightSavingDays)
{
    const char* previous = std::getenv("TZ");
    const QByteArray saved = previous ? QByteArray(previous) : QByteArray();
    setenv("TZ", "Europe/Warsaw", 1);
    tzset();
    QIfPtr<IfFrame> frame = engineFrame();
    CFrameWrapper wrapper(frame.get(), &m_engine);
    // 2026-03-29 and 2026-10-25, every 10 minutes over the whole day (UTC midnight to midnight).
    const qint64 days[] = { QDateTime(QDate(2026, 3, 29), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch(),
        QDateTime(QDate(2026, 10, 25), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() };
    // The repeated local hour 02:00-03:00 is 00:00-01:00 UTC (summer time) and 01:00-02:00 UTC.
    const qint64 repeatedFrom = days[1];
    const qint64 repeatedTo = days[1] + 2 * 3600000;
    int checked = 0;
    for (qint64 day : days)
        for (qint64 t = day; t < day + 86400000; t += 600000 + 123) {
            if (t >= repeatedFrom && t < repeatedTo)
                continue;
            frame->meta()->setTime(t);
            const int64_t fileTime = wrapper.Meta()->Time();
            wrapper.Meta()->SetTime(fileTime);
            EXPECT_EQ(frame->meta()->time(), t) << t;
            ++checked;
        }
    EXPECT_GT(checked, 250);
    // Winter noon in Warsaw is 11:00 UTC: the file time holds 12:00.
    frame->meta()->setTime(QDateTime(QDate(2026, 1, 15), QTime(11, 0), Qt::UTC).toMSecsSinceEpoch());
    EXPECT_EQ(wrapper.Meta()->Time(),
        (QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch() + 11644473600000LL) * 10000);
    if (previous)
        setenv("TZ", saved.constData(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(HostInterfacesTest, RawLayoutAndNullEngineObjects)
{
    QIfPtr<IfFrame> frame = engineFrame();
    CFrameWrapper wrapper(frame.get(), &m_engine);
    FakeSbFrameRaw plain;
    for (int p = 0; p < 3; ++p) {
        plain.SetPlaneOffset(p, 100 + p);
        plain.SetPlanePitch(p, 10 + p);
    }
    EXPECT_EQ(wrapper.Raw()->CopyFrom(&plain), 1);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(frame->raw()->offset(p), 100 + p);
        EXPECT_EQ(wrapper.Raw()->PlanePitch(p), 10 + p);
    }
    EXPECT_EQ(wrapper.Raw()->CopyFrom(nullptr), 0);
    EXPECT_EQ(wrapper.Raw()->PlaneOffset(3), 0);

    QAssertCapture capture;
    CFrameMetaWrapper meta(nullptr, &m_engine);
    CFrameRawWrapper raw(nullptr);
    CFrameAllocatorWrapper allocator(nullptr);
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(m_meta)")));
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(m_raw)")));
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(m_allocator)")));
    meta.SetWidth(5);
    EXPECT_EQ(meta.Width(), 0);
    EXPECT_EQ(allocator.Allocate(10), nullptr);
}

// Library threads hold and drop references of one frame and read and replace its meta items while
// the engine holds it too.
TEST_F(HostInterfacesTest, ReferencesAndMetaItemsFromSeveralThreads)
{
    auto* notifyAllocator = new QIoAllocator<QTestNotify>;
    ASSERT_TRUE(m_engine.setMetaAllocator(IfFrameMeta::MOTION, notifyAllocator));
    IFrame* frame = m_allocator.Allocate(256);
    ASSERT_NE(frame, nullptr);
    {
        QIfPtr<IfTestNotify> message = createTestMessage<QTestNotify>();
        message->data().code = 7;
        static_cast<CFrameWrapper*>(frame)->engineFrame()->meta()->setAttachment(IfFrameMeta::MOTION, message.get());
    }
    const int32_t size = frame->Meta()->MetaItemsSize();
    const QByteArray block(reinterpret_cast<const char*>(frame->Meta()->MetaItems()), size);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([frame, block, t] {
            for (int i = 0; i < 2000; ++i) {
                frame->AddRef();
                if (t % 2 == 0) {
                    EXPECT_EQ(frame->Meta()->MetaItemsSize(), block.size());
                } else {
                    frame->Meta()->SetMetaItems(reinterpret_cast<const uint8_t*>(block.constData()), block.size());
                }
                frame->Release();
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(static_cast<CFrameWrapper*>(frame)->refCount(), 1);
    EXPECT_EQ(frame->Meta()->MetaItemsSize(), block.size());
    EXPECT_EQ(frame->Release(), 0u);
}

} // namespace
