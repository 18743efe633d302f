#include "vca/qvcachannelmessages.h"
#include "vca/qvcamessages.h"

#include "assertcapture.h"
#include "fakeapp.h"

#include "messagetestkit.h"
#include "qbinio.h"
#include "objects/qiomanager.h"
#include "qjsonio.h"
#include "qxmlio.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>
#include <QtCore/QtEndian>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using MessageTestKit::fromBinary;
using MessageTestKit::fromXml;
using MessageTestKit::toXml;

// Sets every field of a record, nested ones included, to a value that differs from its default.
struct Fill : MessageTestKit::FillBase<Fill>
{
    using FillBase::set;

    void set(qint32& v) { v = 3 * seed++; }
    void set(qint64& v) { v = (qint64(1) << 40) + seed++; } // beyond 32 bits, exact in a double
    void set(bool& v) { v = !v; } // the opposite of the default, which is true in places
    void set(QString& v) { v = QString::fromUtf8("s%1 \xc3\xa9<&>").arg(seed++); }
    void set(QByteArray& v) { v = QByteArray("\0\xff", 2) + QByteArray::number(seed++); }
};

// Sets every field to 0, empty or false, whatever the record's defaults.
struct Zero : QRecordVisitorKind<QRecordEncoding::Binary, true>
{
    void set(qint32& v) { v = 0; }
    void set(qint64& v) { v = 0; }
    void set(bool& v) { v = false; }
    void set(QString& v) { v = QString(); }
    void set(QByteArray& v) { v = QByteArray(); }
    template <class T> void set(QList<T>& list) { list.clear(); }
    template <class R> auto set(R& record) -> decltype(record.fields(*this)) { record.fields(*this); }
    template <class F> void operator()(const char*, F& field, const char* = nullptr) { set(field); }
};

template <class T> T filled() { return MessageTestKit::filledWith<T, Fill>(); }

template <class T> T zeroed()
{
    T r = filled<T>();
    Zero zero;
    zero.set(r);
    return r;
}

// Little-endian bytes built from the field tables, independently of the codec.
struct Bytes : MessageTestKit::LeBytesBase<Bytes>
{
    using LeBytesBase::LeBytesBase;
    Bytes& rect(qint32 x1, qint32 y1, qint32 x2, qint32 y2) { return i32(x1).i32(y1).i32(x2).i32(y2); }
    // The channel description as it stands after construction, field by field.
    Bytes& channelDefaults()
    {
        i32(0).i32(0).i32(0).str("");
        i32(1000).i32(30).i32(40).flag(true); // calibration
        flag(false).i32(20).i32(40).flag(false); // tamperInfo
        i32(10).i32(60).flag(false).i32(0).flag(true).flag(true).flag(false).flag(true).flag(false).i32(0);
        i32(1).i32(1).i32(50).flag(false).flag(false); // sceneChangeInfo
        i32(0); // no classes
        rect(0, 0, 0, 0); // imageROI
        return flag(true).i32(0).i32(0); // exData
    }
};

// One record of a message, reached through the message's own codec operations.
class Side
{
public:
    enum Kind { Request, Response, Data };
    Side(IfMsgBase* message, Kind kind)
        : m_kind(kind)
    {
        IfCmd* cmd = nullptr;
        IfMsg* msg = nullptr;
        if (kind == Data && message->queryInterface(IfMsg::IID, reinterpret_cast<void**>(&msg)))
            m_msg = QIfPtr<IfMsg>::adopt(msg);
        else if (kind != Data && message->queryInterface(IfCmd::IID, reinterpret_cast<void**>(&cmd)))
            m_cmd = QIfPtr<IfCmd>::adopt(cmd);
    }
    const char* label() const
    {
        return m_kind == Request ? "request" : m_kind == Response ? "response" : "data";
    }
    qint64 size() const
    {
        return m_msg ? m_msg->dataSize() : m_kind == Request ? m_cmd->requestSize() : m_cmd->responseSize();
    }
    QByteArray bytes() const
    {
        QBinIoWriter w(size());
        const bool ok = m_msg   ? m_msg->writeData(w)
            : m_kind == Request ? m_cmd->writeRequest(w)
                                : m_cmd->writeResponse(w);
        return ok && w.remaining() == 0 ? w.bytes() : QByteArray("write failed");
    }
    bool readBytes(QBinIoReader& r)
    {
        return m_msg            ? m_msg->readData(r)
            : m_kind == Request ? m_cmd->readRequest(r)
                                : m_cmd->readResponse(r);
    }
    QByteArray xmlText(bool qualified) const
    {
        QByteArray text;
        QXmlStreamWriter stream(&text);
        QXmlIoWriter w(&stream, qualified);
        if (m_msg)
            m_msg->writeDataXml(w);
        else if (m_kind == Request)
            m_cmd->writeRequestXml(w);
        else
            m_cmd->writeResponseXml(w);
        return text;
    }
    bool readXml(const QByteArray& text)
    {
        QXmlStreamReader stream(text);
        QXmlIoReader r(&stream);
        return m_msg            ? m_msg->readDataXml(r)
            : m_kind == Request ? m_cmd->readRequestXml(r)
                                : m_cmd->readResponseXml(r);
    }
    QJsonObject json() const
    {
        const QJsonValue v = m_msg ? m_msg->dataToJson()
            : m_kind == Request    ? m_cmd->requestToJson()
                                   : m_cmd->responseToJson();
        return v.toObject();
    }
    bool readJson(const QJsonValue& v)
    {
        return m_msg            ? m_msg->dataFromJson(v)
            : m_kind == Request ? m_cmd->requestFromJson(v)
                                : m_cmd->responseFromJson(v);
    }

private:
    Kind m_kind;
    QIfPtr<IfCmd> m_cmd;
    QIfPtr<IfMsg> m_msg;
};

std::vector<Side> sidesOf(IfMsgBase* message)
{
    if (message->isCommand())
        return { Side(message, Side::Request), Side(message, Side::Response) };
    return { Side(message, Side::Data) };
}

template <class I> struct Type
{
    using If = I;
};

