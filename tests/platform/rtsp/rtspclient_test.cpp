#include "freeport.h"
#include "requiretool.h"
#include "rtsptestserverprocess.h"
#include "framedsource.h"
#include "mediasession.h"
#include "mediasink.h"
#include "rtpsource.h"
#include "rtspclient.h"
#include "taskscheduler.h"
#include "usageenvironment.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>

using namespace rtsp;

namespace {

const char kPython[] = "/usr/bin/python3";

class CapturingEnvironment : public UsageEnvironment
{
public:
    using UsageEnvironment::UsageEnvironment;
    QList<QByteArray> lines;

protected:
    void writeLine(const QByteArray& line) override { lines.append(line); }
};

// Collects the frames of one source.
class CollectingSink : public MediaSink
{
public:
    using MediaSink::MediaSink;
    QList<QByteArray> frames;
    QList<qint64> timesUs;

protected:
    bool continuePlaying() override
    {
        return m_source
            && m_source->getNextFrame(m_buffer, sizeof m_buffer, afterFrame, this, onSourceClosure, this);
    }

private:
    static void afterFrame(void* self, unsigned size, unsigned truncated, timeval time, unsigned)
    {
        auto* sink = static_cast<CollectingSink*>(self);
        if (truncated == 0) {
            sink->frames.append(QByteArray(reinterpret_cast<const char*>(sink->m_buffer), int(size)));
            sink->timesUs.append(qint64(time.tv_sec) * 1000000 + time.tv_usec);
        }
        sink->continuePlaying();
    }
    unsigned char m_buffer[1 << 20];
};

struct Result
{
    bool done = false;
    int code = 1;
    QByteArray text;
};

class RtspClientTest : public ::testing::Test
{
protected:
    TaskScheduler scheduler;
    CapturingEnvironment env { scheduler };

    // Runs the loop until the condition holds or 10 s have passed.
    bool runUntil(const std::function<bool()>& condition)
    {
        QDeadlineTimer deadline(10000);
        while (!condition() && !deadline.hasExpired())
            scheduler.SingleStep(50000);
        return condition();
    }
    Result request(const std::function<void(RtspClient::ResponseHandler)>& send)
    {
        auto result = std::make_shared<Result>();
        send([result](RtspClient*, int code, const QByteArray& text) {
            result->done = true;
            result->code = code;
            result->text = text;
        });
        runUntil([&] { return result->done; });
        return *result;
    }
};

} // namespace

TEST_F(RtspClientTest, ValidatesExtraHeadersAndUrls)
{
    EXPECT_TRUE(RtspClient::isValidExtraHeader("X-Name: value"));
    EXPECT_TRUE(RtspClient::isValidExtraHeader("X-Name: value\r\n"));
    EXPECT_FALSE(RtspClient::isValidExtraHeader("X-Name: a\r\nX-Other: b"));
    EXPECT_FALSE(RtspClient::isValidExtraHeader("X-Name: a\nb"));
    EXPECT_FALSE(RtspClient::isValidExtraHeader("no colon"));
    EXPECT_FALSE(RtspClient::isValidExtraHeader("Bad Name: v"));
    EXPECT_FALSE(RtspClient::isValidExtraHeader(": v"));
    EXPECT_TRUE(RtspClient::isValidExtraHeader("X: " + QByteArray(250, 'v')));
    EXPECT_FALSE(RtspClient::isValidExtraHeader("X: " + QByteArray(251, 'v')));

    // Several lines, each a header of its own, within the limit as a whole.
    const struct
    {
        QByteArray text;
        bool valid;
    } lists[] = {
        { "X-A: 1\r\nX-B: 2", true },
        { "X-A: 1\r\nX-B: 2\r\n", true },
        { "X-A: 1\nX-B: 2", false },
        { "X-A: 1\r\n\r\nX-B: 2", false },
        { "X-A: 1\r\nno colon", false },
        { "", false },
        { "X: " + QByteArray(120, 'v') + "\r\nY: " + QByteArray(120, 'v'), true },
        { "X: " + QByteArray(125, 'v') + "\r\nY: " + QByteArray(125, 'v'), false },
    };
    for (const auto& l : lists)
        EXPECT_EQ(RtspClient::isValidExtraHeaders(l.text), l.valid) << l.text.constData();

    RtspClient bad(env, "not a url", 0, "test");
    EXPECT_FALSE(bad.isUrlValid());
    const Result r = request([&](RtspClient::ResponseHandler h) { bad.sendOptionsCommand(h); });
    EXPECT_EQ(r.code, -EINVAL);
}

