// The ONVIF service's transport against the table of hostile servers, on its own Qt thread as on
// the engine's: its memory stays bounded, each end is logged with its reason (the body bound, the
// head bound, the request's total time, a cut), and the next request to the camera is answered.

#include "qonvifservice.h"

#include "fakelog.h"
#include "hostilehttpservers.h"
#include "qonvifmessageparser.h"
#include "testtime.h"
#include "threadcall.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkReply>

#include <gtest/gtest.h>

#include <atomic>

namespace {

constexpr qint64 kOnvifMiB = 1024 * 1024;
constexpr int kOnvifTimeoutMsec = 1500;

const std::string kOnvifSystemLogAnswer = "<?xml version=\"1.0\"?><SOAP-ENV:Envelope "
                            "xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\"><SOAP-ENV:Body>"
                            "<tds:GetSystemLogResponse xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\"/>"
                            "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

struct OnvifHostileExpected
{
    hostilehttp::Answer answer;
    bool failed;
    // What the service's log says of it (%1: the address).
    const char* logged;
};

const OnvifHostileExpected kOnvifHostileExpected[] = {
    { hostilehttp::Answer::EndlessBody, true, "Reply from %1 larger than 16777216 bytes" },
    { hostilehttp::Answer::EndlessHeaders, true, "The status line and headers are longer than 65536 bytes" },
    { hostilehttp::Answer::EndlessHeaderLine, true, "The status line and headers are longer than 65536 bytes" },
    // Kept packed as it came: not XML, never 256 MiB.
    { hostilehttp::Answer::GzipBomb, false, "Unreadable reply from %1" },
    { hostilehttp::Answer::SlowDrip, true, "No answer from %1 within 1500 ms" },
    { hostilehttp::Answer::SlowBody, true, "No answer from %1 within 1500 ms" },
    { hostilehttp::Answer::CutAnswer, true, "The connection ended before the answer did" },
};

class HostileRecordingService : public QOnvifService
{
public:
    HostileRecordingService(IfAppLog* log, const Options& options)
        : QOnvifService(log, options)
    {
        // Counted once the service has logged what it found: its handler runs before the log line.
        connect(this, &QOnvifService::replyHandled, this, [this] { ++handled; }, Qt::DirectConnection);
    }
    std::atomic<int> handled { 0 };
    std::atomic<bool> lastFailed { false };
    QString lastResponse; // written before handled is counted

protected:
    void handleReply(int, const QVariant&, QOnvifMessageParser& parser, QNetworkReply*, bool failed,
        QStringList&) override
    {
        lastResponse = parser.value(QStringLiteral("//SOAP-ENV:Body/*[1]/local-name()"), false);
        lastFailed = failed;
    }
};

class OnvifServiceHostile : public ::testing::TestWithParam<hostilehttp::Case>
{
protected:
    void SetUp() override
    {
        m_context = new QThreadCallTarget;
        m_context->moveToThread(&m_thread);
        m_thread.start();
        m_context->call([&] {
            m_service = new HostileRecordingService(&m_log, { QStringLiteral("OnvifCamera"), QOnvifService::Tagging::ReplyType, false, true });
            m_service->setAddress(QStringLiteral("127.0.0.1"));
            m_service->setTransferTimeout(kOnvifTimeoutMsec);
            m_service->connectService();
        });
    }
    void TearDown() override
    {
        m_context->call([&] {
            delete m_service;
            delete m_context;
        });
        m_thread.quit();
        m_thread.wait();
    }
    QString logText() const
    {
        QStringList texts;
        for (const FakeLog::Line& line : m_log.lines())
            texts << line.text;
        return texts.join(QLatin1Char('\n'));
    }

    QThread m_thread;
    QThreadCallTarget* m_context = nullptr;
    HostileRecordingService* m_service = nullptr;
    FakeLog m_log;
};

} // namespace

TEST_P(OnvifServiceHostile, BoundedLoggedEndedAndTheNextRequestAnswered)
{
    const OnvifHostileExpected* expected = hostilehttp::rowOf(kOnvifHostileExpected, GetParam().answer);
    ASSERT_TRUE(expected);
    hostilehttp::Server server(
        GetParam().answer, [](const std::string& request) { return request.find("/hostile") != std::string::npos; },
        [](const std::string&) { return hostilehttp::Server::ok("application/soap+xml; charset=utf-8", kOnvifSystemLogAnswer); });
    ASSERT_NE(server.port(), 0);
    const QString hostile = QStringLiteral("http://127.0.0.1:%1/hostile").arg(server.port());

    hostilehttp::HeapGrowth growth;
    m_context->call([&] { m_service->postRequest(m_service->creator().getSystemLog(QStringLiteral("System")), hostile, 1); });
    const auto overgrown = [&] { return growth.bytes() > 64 * kOnvifMiB; };
    for (QDeadlineTimer deadline = hux_test::scaledDeadline(60000);
         m_service->handled < 1 && !overgrown() && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    growth.stop();
    ASSERT_FALSE(overgrown()) << "the heap grew by " << growth.bytes() / kOnvifMiB << " MiB";
    ASSERT_EQ(m_service->handled, 1) << "the request never ended";
    EXPECT_LT(growth.bytes(), 48 * kOnvifMiB) << "the heap grew by " << growth.bytes() / kOnvifMiB << " MiB";
    EXPECT_EQ(m_service->lastFailed, expected->failed);
    const QString logged = QString::fromLatin1(expected->logged).arg(hostile);
    EXPECT_TRUE(logText().contains(logged)) << logText().toStdString();

    m_log.clear();
    const QString next = QStringLiteral("http://127.0.0.1:%1/onvif/device_service").arg(server.port());
    m_context->call([&] { m_service->postRequest(m_service->creator().getSystemLog(QStringLiteral("System")), next, 2); });
    for (QDeadlineTimer deadline = hux_test::scaledDeadline(30000); m_service->handled < 2 && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(m_service->handled, 2);
    EXPECT_FALSE(m_service->lastFailed) << logText().toStdString();
    m_context->call([&] { EXPECT_EQ(m_service->lastResponse, QStringLiteral("GetSystemLogResponse")); });
}

INSTANTIATE_TEST_SUITE_P(Servers, OnvifServiceHostile, ::testing::ValuesIn(hostilehttp::cases()),
    [](const ::testing::TestParamInfo<hostilehttp::Case>& info) { return std::string(info.param.name); });
