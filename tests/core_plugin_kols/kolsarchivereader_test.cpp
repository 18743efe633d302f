#include "qkolsarchivereader.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakecommandrecorder.h"
#include "fakeframe.h"
#include "fakeobjectmanager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using Cmd = QKolsArchiveReaderCmdData;
const QString ObjectName = QStringLiteral("object.kolsArchiveReader.kols.1.0.2.0");

// An observer that counts its calls and, to show that it is called without the reader's lock, reads
// from another thread while it runs.
class CountingObserver : public QKolsArchiveReaderObserver
{
public:
    void dataAvailable(QKolsArchiveReaderSource* reader) override
    {
        ++calls;
        if (probeFromOtherThread) {
            std::thread other([&] { otherResult = reader->isOpen(); });
            other.join();
        }
    }
    int calls = 0;
    bool probeFromOtherThread = false;
    bool otherResult = false;
};

// The archive connection's reader-command object: records the commands.
class ReaderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.setObjects(&objects);
        proxy = objects.add(ObjectName);
        ASSERT_TRUE(connection.connect(proxy.get()));
        reader.reset(new QKolsArchiveReader(&app, 3, ObjectName));
        reader->setObserver(&observer);
    }
    void TearDown() override
    {
        reader->close();
        reader.reset();
    }

    QList<Cmd> commands() const
    {
        QList<Cmd> list;
        for (const QIfPtr<IfKolsArchiveReaderCmd>& cmd : connection.received<IfKolsArchiveReaderCmd>())
            list << cmd->data();
        return list;
    }
    QList<int> codes() const
    {
        QList<int> list;
        for (const Cmd& c : commands())
            list << c.command;
        return list;
    }
    // Opens, logs in, seeks to 1000 and answers the seek: 99 frames are asked for.
    void ready(qint64 time = 1000, int flags = 0)
    {
        reader->open();
        reader->onConnected(true);
        reader->seek(time, flags);
        reader->onSeekDone(reader->requestId());
        ASSERT_EQ(reader->state(), QKolsArchiveReader::StateReady);
        connection.clear();
    }
    void feed(int from, int count, int step = 40, int gop = 25)
    {
        for (int i = from; i < from + count; ++i) {
            QIfPtr<QFakeFrame> f = QFakeFrame::create(1000 + i * step, i % gop == 0);
            reader->onFrame(reader->requestId(), f.get());
        }
    }
    // -1 for ReadEnd, -2 for ReadWait, -3 for ReadNoData, else the frame's time.
    qint64 readTime()
    {
        IfFrame* out = nullptr;
        const int r = reader->read(&out);
        QIfPtr<IfFrame> held = QIfPtr<IfFrame>::adopt(out);
        switch (r) {
        case QKolsArchiveReader::ReadFrame:
            return out->meta()->time();
        case QKolsArchiveReader::ReadEnd:
            return out ? -100 : -1;
        case QKolsArchiveReader::ReadWait:
            return -2;
        default:
            return -3;
        }
    }

    FakeApp app;
    FakeObjectManager objects;
    QIfPtr<FakeObjectProxy> proxy;
    FakeCommandRecorder connection;
    CountingObserver observer;
    std::unique_ptr<QKolsArchiveReader> reader;
};

} // namespace

TEST_F(ReaderFixture, ReadsWhileConnectingWaitAndWithoutASeekHaveNoData)
{
    EXPECT_EQ(readTime(), -3); // not open
    reader->open();
    reader->open();
    EXPECT_EQ(codes(), QList<int>{ Cmd::CmdOpen });
    EXPECT_EQ(readTime(), -2);
    reader->onConnected(true);
    EXPECT_EQ(reader->state(), QKolsArchiveReader::StateConnected);
    EXPECT_EQ(readTime(), -3);
    EXPECT_EQ(codes(), QList<int>{ Cmd::CmdOpen });
    reader->onConnected(false);
    EXPECT_EQ(reader->state(), QKolsArchiveReader::StateConnecting);
}

TEST_F(ReaderFixture, SizeAndSeekWhileConnectingAreSentAtTheLogin)
{
    reader->open();
    reader->setSize(640, 360);
    reader->seek(5000, 64 | 32);
    EXPECT_EQ(codes(), QList<int>{ Cmd::CmdOpen });
    reader->onConnected(true);
    const QList<Cmd> sent = commands();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[1].command, Cmd::CmdSize);
    EXPECT_EQ(sent[1].id, 640);
    EXPECT_EQ(sent[1].count, 360);
    EXPECT_EQ(sent[2].command, Cmd::CmdSeek);
    EXPECT_EQ(sent[2].id, 1);
    EXPECT_EQ(sent[2].time, 5000);
    EXPECT_EQ(sent[2].flags, 64 | 32);
    EXPECT_EQ(reader->state(), QKolsArchiveReader::StateSeeking);
    EXPECT_EQ(readTime(), -2);

    reader->onSeekDone(1);
    ASSERT_EQ(commands().size(), 4);
    EXPECT_EQ(commands()[3].command, Cmd::CmdRequest);
    EXPECT_EQ(commands()[3].id, 1);
    EXPECT_EQ(commands()[3].count, 99);
    EXPECT_EQ(reader->pending(), 99);

    // The stored size sends nothing; a new one is sent at once.
    connection.clear();
    reader->setSize(640, 360);
    EXPECT_TRUE(commands().isEmpty());
    reader->setSize(1920, 1080);
    ASSERT_EQ(commands().size(), 1);
    EXPECT_EQ(commands()[0].id, 1920);
}

