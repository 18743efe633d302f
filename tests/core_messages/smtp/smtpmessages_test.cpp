// The e-mail family: registration in table order, the defaults of a new command, every record
// through the three encodings, the binary sizes and a body cut at and inside a field, the
// attachment list in XML, and the JSON reader's key and type checks.

#include "smtp/qsmtpmessages.h"

#include "fakeapp.h"
#include "messagetestkit.h"
#include "objects/qiomanager.h"
#include "qbinio.h"
#include "qjsonio.h"
#include "qxmlio.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

#include <iterator>

namespace {

using MessageTestKit::fromBinary;
using MessageTestKit::fromXml;
using MessageTestKit::toXml;

struct Fill : MessageTestKit::FillBase<Fill>
{
    using FillBase::set;
    void set(qint32& v) { v = 11 * seed++; }
    void set(QString& v) { v = QString::fromUtf8("m%1 \xc3\xa9<&>@x.org").arg(seed++); }
    void set(QByteArray& v) { v = QByteArray("\x00\xfe<>", 4) + QByteArray::number(seed++); }
};

template <class T> T filled() { return MessageTestKit::filledWith<T, Fill>(); }

template <class R> void roundTrip(const R& in)
{
    const QJsonObject expected = toJson(in);
    const QByteArray bytes = QBinIoWriter::toBytes(in);
    EXPECT_EQ(bytes.size(), binSize(in));
    R out;
    ASSERT_TRUE(fromBinary(bytes, out));
    EXPECT_EQ(toJson(out), expected);
    for (bool qualified : { false, true }) {
        R x;
        ASSERT_TRUE(fromXml(toXml(in, qualified), x)) << toXml(in, qualified).constData();
        EXPECT_EQ(toJson(x), expected);
    }
    R j;
    ASSERT_TRUE(fromJson(QJsonValue(QJsonDocument::fromJson(QJsonDocument(expected).toJson()).object()), j));
    EXPECT_EQ(toJson(j), expected);
}

const struct
{
    const char* name;
    const char* iid;
} kTypes[] = {
    { "SmtpGetConfiguration", "{E15BB949-F2EA-41FE-A57C-072B37FB45A9}" },
    { "SmtpSetConfiguration", "{8027A855-96DD-4F1F-BC94-FE01E6454316}" },
    { "SmtpSendMail", "{D64DBB40-7222-4C51-9C16-3D57B3D14CBE}" },
    { "SmtpSetSchedulerMail", "{83A9A0D6-3D67-4DB1-839B-945B81410653}" },
    { "SmtpGetSchedulerMail", "{80D4DC88-181A-409A-9BAE-3F262F52BE2B}" },
};

class SmtpMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_manager.init(&m_app);
        registerSmtpMessages(&m_manager);
    }
    void TearDown() override { m_manager.exit(); }
    template <class I> QIfPtr<I> make()
    {
        I* out = nullptr;
        EXPECT_TRUE(m_manager.create(&out));
        return QIfPtr<I>::adopt(out);
    }
    FakeApp m_app;
    QIoManager m_manager;
};

} // namespace

TEST_F(SmtpMessages, FiveCommandsInTableOrderAndANewResponseHoldsTheDefaults)
{
    MessageTestKit::RecordingManager recording;
    registerSmtpMessages(&recording);
    ASSERT_EQ(recording.entries.size(), std::size(kTypes));
    for (std::size_t i = 0; i < std::size(kTypes); ++i) {
        SCOPED_TRACE(kTypes[i].name);
        EXPECT_EQ(recording.entries[i].name, kTypes[i].name);
        EXPECT_EQ(recording.entries[i].iid, QGuid(kTypes[i].iid));
        IfMsgBase* byId = nullptr;
        ASSERT_TRUE(m_manager.create(QGuid(kTypes[i].iid), &byId));
        EXPECT_STREQ(byId->name(), kTypes[i].name);
        byId->release();
    }
    QIfPtr<IfSmtpGetConfiguration> get = make<IfSmtpGetConfiguration>();
    ASSERT_TRUE(get);
    const QSmtpConfiguration& c = get->res().smtpConfiguration;
    EXPECT_EQ(c.host, "");
    EXPECT_EQ(c.port, 25);
    EXPECT_EQ(c.connectionType, "TCP");
    EXPECT_EQ(c.retryCount, 5);
    EXPECT_EQ(c.timer1, 1);
    EXPECT_EQ(c.timer2, 30);
    EXPECT_EQ(c.timer3, 60);
}

