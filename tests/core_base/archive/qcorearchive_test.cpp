#include "archive/qcorearchive.h"
#include "archive/qcorearchivereader.h"
#include "core_utils/interfaces/ifmediastream.h"

#include "channeltesting.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakemediastream.h"

#include <gtest/gtest.h>

namespace {

class ArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override { m_app.setMainThread(&m_scheduler); }

    FakeApp m_app;
    QFakeClockScheduler m_scheduler;
};

TEST_F(ArchiveTest, ReadersByIndex)
{
    QCoreArchive archive(&m_app, QCoreArchive::ReaderCount);
    archive.setReaderName(0, QStringLiteral("Remote archives"));
    archive.setReaderName(1, QStringLiteral("Local archives"));
    archive.setReaderName(7, QStringLiteral("ignored"));
    EXPECT_EQ(archive.readerCount(), 2);
    ASSERT_NE(archive.reader(0), nullptr);
    EXPECT_EQ(archive.reader(0)->name(), QStringLiteral("Remote archives"));
    EXPECT_EQ(archive.reader(1)->name(), QStringLiteral("Local archives"));
    EXPECT_NE(archive.reader(0), archive.reader(1));
    EXPECT_EQ(archive.reader(2), nullptr);
    EXPECT_EQ(archive.reader(-1), nullptr);

    IfArchive* asked = nullptr;
    EXPECT_TRUE(archive.queryInterface(IfArchive::IID, reinterpret_cast<void**>(&asked)));
    EXPECT_EQ(asked, &archive);
    EXPECT_EQ(QCoreArchive(&m_app, -3).readerCount(), 0);
}

TEST_F(ArchiveTest, ReaderRangeNotifiesOnChangesOnly)
{
    QCoreArchiveReader reader(&m_app);
    EXPECT_EQ(reader.name(), QStringLiteral("Archive player"));
    RecordingConnection range(reader.rangeNotifier());
    reader.setRange(1000, 2000);
    reader.setRange(1000, 2000);
    EXPECT_EQ(range->count(), 1);
    reader.setRange(1000, 3000);
    EXPECT_EQ(range->count(), 2);
    EXPECT_EQ(reader.rangeBegin(), 1000);
    EXPECT_EQ(reader.rangeEnd(), 3000);
    reader.setRange(0, 0);
    EXPECT_EQ(range->count(), 3);
}

TEST_F(ArchiveTest, CamerasRegisterWithTheVideoCombination)
{
    QCoreArchiveReader reader(&m_app);
    FakeMediaStream camera(0, 7000);
    EXPECT_TRUE(reader.registerVideoStream(&camera));
    EXPECT_FALSE(reader.registerStream(&camera));
    EXPECT_EQ(reader.videoStream()->nextPosition(), 7000);
    EXPECT_EQ(reader.audioStream()->nextPosition(), -1);
    EXPECT_FALSE(reader.unregisterAudioStream(&camera));
    EXPECT_TRUE(reader.unregisterStream(&camera));
    EXPECT_EQ(reader.videoStream()->nextPosition(), -2);

    FakeMediaStream sound(0, 100);
    EXPECT_TRUE(reader.registerAudioStream(&sound));
    EXPECT_EQ(reader.audioStream()->nextPosition(), 100);
    EXPECT_TRUE(reader.unregisterAudioStream(&sound));
}

} // namespace