TEST_F(ReaderFixture, AnswersToAnEarlierSeekAreDropped)
{
    reader->open();
    reader->onConnected(true);
    reader->seek(1000, 0);
    reader->seek(9000, 0);
    EXPECT_EQ(reader->requestId(), 2);
    reader->onSeekDone(1);
    EXPECT_EQ(reader->state(), QKolsArchiveReader::StateSeeking);
    QIfPtr<QFakeFrame> old = QFakeFrame::create(1000, true);
    reader->onFrame(1, old.get());
    EXPECT_EQ(reader->bufferedFrames(), 0);
    reader->onSeekDone(2);
    EXPECT_EQ(reader->state(), QKolsArchiveReader::StateReady);
    reader->onFrame(1, old.get());
    EXPECT_EQ(reader->bufferedFrames(), 0);
    QIfPtr<QFakeFrame> current = QFakeFrame::create(9000, true);
    reader->onFrame(2, current.get());
    EXPECT_EQ(readTime(), 9000);
    EXPECT_EQ(reader->time(), 9000);
}

TEST_F(ReaderFixture, PausesAboveSixtyFramesAndAsksAgainBelowThirty)
{
    ready();
    feed(0, 60);
    EXPECT_TRUE(commands().isEmpty());
    EXPECT_EQ(reader->pending(), 39);
    feed(60, 1);
    ASSERT_EQ(codes(), QList<int>{ Cmd::CmdPause });
    EXPECT_EQ(commands()[0].id, reader->requestId());
    EXPECT_EQ(reader->pending(), 0);
    connection.clear();
    // The server answers the pause with the one frame it still owes.
    feed(61, 1);
    EXPECT_TRUE(commands().isEmpty());

    // 62 buffered: reading down to 29 ahead asks for the next 99 once.
    int read = 0;
    while (commands().isEmpty()) {
        ASSERT_EQ(readTime(), 1000 + read * 40);
        ++read;
    }
    // The read that finds 29 ahead asks before it takes, and leaves 28.
    EXPECT_EQ(62 - read, 28);
    EXPECT_EQ(codes(), QList<int>{ Cmd::CmdRequest });
    EXPECT_EQ(commands()[0].count, 99);
    EXPECT_EQ(reader->pending(), 99);
    readTime();
    EXPECT_EQ(commands().size(), 1);
}

TEST_F(ReaderFixture, PausesAboveThreeSecondsBuffered)
{
    ready();
    feed(0, 10, 300);
    EXPECT_TRUE(commands().isEmpty());
    feed(10, 2, 300); // 3300 ms ahead
    EXPECT_EQ(codes(), QList<int>{ Cmd::CmdPause });
}

TEST_F(ReaderFixture, EndOfDataHandsOutTheRestAndAsksForNothingMore)
{
    ready();
    feed(0, 3);
    reader->onFrame(reader->requestId(), nullptr);
    EXPECT_EQ(readTime(), 1000);
    EXPECT_EQ(readTime(), 1040);
    EXPECT_EQ(readTime(), 1080);
    EXPECT_EQ(readTime(), -1);
    EXPECT_EQ(readTime(), -1);
    EXPECT_TRUE(commands().isEmpty());
}

TEST_F(ReaderFixture, WaitingReadsAreWokenOnceUnlessCancelled)
{
    ready();
    EXPECT_EQ(readTime(), -2);
    EXPECT_EQ(codes(), QList<int>{}); // 99 are still pending
    observer.probeFromOtherThread = true;
    feed(0, 1);
    EXPECT_EQ(observer.calls, 1);
    EXPECT_TRUE(observer.otherResult);
    feed(1, 1);
    EXPECT_EQ(observer.calls, 1);
    readTime();
    readTime();
    EXPECT_EQ(readTime(), -2);
    reader->cancelWait();
    feed(2, 1);
    EXPECT_EQ(observer.calls, 1);
}

