#include "general/qchannelstatemessages.h"

#include "fakeapp.h"
#include "qbinio.h"
#include "objects/qiomanager.h"
#include "qxmlio.h"

#include <gtest/gtest.h>

#include <QtCore/QXmlStreamWriter>

namespace {

template <class I> QIfPtr<I> create(QIoManager& manager)
{
    I* out = nullptr;
    if (!manager.create(&out))
        return QIfPtr<I>();
    return QIfPtr<I>::adopt(out);
}

QByteArray bytesOf(IfMsg* msg)
{
    QBinIoWriter writer(msg->dataSize());
    EXPECT_TRUE(msg->writeData(writer));
    return writer.bytes();
}

// Passes registrations on to a real registry and notes their order.
class OrderingManager : public QIoManager
{
public:
    void add(const QGuid& iid, const char* name, IfIoAllocator* allocator) override
    {
        order << QByteArray(name);
        QIoManager::add(iid, name, allocator);
    }
    QByteArrayList order;
};

TEST(GeneralMessages, RegisteredInOrderByIdentifierAndName)
{
    OrderingManager manager;
    FakeApp app;
    manager.init(&app);
    registerChannelStateMessages(&manager);
    EXPECT_EQ(manager.order, (QByteArrayList { "InitObjectStateMsg", "ChannelStateNotify" }));

    struct Case
    {
        const char* name;
        QGuid iid;
    } cases[] = {
        { "InitObjectStateMsg", IfInitObjectStateMsg::IID },
        { "ChannelStateNotify", IfChannelStateNotify::IID },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IfMsgBase* byName = nullptr;
        ASSERT_TRUE(manager.create(c.name, &byName));
        const QIfPtr<IfMsgBase> a = QIfPtr<IfMsgBase>::adopt(byName);
        IfMsgBase* byId = nullptr;
        ASSERT_TRUE(manager.create(c.iid, &byId));
        const QIfPtr<IfMsgBase> b = QIfPtr<IfMsgBase>::adopt(byId);
        EXPECT_EQ(*a->interfaceId(), c.iid);
        EXPECT_EQ(*b->interfaceId(), c.iid);
        EXPECT_STREQ(a->name(), c.name);
        EXPECT_FALSE(a->isCommand());
    }
    manager.exit();
}

TEST(GeneralMessages, DefaultsAndDirectCreation)
{
    const QIfPtr<IfInitObjectStateMsg> init = createInitObjectStateMsg();
    ASSERT_TRUE(init);
    EXPECT_EQ(init->refCount(), 1);
    EXPECT_EQ(init->data().flags, 0);
    EXPECT_EQ(createInitObjectStateMsg(7)->data().flags, 7);

    QChannelStateNotifyData state;
    EXPECT_FALSE(state.initState);
    EXPECT_TRUE(state.uuid.isEmpty());
    EXPECT_TRUE(state.data.isEmpty());
    EXPECT_TRUE(state.accessRight.isEmpty());
}

// Golden bytes from the field tables: int32 little-endian; bool one byte; byte arrays and strings with
// an int32 count (bytes, or UTF-16 units).
TEST(GeneralMessages, BinaryFormsMatchTheFieldTables)
{
    QIoManager manager;
    registerChannelStateMessages(&manager);
    const QIfPtr<IfInitObjectStateMsg> init = create<IfInitObjectStateMsg>(manager);
    init->data().flags = 0x01020304;
    EXPECT_EQ(bytesOf(init.get()), QByteArray::fromHex("04030201"));

    const QIfPtr<IfChannelStateNotify> state = create<IfChannelStateNotify>(manager);
    state->data().initState = true;
    state->data().uuid = QByteArray::fromHex("a1b2");
    state->data().data = QByteArray::fromHex("ff");
    state->data().accessRight = QStringLiteral("ptz");
    EXPECT_EQ(bytesOf(state.get()),
        QByteArray::fromHex("01"
                            "02000000a1b2"
                            "01000000ff"
                            "03000000700074007a00"));

    // Read back into a fresh message; a short input keeps the later fields at their defaults.
    const QByteArray bytes = bytesOf(state.get());
    const QIfPtr<IfChannelStateNotify> copy = create<IfChannelStateNotify>(manager);
    QBinIoReader reader(bytes.constData(), bytes.constData() + bytes.size());
    ASSERT_TRUE(copy->readData(reader));
    EXPECT_TRUE(copy->data().initState);
    EXPECT_EQ(copy->data().uuid, state->data().uuid);
    EXPECT_EQ(copy->data().data, state->data().data);
    EXPECT_EQ(copy->data().accessRight, QStringLiteral("ptz"));

    const QIfPtr<IfChannelStateNotify> partial = create<IfChannelStateNotify>(manager);
    QBinIoReader shortReader(bytes.constData(), bytes.constData() + 1);
    EXPECT_TRUE(partial->readData(shortReader));
    EXPECT_TRUE(partial->data().initState);
    EXPECT_TRUE(partial->data().uuid.isEmpty());
}

TEST(GeneralMessages, JsonAndXmlRoundTrip)
{
    QIoManager manager;
    registerChannelStateMessages(&manager);
    const QIfPtr<IfChannelStateNotify> state = create<IfChannelStateNotify>(manager);
    state->data().initState = true;
    state->data().uuid = QByteArray(16, '\x7f');
    state->data().data = QByteArray("\0\1\2", 3);
    state->data().accessRight = QStringLiteral("ptz");
    const QJsonValue json = state->dataToJson();
    EXPECT_EQ(json.toObject().value("accessRight").toString(), QStringLiteral("ptz"));
    EXPECT_TRUE(json.toObject().value("initState").toBool());

    const QIfPtr<IfChannelStateNotify> copy = create<IfChannelStateNotify>(manager);
    ASSERT_TRUE(copy->dataFromJson(json));
    EXPECT_EQ(copy->data().uuid, state->data().uuid);
    EXPECT_EQ(copy->data().data, state->data().data);

    QByteArray xml;
    QXmlStreamWriter stream(&xml);
    QXmlIoWriter writer(&stream, true);
    state->writeDataXml(writer);
    EXPECT_TRUE(xml.contains("general_messages")) << xml.constData();
}

TEST(GeneralMessages, Rfc4122FormIsBigEndianInTheFirstThreeFields)
{
    const QGuid iid("{00112233-4455-6677-8899-AABBCCDDEEFF}");
    const QByteArray bytes = qGuidToRfc4122(iid);
    EXPECT_EQ(bytes, QByteArray::fromHex("00112233445566778899aabbccddeeff"));
    EXPECT_EQ(qGuidFromRfc4122(bytes), iid);
    // The in-memory form differs in the first three fields.
    EXPECT_NE(bytes, iid.toBytes());
    EXPECT_TRUE(qGuidFromRfc4122(QByteArray(15, '\1')).isNull());
    EXPECT_TRUE(qGuidFromRfc4122(QByteArray()).isNull());
}

} // namespace
