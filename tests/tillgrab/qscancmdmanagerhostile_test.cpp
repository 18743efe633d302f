// The sender's posts against the table of hostile servers: its memory stays bounded, each post ends
// within its total time with one warning or none (a success is taken once its status is in), and
// the next scan reaches the server.

#include "hostilehttpservers.h"
#include "messagecapture.h"
#include "qscancmdmanager.h"
#include "scannertestkit.h"
#include "testtime.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>

#include <gtest/gtest.h>

#include <cstring>

using scannertest::ScannerHome;

namespace {

constexpr qint64 kMiB = 1024 * 1024;
constexpr int kTimeoutMsec = 1500;

struct Expected
{
    hostilehttp::Answer answer;
    // The one warning, empty for none.
    const char* warning;
};

const Expected kExpected[] = {
    // The status said success: taken there, the endless rest never read.
    { hostilehttp::Answer::EndlessBody, "" },
    { hostilehttp::Answer::EndlessHeaders,
        "Scanned code not accepted: The status line and headers are longer than 65536 bytes" },
    { hostilehttp::Answer::EndlessHeaderLine,
        "Scanned code not accepted: The status line and headers are longer than 65536 bytes" },
    { hostilehttp::Answer::GzipBomb, "" },
    { hostilehttp::Answer::SlowDrip, "Scanned code not accepted: no answer within 1500 ms" },
    { hostilehttp::Answer::SlowBody, "" },
    { hostilehttp::Answer::CutAnswer, "" },
};

class ScanCmdManagerHostile : public ::testing::TestWithParam<hostilehttp::Case>
{
};

} // namespace

TEST_P(ScanCmdManagerHostile, EachPostEndsWithinItsTimeAndTheNextScanGoesOut)
{
    const Expected* expected = hostilehttp::rowOf(kExpected, GetParam().answer);
    ASSERT_TRUE(expected);
    hostilehttp::Server server(
        GetParam().answer,
        [](const std::string& request) { return request.find("<id>hostile</id>") != std::string::npos; },
        [](const std::string&) { return hostilehttp::Server::ok("application/xml", "<PackageScanRsp/>"); });
    ASSERT_NE(server.port(), 0);
    ScannerHome home;
    home.store(QVariantMap { { QStringLiteral("host"), QStringLiteral("127.0.0.1") },
        { QStringLiteral("port"), server.port() } });
    QtMessageCapture capture;
    QScanCmdManager manager;
    manager.setTransferTimeout(kTimeoutMsec);

    hostilehttp::HeapGrowth growth;
    QElapsedTimer took;
    took.start();
    manager.send(QStringLiteral("hostile"));
    // The post is over once the server is done with its connection: the client closed it. A heap
    // past its bound ends the wait too (it grew by gigabytes in seconds).
    const auto overgrown = [&] { return growth.bytes() > 64 * kMiB; };
    ASSERT_TRUE(scannertest::waitFor([&] { return server.ended >= 1 || overgrown(); }, hux_test::scaledMsec(60000)))
        << "the post never ended";
    ASSERT_FALSE(overgrown()) << "the heap grew by " << growth.bytes() / kMiB << " MiB";
    const bool warns = std::strlen(expected->warning) > 0;
    if (warns)
        ASSERT_TRUE(scannertest::waitFor([&] { return !capture.texts().isEmpty(); }, hux_test::scaledMsec(30000)));
    growth.stop();
    EXPECT_LT(growth.bytes(), 16 * kMiB) << "the heap grew by " << growth.bytes() / kMiB << " MiB";
    EXPECT_LT(took.elapsed(), hux_test::scaledMsec(20000));
    if (warns)
        EXPECT_EQ(capture.texts(), QStringList { QString::fromLatin1(expected->warning) });

    manager.send(QStringLiteral("next"));
    ASSERT_TRUE(scannertest::waitFor([&] { return server.ended >= 2; }, hux_test::scaledMsec(30000)));
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_NE(server.requests()[1].find("<id>next</id>"), std::string::npos);
    // The successes and the answered post said nothing.
    EXPECT_EQ(capture.texts().size(), warns ? 1 : 0) << capture.texts().join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Servers, ScanCmdManagerHostile, ::testing::ValuesIn(hostilehttp::cases()),
    [](const ::testing::TestParamInfo<hostilehttp::Case>& info) { return std::string(info.param.name); });
