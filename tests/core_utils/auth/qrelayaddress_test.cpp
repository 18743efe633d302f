#include "auth/qrelayaddress.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>

namespace {

struct AddressCase
{
    const char* address;
    bool relay;
    const char* host;
    const char* target;
    quint32 number;
};

void PrintTo(const AddressCase& c, std::ostream* out) { *out << '"' << c.address << '"'; }

class RelayAddressTest : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(RelayAddressTest, TakesAddressApart)
{
    const AddressCase& c = GetParam();
    const QString address = QString::fromUtf8(c.address);
    EXPECT_EQ(isRelayAddress(address), c.relay);
    EXPECT_EQ(relayHost(address), QString::fromUtf8(c.host));
    EXPECT_EQ(relayTarget(address), QString::fromUtf8(c.target));
    EXPECT_EQ(relayNumber(address), c.number);
}

INSTANTIATE_TEST_SUITE_P(Addresses, RelayAddressTest,
    ::testing::Values(AddressCase { "@host1@rec7@7", true, "host1", "rec7", 7 },
        AddressCase { "@10.0.0.5@Recorder 2@4294967295", true, "10.0.0.5", "Recorder 2", 4294967295u },
        // Without the leading "@", or with a fourth one, the text is a plain address.
        AddressCase { "host1@rec7@7", false, "host1@rec7@7", "host1@rec7@7", 0 },
        AddressCase { "@host1@rec7@7@", false, "@host1@rec7@7@", "@host1@rec7@7@", 0 },
        AddressCase { "@host1@rec7", false, "@host1@rec7", "@host1@rec7", 0 },
        AddressCase { "10.0.0.5", false, "10.0.0.5", "10.0.0.5", 0 }, AddressCase { "", false, "", "", 0 },
        // A number part that is no unsigned 32-bit decimal reads as 0.
        AddressCase { "@h@t@abc", true, "h", "t", 0 }, AddressCase { "@h@t@", true, "h", "t", 0 },
        AddressCase { "@h@t@-1", true, "h", "t", 0 }, AddressCase { "@h@t@4294967296", true, "h", "t", 0 },
        AddressCase { "@@@", true, "", "", 0 }));

TEST(RelayAddress, MakeRoundTrips)
{
    const QString address = makeRelayAddress(QStringLiteral("host1"), QStringLiteral("rec7"), 12);
    EXPECT_EQ(address, QStringLiteral("@host1@rec7@12"));
    EXPECT_TRUE(address.endsWith(QStringLiteral("@12")));
    EXPECT_TRUE(isRelayAddress(address));
    EXPECT_EQ(relayHost(address), QStringLiteral("host1"));
    EXPECT_EQ(relayTarget(address), QStringLiteral("rec7"));
    EXPECT_EQ(relayNumber(address), 12u);
}

TEST(RelayAddress, MakeRefusesPartsHoldingTheSeparator)
{
    EXPECT_TRUE(makeRelayAddress(QStringLiteral("a@b"), QStringLiteral("t"), 1).isEmpty());
    EXPECT_TRUE(makeRelayAddress(QStringLiteral("h"), QStringLiteral("t@x"), 1).isEmpty());
}

TEST(WideField, CutsLongTextTo127UnitsAndTerminates)
{
    std::array<uchar, WideFieldBytes + 4> buffer;
    buffer.fill(0xAA);
    const QString target(200, QLatin1Char('x'));
    ASSERT_TRUE(copyToWideField(target, buffer.data()));
    for (int i = 0; i < 127; ++i) {
        ASSERT_EQ(buffer[2 * i], 'x') << i;
        ASSERT_EQ(buffer[2 * i + 1], 0) << i;
    }
    EXPECT_EQ(buffer[254], 0);
    EXPECT_EQ(buffer[255], 0);
    // Nothing behind the field is touched.
    EXPECT_EQ(buffer[256], 0xAA);
    EXPECT_EQ(readWideField(buffer.data()), target.left(127));
}

TEST(WideField, ZeroesTheRestAndKeepsUtf16Units)
{
    std::array<uchar, WideFieldBytes> field;
    field.fill(0xFF);
    // "Ł" is U+0141; the emoji is a surrogate pair, two units.
    const QString text = QString::fromUtf8("Ł\xF0\x9F\x98\x80");
    ASSERT_EQ(text.size(), 3);
    ASSERT_TRUE(copyToWideField(text, field.data()));
    const uchar expected[] = { 0x41, 0x01, 0x3D, 0xD8, 0x00, 0xDE };
    EXPECT_EQ(std::memcmp(field.data(), expected, sizeof expected), 0);
    for (int i = int(sizeof expected); i < WideFieldBytes; ++i)
        ASSERT_EQ(field[i], 0) << i;
    EXPECT_EQ(readWideField(field.data()), text);
}

TEST(WideField, ReadStopsAtUnit127WithoutTerminator)
{
    std::array<uchar, WideFieldBytes> field;
    for (int i = 0; i < WideFieldUnits; ++i) {
        field[2 * i] = 'a' + i % 26;
        field[2 * i + 1] = 0;
    }
    const QString text = readWideField(field.data());
    EXPECT_EQ(text.size(), 127);
    EXPECT_EQ(text.at(126), QLatin1Char('a' + 126 % 26));
    // The caller's field is read, not written.
    EXPECT_EQ(field[254], 'a' + 127 % 26);
}

TEST(WideField, NullFieldIsRefused)
{
    EXPECT_FALSE(copyToWideField(QStringLiteral("x"), nullptr));
    EXPECT_TRUE(readWideField(nullptr).isEmpty());
}

// The request as the relaying server reads it: every one of the 792 bytes.
std::array<uchar, RelayRequestSize> expectedRequest(const QString& target, quint32 number)
{
    std::array<uchar, RelayRequestSize> bytes {};
    for (int i = 0; i < qMin(target.size(), 127); ++i) {
        bytes[2 * i] = uchar(target.at(i).unicode() & 0xFF);
        bytes[2 * i + 1] = uchar(target.at(i).unicode() >> 8);
    }
    bytes[256] = uchar(number);
    bytes[257] = uchar(number >> 8);
    bytes[258] = uchar(number >> 16);
    bytes[259] = uchar(number >> 24);
    return bytes;
}

struct RequestCase
{
    const char* address;
    const char* target;
    quint32 number;
};

void PrintTo(const RequestCase& c, std::ostream* out) { *out << '"' << c.address << '"'; }

class RelayRequestTest : public ::testing::TestWithParam<RequestCase>
{
};

TEST_P(RelayRequestTest, FillsEveryByte)
{
    const RequestCase& c = GetParam();
    std::array<uchar, RelayRequestSize> request;
    request.fill(0xAA);
    ASSERT_TRUE(fillRelayRequest(QString::fromUtf8(c.address), request.data(), int(request.size())));
    const auto expected = expectedRequest(QString::fromUtf8(c.target), c.number);
    for (int i = 0; i < RelayRequestSize; ++i)
        ASSERT_EQ(int(request[i]), int(expected[i])) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Requests, RelayRequestTest,
    ::testing::Values(RequestCase { "@host1@rec7@7", "rec7", 7 },
        RequestCase { "@h@Żuraw@16909060", "Żuraw", 0x01020304u },
        RequestCase { "@h@@4294967295", "", 0xFFFFFFFFu },
        // A plain address is its own target, with number 0.
        RequestCase { "192.168.1.20", "192.168.1.20", 0 }));

TEST(RelayRequest, LongTargetIsCutAndNumberStaysInPlace)
{
    const QString target(300, QLatin1Char('T'));
    std::array<uchar, RelayRequestSize> request;
    request.fill(0x55);
    ASSERT_TRUE(fillRelayRequest(makeRelayAddress(QStringLiteral("h"), target, 9), request.data()));
    const auto expected = expectedRequest(target, 9);
    EXPECT_EQ(std::memcmp(request.data(), expected.data(), RelayRequestSize), 0);
    EXPECT_EQ(readWideField(request.data()), target.left(127));
}

TEST(RelayRequest, RefusesMissingOrShortBuffer)
{
    EXPECT_FALSE(fillRelayRequest(QStringLiteral("@h@t@1"), nullptr));
    std::array<uchar, RelayRequestSize - 1> small;
    small.fill(0xAA);
    EXPECT_FALSE(fillRelayRequest(QStringLiteral("@h@t@1"), small.data(), int(small.size())));
    for (uchar b : small)
        ASSERT_EQ(b, 0xAA);
}

TEST(PortForConnection, ChoosesByKind)
{
    QRelayTarget server;
    server.basePort = 5000;
    server.secondPort = 7000;
    const struct
    {
        int kind;
        int port;
    } cases[] = { { 1, 5000 }, { 2, 5001 }, { 3, 5001 }, { 4, 7000 }, { 0, 0 }, { 5, 0 }, { -1, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(portForConnection(server, c.kind), c.port) << "kind " << c.kind;
}

TEST(PortForConnection, OutOfRangePortsGiveZero)
{
    QRelayTarget server;
    server.basePort = 65535;
    server.secondPort = -3;
    EXPECT_EQ(portForConnection(server, 1), 65535);
    EXPECT_EQ(portForConnection(server, 2), 0);
    EXPECT_EQ(portForConnection(server, 4), 0);
    server.basePort = std::numeric_limits<int>::max();
    EXPECT_EQ(portForConnection(server, 3), 0);
}

} // namespace