// Every type of the family in table order: f(Type<If...>(), name).
template <class F> void forEachNotification(F&& f)
{
    f(Type<IfVcaEventNotify>(), "VcaEventNotify");
    f(Type<IfVcaEventUpdateNotify>(), "VcaEventUpdateNotify");
    f(Type<IfVcaEventObjectUpdateNotify>(), "VcaEventObjectUpdateNotify");
    f(Type<IfVcaObjectListNotify>(), "VcaObjectListNotify");
    f(Type<IfVcaMetaMsg>(), "VcaMetaMsg");
}
template <class F> void forEachAnalyticsCommand(F&& f)
{
    f(Type<IfVcaQuery>(), "VcaQuery");
    f(Type<IfVcaGetInfo>(), "VcaGetInfo");
    f(Type<IfVcaSetCounterConfig>(), "VcaSetCounterConfig");
    f(Type<IfVcaGetCounterConfig>(), "VcaGetCounterConfig");
    f(Type<IfVcaChangeCounter>(), "VcaChangeCounter");
    f(Type<IfVcaRenameCounter>(), "VcaRenameCounter");
    f(Type<IfVcaSetSchedulerEvent>(), "VcaSetSchedulerEvent");
    f(Type<IfVcaGetSchedulerEvent>(), "VcaGetSchedulerEvent");
    f(Type<IfVcaSetSchedulerCounter>(), "VcaSetSchedulerCounter");
    f(Type<IfVcaGetSchedulerCounter>(), "VcaGetSchedulerCounter");
    f(Type<IfVcaSetSchedulerCounterAction>(), "VcaSetSchedulerCounterAction");
    f(Type<IfVcaGetSchedulerCounterAction>(), "VcaGetSchedulerCounterAction");
}
template <class F> void forEachChannelCommand(F&& f)
{
    f(Type<IfVcaBridgeGetConfig>(), "VcaBridgeGetConfig");
    f(Type<IfVcaBridgeSetConfig>(), "VcaBridgeSetConfig");
    f(Type<IfVcaUdpGetConfiguration>(), "VcaUdpGetConfiguration");
    f(Type<IfVcaUdpSetChannels>(), "VcaUdpSetChannels");
    f(Type<IfVcaUdpUpdateChannelConfig>(), "VcaUdpUpdateChannelConfig");
    f(Type<IfVcaUdpGetChannelConfig>(), "VcaUdpGetChannelConfig");
}
template <class F> void forEachType(F&& f)
{
    forEachNotification(f);
    forEachAnalyticsCommand(f);
    forEachChannelCommand(f);
}

template <class I> void fill(I* message)
{
    if constexpr (std::is_base_of_v<IfCmd, I>) {
        message->req() = filled<typename I::Request>();
        message->res() = filled<typename I::Response>();
    } else {
        message->data() = filled<typename I::DataType>();
    }
}

using MessageTestKit::RecordingManager;

struct TypeRow
{
    const char* name;
    const char* iid;
    bool command;
    int audit;
};

const TypeRow kTypes[] = {
    { "VcaEventNotify", "{237BF623-5A99-42BE-8BEB-3F4428B18332}", false, 0 },
    { "VcaEventUpdateNotify", "{6C4E31F4-3443-40AE-AE69-816141EAAAB4}", false, 0 },
    { "VcaEventObjectUpdateNotify", "{8DF6E1DC-2210-4A54-96BC-DCDF799DDB08}", false, 0 },
    { "VcaObjectListNotify", "{005BAEDF-71EB-4122-AEE7-17E478AE38B5}", false, 0 },
    { "VcaMetaMsg", "{EBF4A322-68B6-497C-991E-8DB6F1AA8F04}", false, 0 },
    { "VcaQuery", "{581C5079-BE41-44A5-A150-46C2956D79AB}", true, 0 },
    { "VcaGetInfo", "{EDFD3409-D6BD-43CF-BB19-A0E34E1EFD44}", true, 0 },
    { "VcaSetCounterConfig", "{6EEFE192-0F58-44B7-B13F-B53A6FCC0F85}", true, 1 },
    { "VcaGetCounterConfig", "{CBF9ECB9-4876-45C0-A764-F2F79444698C}", true, 0 },
    { "VcaChangeCounter", "{66D1D7DE-9E57-4F68-98E5-0BE3E1D05C65}", true, 0 },
    { "VcaRenameCounter", "{390B86A8-D6AF-4753-B296-8134D3D64A7F}", true, 1 },
    { "VcaSetSchedulerEvent", "{D51309FE-FC3F-427C-B2A2-A1CD1758C353}", true, 1 },
    { "VcaGetSchedulerEvent", "{8EEEB50E-4087-4583-9F56-E81EA40AFD47}", true, 0 },
    { "VcaSetSchedulerCounter", "{699335B4-6A2C-4BED-AC33-9D6CE2F1C323}", true, 1 },
    { "VcaGetSchedulerCounter", "{E2FDBE43-652F-4274-BC9C-B69AC9C8CAB7}", true, 0 },
    { "VcaSetSchedulerCounterAction", "{996FEAC9-85D6-49DE-AA4F-7D2B601EAC07}", true, 1 },
    { "VcaGetSchedulerCounterAction", "{1127B37C-A5C0-4A6D-A1FC-E9E2757680E7}", true, 0 },
    { "VcaBridgeGetConfig", "{69F06789-8E9F-47F8-A336-23650A2F0AA9}", true, 0 },
    { "VcaBridgeSetConfig", "{1B75C52B-8217-411E-B3E9-D2AF01F9E1C6}", true, 1 },
    { "VcaUdpGetConfiguration", "{64413895-F897-4979-BFFB-8B947317A1AC}", true, 0 },
    { "VcaUdpSetChannels", "{124C0BE8-CBF9-49C8-96EE-1E06C2CCCC02}", true, 1 },
    { "VcaUdpUpdateChannelConfig", "{E9CCF164-B73A-4AE5-9500-FF20E034AD77}", true, 1 },
    { "VcaUdpGetChannelConfig", "{C13B019B-61C7-4AF5-90FB-DBE3B9C748F9}", true, 0 },
};

// Runs a tool over files; returns its standard output, failing the test on a non-zero exit.
QByteArray runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForStarted(10000)) << program.toStdString() << " did not start";
    EXPECT_TRUE(process.waitForFinished(60000));
    const QByteArray errors = process.readAllStandardError();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << errors.constData();
    EXPECT_TRUE(errors.isEmpty()) << errors.constData();
    return process.readAllStandardOutput();
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

class VcaMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_manager.init(&m_app);
        registerVcaMessages(&m_manager);
    }
    void TearDown() override { m_manager.exit(); }

    template <class I> QIfPtr<I> byName(const char* name)
    {
        I* out = nullptr;
        EXPECT_TRUE(m_manager.create(name, &out)) << name;
        return QIfPtr<I>::adopt(out);
    }
    template <class I> QIfPtr<I> byId()
    {
        I* out = nullptr;
        EXPECT_TRUE(m_manager.create(&out));
        return QIfPtr<I>::adopt(out);
    }

    FakeApp m_app;
    QIoManager m_manager;
};

} // namespace

// ---- Registration ----

TEST(VcaRegistration, TwentyThreeTypesInTableOrder)
{
    RecordingManager manager;
    registerVcaMessages(&manager);
    registerVcaMessages(nullptr); // no registry: nothing happens
    ASSERT_EQ(manager.entries.size(), std::size(kTypes));
    for (size_t i = 0; i < std::size(kTypes); ++i) {
        SCOPED_TRACE(kTypes[i].name);
        const auto& e = manager.entries[i];
        EXPECT_EQ(e.name, kTypes[i].name);
        EXPECT_EQ(e.iid, QGuid(kTypes[i].iid));
        IfMsgBase* msg = nullptr;
        ASSERT_TRUE(e.allocator->create(&msg, nullptr));
        auto object = QIfPtr<IfMsgBase>::adopt(msg);
        EXPECT_EQ(object->refCount(), 1);
        EXPECT_STREQ(object->name(), kTypes[i].name);
        EXPECT_EQ(*object->interfaceId(), e.iid);
        EXPECT_EQ(object->isCommand(), kTypes[i].command);
        EXPECT_EQ(object->auditFlags(), kTypes[i].audit);
        EXPECT_EQ(object->auditValue(), 0);
        EXPECT_FALSE(e.allocator->create(nullptr, nullptr));
    }
}

