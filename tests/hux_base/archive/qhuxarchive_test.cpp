#include "archive/qhuxarchive.h"

#include "interfaces/apploginterface.h"
#include "archiveplayertesting.h"
#include "assertcapture.h"
#include "archive/qhuxarchiveplayer.h"

#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <mutex>

namespace {

using namespace ArchiveTesting;

// The GUI log, with the thread each line came from.
class ThreadLog : public AppLogInterface
{
public:
    void write(const QString& text, const QString& category) override { add(text + " " + category); }
    void write(const QString& text) override { add(text); }
    void error(const QString& text, const QString& category) override { add("! " + text + " " + category); }
    QStringList lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

private:
    void add(const QString& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines << text + " @" + QThread::currentThread()->objectName();
    }
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

class ArchiveServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_app.setMainThread(&m_main);
        m_archive.reset(new QCoreArchive(&m_app, 2));
        m_app.setArchive(m_archive.get());
        m_hux.coreApp = &m_app;
        m_hux.gui = &m_gui;
        m_hux.appLog = &m_log;
    }
    // Waits until the archive thread has run everything queued so far.
    void syncArchive(QHuxArchive& service)
    {
        auto done = std::make_shared<std::promise<void>>();
        QIfPtr<IfTask> task(new FunctionTask([done] { done->set_value(); }));
        ASSERT_TRUE(service.archiveQueue()->queue(task.get()));
        done->get_future().wait();
    }

    QFakeClockScheduler m_main;
    QFakeClockScheduler m_gui;
    FakeApp m_app;
    ArchiveHux m_hux;
    ThreadLog m_log;
    std::unique_ptr<QCoreArchive> m_archive;
};

TEST_F(ArchiveServiceTest, OnePlayerPerReaderFoundByNumber)
{
    QHuxArchive service(nullptr, &m_hux);
    EXPECT_EQ(service.playerCount(), 0) << "no players before start";
    service.start();
    ASSERT_EQ(service.playerCount(), 2);
    for (int n = 0; n < 2; ++n) {
        QObject* object = service.playerObject(n);
        ASSERT_TRUE(object);
        EXPECT_EQ(qobject_cast<ArchivePlayerInterface*>(object), service.player(n));
        EXPECT_EQ(service.player(n)->playerNo(), n);
        EXPECT_EQ(object->parent(), &service);
    }
    int count = 0;
    ASSERT_TRUE(QMetaObject::invokeMethod(&service, "playerCount", Q_RETURN_ARG(int, count)));
    EXPECT_EQ(count, 2);

    QAssertCapture asserts;
    EXPECT_EQ(service.playerObject(2), nullptr);
    EXPECT_EQ(service.player(-1), nullptr);
    EXPECT_EQ(asserts.count(), 2);
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(player >= 0 && player < m_players.size())")));
    service.stop();
}

TEST_F(ArchiveServiceTest, TheArchiveThreadWritesItsTwoLinesFromItself)
{
    QHuxArchive service(nullptr, &m_hux);
    service.start();
    syncArchive(service);
    EXPECT_EQ(m_log.lines(), QStringList { "Archive thread initialized @huxArchiveThread" });
    service.stop();
    // Stop returns once the thread has finished: its last line is there already.
    EXPECT_EQ(m_log.lines(),
        (QStringList {
            "Archive thread initialized @huxArchiveThread", "Archive thread exit @huxArchiveThread" }));
    EXPECT_EQ(service.playerCount(), 0) << "no lookup reaches a deleted player";
    EXPECT_EQ(service.playerObject(0), nullptr);
}

// The root starts its archive from its own constructor, so a subclass of it is still being built while
// the archive thread starts: that thread must not call into the root (a virtual call there reads the
// object while its constructor writes it).
TEST_F(ArchiveServiceTest, TheArchiveThreadNeverCallsIntoTheRoot)
{
    class LogThreadHux : public ArchiveHux
    {
    public:
        AppLogInterface* log() override
        {
            std::lock_guard<std::mutex> lock(mutex);
            threads << QThread::currentThread();
            return appLog;
        }
        std::mutex mutex;
        QList<QThread*> threads;
    } hux;
    hux.coreApp = &m_app;
    hux.gui = &m_gui;
    hux.appLog = &m_log;
    QHuxArchive service(nullptr, &hux);
    service.start();
    syncArchive(service);
    service.stop();
    EXPECT_EQ(m_log.lines(),
        (QStringList {
            "Archive thread initialized @huxArchiveThread", "Archive thread exit @huxArchiveThread" }));
    std::lock_guard<std::mutex> lock(hux.mutex);
    for (QThread* thread : hux.threads)
        EXPECT_EQ(thread, QThread::currentThread()) << "root called from " << thread->objectName().toStdString();
}

TEST_F(ArchiveServiceTest, AnEngineWithoutReadersGivesNoPlayers)
{
    m_app.setArchive(nullptr);
    QHuxArchive service(nullptr, &m_hux);
    service.start();
    EXPECT_EQ(service.playerCount(), 0);
    QAssertCapture asserts;
    EXPECT_EQ(service.player(0), nullptr);
    service.stop();
}

// Shutdown while both players play on the real archive thread and the real wall clock: every step
// task is cancelled where it runs before its player goes.
TEST_F(ArchiveServiceTest, ShutdownWhilePlaying)
{
    FakeMediaStream remote(T0, T0 + 40);
    remote.setStep(40);
    FakeMediaStream local(T0, T0 + 40);
    local.setStep(40);
    {
        QHuxArchive service(nullptr, &m_hux);
        service.start();
        ASSERT_TRUE(m_archive->reader(0)->registerVideoStream(&remote));
        ASSERT_TRUE(m_archive->reader(1)->registerVideoStream(&local));
        m_main.runPending();
        service.player(0)->seek(T0);
        service.player(0)->playForw();
        service.player(1)->seek(T0);
        service.player(1)->fastPlayBack();
        QAssertCapture asserts;
        service.stop();
        EXPECT_EQ(asserts.count(), 0) << asserts.texts().join('\n').toStdString();
        EXPECT_FALSE(m_archive->reader(0)->videoStream()->hasObserver());
        EXPECT_FALSE(m_archive->reader(1)->videoStream()->hasObserver());
    }
    const int calls = remote.nextCalls();
    remote.report(T0 + 1000);
    m_main.runPending();
    m_gui.runPending();
    EXPECT_EQ(remote.nextCalls(), calls);
    ASSERT_TRUE(m_archive->reader(0)->unregisterVideoStream(&remote));
    ASSERT_TRUE(m_archive->reader(1)->unregisterVideoStream(&local));
}

} // namespace