TEST_F(ReaderFixture, AReadErrorEndsReadingUntilTheNextSeek)
{
    ready();
    feed(0, 5);
    EXPECT_EQ(readTime(), 1000);
    reader->onReadError();
    EXPECT_EQ(reader->bufferedFrames(), 0);
    EXPECT_EQ(readTime(), -3);
    feed(5, 1);
    EXPECT_EQ(readTime(), -3);
    reader->seek(2000, 0);
    EXPECT_EQ(reader->state(), QKolsArchiveReader::StateSeeking);
    EXPECT_EQ(readTime(), -2);
    reader->onReadError();
    EXPECT_EQ(observer.calls, 1);
}

TEST_F(ReaderFixture, AServerIgnoringThePauseGetsAReadErrorNotUnboundedMemory)
{
    ready();
    EXPECT_EQ(readTime(), -2);
    // Frames keep coming under the same request although the reader paused the server.
    feed(0, QKolsArchiveReaderBuffer::MaxFrames);
    EXPECT_EQ(reader->bufferedFrames(), QKolsArchiveReaderBuffer::MaxFrames - 0);
    connection.clear();
    feed(QKolsArchiveReaderBuffer::MaxFrames, 1);
    EXPECT_EQ(reader->state(), QKolsArchiveReader::StateError);
    EXPECT_EQ(reader->bufferedFrames(), 0);
    EXPECT_EQ(codes(), QList<int>{ Cmd::CmdPause });
    EXPECT_EQ(readTime(), -3);
    feed(QKolsArchiveReaderBuffer::MaxFrames + 1, 50);
    EXPECT_EQ(reader->bufferedFrames(), 0);
}

TEST_F(ReaderFixture, ASeekInsideTheBufferWithTheSameFlagsAsksTheServerNothing)
{
    ready(1000, 0);
    feed(0, 50); // key frames at 1000 and 2000
    connection.clear();
    reader->seek(2100, 0);
    EXPECT_TRUE(commands().isEmpty());
    EXPECT_EQ(readTime(), 2000);
    reader->seek(2100, 1);
    EXPECT_EQ(codes(), QList<int>{ Cmd::CmdSeek });
    EXPECT_EQ(commands()[0].flags, 1);
    EXPECT_EQ(reader->bufferedFrames(), 0);
    EXPECT_EQ(reader->pending(), 0);
}

TEST_F(ReaderFixture, CloseAndOpenStartOverWithoutASeekOfTheirOwn)
{
    ready();
    feed(0, 3);
    reader->close();
    EXPECT_EQ(codes(), QList<int>{ Cmd::CmdClose });
    EXPECT_EQ(reader->requestId(), 0);
    EXPECT_EQ(reader->time(), 0);
    EXPECT_EQ(reader->bufferedFrames(), 0);
    EXPECT_EQ(readTime(), -3);
    reader->seek(5000, 0); // not open: nothing
    connection.clear();
    reader->open();
    reader->onConnected(true);
    EXPECT_EQ(codes(), QList<int>{ Cmd::CmdOpen });
    EXPECT_EQ(reader->state(), QKolsArchiveReader::StateConnected);
}

// A connection that answers in the caller's thread, inside the proxy's send: the reader is called
// back while it sends, and its commands still leave in the order they were made.
class AnsweringConnection : public FakeCommandRecorder
{
public:
    void deliver(IfMsgBase* message) override
    {
        FakeCommandRecorder::deliver(message);
        QIfPtr<IfKolsArchiveReaderCmd> cmd = QIfPtr<IfMsgBase>(message).query<IfKolsArchiveReaderCmd>();
        if (!cmd || !reader)
            return;
        const Cmd data = cmd->data();
        if (data.command == Cmd::CmdOpen)
            reader->onConnected(true);
        else if (data.command == Cmd::CmdSeek)
            reader->onSeekDone(data.id);
        else if (data.command == Cmd::CmdRequest)
            for (int i = 0; i < 3; ++i) {
                QIfPtr<QFakeFrame> f = QFakeFrame::create(data.id * 10000 + i * 40, i == 0);
                reader->onFrame(data.id, f.get());
            }
    }
    QKolsArchiveReader* reader = nullptr;
};

TEST(KolsArchiveReader, AConnectionAnsweringInsideTheSendGetsTheCommandsInOrder)
{
    FakeApp app;
    FakeObjectManager objects;
    app.setObjects(&objects);
    QIfPtr<FakeObjectProxy> proxy = objects.add(ObjectName);
    AnsweringConnection connection;
    ASSERT_TRUE(connection.connect(proxy.get()));
    QKolsArchiveReader reader(&app, 0, ObjectName);
    connection.reader = &reader;
    reader.setSize(320, 240);
    reader.open();
    reader.seek(10000, 0);
    QList<int> codes;
    for (const QIfPtr<IfKolsArchiveReaderCmd>& cmd : connection.received<IfKolsArchiveReaderCmd>())
        codes << cmd->data().command;
    // The size goes out at once while closed and again at the login.
    EXPECT_EQ(codes, (QList<int>{ Cmd::CmdSize, Cmd::CmdOpen, Cmd::CmdSize, Cmd::CmdSeek, Cmd::CmdRequest }));
    EXPECT_EQ(reader.bufferedFrames(), 3);
    IfFrame* out = nullptr;
    ASSERT_EQ(reader.read(&out), QKolsArchiveReader::ReadFrame);
    EXPECT_EQ(out->meta()->time(), 10000);
    out->release();
    reader.close();
    connection.reader = nullptr;
}

