#include "qkolsconnectiontexts.h"

#include <gtest/gtest.h>

namespace {

// Stands in for a message or command socket: the texts ask a socket only for its error text.
struct ErrorSocket
{
    QString errorString() const { return QStringLiteral("Connection refused"); }
};

} // namespace

TEST(KolsConnectionTexts, SocketStates)
{
    const struct {
        int state;
        const char* text;
    } cases[] = { { IfMsgSocket::Unconnected, "Ready" }, { IfMsgSocket::Connecting, "Connecting..." },
        { IfMsgSocket::Connected, "Connected" }, { IfMsgSocket::Closed, "Closed" }, { -1, "" }, { 5, "" } };
    const ErrorSocket socket;
    for (const auto& c : cases) {
        EXPECT_EQ(kolsSocketStateText(c.state), QLatin1String(c.text)) << c.state;
        EXPECT_EQ(kolsSocketStateText(c.state, &socket), QLatin1String(c.text)) << "only Error asks the socket";
    }
    EXPECT_EQ(kolsSocketStateText(IfMsgSocket::Error, &socket), QStringLiteral("Connection refused"));
    EXPECT_TRUE(kolsSocketStateText(IfMsgSocket::Error, static_cast<const ErrorSocket*>(nullptr)).isEmpty());
    EXPECT_EQ(kolsSocketStateText(IfMsgSocket::Error, QStringLiteral("End of file")), QStringLiteral("End of file"));
}

TEST(KolsConnectionTexts, LoginRefusals)
{
    const struct {
        int status;
        const char* text;
    } cases[] = { { 0, "" }, { 1, "Access denied" }, { 2, "Maximum connection count" }, { 3, "Time expired" },
        { 4, "Time restriction" }, { 5, "" }, { -1, "" } };
    for (const auto& c : cases)
        EXPECT_EQ(kolsLoginRefusedText(c.status), QLatin1String(c.text)) << c.status;
}
