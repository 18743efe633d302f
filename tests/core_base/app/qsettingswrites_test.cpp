// Every engine settings write is checked: a group of each of the engine's writers, on a full disk
// and on a read-only profile, answers its sync with false, the log names its file and why once, and
// the operator's notice hears the cause once, then the further files of that cause; its change stays
// pending and reaches the disk once there is room. A group's end and a removal are writes too.
#include "app/qcoresettings.h"
#include "app/qcoresettingsmanager.h"
#include "app/qsettingswrites.h"
#include "messagecapture.h"
#include "smallvolume.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

enum class Kind { Core, Plain, Local, Global };

// The engine's settings writers, each by the kind and name of the group it writes.
struct Writer
{
    const char* who;
    Kind kind;
    const char* group;
    const char* file;
};
const Writer kWriters[] = {
    { "the engine's core group", Kind::Core, "core", "core/core.ini" },
    { "the RTSP cameras", Kind::Local, "rtspHardwareManager.rtspcamera.1", "core/local/local/rtspHardwareManager.ini" },
    { "the ONVIF cameras", Kind::Local, "OnvifDeviceManager.onvifcamera.1", "core/local/local/OnvifDeviceManager.ini" },
    { "the ONVIF edge recordings", Kind::Local, "OnvifEdgeRecordingManager", "core/local/local/OnvifEdgeRecordingManager.ini" },
    { "the channel map", Kind::Local, "hardwareManager.channels", "core/local/local/hardwareManager.ini" },
    { "the local archive", Kind::Local, "ArchiveStorage", "core/local/local/ArchiveStorage.ini" },
    { "the recorders", Kind::Local, "DvrConnectionManager.dvr1", "core/local/local/DvrConnectionManager.ini" },
    { "the recorders' storage", Kind::Local, "DvrStorage", "core/local/local/DvrStorage.ini" },
    { "the motion search", Kind::Local, "MotionSearch", "core/local/local/MotionSearch.ini" },
    { "the scheduler", Kind::Global, "schedulerhux.task1", "core/global/local/schedulerhux.ini" },
    { "the reports", Kind::Global, "Reports", "core/global/local/Reports.ini" },
    { "the central servers", Kind::Global, "KolsConnectionManager.server1", "core/global/local/KolsConnectionManager.ini" },
    { "the Tronvel log", Kind::Global, "Tronvel", "core/global/local/Tronvel.ini" },
    { "the device settings", Kind::Plain, "DeviceSettings", "core/DeviceSettings.ini" },
    { "the HTTP server", Kind::Plain, "HttpConfig", "core/HttpConfig.ini" },
    { "the virtual outputs", Kind::Plain, "VirtualOutputs", "core/VirtualOutputs.ini" },
};

// The ways a writer's change reaches its file.
struct Way
{
    const char* name;
    // Writes the change into the group, which it may end; whether the write said it reached the
    // disk.
    std::function<bool(QIfPtr<IfSettings>& group, const QString& value)> write;
    // The way's write answers (an end and a removal answer nobody: their failure is only said); the
    // core group is the manager's and ends only with it.
    bool answers;
    bool endsTheGroup;
};
const Way kWays[] = {
    { "a sync",
        [](QIfPtr<IfSettings>& group, const QString& value) {
            group->setValue("big", value);
            return group->sync();
        },
        true, false },
    { "the group's end",
        [](QIfPtr<IfSettings>& group, const QString& value) {
            group->setValue("big", value);
            group.reset();
            return false;
        },
        false, true },
    { "a removal",
        [](QIfPtr<IfSettings>& group, const QString& value) {
            QIfPtr<IfSettings> below;
            if (!group->subgroup("gone", below.out()))
                return true;
            below->setValue("big", value);
            below.reset();
            group->removeSubgroup("gone");
            return false;
        },
        false, false },
};

class SettingsWrites : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_volume = std::make_unique<SmallVolume>(m_dir.filePath("profile"), "size=1m");
        ASSERT_TRUE(m_volume->mounted()) << "the tests run as root";
        m_manager.setRoot(m_volume->path());
        m_manager.connect("local");
        QSettingsWrites::setFailureNotice([this](const QString& text) { m_told << text; },
            [this](const QString& told, const QString& text) { m_further << told + " -> " + text; });
    }
    void TearDown() override
    {
        QSettingsWrites::setFailureNotice({});
        // A file that fails stays known to the process-wide report: each case ends with room again
        // and every file written, so that the next one starts from no failure.
        QFile::remove(m_volume->filePath(".filler"));
        for (const Writer& writer : kWriters)
            QSettingsWrites::syncFile(m_volume->filePath(writer.file));
    }

    QIfPtr<IfSettings> groupOf(const Writer& writer)
    {
        QIfPtr<IfSettings> group;
        switch (writer.kind) {
        case Kind::Core:
            group = QIfPtr<IfSettings>(m_manager.coreSettings());
            break;
        case Kind::Plain:
            EXPECT_TRUE(m_manager.group(writer.group, group.out()));
            break;
        case Kind::Local:
            EXPECT_TRUE(m_manager.localGroupForConnection(writer.group, group.out()));
            break;
        case Kind::Global:
            EXPECT_TRUE(m_manager.globalGroupForConnection(writer.group, group.out()));
            break;
        }
        return group;
    }
    // Each writer's file made with a first value while there is room (as the first start leaves).
    void writeFirst()
    {
        for (const Writer& writer : kWriters) {
            QIfPtr<IfSettings> group = groupOf(writer);
            ASSERT_TRUE(group);
            group->setValue("first", "kept");
            ASSERT_TRUE(group->sync()) << writer.who;
        }
    }
    QByteArray onDisk(const Writer& writer) const
    {
        QFile file(m_volume->filePath(writer.file));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<SmallVolume> m_volume;
    QCoreSettingsManager m_manager;
    QStringList m_told;
    QStringList m_further;
};

