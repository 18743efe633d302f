// The backup task's timing and failures, on a clock the test moves and with sockets it drives.

#include "fakeclockscheduler.h"
#include "fakesocketfactory.h"
#include "qkolsbackupprotocol.h"
#include "qkolsbackuptask.h"
#include "texts/qtimestamp.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

namespace P = QKolsBackupProtocol;

struct TaskRig
{
    QFakeClockScheduler scheduler;
    FakeSocketFactory sockets;
    QTemporaryDir dest;
    qint64 base = QDateTime(QDate(2026, 3, 10), QTime(10, 25), Qt::LocalTime).toMSecsSinceEpoch();
    QVector<QKolsBackupTaskStateData> states;
    int ended = 0;
    std::unique_ptr<QKolsBackupTask> task;

    QKolsBackupTaskData data() const
    {
        QKolsBackupTaskData d;
        d.taskName = QStringLiteral("Night");
        d.connection.address = QStringLiteral("127.0.0.1");
        d.connection.login = QStringLiteral("operator");
        d.connection.password = QStringLiteral("secret");
        d.destinationPath = dest.path();
        return d;
    }
    void make(const QKolsBackupTaskData& d)
    {
        QKolsBackupTask::Environment env;
        env.nowMs = [this] { return base + scheduler.now(); };
        env.notify = [this](const QKolsBackupTaskStateData& s) { states.append(s); };
        env.ended = [this](QKolsBackupTask*) { ++ended; };
        task = std::make_unique<QKolsBackupTask>(&scheduler, &sockets, 0, d, env);
    }
};

QByteArray entry(quint32 n, qint64 size, qint64 more)
{
    QByteArray out(P::FileListEntrySize, '\0');
    qToLittleEndian<quint32>(n, out.data());
    qToLittleEndian<qint64>(size, out.data() + 24);
    qToLittleEndian<qint64>(more, out.data() + 32);
    return out;
}

QByteArray header(const QByteArray& name)
{
    QByteArray out(P::FileHeaderSize, '\0');
    std::copy(name.begin(), name.end(), out.begin());
    return out;
}

