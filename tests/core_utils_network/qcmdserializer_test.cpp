#include "qcmdserializer.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "qbinio.h"
#include "qcmdutils.h"
#include "objects/qiomanager.h"
#include "testmessages.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTranslator>

#include <gtest/gtest.h>

namespace {

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int k = 0; k < 4; ++k)
        b[k] = char(v >> (8 * k));
    return b;
}

class CmdSerializerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerSupportTestMessages(&registry);
        registry.init(&app);
    }
    FakeApp app;
    QIoManager registry;
    QCmdSerializer serializer { &registry };
    QByteArray id = QByteArray::fromHex("00112233445566778899aabbccddeeff");
};

TEST_F(CmdSerializerTest, CommandLayoutAndReadBack)
{
    auto cmd = createTestMessage<QTestPing>(&app);
    cmd->req().value = 0x01020304;
    cmd->req().text = "t";
    QByteArray bytes;
    ASSERT_TRUE(serializer.writeCommand(id, QStringLiteral("ab"), cmd.get(), &bytes));
    const QByteArray body = QBinIoWriter::toBytes(cmd->req());
    EXPECT_EQ(bytes, id + IfTestPing::IID.toBytes() + le32(4) + QByteArray("a\0b\0", 4) + body);

    QByteArray readId;
    QString name;
    IfCmd* read = nullptr;
    ASSERT_EQ(serializer.readCommand(bytes.constData(), bytes.size(), &readId, &name, &read),
        QCmdSerializer::Success);
    auto hold = QIfPtr<IfCmd>::adopt(read).query<IfTestPing>();
    EXPECT_EQ(readId, id);
    EXPECT_EQ(name, QStringLiteral("ab"));
    EXPECT_EQ(hold->req().value, 0x01020304);
    EXPECT_EQ(hold->req().text, QStringLiteral("t"));
}