TEST_F(VcaMessages, CreatedByNameAndByIdentifierAlike)
{
    QByteArrayList expected;
    for (const TypeRow& row : kTypes)
        expected << row.name;
    std::sort(expected.begin(), expected.end());
    auto sortedNames = [&] {
        QByteArrayList names = m_manager.names();
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(sortedNames(), expected);
    registerVcaMessages(&m_manager); // as a GUI plugin does: the first registration stays
    EXPECT_EQ(sortedNames(), expected);

    int seen = 0;
    forEachType([&](auto type, const char* name) {
        using I = typename decltype(type)::If;
        SCOPED_TRACE(name);
        EXPECT_STREQ(name, kTypes[seen++].name);
        auto a = byName<I>(name);
        auto b = byId<I>();
        ASSERT_TRUE(a && b);
        EXPECT_STREQ(a->name(), name);
        EXPECT_STREQ(b->name(), name);
        EXPECT_EQ(*a->interfaceId(), I::IID);
        EXPECT_EQ(*b->interfaceId(), I::IID);
        EXPECT_EQ(a->auditFlags(), b->auditFlags());
    });
    EXPECT_EQ(seen, 23);
}

TEST_F(VcaMessages, EveryTypeRoundTripsInEachEncoding)
{
    forEachType([&](auto type, const char* name) {
        using I = typename decltype(type)::If;
        SCOPED_TRACE(name);
        auto a = byName<I>(name);
        auto b = byId<I>();
        ASSERT_TRUE(a && b);
        fill(a.get());
        std::vector<Side> from = sidesOf(a.get());
        for (size_t i = 0; i < from.size(); ++i) {
            SCOPED_TRACE(from[i].label());
            const QJsonObject expected = from[i].json();
            const QByteArray bytes = from[i].bytes();
            ASSERT_EQ(bytes.size(), from[i].size());
            {
                auto target = byId<I>();
                Side to = sidesOf(target.get())[i];
                QBinIoReader reader(bytes);
                ASSERT_TRUE(to.readBytes(reader));
                EXPECT_TRUE(reader.atEnd());
                EXPECT_EQ(to.json(), expected);
                EXPECT_EQ(to.bytes(), bytes);
            }
            for (bool qualified : { false, true }) {
                SCOPED_TRACE(qualified ? "qualified xml" : "xml");
                auto target = byId<I>();
                Side to = sidesOf(target.get())[i];
                const QByteArray text = from[i].xmlText(qualified);
                ASSERT_TRUE(to.readXml(text)) << text.constData();
                EXPECT_EQ(to.json(), expected);
            }
            {
                auto target = byId<I>();
                Side to = sidesOf(target.get())[i];
                ASSERT_TRUE(to.readJson(expected));
                EXPECT_EQ(to.json(), expected);
            }
        }
    });
}

TEST_F(VcaMessages, XmlOfEveryMessagePassesXmllint)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList files;
    forEachType([&](auto type, const char* name) {
        using I = typename decltype(type)::If;
        auto fresh = byName<I>(name);
        auto full = byName<I>(name);
        fill(full.get());
        for (IfMsgBase* message :
            { static_cast<IfMsgBase*>(fresh.get()), static_cast<IfMsgBase*>(full.get()) }) {
            for (const Side& side : sidesOf(message)) {
                for (bool qualified : { false, true }) {
                    const QString file = QString("%1-%2-%3-%4.xml")
                                             .arg(name, side.label())
                                             .arg(message == fresh.get() ? "new" : "filled")
                                             .arg(qualified ? "q" : "plain");
                    files << writeFile(dir, file, side.xmlText(qualified));
                }
            }
        }
    });
    EXPECT_EQ(files.size(), 2 * 2 * (5 + 2 * 18));
    runTool("xmllint", QStringList { "--noout" } + files);
}

TEST_F(VcaMessages, JsonOfEveryMessageReadsBackThroughJq)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList files;
    QList<QJsonObject> written;
    forEachType([&](auto type, const char* name) {
        using I = typename decltype(type)::If;
        auto full = byName<I>(name);
        fill(full.get());
        for (const Side& side : sidesOf(full.get())) {
            written << side.json();
            files << writeFile(dir, QString("%1-%2.json").arg(name, side.label()),
                QJsonDocument(written.last()).toJson(QJsonDocument::Compact));
        }
    });
    // jq prints one compact line per file; each must parse to the object that was written.
    const QList<QByteArray> lines = runTool("jq", QStringList { "-c", "." } + files).trimmed().split('\n');
    ASSERT_EQ(lines.size(), written.size());
    for (int i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(files[i].toStdString());
        const QJsonDocument parsed = QJsonDocument::fromJson(lines[i]);
        ASSERT_TRUE(parsed.isObject());
        EXPECT_EQ(parsed.object(), written[i]);
    }
}

TEST_F(VcaMessages, JqSeesTheValuesThatMatter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto notify = byName<IfVcaEventNotify>("VcaEventNotify");
    notify->data().event.time1 = 1700000000123;
    notify->data().event.type = "counter";
    notify->data().event.dir.dx = -1;
    auto change = byName<IfVcaChangeCounter>("VcaChangeCounter");
    change->req().action = VcaCounterReset;
    auto channel = byName<IfVcaUdpGetChannelConfig>("VcaUdpGetChannelConfig");
    channel->res().rules = { QVcaUdpRule() };
    channel->res().rules[0].dataEx.shadowFilterEnabled = 1;
    auto configuration = byName<IfVcaUdpGetConfiguration>("VcaUdpGetConfiguration");
    configuration->res().maxVcaChannelCount = 16;
    auto scheduler = byName<IfVcaSetSchedulerEvent>("VcaSetSchedulerEvent");
    scheduler->req().source = -1;

    struct Case
    {
        QJsonValue json;
        const char* filter;
        const char* expected;
    };
    const Case cases[] = {
        { notify->dataToJson(), ".event.time1", "1700000000123" },
        { notify->dataToJson(), ".event.dir.dx", "-1" },
        { notify->dataToJson(), ".event.rect | [.x1, .y1, .x2, .y2]", "[0,0,0,0]" },
        { change->requestToJson(), ".action", "2147483647" },
        { channel->responseToJson(), ".channelInfo.calibration | [.height, .tilt, .fov, .metric]",
            "[1000,30,40,true]" },
        { channel->responseToJson(), ".channelInfo.imageROI.x2", "0" },
        { channel->responseToJson(), ".rules[0].dataEx.shadowFilterEnabled | type", "\"number\"" },
        { channel->responseToJson(), ".channelInfo.exData.bMovObjEnabled", "true" },
        { configuration->responseToJson(), ".maxVcaChannelCount", "16" },
        { configuration->responseToJson(), "keys",
            "[\"availableChannels\",\"channels\",\"maxVcaChannelCount\"]" },
        { scheduler->requestToJson(), ".source", "-1" },
        { byName<IfVcaGetInfo>("VcaGetInfo")->requestToJson(), ". == {}", "true" },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        const QString file
            = writeFile(dir, QString("case%1.json").arg(n++), QJsonDocument(c.json.toObject()).toJson());
        EXPECT_EQ(runTool("jq", { "-c", c.filter, file }).trimmed(), QByteArray(c.expected));
    }
}

