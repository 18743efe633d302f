#include "qonvifrecordingsearch.h"

#include "fakelog.h"
#include "localhttppost.h"
#include "messagetestkit.h"
#include "texts/qtimestamp.h"
#include "requiretool.h"
#include "threadcall.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// The fake camera, its search and replay services answered from its model.
class SearchCamera
{
public:
    bool start()
    {
        m_process.start("/usr/bin/python3", { ONVIF_FAKE_CAMERA });
        if (!m_process.waitForStarted(10000))
            return false;
        while (m_process.waitForReadyRead(20000)) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("READY ")) {
                m_port = line.mid(6).toInt();
                return m_port > 0;
            }
        }
        return false;
    }
    ~SearchCamera()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    int port() const { return m_port; }
    QJsonObject control(const QJsonObject& command) const
    {
        return QJsonDocument::fromJson(
            hux_test::postLocal(m_port, "/_control", QJsonDocument(command).toJson(QJsonDocument::Compact)))
            .object();
    }
    // The operations received, in order, with the body of each.
    QList<QPair<QString, QString>> operations() const
    {
        QList<QPair<QString, QString>> ops;
        for (const QJsonValue& v : control({ { "action", "requests" } }).value("requests").toArray()) {
            const QString body = v.toObject().value("body").toString();
            for (const char* op : { "GetCapabilities", "FindRecordings", "GetRecordingSearchResults", "GetReplayUri" })
                if (body.contains(QRegularExpression(QString(":%1[\\s/>]").arg(op))))
                    ops.append({ op, body });
        }
        return ops;
    }
    int count(const QString& op) const
    {
        int n = 0;
        for (const auto& o : operations())
            n += o.first == op;
        return n;
    }

private:
    QProcess m_process;
    int m_port = 0;
};

QJsonObject recording(const char* token, const char* from, const char* to)
{
    return { { "token", token }, { "source_id", QString("src-") + token }, { "name", QString("Cam ") + token },
        { "description", "Door" }, { "status", "Recording" }, { "from", from }, { "to", to } };
}

// The search lives on a Qt thread of its own, as on the network thread.
class RecordingSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("curl").isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "curl not installed";
        ASSERT_TRUE(m_camera.start());
        m_context = new QThreadCallTarget;
        m_context->moveToThread(&m_thread);
        m_thread.start();
        QOnvifEdgeRecordingChannel channel;
        channel.address = "127.0.0.1";
        channel.login = "admin";
        channel.password = "secret";
        channel.httpPort = m_camera.port();
        run([&] {
            m_search = new QOnvifRecordingSearch(&m_log, channel);
            QObject::connect(m_search, &QOnvifService::replyHandled, m_search, [this] {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_replies;
                m_changed.notify_all();
            });
        });
    }
    void TearDown() override
    {
        if (!m_context)
            return;
        run([&] {
            delete m_search;
            delete m_context;
        });
        m_thread.quit();
        m_thread.wait();
    }
    template <class F> void run(F f) { m_context->call(f); }

    // Waits until the search holds cond (checked on its thread after every reply).
    template <class C> bool waitUntil(C cond)
    {
        for (int round = 0; round < 200; ++round) {
            bool done = false;
            run([&] { done = cond(); });
            if (done)
                return true;
            std::unique_lock<std::mutex> lock(m_mutex);
            const int seen = m_replies;
            m_changed.wait_for(lock, std::chrono::milliseconds(200), [&] { return m_replies != seen; });
        }
        return false;
    }
    void device(const QJsonObject& model)
    {
        QJsonObject command = model;
        command.insert("action", "device");
        m_camera.control(command);
    }
    QHash<QString, QOnvifRecording> table()
    {
        QHash<QString, QOnvifRecording> t;
        run([&] { t = m_search->table(); });
        return t;
    }

    SearchCamera m_camera;
    QThread m_thread;
    QThreadCallTarget* m_context = nullptr;
    FakeLog m_log;
    QOnvifRecordingSearch* m_search = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_replies = 0;
};

} // namespace

TEST(RecordingSearchAddress, TheDeviceUrlCarriesNoLogin)
{
    QOnvifEdgeRecordingChannel c;
    c.address = "10.0.0.7";
    c.login = "admin";
    c.password = "p@ss:word";
    c.httpPort = 8080;
    EXPECT_EQ(QOnvifRecordingSearch::deviceServiceAddress(c), "http://10.0.0.7:8080/onvif/device_service");
}

TEST_F(RecordingSearch, CapabilitiesFillTheServicesAndUnnamedOnesFallBackToTheDevice)
{
    const QString deviceUrl = QString("http://127.0.0.1:%1/onvif/device_service").arg(m_camera.port());
    device({ { "capabilities",
        QJsonObject { { "device", "http://127.0.0.1:{http}/onvif/device_service" },
            { "search", "http://127.0.0.1:{http}/onvif/search" }, { "replay", "not a url" } } } });
    bool known = true;
    run([&] {
        known = m_search->hasServices();
        m_search->requestCapabilities();
    });
    EXPECT_FALSE(known);
    ASSERT_TRUE(waitUntil([&] { return m_search->hasServices(); }));
    run([&] {
        EXPECT_EQ(m_search->service(QOnvifRecordingSearch::Search),
            QString("http://127.0.0.1:%1/onvif/search").arg(m_camera.port()));
        EXPECT_EQ(m_search->service(QOnvifRecordingSearch::Replay), deviceUrl);
        EXPECT_EQ(m_search->service(QOnvifRecordingSearch::Recording), deviceUrl);
    });
    // Signed with the record's login: the camera requires WS-Security and answered.
    EXPECT_EQ(m_camera.count("GetCapabilities"), 1);
}