TEST_F(CmdSerializerTest, ReadCommandResults)
{
    const QByteArray ping = IfTestPing::IID.toBytes();
    const QByteArray empty = IfTestEmpty::IID.toBytes();
    struct Case
    {
        const char* name;
        QByteArray payload;
        QCmdSerializer::Result result;
        bool hasId;
    };
    const Case cases[] = {
        { "15 bytes", id.left(15), QCmdSerializer::InvalidSize, false },
        { "identifier only", id, QCmdSerializer::InvalidSize, true },
        { "35 bytes", id + empty + "abc", QCmdSerializer::InvalidSize, true },
        { "36 bytes, empty name and request", id + empty + le32(0), QCmdSerializer::Success, true },
        { "negative length", id + empty + le32(0x80000000u), QCmdSerializer::InvalidSize, true },
        { "length beyond the end", id + empty + le32(3) + "ab", QCmdSerializer::InvalidSize, true },
        { "odd length", id + empty + le32(3) + "abc", QCmdSerializer::Success, true },
        { "unregistered type", id + QByteArray(16, '\x7f') + le32(0), QCmdSerializer::UnknownMessage, true },
        { "truncated request", id + ping + le32(0) + "\x01", QCmdSerializer::InvalidData, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAssertCapture asserts;
        QByteArray readId;
        IfCmd* cmd = nullptr;
        EXPECT_EQ(serializer.readCommand(c.payload.constData(), c.payload.size(), &readId, nullptr, &cmd), c.result);
        EXPECT_EQ(readId, c.hasId ? id : QByteArray());
        EXPECT_EQ(cmd != nullptr, c.result == QCmdSerializer::Success);
        // A peer's bytes: never an assertion line.
        EXPECT_EQ(asserts.count(), 0);
        if (cmd)
            cmd->release();
    }
}

TEST_F(CmdSerializerTest, ReplyCompletesWithItsStatus)
{
    struct Case
    {
        const char* name;
        QByteArray payload;
        QCmdSerializer::Result result;
        int state;
    };
    const Case cases[] = {
        { "3 bytes", "\x01\x00\x00", QCmdSerializer::InvalidSize, IfCmdBase::Ready },
        { "status 0", le32(0), QCmdSerializer::Success, IfCmdBase::Failed },
        { "status 1", le32(1) + QBinIoWriter::toBytes(QTestPingRes { 5 }), QCmdSerializer::Success, 1 },
        { "status 1, bad response", le32(1) + "\x01", QCmdSerializer::InvalidData, IfCmdBase::Failed },
        { "status 6", le32(6), QCmdSerializer::Success, IfCmdBase::Timeout },
        { "status 8", le32(8), QCmdSerializer::Success, IfCmdBase::CommunicationError },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cmd = createTestMessage<QTestPing>(&app);
        EXPECT_EQ(serializer.readReply(cmd.get(), c.payload.constData(), c.payload.size()), c.result);
        EXPECT_EQ(cmd->state(), c.state);
        if (c.state == 1) {
            EXPECT_EQ(cmd->res().echoed, 5);
        }
    }
}

TEST_F(CmdSerializerTest, StatusResponseAndMessageLayouts)
{
    QByteArray bytes;
    serializer.writeStatus(id, 7, &bytes);
    EXPECT_EQ(bytes, id + le32(7));

    auto cmd = createTestMessage<QTestPing>(&app);
    cmd->res().echoed = 9;
    cmd->setResult(true);
    ASSERT_TRUE(serializer.writeResponse(id, cmd.get(), &bytes));
    EXPECT_EQ(bytes, id + le32(1) + QBinIoWriter::toBytes(cmd->res()));

    auto note = createTestMessage<QTestNotify>(&app);
    note->data().code = 3;
    ASSERT_TRUE(serializer.writeMessage(QStringLiteral("x"), note.get(), &bytes));
    EXPECT_EQ(bytes, IfTestNotify::IID.toBytes() + le32(2) + QByteArray("x\0", 2) + QBinIoWriter::toBytes(note->data()));
    QString name;
    IfMsg* msg = nullptr;
    ASSERT_EQ(serializer.readMessage(bytes.constData(), bytes.size(), &name, &msg), QCmdSerializer::Success);
    auto back = QIfPtr<IfMsg>::adopt(msg).query<IfTestNotify>();
    EXPECT_EQ(name, QStringLiteral("x"));
    EXPECT_EQ(back->data().code, 3);

    EXPECT_EQ(serializer.readMessage(bytes.constData(), 19, &name, &msg), QCmdSerializer::InvalidSize);
    const QByteArray negative = IfTestNotify::IID.toBytes() + le32(0xffffffffu);
    EXPECT_EQ(serializer.readMessage(negative.constData(), negative.size(), &name, &msg), QCmdSerializer::InvalidSize);

    QAssertCapture asserts;
    serializer.writeStatus(id.left(3), 2, &bytes);
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(id.size() == UUID_SIZE)"));
    EXPECT_EQ(bytes.size(), 20);
}

// Looks texts up in the context QObject with the disambiguation "QCmdUtils" only.
class CmdUtilsTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* disambiguation, int) const override
    {
        if (qstrcmp(context, "QObject") != 0 || qstrcmp(disambiguation, "QCmdUtils") != 0)
            return QString();
        return QStringLiteral("tr:") + QString::fromUtf8(source);
    }
};

TEST(CmdUtilsTest, StatusTextsAreTranslatedUnderQObjectForQCmdUtils)
{
    CmdUtilsTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    EXPECT_EQ(QCmdUtils::statusText(4), QStringLiteral("tr:Permission denied!"));
    EXPECT_EQ(QCmdUtils::statusText(77), QStringLiteral("tr:Unknown error!"));
    QCoreApplication::removeTranslator(&translator);
}

TEST(CmdUtilsTest, StatusTexts)
{
    EXPECT_EQ(QCmdUtils::statusText(0), QStringLiteral("Unknown error!"));
    EXPECT_EQ(QCmdUtils::statusText(2), QStringLiteral("Unknown error!"));
    EXPECT_EQ(QCmdUtils::statusText(6), QStringLiteral("Command execution timeout!"));
    EXPECT_EQ(QCmdUtils::statusText(8), QStringLiteral("Communication error!"));
    EXPECT_EQ(QCmdUtils::statusText(99), QStringLiteral("Unknown error!"));
}

} // namespace