TEST(KolsBackupTaskTiming, ConnectsOnlyAfterTheRangeAndTheMargin)
{
    struct Case
    {
        const char* what;
        int type;
        qint64 time2FromNow; // for type 0
        qint64 expectedDelay;
    };
    const QList<Case> cases = {
        { "type 1 at 10:25: 08:00-10:00, 2 s", 1, 0, 2000 },
        { "range ending in an hour: 1 h 5 min", 0, 3600000, 3900000 },
        { "beyond the scheduler's longest wait, in steps", 0, 800000000, 800300000 },
        { "range ended long ago", 0, -86400000, 2000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TaskRig rig;
        QKolsBackupTaskData d = rig.data();
        d.type = c.type;
        d.pastHours = 2;
        d.time1 = rig.base - 86400000 * 2;
        d.time2 = rig.base + c.time2FromNow;
        rig.make(d);
        if (c.type == 1) {
            EXPECT_EQ(rig.task->stateData().data.type, 0);
            EXPECT_EQ(rig.task->stateData().data.time1,
                QDateTime(QDate(2026, 3, 10), QTime(8, 0), Qt::LocalTime).toMSecsSinceEpoch());
            EXPECT_EQ(rig.task->stateData().data.time2,
                QDateTime(QDate(2026, 3, 10), QTime(10, 0), Qt::LocalTime).toMSecsSinceEpoch());
        }
        EXPECT_TRUE(rig.states.isEmpty());
        rig.task->start();
        ASSERT_EQ(rig.states.size(), 1);
        EXPECT_EQ(rig.states[0].state, 0);
        EXPECT_EQ(rig.states[0].message,
            QStringLiteral("Waiting till `%1` to start backup").arg(QTimestamp::toString(rig.base + c.expectedDelay)));
        rig.scheduler.advance(c.expectedDelay - 1);
        EXPECT_TRUE(rig.sockets.sockets.isEmpty());
        rig.scheduler.advance(1);
        ASSERT_EQ(rig.sockets.sockets.size(), 1);
        EXPECT_EQ(rig.sockets.last()->host, QByteArray("127.0.0.1"));
        EXPECT_EQ(rig.task->stateData().state, 1);
        EXPECT_EQ(rig.task->stateData().message, QStringLiteral("Connecting to DVR ..."));
    }
}

// A range ending near the top of the clock, or a margin that large, waits as long as the clock goes
// rather than wrapping round to a wait in the past.
TEST(KolsBackupTaskTiming, AWaitBeyondTheClockDoesNotWrap)
{
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    for (const bool bigMargin : { false, true }) {
        SCOPED_TRACE(bigMargin ? "margin" : "range end");
        TaskRig rig;
        QKolsBackupTaskData d = rig.data();
        d.time1 = rig.base;
        d.time2 = bigMargin ? rig.base : top - 1000;
        QKolsBackupTask::Environment env;
        env.nowMs = [&rig] { return rig.base + rig.scheduler.now(); };
        env.startDelayMin = bigMargin ? top / 1000 : 5;
        env.notify = [&rig](const QKolsBackupTaskStateData& s) { rig.states.append(s); };
        rig.task = std::make_unique<QKolsBackupTask>(&rig.scheduler, &rig.sockets, 0, d, env);
        rig.task->start();
        ASSERT_EQ(rig.states.size(), 1);
        EXPECT_EQ(rig.states[0].state, 0);
        EXPECT_EQ(rig.states[0].message,
            QStringLiteral("Waiting till `%1` to start backup").arg(QTimestamp::toString(top)));
        rig.scheduler.advance(86400000);
        EXPECT_TRUE(rig.sockets.sockets.isEmpty());
    }
}

TEST(KolsBackupTaskTiming, FailuresBeforeConnecting)
{
    struct Case
    {
        const char* what;
        std::function<void(QKolsBackupTaskData&, TaskRig&)> setup;
        int state;
        QString message;
        bool afterDelay;
    };
    QTemporaryDir scratch;
    QFile blocker(scratch.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString blocked = scratch.filePath(QStringLiteral("file/sub"));
    const QList<Case> cases = {
        { "no address", [](QKolsBackupTaskData& d, TaskRig&) { d.connection.address.clear(); }, 3,
            "Invalid address or backup server disabled on this device...", true },
        { "time2 before time1", [](QKolsBackupTaskData& d, TaskRig&) { d.time1 = d.time2 + 1; }, 3,
            "Empty time range!", false },
        { "data folder cannot be made", [&](QKolsBackupTaskData& d, TaskRig&) { d.destinationPath = blocked; }, 3,
            QStringLiteral("%1 does not exist!").arg(QDir(blocked).absolutePath()), false },
        { "no socket", [](QKolsBackupTaskData&, TaskRig& r) { r.sockets.failing = true; }, 4, "Connection error!", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TaskRig rig;
        QKolsBackupTaskData d = rig.data();
        d.time1 = rig.base - 7200000;
        d.time2 = rig.base - 3600000;
        c.setup(d, rig);
        rig.make(d);
        rig.task->start();
        if (c.afterDelay) {
            EXPECT_EQ(rig.ended, 0);
            rig.scheduler.advance(2000);
        }
        EXPECT_EQ(rig.task->stateData().state, c.state);
        EXPECT_EQ(rig.task->stateData().message, c.message);
        EXPECT_EQ(rig.ended, 1);
    }
}

// Progress stays within 0-100 whatever the sizes say, and finnishTime is only estimated from data.
TEST(KolsBackupTaskTiming, ProgressStaysInRange)
{
    struct Case
    {
        const char* what;
        qint64 listed;
        int sent;
        qint64 progress;
    };
    const QList<Case> cases = {
        { "listed size 0", 0, 50, 0 },
        { "more data than listed", 10, 50, 100 },
        { "half", 100, 50, 50 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TaskRig rig;
        QKolsBackupTaskData d = rig.data();
        d.time1 = rig.base - 7200000;
        d.time2 = rig.base - 3600000;
        rig.make(d);
        rig.task->start();
        rig.scheduler.advance(2000);
        ASSERT_EQ(rig.sockets.sockets.size(), 1);
        rig.task->stateChanged(1, IfMsgSocket::Connected);
        QByteArray challenge(33, '\0');
        challenge.replace(0, 4, "abcd");
        rig.task->dataReceived(1, P::Challenge, challenge.constData(), 33);
        rig.task->dataReceived(1, P::LoginAccepted, nullptr, 0);
        const QByteArray e = entry(0, c.listed, 0);
        rig.scheduler.advance(1000);
        rig.task->dataReceived(1, P::FileListEntry, e.constData(), quint32(e.size()));
        const QByteArray h = header("a.bin");
        rig.task->dataReceived(1, P::FileHeader, h.constData(), quint32(h.size()));
        rig.scheduler.advance(1000);
        const QByteArray bytes(c.sent, 'x');
        rig.task->dataReceived(1, P::FileData, bytes.constData(), quint32(bytes.size()));
        EXPECT_EQ(rig.task->stateData().progress, c.progress);
        EXPECT_GE(rig.task->stateData().finnishTime, rig.task->stateData().startTime);
        // The file streams into a file of the data folder that has no name there until it ends.
        EXPECT_TRUE(rig.task->isWritingFile());
        const auto entries = [&] {
            return QDir(rig.dest.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        };
        EXPECT_TRUE(entries().isEmpty()) << entries().join(',').toStdString();
        rig.task->dataReceived(1, P::FileEnd, nullptr, 0);
        EXPECT_EQ(rig.task->stateData().state, 2);
        EXPECT_EQ(rig.task->stateData().progress, 100);
        EXPECT_FALSE(rig.task->isWritingFile());
        EXPECT_EQ(entries(), QStringList { QStringLiteral("a.bin") });
        QFile f(QDir(rig.dest.path()).filePath("a.bin"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes);
        EXPECT_EQ(rig.sockets.last()->aborts, 1);
    }
}

// Entries and headers of another length end the task as a protocol error.
TEST(KolsBackupTaskTiming, MalformedListEntryOrHeader)
{
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which == 0 ? "entry of 39 bytes" : "header of 307 bytes");
        TaskRig rig;
        QKolsBackupTaskData d = rig.data();
        d.time2 = rig.base - 3600000;
        d.time1 = d.time2 - 1;
        rig.make(d);
        rig.task->start();
        rig.scheduler.advance(2000);
        rig.task->stateChanged(1, IfMsgSocket::Connected);
        const QByteArray challenge(33, 'c');
        rig.task->dataReceived(1, P::Challenge, challenge.constData(), 33);
        rig.task->dataReceived(1, P::LoginAccepted, nullptr, 0);
        QByteArray e = entry(0, 10, 0);
        if (which == 0)
            e.chop(1);
        rig.task->dataReceived(1, P::FileListEntry, e.constData(), quint32(e.size()));
        if (which == 1) {
            const QByteArray h = header("a").left(307);
            rig.task->dataReceived(1, P::FileHeader, h.constData(), quint32(h.size()));
        }
        EXPECT_EQ(rig.task->stateData().state, 3);
        EXPECT_EQ(rig.task->stateData().message, QStringLiteral("Protocol error!"));
    }
}

} // namespace
