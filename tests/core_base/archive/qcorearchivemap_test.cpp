#include "archive/qcorearchivemap.h"
#include "objects/qobjectfactory.h"

#include "assertcapture.h"
#include "channeltesting.h"
#include "fakeapp.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

class ArchiveMapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_map = QIfPtr<QCoreArchiveMap>(new QCoreArchiveMap(&m_app, QStringLiteral("map..arch..0..dev..1")));
        m_map->setClock([this] { return m_now; });
        m_map->dataNotifier()->connect(m_data.get(), nullptr);
        m_map->recordsNotifier()->connect(m_records.get(), nullptr);
        m_map->activationNotifier()->connect(m_activation.get(), nullptr);
    }
    void TearDown() override
    {
        m_map->dataNotifier()->disconnectAll();
        m_map->recordsNotifier()->disconnectAll();
        m_map->activationNotifier()->disconnectAll();
    }

    std::vector<quint32> strip(int count)
    {
        std::vector<quint32> out(size_t(count), 0xDEADBEEFu);
        m_map->getData(out.data(), count);
        return out;
    }
    static std::vector<quint32> ramp(int count, quint32 base)
    {
        std::vector<quint32> c(static_cast<size_t>(count), 0u);
        for (int i = 0; i < count; ++i)
            c[size_t(i)] = base + quint32(i);
        return c;
    }

    FakeApp m_app;
    qint64 m_now = 100000;
    QIfPtr<QCoreArchiveMap> m_map;
    QIfPtr<RecordingCallback> m_data { new RecordingCallback };
    QIfPtr<RecordingCallback> m_records { new RecordingCallback };
    QIfPtr<RecordingCallback> m_activation { new RecordingCallback };
};

TEST_F(ArchiveMapTest, FreshMapIsEmptyTransparentAndInactive)
{
    EXPECT_EQ(m_map->binCount(), 1500);
    EXPECT_EQ(strip(1500), std::vector<quint32>(1500, 0u));
    EXPECT_EQ(m_map->begin(), 0);
    EXPECT_EQ(m_map->end(), 0);
    EXPECT_FALSE(m_map->isComplete());
    EXPECT_FALSE(m_map->isActive());
}

TEST_F(ArchiveMapTest, WholeRangeFillsEveryBinCompletesAndNotifies)
{
    const std::vector<quint32> c = ramp(1500, 0xFF000000u);
    m_map->setData(0, 1500000, 0, 1500000, c.data(), 1500);
    EXPECT_EQ(strip(1500), c);
    EXPECT_TRUE(m_map->isComplete());
    EXPECT_TRUE(m_map->isComplete(0, 1500000));
    EXPECT_FALSE(m_map->isComplete(0, 1500001));
    EXPECT_EQ(m_data->count(), 1);
}

TEST_F(ArchiveMapTest, ResamplingWarnsAndSamplesTheStrip)
{
    const std::vector<quint32> c = ramp(1500, 1);
    m_map->setData(0, 1500000, 0, 1500000, c.data(), 1500);
    QAssertCapture capture;
    const std::vector<quint32> half = strip(750);
    EXPECT_TRUE(capture.contains("Q_ASSERTL(size == m_data.size())"));
    for (int i = 0; i < 750; ++i)
        ASSERT_EQ(half[size_t(i)], c[size_t(2 * i)]) << i;
    const std::vector<quint32> twice = strip(3000);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(twice[size_t(i)], c[size_t(i / 2)]) << i;
}

TEST_F(ArchiveMapTest, ResamplingAnEmptyRangeRepeatsTheFirstBin)
{
    const quint32 one = 0xFF112233u;
    m_map->setData(5000, 5000, 5000, 5000, &one, 1);
    QAssertCapture capture;
    EXPECT_EQ(strip(10), std::vector<quint32>(10, one));
}

TEST_F(ArchiveMapTest, SegmentsFillTheirBinsOnly)
{
    const std::vector<quint32> a(100, 0xAAu);
    m_map->setData(0, 1000, 250, 500, a.data(), 100);
    const std::vector<quint32> s = strip(1500);
    // Bins 375 to 750 start inside [250, 500]; the bin at 500 itself maps past the segment's end.
    EXPECT_EQ(s[374], 0u);
    EXPECT_EQ(s[375], 0xAAu);
    EXPECT_EQ(s[749], 0xAAu);
    EXPECT_EQ(s[750], 0u);
    EXPECT_FALSE(m_map->isComplete());
}