TEST_F(RtspClientTest, ConnectionRefusedGivesNegativeSystemError)
{
    RtspClient client(
        env, "rtsp://user:secret@127.0.0.1:" + QByteArray::number(freeLoopbackPort()) + "/x", 1, "test");
    const Result r = request([&](RtspClient::ResponseHandler h) { client.sendOptionsCommand(h); });
    ASSERT_TRUE(r.done);
    EXPECT_EQ(r.code, -ECONNREFUSED);
    EXPECT_TRUE(client.connectionLost());
    EXPECT_FALSE(RtspClient::systemErrorText(ECONNREFUSED).isEmpty());
    EXPECT_EQ(client.url().indexOf("secret"), -1);
    for (const QByteArray& line : env.lines)
        EXPECT_EQ(line.indexOf("secret"), -1) << line.constData();
}

// Against GStreamer's RTSP server: the request sequence over UDP, TCP interleaving and the HTTP
// tunnel, with and without Digest authentication. (Its multicast sender binds the group's port
// exclusively and disables loopback, so multicast is tested against the scripted server instead.)
TEST_F(RtspClientTest, StreamsFromARealServer)
{
    const QString script = RtspTestServer::script();
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "python3 with GStreamer's RTSP server and plugins is not installed";

    const bool haveH265 = RtspTestServer::haveH265();
    struct Case
    {
        const char* path;
        int transport; // 0 UDP, 1 TCP, 3 HTTP tunnel
        bool auth;
        const char* codec;
        const char* audio;
    };
    const Case cases[] = {
        { "/h264", 0, false, "H264", "PCMU" },
        { "/h264", 1, false, "H264", "PCMU" },
        { "/jpeg", 3, false, "JPEG", nullptr },
        { "/h264", 1, true, "H264", "PCMU" },
        { "/h265", 0, false, "H265", "MPEG4-GENERIC" },
    };
    for (const Case& c : cases) {
        const bool h265 = QByteArray(c.codec) == "H265";
        const bool jpeg = QByteArray(c.codec) == "JPEG";
        if (h265 && !haveH265)
            continue;
        SCOPED_TRACE(QByteArray(
            c.path + QByteArray(" transport ") + QByteArray::number(c.transport) + (c.auth ? " auth" : ""))
                         .constData());
        RtspTestServer server(c.auth ? QStringList { "auth" } : QStringList());
        ASSERT_TRUE(server.start()) << server.output().constData();
        const quint16 port = server.port();

        const QByteArray url = "rtsp://127.0.0.1:" + QByteArray::number(port) + c.path;
        auto client = std::make_unique<RtspClient>(
            env, url, 1, "hux-test", c.transport == 3 ? port : 0, c.auth ? "user" : "", c.auth ? "pass" : "");
        Result r = request([&](RtspClient::ResponseHandler h) { client->sendOptionsCommand(h); });
        ASSERT_EQ(r.code, 0) << r.text.constData() << env.lines.join('\n').constData();
        EXPECT_TRUE(r.text.contains("GET_PARAMETER"));
        r = request([&](RtspClient::ResponseHandler h) { client->sendDescribeCommand(h); });
        ASSERT_EQ(r.code, 0) << r.text.constData() << env.lines.join(QByteArray("\n")).constData();
        auto session = MediaSession::createNew(env, r.text, client->describeBaseUrl());
        ASSERT_TRUE(session);
        ASSERT_GE(session->subsessions().size(), 1);
        MediaSubsession* video = session->subsessions()[0];
        EXPECT_EQ(video->mediumName(), QByteArray("video"));
        EXPECT_EQ(video->codecName(), QByteArray(c.codec));
        if (c.audio) {
            ASSERT_EQ(session->subsessions().size(), 2);
            EXPECT_EQ(session->subsessions()[1]->codecName(), QByteArray(c.audio));
        }
        if (QByteArray(c.codec) == "H264") {
            EXPECT_EQ(video->configurationFrames().size(), 2);
        }
        std::vector<std::unique_ptr<CollectingSink>> sinks;
        for (MediaSubsession* s : session->subsessions()) {
            ASSERT_TRUE(s->initiate());
            r = request([&](RtspClient::ResponseHandler h) {
                client->sendSetupCommand(
                    *s, h, false, c.transport == 1 || c.transport == 3, c.transport == 2, "X-Test: setup");
            });
            ASSERT_EQ(r.code, 0) << r.text.constData();
            EXPECT_EQ(s->streamingOverTcp, c.transport == 1 || c.transport == 3);
            sinks.push_back(std::make_unique<CollectingSink>(env));
            ASSERT_TRUE(sinks.back()->startPlaying(*s->readSource(), nullptr, nullptr));
        }
        EXPECT_FALSE(session->sessionId.isEmpty());
        r = request([&](RtspClient::ResponseHandler h) { client->sendPlayCommand(*session, h); });
        ASSERT_EQ(r.code, 0) << r.text.constData();
        CollectingSink& videoSink = *sinks[0];
        EXPECT_TRUE(runUntil([&] {
            for (const auto& sink : sinks)
                if (sink->frames.size() < 10)
                    return false;
            return true;
        }));
        r = request([&](RtspClient::ResponseHandler h) { client->sendGetParameterCommand(*session, h); });
        EXPECT_EQ(r.code, 0) << r.text.constData();
        EXPECT_FALSE(client->connectionLost());
        r = request([&](RtspClient::ResponseHandler h) { client->sendTeardownCommand(*session, h); });
        EXPECT_EQ(r.code, 0) << r.text.constData();

        ASSERT_FALSE(videoSink.frames.isEmpty());
        if (jpeg) {
            for (const QByteArray& f : videoSink.frames) {
                EXPECT_TRUE(f.startsWith("\xff\xd8"));
                EXPECT_TRUE(f.endsWith("\xff\xd9"));
            }
            // The rebuilt picture must be a JPEG file that a real decoder accepts.
            QTemporaryDir dir;
            QFile file(dir.filePath("frame.jpg"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(videoSink.frames.last());
            file.close();
            EXPECT_EQ(QProcess::execute(kPython, { script, "--decode-jpeg", file.fileName() }), 0);
        } else {
            bool sawSlice = false;
            for (const QByteArray& f : videoSink.frames) {
                // Whole NAL units without start codes; aggregation and fragment types never leak out.
                if (h265) {
                    const int type = (quint8(f[0]) >> 1) & 0x3f;
                    EXPECT_LT(type, 48) << type;
                    sawSlice = sawSlice || type <= 21;
                } else {
                    const int type = quint8(f[0]) & 0x1f;
                    EXPECT_TRUE(type >= 1 && type <= 23) << type;
                    sawSlice = sawSlice || type == 5 || type == 1;
                }
            }
            EXPECT_TRUE(sawSlice);
            if (h265) {
                // AAC access units: raw frames, not ADTS, within the size of one frame.
                for (const QByteArray& f : sinks[1]->frames) {
                    EXPECT_GT(f.size(), 0);
                    EXPECT_LT(f.size(), 2048);
                    EXPECT_FALSE(f.size() > 1 && quint8(f[0]) == 0xff && (quint8(f[1]) & 0xf0) == 0xf0);
                }
            }
        }
        // Presentation times are wall-clock times that move forward with the stream.
        const qint64 first = videoSink.timesUs.first();
        EXPECT_GT(first, qint64(1600000000) * 1000000);
        EXPECT_GE(videoSink.timesUs.last(), first);
        for (const QByteArray& line : env.lines)
            EXPECT_EQ(line.indexOf("pass"), -1) << line.constData();

        sinks.clear();
        session.reset();
        client.reset();
        server.stop();
        env.lines.clear();
    }
}