TEST_F(SettingsWrites, OnAFullDiskEveryWriterIsToldAndItsChangeReachesTheDiskOnceThereIsRoom)
{
    char letter = 'a';
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        // A value of its own for each way: the files keep the earlier ways' values.
        ++letter;
        m_told.clear();
        m_further.clear();
        ASSERT_NO_FATAL_FAILURE(writeFirst());
        ASSERT_GT(m_volume->fill(), 0);
        const QString big(8192, QLatin1Char(letter));
        // The groups of a sync stay until the room is back, as a writer keeps its group.
        QList<QIfPtr<IfSettings>> kept;
        QtMessageCapture messages;
        QList<const Writer*> written;
        for (const Writer& writer : kWriters) {
            if (way.endsTheGroup && writer.kind == Kind::Core)
                continue;
            SCOPED_TRACE(writer.who);
            written << &writer;
            QIfPtr<IfSettings> group = groupOf(writer);
            const bool answered = way.write(group, big);
            if (way.answers)
                EXPECT_FALSE(answered) << "a sync that did not write says so";
            const QString line = "Settings not written: \"" + m_volume->filePath(writer.file)
                + "\" cannot be saved: its disk is full";
            EXPECT_EQ(messages.texts().filter(line).size(), 1) << messages.texts().join('\n').toStdString();
            EXPECT_TRUE(onDisk(writer).contains("first=kept")) << "the old file stays whole";
            EXPECT_FALSE(onDisk(writer).contains(big.toLatin1()));
            if (group)
                kept << group;
        }
        // The cause is told once, naming the first file; each later file of it is heard as further.
        ASSERT_EQ(m_told.size(), 1) << m_told.join('\n').toStdString();
        const QString first = m_volume->filePath(written.value(0)->file);
        EXPECT_EQ(m_told.value(0),
            "The settings cannot be saved: \"" + first
                + "\": its disk is full. What is changed now is lost when the program ends.");
        const int writers = written.size();
        ASSERT_EQ(m_further.size(), writers - 1);
        EXPECT_TRUE(m_further.last().startsWith(m_told.value(0) + " -> The settings cannot be saved: \"" + first
            + "\", \"" + m_volume->filePath(written.value(1)->file) + "\""))
            << m_further.last().toStdString();
        EXPECT_TRUE(m_further.last().contains(QStringLiteral(" and %1 more: its disk is full.").arg(writers - 6)))
            << "a bounded list: " << m_further.last().toStdString();

        // Room again: the next write of each writer takes what was pending.
        ASSERT_TRUE(QFile::remove(m_volume->filePath(".filler")));
        for (const Writer* each : qAsConst(written)) {
            const Writer& writer = *each;
            SCOPED_TRACE(writer.who);
            QIfPtr<IfSettings> group = groupOf(writer);
            group->setValue("after", "room");
            EXPECT_TRUE(group->sync());
            if (QByteArray(way.name) != "a removal")
                EXPECT_TRUE(onDisk(writer).contains(big.toLatin1())) << "nothing pending is lost";
            else
                EXPECT_FALSE(onDisk(writer).contains("gone")) << "the removal reached the disk";
            EXPECT_TRUE(onDisk(writer).contains("after=room"));
        }
        EXPECT_EQ(messages.texts().filter("Settings not written").size(), writers) << "no second line";
        kept.clear();
    }
}

TEST_F(SettingsWrites, OnAReadOnlyProfileEveryWriterAnswersItsSyncWithTheReason)
{
    ASSERT_NO_FATAL_FAILURE(writeFirst());
    ASSERT_TRUE(m_volume->makeReadOnly());
    QtMessageCapture messages;
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.who);
        QIfPtr<IfSettings> group = groupOf(writer);
        group->setValue("late", 1);
        EXPECT_FALSE(group->sync());
        const QString file = m_volume->filePath(writer.file);
        EXPECT_EQ(QSettingsWrites::whyNotWritten(file),
            "it is read-only (" + QString::fromLocal8Bit(strerror(EROFS)) + ")");
        EXPECT_TRUE(QSettingsWrites::isFailing(file));
        EXPECT_EQ(messages.texts().filter("Settings not written: \"" + file + "\" cannot be saved: it is read-only").size(), 1);
    }
    EXPECT_EQ(m_told.size(), 1);
    ASSERT_TRUE(m_volume->makeWritable());
}

// The engine starts before the GUI's notice exists: what failed before it is told when it comes,
// one text a cause naming every file of it, and only then counts as told.
TEST_F(SettingsWrites, FailuresBeforeTheNoticeAreToldWhenItComes)
{
    QSettingsWrites::setFailureNotice({});
    ASSERT_NO_FATAL_FAILURE(writeFirst());
    ASSERT_GT(m_volume->fill(), 0);
    QtMessageCapture messages;
    for (const Writer& writer : { kWriters[0], kWriters[1] }) {
        QIfPtr<IfSettings> group = groupOf(writer);
        group->setValue("early", QString(8192, QLatin1Char('e')));
        EXPECT_FALSE(group->sync());
    }
    EXPECT_TRUE(m_told.isEmpty());
    QSettingsWrites::setFailureNotice([this](const QString& text) { m_told << text; });
    EXPECT_EQ(m_told,
        QStringList { "The settings cannot be saved: \"" + m_volume->filePath(kWriters[0].file) + "\", \""
            + m_volume->filePath(kWriters[1].file)
            + "\": its disk is full. What is changed now is lost when the program ends." });
    QSettingsWrites::setFailureNotice([this](const QString& text) { m_told << text; });
    EXPECT_EQ(m_told.size(), 1) << "told once";
}

} // namespace