TEST_F(SmtpMessages, EveryRecordRoundTripsAndEmptyRecordsAreEmptyObjects)
{
    roundTrip(filled<QSmtpConfiguration>());
    roundTrip(filled<QSmtpMail>());
    roundTrip(filled<QSmtpGetConfigurationRes>());
    roundTrip(filled<QSmtpSetConfigurationReq>());
    roundTrip(filled<QSmtpSendMailReq>());
    roundTrip(filled<QSmtpSetSchedulerMailReq>());
    roundTrip(filled<QSmtpGetSchedulerMailReq>());
    roundTrip(filled<QSmtpGetSchedulerMailRes>());
    for (const QJsonObject& empty : { toJson(QSmtpGetConfigurationReq()), toJson(QSmtpSetConfigurationRes()),
             toJson(QSmtpSendMailRes()), toJson(QSmtpSetSchedulerMailRes()) })
        EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(QBinIoWriter::toBytes(QSmtpSendMailRes()).size(), 0);
}

TEST_F(SmtpMessages, BinarySizesAndBodiesCutAtAndInsideAField)
{
    QSmtpMail mail;
    EXPECT_EQ(QBinIoWriter::toBytes(mail).size(), 48);
    mail.smtpMessageSubject = QStringLiteral("abc");
    mail.smtpAttachement = { QByteArray(10, 'a') };
    EXPECT_EQ(QBinIoWriter::toBytes(mail).size(), 48 + 6 + 4 + 10);
    QSmtpConfiguration config;
    config.connectionType.clear();
    EXPECT_EQ(QBinIoWriter::toBytes(config).size(), 52);
    QSmtpGetSchedulerMailReq get;
    get.taskId = QStringLiteral("t1");
    get.actionId = QStringLiteral("a22");
    EXPECT_EQ(QBinIoWriter::toBytes(get).size(), 8 + 2 * 5);
    QSmtpSetSchedulerMailReq set;
    set.taskId = get.taskId;
    set.actionId = get.actionId;
    EXPECT_EQ(QBinIoWriter::toBytes(set).size(), 8 + 2 * 5 + 48);

    // The request of a set command, read by the command itself: host and port, then nothing.
    QIfPtr<IfSmtpSetConfiguration> cmd = make<IfSmtpSetConfiguration>();
    ASSERT_TRUE(cmd);
    const QByteArray head = MessageTestKit::LeBytes().str(QStringLiteral("mail.example")).i32(587).b;
    QBinIoReader atField(head);
    ASSERT_TRUE(cmd->readRequest(atField));
    EXPECT_EQ(cmd->req().smtpConfiguration.host, "mail.example");
    EXPECT_EQ(cmd->req().smtpConfiguration.port, 587);
    EXPECT_EQ(cmd->req().smtpConfiguration.connectionType, "TCP");
    EXPECT_EQ(cmd->req().smtpConfiguration.timer3, 60);
    QIfPtr<IfSmtpSetConfiguration> cut = make<IfSmtpSetConfiguration>();
    const QByteArray intoCount = head + QByteArray(2, '\0');
    QBinIoReader inCount(intoCount);
    EXPECT_FALSE(cut->readRequest(inCount)) << "two bytes into the user name's count";
}

TEST_F(SmtpMessages, AttachmentsInXmlAndTheJsonReadersChecks)
{
    QSmtpSendMailReq send;
    send.smtpMail.smtpAttachement = { QByteArray("\x01\x02", 2), QByteArray("zz") };
    const QByteArray xml = toXml(send, true);
    EXPECT_TRUE(xml.contains("<smtp_messages:smtpMail>")) << xml.constData();
    const int list = xml.indexOf("<smtp_messages:smtpAttachement>");
    const int first = xml.indexOf("<smtp_messages:item>0102</smtp_messages:item>");
    const int second = xml.indexOf("<smtp_messages:item>7a7a</smtp_messages:item>");
    EXPECT_GT(list, xml.indexOf("<smtp_messages:smtpMail>"));
    EXPECT_GT(first, list);
    EXPECT_GT(second, first) << xml.constData();
    EXPECT_TRUE(xml.contains("xmlns:smtp_messages=")) << xml.constData();
    EXPECT_TRUE(xml.startsWith("<smtp_messages:SmtpSendMailReq") || xml.contains("<smtp_messages:SmtpSendMailReq"));

    QSmtpSetConfigurationReq good;
    QJsonObject json = toJson(good);
    QSmtpSetConfigurationReq back;
    EXPECT_TRUE(fromJson(json, back));
    QJsonObject config = json["smtpConfiguration"].toObject();
    config.remove("timer3");
    EXPECT_FALSE(fromJson(QJsonObject { { "smtpConfiguration", config } }, back)) << "no timer3";
    config = json["smtpConfiguration"].toObject();
    config["port"] = "25";
    EXPECT_FALSE(fromJson(QJsonObject { { "smtpConfiguration", config } }, back)) << "port as a string";
    // A number is truncated to an integer.
    config["port"] = 26.7;
    ASSERT_TRUE(fromJson(QJsonObject { { "smtpConfiguration", config } }, back));
    EXPECT_EQ(back.smtpConfiguration.port, 26);
}