// The data notifier of a segment that does not reach the range's end is held back while the previous
// update is at most 2000 ms old; one that reaches the end always fires.
TEST_F(ArchiveMapTest, DataNotificationsAreThrottledWhileARangeFills)
{
    struct Case
    {
        const char* name;
        qint64 firstAfter; // since an earlier update of another range
        qint64 secondAfter;
        int expectedAfterFirst;
        int expectedAfterSecond;
    };
    const Case cases[] = {
        { "recent earlier update", 100, 100, 0, 1 },
        { "earlier update long ago", 2001, 100, 1, 2 },
        { "exactly 2000 ms is not more", 2000, 100, 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_map->setData(-10, -5, -10, -5, nullptr, 0);
        m_data->clear();
        const std::vector<quint32> a(10, 1u), b(10, 2u);
        m_now += c.firstAfter;
        m_map->setData(0, 1000, 0, 500, a.data(), 10);
        EXPECT_EQ(m_data->count(), c.expectedAfterFirst);
        m_now += c.secondAfter;
        m_map->setData(0, 1000, 500, 1000, b.data(), 10);
        EXPECT_EQ(m_data->count(), c.expectedAfterSecond);
        EXPECT_TRUE(m_map->isComplete(0, 1000));
    }
}

TEST_F(ArchiveMapTest, ARangeChangeKeepsTheOldColoursInTheNewRange)
{
    const std::vector<quint32> c = ramp(1500, 1);
    m_map->setData(0, 1500000, 0, 1500000, c.data(), 1500);
    ASSERT_TRUE(m_map->isComplete());
    // Twice as long: nothing new delivered yet (an empty segment at the start).
    m_map->setData(0, 3000000, 0, 0, nullptr, 0);
    EXPECT_FALSE(m_map->isComplete());
    const std::vector<quint32> s = strip(1500);
    for (int j = 0; j < 750; ++j)
        ASSERT_EQ(s[size_t(j)], c[size_t(2 * j)]) << j;
    for (int j = 751; j < 1500; ++j)
        ASSERT_EQ(s[size_t(j)], 0u) << j;
}

TEST_F(ArchiveMapTest, FlagBytesBecomeColoursByPriority)
{
    const struct
    {
        quint8 flags;
        quint32 colour;
    } cases[] = {
        { 0x21, 0xFF80A400u },
        { 0xA0, 0xFF80A400u },
        { 0x81, 0xFFFF0000u },
        { 0xC0, 0xFFFF0000u },
        { 0x41, 0xFFFFFF00u },
        { 0x01, 0xFF00FF00u },
        { 0x0F, 0xFF00FF00u },
        { 0x10, 0xFF0000FFu },
        { 0x00, 0xFF0000FFu },
    };
    std::vector<quint8> bytes;
    for (const auto& c : cases)
        bytes.push_back(c.flags);
    const int n = int(bytes.size());
    m_map->setFlags(0, n * 1000, 0, n * 1000, bytes.data(), n);
    const std::vector<quint32> s = strip(1500);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(s[size_t((i * 1500 + n - 1) / n)], cases[i].colour) << i;
}

TEST_F(ArchiveMapTest, ActivationCountsAndNotifiesOnTheEdgesOnly)
{
    m_map->activate();
    m_map->activate();
    m_map->deactivate();
    EXPECT_TRUE(m_map->isActive());
    EXPECT_EQ(m_activation->count(), 1);
    m_map->deactivate();
    EXPECT_FALSE(m_map->isActive());
    EXPECT_EQ(m_activation->count(), 2);
    QAssertCapture capture;
    m_map->deactivate();
    EXPECT_TRUE(capture.contains("Q_ASSERTL(m_activationCount > 0)"));
}

TEST_F(ArchiveMapTest, RecordedInfoNotifiesWhenEitherListHasRecords)
{
    const QList<QArchiveMapRecord> list { { 1000, 2000, "a", "b", "c" } };
    m_map->setRecordedInfo(10, 20, {});
    EXPECT_EQ(m_records->count(), 0);
    EXPECT_EQ(m_map->recordedBegin(), 10);
    EXPECT_TRUE(m_map->containsRange(10, 20));
    EXPECT_FALSE(m_map->containsRange(9, 20));
    m_map->setRecordedInfo(10, 30, list);
    EXPECT_EQ(m_records->count(), 1);
    EXPECT_EQ(m_map->records(), list);
    m_map->setRecordedInfo(10, 30, {});
    EXPECT_EQ(m_records->count(), 2);
    EXPECT_TRUE(m_map->records().isEmpty());
}

TEST_F(ArchiveMapTest, HostileArgumentsChangeNothingOrStayInTheStrip)
{
    const quint32 c = 7;
    const qint64 big = std::numeric_limits<qint64>::max();
    const qint64 small = std::numeric_limits<qint64>::min();
    m_map->setData(small, big, small, big, &c, 1);
    m_map->setData(small, big, 0, 1, &c, -5);
    m_map->setData(0, 1000, 0, 1000, nullptr, 1500);
    m_map->setFlags(0, 1000, 0, 1000, nullptr, 10);
    m_map->getData(nullptr, 10);
    quint32 none = 9;
    m_map->getData(&none, 0);
    EXPECT_EQ(none, 9u);
    EXPECT_EQ(m_map->binCount(), 1500);
}

TEST_F(ArchiveMapTest, TheRegistryFactoryMakesNamedMapsWithOneReference)
{
    QIfPtr<IfObjectFactory> factory(new QObjectFactory<QCoreArchiveMap>(&m_app));
    QIfPtr<IfUnknownObject> object;
    ASSERT_TRUE(factory->create(QStringLiteral("map..arch..1..hux..3"), object.out()));
    EXPECT_EQ(object->refCount(), 1);
    QIfPtr<IfArchiveMap> viewer = object.query<IfArchiveMap>();
    QIfPtr<IfArchiveMapEx> provider = object.query<IfArchiveMapEx>();
    ASSERT_TRUE(viewer);
    ASSERT_TRUE(provider);
    EXPECT_EQ(static_cast<IfArchiveMap*>(provider.get()), viewer.get());
    EXPECT_EQ(object->refCount(), 3);
    EXPECT_EQ(static_cast<QCoreArchiveMap*>(provider.get())->name(), QStringLiteral("map..arch..1..hux..3"));
    EXPECT_FALSE(factory->create(QStringLiteral("x"), nullptr));
}

} // namespace