TEST(KolsArchiveReader, AMissingOrUnboundCommandObjectIsReportedAndCommandsAreLost)
{
    FakeApp app;
    FakeObjectManager objects;
    app.setObjects(&objects);
    {
        QAssertCapture asserts;
        QKolsArchiveReader reader(&app, 0, ObjectName);
        EXPECT_TRUE(asserts.contains("Q_VERIFY(m_app->objects()->object(connection, &m_connection))"));
        EXPECT_TRUE(asserts.contains("Q_ASSERTL(m_connection)"));
        reader.open();
        EXPECT_EQ(reader.state(), QKolsArchiveReader::StateConnecting);
        reader.close();
    }
    QIfPtr<FakeObjectProxy> proxy = objects.add(ObjectName);
    QAssertCapture asserts;
    QKolsArchiveReader reader(&app, 0, ObjectName);
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(m_connection->isConnected())"));
    reader.open();
    EXPECT_TRUE(reader.isOpen());
    reader.close();
    EXPECT_FALSE(asserts.contains("Q_ASSERTL(!m_open)"));
}

namespace {

// The archive connection's side on a thread of its own: it sends frames while the reader's requests
// allow (a request grants its count, a pause cuts what is left to one), and then the end of data.
class CreditConnection : public FakeCommandRecorder
{
public:
    void deliver(IfMsgBase* message) override
    {
        QIfPtr<IfKolsArchiveReaderCmd> cmd = QIfPtr<IfMsgBase>(message).query<IfKolsArchiveReaderCmd>();
        if (!cmd)
            return;
        std::lock_guard<std::mutex> lock(mutex);
        const Cmd data = cmd->data();
        if (data.command == Cmd::CmdRequest)
            credit = data.count;
        else if (data.command == Cmd::CmdPause)
            credit = qMin(credit, 1);
        ++commands;
        changed.notify_all();
    }
    std::mutex mutex;
    std::condition_variable changed;
    int credit = 0;
    int commands = 0;
};

class WakingObserver : public QKolsArchiveReaderObserver
{
public:
    void dataAvailable(QKolsArchiveReaderSource*) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        woken = true;
        changed.notify_all();
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool woken = false;
};

} // namespace

TEST(KolsArchiveReader, AFeedingAndAReadingThreadPassEveryFrameInOrder)
{
    FakeApp app;
    FakeObjectManager objects;
    app.setObjects(&objects);
    QIfPtr<FakeObjectProxy> proxy = objects.add(ObjectName);
    CreditConnection connection;
    ASSERT_TRUE(connection.connect(proxy.get()));
    QKolsArchiveReader reader(&app, 0, ObjectName);
    WakingObserver observer;
    reader.setObserver(&observer);
    reader.open();
    reader.onConnected(true);
    reader.seek(1000, 0);
    reader.onSeekDone(reader.requestId());

    const int total = 1000;
    std::thread feeder([&] {
        for (int i = 0; i < total; ++i) {
            {
                std::unique_lock<std::mutex> lock(connection.mutex);
                connection.changed.wait(lock, [&] { return connection.credit > 0; });
                --connection.credit;
            }
            QIfPtr<QFakeFrame> f = QFakeFrame::create(1000 + i * 40, i % 25 == 0);
            reader.onFrame(1, f.get());
        }
        reader.onFrame(1, nullptr);
    });

    int received = 0;
    bool ordered = true;
    for (;;) {
        IfFrame* out = nullptr;
        const int r = reader.read(&out);
        if (r == QKolsArchiveReader::ReadFrame) {
            ordered = ordered && out->meta()->time() == 1000 + received * 40;
            out->release();
            ++received;
            continue;
        }
        if (r != QKolsArchiveReader::ReadWait)
            break;
        std::unique_lock<std::mutex> lock(observer.mutex);
        // A frame may have arrived between the read and this wait; the reader then woke us already.
        observer.changed.wait(lock, [&] { return observer.woken; });
        observer.woken = false;
    }
    feeder.join();
    EXPECT_EQ(received, total);
    EXPECT_TRUE(ordered);
    EXPECT_LE(reader.bufferedFrames(), QKolsArchiveReaderBuffer::MaxFrames);
    reader.close();
}
