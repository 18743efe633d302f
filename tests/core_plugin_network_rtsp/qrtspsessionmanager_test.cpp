#include "assertcapture.h"
#include "callbacks/qcorecallbackqueued.h"
#include "qrtspsessionmanager.h"

#include <gtest/gtest.h>

#include <QtCore/QList>
#include <QtCore/QPair>

namespace {

// Records every announcement, directly on the announcing thread.
class Recorder
{
public:
    explicit Recorder(IfNotify* source) { m_callback.connect(source, this, &Recorder::onState); }
    void onState(IfNetworkRtspSessionStateNotify* message, int value)
    {
        ASSERT_TRUE(message);
        EXPECT_EQ(message->sessionId(), value);
        seen.append(qMakePair(message->sessionId(), message->state()));
    }
    QList<QPair<int, int>> seen;

private:
    QCoreCallback m_callback;
};

} // namespace

TEST(QRtspSessionManagerTest, SlotsAreReusedAndEveryChangeIsAnnouncedOnce)
{
    QRtspSessionManager manager;
    Recorder recorder(manager.notifier());
    QRtspSessionOptions options;
    options.address = QStringLiteral("cam");
    options.port = 8554;

    EXPECT_EQ(manager.createSession(options), 0);
    EXPECT_EQ(manager.createSession(options), 1);
    EXPECT_EQ(manager.createSession(options), 2);
    EXPECT_TRUE(manager.closeSession(1));
    EXPECT_FALSE(manager.closeSession(1)) << "already closing";
    EXPECT_FALSE(manager.closeSession(7)) << "beyond the table";
    EXPECT_FALSE(manager.closeSession(-1));
    EXPECT_EQ(manager.createSession(options), 3) << "a closing slot is not free yet";
    manager.sessionClosed(1);
    EXPECT_EQ(manager.createSession(options), 1) << "the lowest closed slot is reused";

    using P = QPair<int, int>;
    const QList<P> expected { P(0, 1), P(1, 1), P(2, 1), P(1, 2), P(3, 1), P(1, 0), P(1, 1) };
    EXPECT_EQ(recorder.seen, expected);
    EXPECT_EQ(manager.sessionOptions(1).port, 8554);
    EXPECT_EQ(manager.count(), 4);
}

TEST(QRtspSessionManagerTest, AbsentSessionsAnswerDefaultsAndBadClosesOnlyWarn)
{
    QRtspSessionManager manager;
    QRtspSessionOptions options;
    options.address = QStringLiteral("x");
    options.port = 1;
    options.transport = 0;
    ASSERT_EQ(manager.createSession(options), 0);
    manager.closeSession(0);
    manager.sessionClosed(0);

    for (int id : { 0, 5, -3 }) {
        const QRtspSessionOptions d = manager.sessionOptions(id);
        EXPECT_EQ(d.port, 554);
        EXPECT_EQ(d.transport, 1);
        EXPECT_EQ(d.media, 2);
        EXPECT_TRUE(d.address.isEmpty());
        EXPECT_EQ(manager.sessionState(id), 0);
        EXPECT_FALSE(manager.isSessionCreated(id));
    }

    Recorder recorder(manager.notifier());
    ASSERT_EQ(manager.createSession(options), 0);
    QAssertCapture capture;
    manager.sessionClosed(0); // not closing
    manager.sessionClosed(9); // not there
    EXPECT_EQ(manager.sessionState(0), 1);
    EXPECT_EQ(recorder.seen.size(), 1);
    EXPECT_GE(capture.count(), 2);
}