TEST_F(RecordingSearch, QueuedPagesAskAgainAndEachPageReplacesTheTable)
{
    device({ { "capabilities", QJsonObject { { "device", "http://127.0.0.1:{http}/onvif/device_service" },
                                   { "recording", "http://127.0.0.1:{http}/onvif/recording" },
                                   { "search", "http://127.0.0.1:{http}/onvif/search" },
                                   { "replay", "http://127.0.0.1:{http}/onvif/replay" } } },
        { "recordings", QJsonArray { recording("r1", "2026-12-01T10:00:00Z", "2026-12-01T11:00:00Z") } },
        { "search_token", "tok-7" },
        { "replay_uris", QJsonObject { { "r1", "rtsp://127.0.0.1/replay/r1" }, { "r2", "rtsp://127.0.0.1/replay/r2" } } },
        { "search_pages",
            QJsonArray { QJsonObject { { "state", "Queued" },
                             { "recordings",
                                 QJsonArray { recording("r1", "2026-12-01T10:00:00Z", "2026-12-01T11:00:00Z"),
                                     recording("", "2026-12-01T10:00:00Z", "2026-12-01T11:00:00Z") } } },
                QJsonObject { { "state", "Completed" },
                    { "recordings", QJsonArray { recording("r2", "2026-12-01T09:00:00Z", "2026-12-01T09:30:00Z") } } } } } });
    int interval = 0;
    run([&] {
        interval = m_search->resultsInterval();
        m_search->setResultsInterval(0); // the 5000 ms wait, shortened
        m_search->requestCapabilities();
    });
    EXPECT_EQ(interval, 5000);
    ASSERT_TRUE(waitUntil([&] { return m_search->hasServices(); }));
    run([&] {
        m_search->startSearch();
        m_search->startSearch(); // one search at a time
    });
    ASSERT_TRUE(waitUntil([&] {
        return !m_search->isSearching() && m_search->table().contains("r2")
            && !m_search->table().value("r2").replayUri.isEmpty();
    }));
    const auto t = table();
    ASSERT_EQ(t.size(), 1) << "the Completed page replaced the Queued one";
    const QOnvifRecording r2 = t.value("r2");
    EXPECT_EQ(r2.sourceId, "src-r2");
    EXPECT_EQ(r2.sourceName, "Cam r2");
    EXPECT_EQ(r2.description, "Door");
    EXPECT_EQ(r2.status, "Recording");
    // The video track's range, not the audio track's earlier start.
    EXPECT_EQ(r2.earliestRecording, QTimestamp::fromIsoString("2026-12-01T09:00:00Z"));
    EXPECT_EQ(r2.latestRecording, QTimestamp::fromIsoString("2026-12-01T09:30:00Z"));
    EXPECT_EQ(r2.replayUri, "rtsp://127.0.0.1/replay/r2");
    EXPECT_EQ(m_camera.count("FindRecordings"), 1);
    int results = 0;
    for (const auto& op : m_camera.operations())
        if (op.first == "GetRecordingSearchResults") {
            ++results;
            EXPECT_TRUE(op.second.contains(">tok-7<")) << qPrintable(op.second);
        }
    EXPECT_EQ(results, 2);
    EXPECT_GE(m_camera.count("GetReplayUri"), 2);

    // A second search: the cached URIs need no new GetReplayUri.
    device({ { "search_pages", QJsonArray {} } });
    const int uris = m_camera.count("GetReplayUri");
    run([&] { m_search->startSearch(); });
    ASSERT_TRUE(waitUntil([&] { return !m_search->isSearching() && m_search->table().contains("r1"); }));
    EXPECT_EQ(table().value("r1").replayUri, "rtsp://127.0.0.1/replay/r1");
    EXPECT_EQ(m_camera.count("GetReplayUri"), uris);
}

TEST_F(RecordingSearch, AFailedResultsPageEndsTheSearchAndKeepsTheTable)
{
    device({ { "capabilities", QJsonObject { { "device", "http://127.0.0.1:{http}/onvif/device_service" },
                                   { "search", "http://127.0.0.1:{http}/onvif/search" } } },
        { "recordings", QJsonArray { recording("r1", "2026-12-01T10:00:00Z", "2026-12-01T11:00:00Z") } } });
    run([&] { m_search->requestCapabilities(); });
    ASSERT_TRUE(waitUntil([&] { return m_search->hasServices(); }));
    run([&] { m_search->startSearch(); });
    // The replay URI too, so that nothing else is in flight when the next answers are scripted.
    ASSERT_TRUE(waitUntil([&] { return !m_search->isSearching() && !m_search->table().value("r1").replayUri.isEmpty(); }));

    m_camera.control({ { "action", "script" },
        { "answers", QJsonArray { QJsonObject { { "kind", "model" } }, QJsonObject { { "kind", "fault12" }, { "reason", "busy" } } } } });
    const int finds = m_camera.count("FindRecordings");
    run([&] { m_search->startSearch(); });
    ASSERT_TRUE(waitUntil([&] { return m_camera.count("GetRecordingSearchResults") == 2 && !m_search->isSearching(); }));
    EXPECT_EQ(m_camera.count("FindRecordings"), finds + 1);
    EXPECT_TRUE(table().contains("r1"));
    // The next start posts a new search.
    run([&] { m_search->startSearch(); });
    ASSERT_TRUE(waitUntil([&] { return m_camera.count("FindRecordings") == finds + 2; }));
}