// ---- Defaults ----

TEST_F(VcaMessages, NewAnalyticsMessagesEncodeAsAllZero)
{
    auto check = [&](auto type, const char* name) {
        using I = typename decltype(type)::If;
        SCOPED_TRACE(name);
        auto fresh = byName<I>(name);
        auto zero = byName<I>(name);
        if constexpr (std::is_base_of_v<IfCmd, I>) {
            zero->req() = zeroed<typename I::Request>();
            zero->res() = zeroed<typename I::Response>();
        } else {
            zero->data() = zeroed<typename I::DataType>();
        }
        std::vector<Side> a = sidesOf(fresh.get());
        std::vector<Side> b = sidesOf(zero.get());
        for (size_t i = 0; i < a.size(); ++i) {
            SCOPED_TRACE(a[i].label());
            EXPECT_EQ(a[i].bytes(), b[i].bytes());
            EXPECT_EQ(a[i].xmlText(false), b[i].xmlText(false));
            EXPECT_EQ(a[i].xmlText(true), b[i].xmlText(true));
            EXPECT_EQ(a[i].json(), b[i].json());
        }
    };
    forEachNotification(check);
    forEachAnalyticsCommand(check);

    // The bridge records have no other defaults either.
    forEachChannelCommand([&](auto type, const char* name) {
        using I = typename decltype(type)::If;
        if constexpr (std::is_same_v<I, IfVcaBridgeGetConfig> || std::is_same_v<I, IfVcaBridgeSetConfig>)
            check(type, name);
    });
}

TEST_F(VcaMessages, NewChannelMessagesStartFromTheChannelDefaults)
{
    const QByteArray channel = Bytes().channelDefaults();
    ASSERT_EQ(channel.size(), 104);
    QVcaUdpChannelInfo info;
    EXPECT_EQ(QBinIoWriter::toBytes(info), channel);
    info = filled<QVcaUdpChannelInfo>();
    info.clear();
    EXPECT_EQ(QBinIoWriter::toBytes(info), channel);

    auto get = byName<IfVcaUdpGetChannelConfig>("VcaUdpGetChannelConfig");
    EXPECT_EQ(Side(get.get(), Side::Response).bytes(), QByteArray(Bytes().channelDefaults().i32(0).i32(0)));
    EXPECT_EQ(Side(get.get(), Side::Request).bytes(), QByteArray(4, '\0'));
    auto update = byName<IfVcaUdpUpdateChannelConfig>("VcaUdpUpdateChannelConfig");
    EXPECT_EQ(Side(update.get(), Side::Request).bytes(),
        QByteArray(Bytes().i32(0).channelDefaults().i32(0).i32(0)));

    const QVcaUdpChannelInfo& c = get->res().channelInfo;
    EXPECT_EQ(c.calibration.height, 1000);
    EXPECT_TRUE(c.calibration.metric);
    EXPECT_FALSE(c.tamperInfo.enabled);
    EXPECT_EQ(c.tamperInfo.alarmTimeout, 20);
    EXPECT_EQ(c.advancedInfo.secsToHoldOn, 60);
    EXPECT_TRUE(c.advancedInfo.cntLineEnabled);
    EXPECT_FALSE(c.advancedInfo.advTraEnabled);
    EXPECT_EQ(c.sceneChangeInfo.manualChangedArea, 50);
    EXPECT_TRUE(c.exData.bMovObjEnabled);
    EXPECT_EQ(c.imageROI.x2, 0);
    EXPECT_EQ(c.imageROI.y2, 0);

    // A channel the engine delivers in a list starts from the same values when it is decoded.
    auto set = byName<IfVcaUdpSetChannels>("VcaUdpSetChannels");
    const QByteArray bytes = Bytes().i32(1).channelDefaults();
    QBinIoReader reader(bytes);
    ASSERT_TRUE(set->readRequest(reader));
    ASSERT_EQ(set->req().channels.size(), 1);
    EXPECT_EQ(QBinIoWriter::toBytes(set->req().channels[0]), channel);
}

TEST_F(VcaMessages, EmptyRecordsCarryNothing)
{
    struct Case
    {
        const char* message;
        Side::Kind kind;
        const char* root;
    };
    const Case cases[] = {
        { "VcaGetInfo", Side::Request, "VcaGetInfoReq" },
        { "VcaSetCounterConfig", Side::Response, "VcaSetCounterConfigRes" },
        { "VcaGetCounterConfig", Side::Request, "VcaGetCounterConfigReq" },
        { "VcaChangeCounter", Side::Response, "VcaChangeCounterRes" },
        { "VcaRenameCounter", Side::Response, "VcaRenameCounterRes" },
        { "VcaSetSchedulerEvent", Side::Response, "VcaSetSchedulerEventRes" },
        { "VcaSetSchedulerCounter", Side::Response, "VcaSetSchedulerCounterRes" },
        { "VcaSetSchedulerCounterAction", Side::Response, "VcaSetSchedulerCounterActionRes" },
        { "VcaBridgeGetConfig", Side::Request, "VcaBridgeGetConfigReq" },
        { "VcaBridgeSetConfig", Side::Response, "VcaBridgeSetConfigRes" },
        { "VcaUdpGetConfiguration", Side::Request, "VcaUdpGetConfigurationReq" },
        { "VcaUdpSetChannels", Side::Response, "VcaUdpSetChannelsRes" },
        { "VcaUdpUpdateChannelConfig", Side::Response, "VcaUdpUpdateChannelConfigRes" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto message = byName<IfMsgBase>(c.message);
        ASSERT_TRUE(message);
        Side side(message.get(), c.kind);
        EXPECT_EQ(side.size(), 0);
        EXPECT_EQ(side.bytes(), QByteArray());
        EXPECT_EQ(side.xmlText(false), QByteArray("<") + c.root + "/>");
        EXPECT_TRUE(side.xmlText(true).startsWith(QByteArray("<vca_messages:") + c.root + " xmlns:base="));
        EXPECT_EQ(side.json(), QJsonObject());
        const QByteArray junk("\x01\x02\x03", 3);
        QBinIoReader reader(junk);
        EXPECT_TRUE(side.readBytes(reader));
        EXPECT_TRUE(side.readXml(QByteArray("<") + c.root + "> <!-- nothing --> </" + c.root + ">"));
        for (const QJsonValue& any : { QJsonValue(QJsonArray { 1 }), QJsonValue(3), QJsonValue("x") })
            EXPECT_TRUE(side.readJson(any));
    }
}

// ---- Binary layouts ----

namespace {
template <class T> void expectLayout(const char* label, const T& record, const QByteArray& expected)
{
    SCOPED_TRACE(label);
    EXPECT_EQ(binSize(record), expected.size());
    EXPECT_EQ(QBinIoWriter::toBytes(record), expected);
    T back;
    ASSERT_TRUE(fromBinary(expected, back));
    EXPECT_EQ(toJson(back), toJson(record));
}
} // namespace

TEST(VcaRecords, BinaryLayoutsOfTheAnalyticsRecords)
{
    // A reset event is 88 bytes, the notification four more for its dvrId.
    expectLayout("reset event", QVcaEvent(), QByteArray(88, '\0'));
    expectLayout("reset notify", QVcaEventNotifyData(), QByteArray(92, '\0'));
    expectLayout("reset query", QVcaQueryReq(), QByteArray(40, '\0'));
    expectLayout("reset counter", QVcaCounterConfig(), QByteArray(36, '\0'));

    QVcaEvent event;
    event.id = 0x0102030405060708;
    event.source = 2;
    event.time1 = 1700000000123;
    event.localTime1 = 1700003600123;
    event.type = "dwell";
    event.rect = { 100, 200, 300, 400 };
    event.dir = { -1, 5 };
    event.speed = 7;
    event.ruleName = "r";
    event.zoneName = QString::fromUtf8("Zone \xc3\xa9");
    const Bytes eventBytes = Bytes()
                                 .i64(0x0102030405060708)
                                 .i32(2)
                                 .i64(1700000000123)
                                 .i64(0)
                                 .i64(1700003600123)
                                 .i64(0)
                                 .str("dwell")
                                 .rect(100, 200, 300, 400)
                                 .i32(-1)
                                 .i32(5)
                                 .i32(7)
                                 .str("r")
                                 .str(QString::fromUtf8("Zone \xc3\xa9"))
                                 .str("");
    expectLayout("event", event, eventBytes);
    EXPECT_EQ(binSize(event), 88 + 2 * (5 + 1 + 6));
    QVcaEventNotifyData notify { event, "dvr1" };
    expectLayout("event notify", notify, Bytes(eventBytes).str("dvr1"));
    QVcaQueryRes found { { event }, true };
    expectLayout("query result", found, Bytes().i32(1).b + eventBytes.b + '\x01');

    QVcaObjectItem object;
    object.rect = { 1, 2, 3, 4 };
    object.speed = 5;
    object.metaType = 1;
    object.ruleName = "cnt";
    object.objectId = qint64(1) << 35;
    object.color = 0xff8000;
    object.className = "car";
    object.data = QByteArray("\x00\x10\x00\x20", 4);
    const Bytes objectBytes = Bytes()
                                  .rect(1, 2, 3, 4)
                                  .i32(5)
                                  .i32(1)
                                  .str("cnt")
                                  .i64(qint64(1) << 35)
                                  .i32(0xff8000)
                                  .str("car")
                                  .data(QByteArray("\x00\x10\x00\x20", 4));
    EXPECT_EQ(objectBytes.b.size(), 48 + 2 * 3 + 2 * 3 + 4);
    QVcaMetaMsgData meta;
    meta.data.items = { object };
    expectLayout("meta: the bare object list", meta, Bytes().i32(1).b + objectBytes.b);
    QVcaObjectListData list { meta.data, 3, "d" };
    expectLayout("object list", list, Bytes { Bytes().i32(1).b + objectBytes.b }.i32(3).str("d"));

    QVcaQueryReq query;
    query.time1 = 10;
    query.time2 = 20;
    query.sources = { 0, 3 };
    query.rules = QStringList { "a" };
    query.classes = QStringList { "person", "car" };
    query.limit = 500;
    expectLayout("query", query,
        Bytes()
            .i64(10)
            .i64(20)
            .i32(2)
            .i32(0)
            .i32(3)
            .i32(1)
            .str("a")
            .i32(0)
            .i32(0)
            .i32(2)
            .str("person")
            .str("car")
            .i32(500));

    QVcaElementInfo element { 4, "Zone 1", QByteArray("\x01\x00", 2) };
    QVcaGetInfoRes info;
    info.types = { { "presence", "Presence" } };
    info.zones = { element };
    expectLayout("catalogue", info,
        Bytes()
            .i32(1)
            .str("presence")
            .str("Presence")
            .i32(0)
            .i32(1)
            .i32(4)
            .str("Zone 1")
            .data(QByteArray("\x01\x00", 2))
            .i32(0));

    QVcaCounterConfig counter;
    counter.name = "in";
    counter.resetConfig = 7;
    counter.incRules = { { 1, "enter" } };
    counter.camera = { 2, { 10, 20, 30, 40 } };
    expectLayout("counter", counter,
        Bytes().str("in").i32(7).i32(1).i32(1).str("enter").i32(0).i32(2).rect(10, 20, 30, 40));
    EXPECT_EQ(binSize(counter), 36 + 4 + 8 + 10);

    QVcaChangeCounterReq reset { "in", VcaCounterReset };
    expectLayout("change counter", reset, Bytes().str("in").i32(2147483647));

    // source and maxDuration are 64-bit in the scheduler records, 32-bit in an event.
    QVcaSetSchedulerEventReq item;
    item.taskId = "t";
    item.eventId = "e";
    item.source = -1;
    item.maxDuration = 30000;
    expectLayout("scheduler event", item,
        Bytes().str("t").str("e").str("").i64(-1).str("").str("").str("").str("").i64(30000));
    QVcaGetSchedulerEventRes itemRes;
    itemRes.devices = { { "dev", "Device" } };
    itemRes.source = 2;
    itemRes.classId = "car";
    expectLayout("scheduler event settings", itemRes,
        Bytes()
            .i32(1)
            .str("dev")
            .str("Device")
            .i32(0)
            .i32(0)
            .i32(0)
            .i32(0)
            .i64(2)
            .str("")
            .str("")
            .str("")
            .str("")
            .str("car")
            .i64(0));

    QVcaGetSchedulerCounterRes counterRes;
    counterRes.counterName = "in";
    counterRes.triggerValue = 10;
    counterRes.triggerOp = VcaTriggerGreater;
    counterRes.counters = QStringList { "in", "out" };
    expectLayout("scheduler counter settings", counterRes,
        Bytes().str("in").i32(10).i32(1).str("").i32(0).i32(2).str("in").str("out"));
    QVcaSetSchedulerCounterActionReq action { "t", "a", "dev", "in", VcaCounterDecrement };
    expectLayout("counter action", action, Bytes().str("t").str("a").str("dev").str("in").i32(-1));
}

TEST(VcaRecords, BinaryLayoutsOfTheChannelRecords)
{
    QVcaBridgeConfig bridge;
    bridge.address = "10.0.0.5";
    bridge.login = "admin";
    bridge.password = "pw";
    bridge.cameras = { { -1, -1 }, { 3, 0 } };
    const Bytes bridgeBytes
        = Bytes().str("10.0.0.5").str("admin").str("pw").i32(2).i32(-1).i32(-1).i32(3).i32(0);
    EXPECT_EQ(bridgeBytes.b.size(), 16 + 2 * (8 + 5 + 2) + 2 * 8);
    QVcaBridgeSetConfigReq bridges { { bridge } };
    expectLayout("bridges", bridges, Bytes().i32(1).b + bridgeBytes.b);

    // A line as the zone editor creates it.
    QVcaUdpZone line { -1, "Zone 2", { 0, 0, 255 }, { { 3000, 5000 }, { 7000, 5000 } }, true, false };
    const Bytes lineBytes = Bytes()
                                .i32(-1)
                                .str("Zone 2")
                                .i32(0)
                                .i32(0)
                                .i32(255)
                                .i32(2)
                                .i32(3000)
                                .i32(5000)
                                .i32(7000)
                                .i32(5000)
                                .flag(true)
                                .flag(false);
    expectLayout("line", line, lineBytes);
    EXPECT_EQ(binSize(line), 26 + 12 + 16);

    // Abandoned/removed object twice, under two codes; the rule data's bounds are speed first.
    QVcaUdpRule rule { 4, 15, -1, "left", { { 2, true } }, { 1, 2, 3, 4, 5, 6, 7, 8, 1, 10, 11 } };
    const Bytes ruleBytes = Bytes()
                                .i32(4)
                                .i32(15)
                                .i32(-1)
                                .str("left")
                                .i32(1)
                                .i32(2)
                                .flag(true)
                                .i32(1)
                                .i32(2)
                                .i32(3)
                                .i32(4)
                                .i32(5)
                                .i32(6)
                                .i32(7)
                                .i32(8)
                                .i32(1)
                                .i32(10)
                                .i32(11);
    expectLayout("rule", rule, ruleBytes);
    EXPECT_EQ(binSize(rule), 64 + 8 + 5);
    QVcaUdpRule other = rule;
    other.type = 12;
    EXPECT_NE(QBinIoWriter::toBytes(other), QBinIoWriter::toBytes(rule));

    // A class is area first.
    QVcaUdpChannelInfo info;
    info.classes = { { 0, "person", 1, 2, 3, 4 } };
    info.configuration = "cfg";
    QByteArray infoBytes = Bytes().channelDefaults();
    infoBytes.replace(12, 4, Bytes().str("cfg"));
    const int classesAt = 12 + 4 + 6 + 13 + 10 + 22 + 14;
    infoBytes.replace(classesAt, 4, Bytes().i32(1).i32(0).str("person").i32(1).i32(2).i32(3).i32(4));
    expectLayout("channel with a class", info, infoBytes);
    EXPECT_EQ(binSize(info), 104 + 6 + 24 + 12);

    QVcaUdpGetChannelConfigRes channel;
    channel.zones = { line };
    channel.rules = { rule };
    expectLayout("channel settings", channel,
        Bytes(Bytes().channelDefaults()).i32(1).b + lineBytes.b + Bytes().i32(1).b + ruleBytes.b);
    expectLayout("channel request", QVcaUdpGetChannelConfigReq { 7 }, Bytes().i32(7));

    QVcaUdpGetConfigurationRes configuration;
    configuration.availableChannels = { { 0, "Gate" } };
    const QByteArray configurationBytes = Bytes().i32(0).i32(1).i32(0).str("Gate");
    expectLayout("configuration", configuration, configurationBytes);
    configuration.maxVcaChannelCount = 8; // not on this wire
    EXPECT_EQ(QBinIoWriter::toBytes(configuration), configurationBytes);
}

TEST(VcaRecords, ShortBinaryInputKeepsTheDefaults)
{
    // The query result ends right after its events: overflow stays false.
    QVcaQueryRes result { { filled<QVcaEvent>() }, true };
    const QByteArray full = QBinIoWriter::toBytes(result);
    {
        QVcaQueryRes back;
        ASSERT_TRUE(fromBinary(full.left(full.size() - 1), back));
        ASSERT_EQ(back.events.size(), 1);
        EXPECT_EQ(toJson(back.events[0]), toJson(result.events[0]));
        EXPECT_FALSE(back.overflow);
    }
    // Cut inside the event's id: refused.
    {
        QVcaQueryRes back;
        EXPECT_FALSE(fromBinary(full.left(4 + 5), back));
    }

    // A catalogue holding only its first list.
    {
        QVcaGetInfoRes info;
        info.types = { { "a", "A" } };
        info.rules = { { 1, "r", "" } };
        const QByteArray bytes = Bytes().i32(1).str("a").str("A");
        ASSERT_TRUE(fromBinary(bytes, info));
        EXPECT_EQ(info.types.size(), 1);
        QVcaGetInfoRes fresh;
        ASSERT_TRUE(fromBinary(bytes, fresh));
        EXPECT_TRUE(fresh.rules.isEmpty());
        EXPECT_TRUE(fresh.zones.isEmpty());
        EXPECT_TRUE(fresh.classes.isEmpty());
    }

    // A negative count is an empty list and the reading goes on; a count of 3 with two items at the
    // end keeps the two.
    {
        QVcaGetInfoRes info;
        ASSERT_TRUE(fromBinary(Bytes().i32(-1).i32(1).i32(5).str("r").data("\x01").i32(-7).i32(0), info));
        EXPECT_TRUE(info.types.isEmpty());
        ASSERT_EQ(info.rules.size(), 1);
        EXPECT_EQ(info.rules[0].sources, QByteArray("\x01"));
        QVcaUdpZone zone;
        ASSERT_TRUE(
            fromBinary(Bytes().i32(1).str("z").i32(1).i32(2).i32(3).i32(3).i32(1).i32(2).i32(3).i32(4), zone));
        EXPECT_EQ(zone.points.size(), 2);
        EXPECT_FALSE(zone.detect);
        // Half a point is not kept; cut inside its y the input is refused.
        const QByteArray half = Bytes().i32(1).str("z").i32(1).i32(2).i32(3).i32(3).i32(1).i32(2).i32(3);
        ASSERT_TRUE(fromBinary(half, zone));
        EXPECT_EQ(zone.points.size(), 1);
        EXPECT_FALSE(fromBinary(half + QByteArray(2, '\0'), zone));
    }

    // The channel update ends right after videoChannel, or inside the channel description after a
    // complete field: the rest keeps the channel defaults.
    {
        QVcaUdpUpdateChannelConfigReq update;
        ASSERT_TRUE(fromBinary(Bytes().i32(5), update));
        EXPECT_EQ(update.videoChannel, 5);
        EXPECT_EQ(QBinIoWriter::toBytes(update.channelInfo), QByteArray(Bytes().channelDefaults()));
        EXPECT_TRUE(update.zones.isEmpty());
        EXPECT_TRUE(update.rules.isEmpty());

        const QByteArray upToHeight = Bytes().i32(5).i32(1).i32(2).i32(3).str("").i32(250);
        QVcaUdpUpdateChannelConfigReq partial;
        ASSERT_TRUE(fromBinary(upToHeight, partial));
        EXPECT_EQ(partial.channelInfo.calibration.height, 250);
        EXPECT_EQ(partial.channelInfo.calibration.tilt, 30);
        EXPECT_TRUE(partial.channelInfo.calibration.metric);
        EXPECT_EQ(partial.channelInfo.sceneChangeInfo.mode, 1);
        QVcaUdpUpdateChannelConfigReq cut;
        EXPECT_FALSE(fromBinary(upToHeight.left(upToHeight.size() - 2), cut));
    }

    // A hostile string count in a bridge is refused without taking memory for it; a hostile list
    // count costs nothing until its items arrive, and a bridge cut after its login is not kept.
    {
        QAssertCapture asserts;
        QVcaBridgeGetConfigRes res;
        EXPECT_FALSE(fromBinary(Bytes().i32(1).str("a").i32(0x3fffffff).i32(0), res));
        EXPECT_EQ(asserts.count(), 1);
        res.bridges = { QVcaBridgeConfig() };
        ASSERT_TRUE(fromBinary(Bytes().i32(0x7fffffff).str("a").str("l"), res));
        EXPECT_TRUE(res.bridges.isEmpty());
    }
}

// ---- XML ----

TEST(VcaRecords, XmlForms)
{
    // The object list is two levels deep.
    QVcaMetaMsgData meta;
    meta.data.items = { QVcaObjectItem() };
    meta.data.items[0].data = QByteArray("\x0a\xff", 2);
    const QByteArray metaXml = toXml(meta);
    EXPECT_EQ(metaXml,
        "<VcaMetaMsgData><data><items><item><rect><x1>0</x1><y1>0</y1><x2>0</x2><y2>0</y2></rect>"
        "<speed>0</speed><metaType>0</metaType><ruleName></ruleName><objectId>0</objectId><color>0</color>"
        "<className></className><data>0aff</data></item></items></data></VcaMetaMsgData>");
    EXPECT_TRUE(
        toXml(QVcaObjectListData()).startsWith("<VcaObjectListData><objects><items/></objects><source>"));
    QByteArray flat = toXml(QVcaEventObjectUpdateNotifyData { meta.data, 1, "d" });
    flat.replace("<objects><items>", "<objects>").replace("</items></objects>", "</objects>");
    QVcaEventObjectUpdateNotifyData flatBack;
    EXPECT_FALSE(fromXml(flat, flatBack));

    // "camera" is a number in a counter rule and a record in a counter.
    QVcaSetCounterConfigReq counters;
    counters.config = { QVcaCounterConfig { "c", 1, { { 3, "enter" } }, {}, { 2, {} } } };
    const QByteArray countersXml = toXml(counters);
    EXPECT_TRUE(countersXml.contains("<incRules><item><camera>3</camera><rule>enter</rule></item></incRules>"
                                     "<decRules/><camera><number>2</number><rect><x1>0</x1>"))
        << countersXml.constData();

    // 64-bit scheduler source, numeric shadow filter, exData and dataEx.
    QVcaSetSchedulerEventReq item;
    item.source = -1;
    item.maxDuration = qint64(1) << 40;
    EXPECT_TRUE(toXml(item).contains("<source>-1</source>"));
    EXPECT_TRUE(toXml(item).contains("<maxDuration>1099511627776</maxDuration>"));
    QVcaUdpGetChannelConfigRes channel;
    channel.rules = { QVcaUdpRule() };
    channel.rules[0].dataEx.shadowFilterEnabled = 1;
    const QByteArray channelXml = toXml(channel);
    EXPECT_TRUE(channelXml.contains("<shadowFilterEnabled>1</shadowFilterEnabled>"));
    EXPECT_TRUE(channelXml.contains(
        "<exData><bMovObjEnabled>true</bMovObjEnabled><roll>0</roll><pan>0</pan></exData></channelInfo>"));
    EXPECT_TRUE(channelXml.contains("<trackingObjects/><dataEx><timeThreshold>0</timeThreshold>"));
    EXPECT_TRUE(channelXml.contains("<calibration><height>1000</height><tilt>30</tilt><fov>40</fov>"
                                    "<metric>true</metric></calibration>"));

    // The items of "channels" hold what "channelInfo" holds.
    QVcaUdpSetChannelsReq set;
    set.channels = { filled<QVcaUdpChannelInfo>() };
    QVcaUdpUpdateChannelConfigReq update;
    update.channelInfo = set.channels[0];
    QByteArray setXml = toXml(set);
    QByteArray updateXml = toXml(update);
    const QByteArray inner = setXml.mid(setXml.indexOf("<item>") + 6);
    EXPECT_TRUE(
        updateXml.contains("<channelInfo>" + inner.left(inner.lastIndexOf("</item>")) + "</channelInfo>"));

    // Qualified: the family prefix on every element, namespaces on the root only.
    const QByteArray q = toXml(QVcaChangeCounterReq { "in", 1 }, true);
    EXPECT_TRUE(q.startsWith("<vca_messages:VcaChangeCounterReq xmlns:base=\"")) << q.constData();
    EXPECT_TRUE(
        q.contains("/wsdl/vca_messages\"><vca_messages:name>in</vca_messages:name>"
                   "<vca_messages:action>1</vca_messages:action></vca_messages:VcaChangeCounterReq>"));
    const QByteArray qe = toXml(QVcaEventNotifyData(), true);
    EXPECT_TRUE(qe.contains("<vca_messages:event><vca_messages:id>0</vca_messages:id>"));

    // An event without "dir" is refused; the byte array reads hexadecimal in either case.
    QByteArray noDir = toXml(QVcaEventNotifyData());
    noDir.replace("<dir><dx>0</dx><dy>0</dy></dir>", "");
    QVcaEventNotifyData back;
    EXPECT_FALSE(fromXml(noDir, back));
    QVcaGetInfoRes info;
    ASSERT_TRUE(fromXml("<VcaGetInfoRes><types/><rules><item><id>7</id><name>r</name><sources>01FF</sources>"
                        "</item></rules><zones/><classes/></VcaGetInfoRes>",
        info));
    ASSERT_EQ(info.rules.size(), 1);
    EXPECT_EQ(info.rules[0].sources, QByteArray("\x01\xff", 2));

    // maxVcaChannelCount has no element.
    QVcaUdpGetConfigurationRes configuration;
    configuration.maxVcaChannelCount = 4;
    EXPECT_EQ(toXml(configuration),
        "<VcaUdpGetConfigurationRes><channels/><availableChannels/>"
        "</VcaUdpGetConfigurationRes>");
    QByteArray extra = toXml(configuration);
    extra.replace("</availableChannels>", "</availableChannels><maxVcaChannelCount>4</maxVcaChannelCount>");
    extra.replace("<availableChannels/>", "<availableChannels/><maxVcaChannelCount>4</maxVcaChannelCount>");
    EXPECT_FALSE(fromXml(extra, configuration));
}

// ---- JSON ----

TEST(VcaRecords, JsonForms)
{
    // maxVcaChannelCount: written, read when given, and a body without it is still accepted.
    QVcaUdpGetConfigurationRes configuration;
    configuration.availableChannels = { { 1, "Door" } };
    configuration.maxVcaChannelCount = 16;
    const QJsonObject written = toJson(configuration);
    EXPECT_EQ(written.value("maxVcaChannelCount"), QJsonValue(16));
    QVcaUdpGetConfigurationRes back;
    ASSERT_TRUE(fromJson(written, back));
    EXPECT_EQ(back.maxVcaChannelCount, 16);
    QJsonObject without = written;
    without.remove("maxVcaChannelCount");
    QVcaUdpGetConfigurationRes absent;
    absent.maxVcaChannelCount = 3;
    ASSERT_TRUE(fromJson(without, absent));
    EXPECT_EQ(absent.availableChannels.size(), 1);
    EXPECT_EQ(absent.maxVcaChannelCount, 3);
    QJsonObject wrong = written;
    wrong.insert("maxVcaChannelCount", "16");
    EXPECT_FALSE(fromJson(wrong, absent));
    QJsonObject noList = written;
    noList.remove("availableChannels");
    EXPECT_FALSE(fromJson(noList, absent));

    // shadowFilterEnabled is a number.
    QJsonObject data = toJson(QVcaUdpRuleData());
    QVcaUdpRuleData rule;
    data.insert("shadowFilterEnabled", true);
    EXPECT_FALSE(fromJson(data, rule));
    data.insert("shadowFilterEnabled", 1);
    ASSERT_TRUE(fromJson(data, rule));
    EXPECT_EQ(toJson(rule).value("shadowFilterEnabled"), QJsonValue(1));

    // Nested objects must be objects.
    QJsonObject list = toJson(QVcaObjectListData());
    list.insert("objects", QJsonArray());
    QVcaObjectListData objects;
    EXPECT_FALSE(fromJson(list, objects));
    list.insert("objects", QJsonObject { { "items", QJsonArray() } });
    EXPECT_TRUE(fromJson(list, objects));

    QJsonObject channel = toJson(QVcaUdpChannelInfo());
    channel.insert("imageROI", QJsonArray { 0, 0, 0, 0 });
    QVcaUdpChannelInfo info;
    EXPECT_FALSE(fromJson(channel, info));
    channel = toJson(QVcaUdpChannelInfo());
    QJsonObject calibration = channel.value("calibration").toObject();
    calibration.remove("metric");
    channel.insert("calibration", calibration);
    QVcaUdpSetChannelsReq channels;
    EXPECT_FALSE(fromJson(QJsonObject { { "channels", QJsonArray { channel } } }, channels));
    EXPECT_TRUE(channels.channels.isEmpty());

    QJsonObject bridge = toJson(QVcaBridgeConfig());
    bridge.insert("cameras", QJsonArray());
    QVcaBridgeSetConfigReq bridges;
    ASSERT_TRUE(fromJson(QJsonObject { { "bridges", QJsonArray { bridge } } }, bridges));
    ASSERT_EQ(bridges.bridges.size(), 1);
    EXPECT_TRUE(bridges.bridges[0].cameras.isEmpty());
    bridge.insert("cameras", QJsonObject());
    EXPECT_FALSE(fromJson(QJsonObject { { "bridges", QJsonArray { bridge } } }, bridges));

    // A notification whose event misses a key fails; the keys after it keep their values.
    QJsonObject event = toJson(filled<QVcaEvent>());
    event.remove("className");
    QVcaEventNotifyData notify;
    notify.dvrId = "before";
    EXPECT_FALSE(fromJson(QJsonObject { { "event", event }, { "dvrId", "after" } }, notify));
    EXPECT_EQ(notify.dvrId, "before");
    EXPECT_EQ(notify.event.zoneName, filled<QVcaEvent>().zoneName);

    // 64-bit times, the reset code and Base64 sources.
    QVcaQueryReq query;
    query.time1 = 1700000000123;
    query.time2 = 1700086400123;
    QVcaQueryReq queryBack;
    ASSERT_TRUE(fromJson(toJson(query), queryBack));
    EXPECT_EQ(queryBack.time1, query.time1);
    EXPECT_EQ(queryBack.time2, query.time2);
    for (qint32 code : { qint32(VcaCounterReset), qint32(VcaCounterDecrement) }) {
        QVcaChangeCounterReq change { "in", code };
        QVcaChangeCounterReq changeBack;
        ASSERT_TRUE(fromJson(toJson(change), changeBack));
        EXPECT_EQ(changeBack.action, code);
    }
    QVcaElementInfo element;
    ASSERT_TRUE(fromJson(QJsonObject { { "id", 1 }, { "name", "z" }, { "sources", "AQA=" } }, element));
    EXPECT_EQ(element.sources, QByteArray("\x01\x00", 2));
    EXPECT_EQ(toJson(element).value("sources"), QJsonValue("AQA="));

    // source is an int64 in the scheduler records and an int in events; both read numbers only.
    QVcaGetSchedulerEventRes res;
    QJsonObject resJson = toJson(res);
    resJson.insert("source", "-1");
    EXPECT_FALSE(fromJson(resJson, res));
    resJson.insert("source", -1);
    ASSERT_TRUE(fromJson(resJson, res));
    EXPECT_EQ(res.source, -1);
}

// ---- What other layers rely on ----

namespace {
// The names of a record's string fields, in order.
struct StringFields : QRecordVisitorKind<QRecordEncoding::Binary, false>
{
    QStringList names;
    void operator()(const char* name, const QString&) { names << name; }
    template <class F> void operator()(const char*, const F&) { }
};
} // namespace

TEST(VcaRecords, SchedulerRequestsLeadWithTaskAndItem)
{
    // The scheduler's command dispatch takes the first two strings of these requests as the task and
    // the item identifiers.
    auto firstTwo = [](auto record) {
        StringFields v;
        record.fields(v);
        return v.names.mid(0, 2);
    };
    const QStringList event { "taskId", "eventId" };
    const QStringList action { "taskId", "actionId" };
    EXPECT_EQ(firstTwo(QVcaSetSchedulerEventReq()), event);
    EXPECT_EQ(firstTwo(QVcaGetSchedulerEventReq()), event);
    EXPECT_EQ(firstTwo(QVcaSetSchedulerCounterReq()), event);
    EXPECT_EQ(firstTwo(QVcaGetSchedulerCounterReq()), event);
    EXPECT_EQ(firstTwo(QVcaSetSchedulerCounterActionReq()), action);
    EXPECT_EQ(firstTwo(QVcaGetSchedulerCounterActionReq()), action);
}

TEST(VcaRecords, MetaMsgAllocatorDecodesFrameMetadata)
{
    std::unique_ptr<IfIoAllocator> allocator(newVcaMetaMsgAllocator());
    std::unique_ptr<IfIoAllocator> second(newVcaMetaMsgAllocator()); // one per frame slot
    ASSERT_TRUE(allocator && second);
    EXPECT_NE(allocator.get(), second.get());
    IfMsgBase* base = nullptr;
    ASSERT_TRUE(allocator->create(&base, nullptr));
    auto message = QIfPtr<IfMsgBase>::adopt(base);
    EXPECT_STREQ(message->name(), "VcaMetaMsg");
    IfVcaMetaMsg* meta = nullptr;
    ASSERT_TRUE(message->queryInterface(IfVcaMetaMsg::IID, reinterpret_cast<void**>(&meta)));
    auto typed = QIfPtr<IfVcaMetaMsg>::adopt(meta);

    // A counter item as a frame carries it.
    const QByteArray bytes = Bytes()
                                 .i32(1)
                                 .rect(100, 100, 900, 300)
                                 .i32(42)
                                 .i32(1)
                                 .str("in")
                                 .i64(0)
                                 .i32(0)
                                 .str("")
                                 .data(QByteArray());
    QBinIoReader reader(bytes);
    ASSERT_TRUE(typed->readData(reader));
    ASSERT_EQ(typed->data().data.items.size(), 1);
    const QVcaObjectItem& item = typed->data().data.items[0];
    EXPECT_EQ(item.metaType, 1);
    EXPECT_EQ(item.speed, 42);
    EXPECT_EQ(item.ruleName, "in");
    EXPECT_EQ(item.rect.x2, 900);
}
